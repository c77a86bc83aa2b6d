/*
 * Resets the engine for a new game and restores eight settings from a backup. Start-up calls
 * BeginNewGame(1) to fill that backup; each BeginNewGame(0) then learns from the finished game,
 * clears the game state and copies the backup into the live settings. The order matters, because
 * learning and the choice of new files read values that are cleared further down.
 */
#include "control/new_game.h"

#include <cstdio>

#include "board/game_side.h"
#include "book/book.h"
#include "control/clock_state.h"
#include "control/draw_resign_state.h"
#include "control/file_state.h"
#include "control/game_files.h"
#include "control/game_history.h"
#include "control/game_record.h"
#include "control/input_state.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "control/setup.h"
#include "eval/evaluate.h"
#include "search/search_globals.h"
#include "search/smp.h"
#include "search/transposition.h"

namespace {

// The eight settings every new game brings back.
struct NewGameSettings {
  // BeginNewGame fills these fields by position, so their order must match its initializer list;
  // two swapped int fields would compile without an error.
  int book_width, kibitz_level, server_channel, resign_threshold, resign_count, draw_offer_count, accept_draw_offers,
      learning_flags;
};
// All zero until BeginNewGame(1) has run; a new game begun before that would set the eight
// settings to 0.
NewGameSettings NewGameSettingsBackup;

}  // namespace

void BeginNewGame(int save_only) {
  NewGameRequested = 0;
  if (save_only) {
    NewGameSettingsBackup = {BookWidth,   KibitzLevel,    ServerChannel,    ResignThreshold,
                             ResignCount, DrawOfferCount, AcceptDrawOffers, LearningFlags};
    return;
  }
  // Must come before MovesOutOfBook and LastSearchValue are cleared. The value is turned from the
  // engine's view to White's: 150 with the engine playing Black is passed as -150.
  if ((LearningFlags & 1) && MovesOutOfBook) LearnBook(EngineColor ? LastSearchValue : -LastSearchValue, 0, 0, 1);
  const int cpus = MaxThreads > 1 ? MaxThreads : 1;
  if (IcsMode) printf("*whisper Hello from Vorlan v%s !\n", VersionText);
  if (XboardMode) printf("tellicsnoalias set 1 Vorlan v%s (%d cpus)\n", VersionText, cpus);
  fflush(stdout);
  GameOverFlag = 0;
  MovesOutOfBook = 0;
  ResetBookLearnPositions();
  ClearPrediction();
  LastSearchValue = 0;
  SetupText[0] = 0;
  // The last game's result must not stand for the new one.
  snprintf(ResultText, sizeof(ResultText), "*");
  ResetToStartPosition(block0);
  ResetKillersAndRepetitionList();
  WipeHashTables();
  ForceMode = 0;
  TrojanCheckFlag = 0;
  ComputerOpponent = 0;
  UseStartBook(BooksFileHandle);
  DrawScoreBySide[0] = DrawScoreBySide[1] = 0;
  GameWtm = 1;
  MoveNumber = 1;
  EngineClock = OpponentClock = PrimaryControlTime;
  MovesToTimeControl = PrimaryControlMoves;
  // Reads MovePlayedInGame before it is cleared below, so a game without a move does not cause new
  // numbered files to be opened.
  if (MovePlayedInGame) OpenNumberedGameFiles();
  ForgetLostGameHistoryRecords();
  const NewGameSettings& s = NewGameSettingsBackup;
  BookWidth = s.book_width;
  KibitzLevel = s.kibitz_level;
  ServerChannel = s.server_channel;
  ResignThreshold = s.resign_threshold;
  ResignCount = s.resign_count;
  DrawOfferCount = s.draw_offer_count;
  AcceptDrawOffers = s.accept_draw_offers;
  LearningFlags = s.learning_flags;
  MovePlayedInGame = 0;
  block0->FailHighCount = block0->FailHighFirstCount = 0;
  block0->nodes_searched = 0;
  LosingMoveCount = 0;
  DrawishMoveCount = 0;
  TimeUsagePercent = 0;
  PredictedMoveCount = 0;
  BestMoveChangeIteration = 0;
  KibitzText[0] = 0;
}

CommandResult NewCommand(SearchBlock*) {
  // Never refused: while a search runs, the game loop begins the game once
  // the search has been abandoned.
  NewGameRequested = 1;
  // When idle, the game begins here and BeginNewGame clears the request again. When busy, the
  // request stays at 1 for the game loop.
  if (!EngineIsBusy()) {
    if (MaxThreads) {
      PrintMasked(kShowGeneral, "parallel threads terminated.\n");
      // The new game must not begin while a worker may still touch the tables.
      EndAllWorkerThreads();
    }
    BeginNewGame(0);
  }
  return kAbandonSearch;
}
