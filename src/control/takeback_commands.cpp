#include "control/takeback_commands.h"

#include <cstdint>
#include <cstdio>

#include "board/game_side.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/clock_state.h"
#include "control/file_state.h"
#include "control/game_history.h"
#include "control/game_record.h"
#include "control/game_replay.h"
#include "control/game_state.h"
#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/output.h"
#include "control/setup.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"

namespace {

// Takes a long long so that a huge typed number is clamped here before it is narrowed to int.
int ClampMoveNumber(long long value) {
  if (value < 1) return 1;
  if (value > kMaxMoveNumber) return kMaxMoveNumber;
  return static_cast<int>(value);
}

// The nested command refills CommandLineBuffer and CommandWords, so a caller must not rely on
// their old contents afterwards.
void RunResetLine(SearchBlock* tree, int move_number) {
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "reset %d", move_number);
  DispatchCommandLine(tree);
}

// Replays the game from its start up to move number n with the side to move
// unchanged.
void ReplayToMoveNumber(SearchBlock* tree, long long n) {
  ClearPrediction();
  AnnouncedMateScore = 0;
  GameOverFlag = 0;
  if (n <= 0) {
    MoveNumber = 1;
    return;
  }
  if (n > kMaxMoveNumber) n = kMaxMoveNumber;
  // Half-moves played before the wanted point: move 3 with White to move gives 2 * 3 - 1 - 1 = 4,
  // with Black to move 2 * 3 - 0 - 1 = 5.
  const int64_t count = 2 * static_cast<int64_t>(n) - GameWtm - 1;
  RootSideToMove = 1 - GameWtm;
  ReplayGameRecords(tree, count, &GameWtm, &MoveNumber, RecordGap::kStop);
  ResetMovesToTimeControl();
}

// Half-moves of the game's record before the side to move's. A game set up
// with Black to move begins with White's pass, which is no move to take back;
// without the record nothing can be taken back.
int HalfMovesOnRecord() {
  if (!GameHistoryFile) return 0;
  const int index = CurrentHistoryRecordIndex();
  const bool black_began = index > 0 && IsPassRecord(0);
  return black_began ? index - 1 : index;
}

}  // namespace

int StepBackHalfMoves(int count) {
  const int on_record = HalfMovesOnRecord();
  if (count > on_record) count = on_record;
  if (count < 0) count = 0;
  for (int i = 0; i < count; i++) {
    GameWtm = !GameWtm;
    if (!GameWtm) MoveNumber--;
  }
  return count;
}

void SetMoveNumber(long long value) {
  SharedStore(MoveNumber, ClampMoveNumber(value));  // also typed during a search
  PrintMasked(kShowGeneral, "move number set to %d\n", MoveNumber);
}

void ReplaceLastMove(SearchBlock* tree, const char* move_text) {
  ClearPrediction();
  // Without the game's record there is no last half-move to take back.
  if (!GameHistoryFile) return;
  const int saved_move_number = MoveNumber;
  const int saved_wtm = GameWtm;
  // The number of the half-move to replace. With White to move at 12 it is Black's 11th, so the
  // reset replays 21 half-moves and the new move goes into record 21, counting from 0.
  const int n = GameWtm ? MoveNumber - 1 : MoveNumber;
  char text[kWordSize];
  // Copied because move_text may point into the command words, which the reset line overwrites.
  snprintf(text, sizeof(text), "%s", move_text);
  GameWtm = !GameWtm;
  RunResetLine(tree, n);
  const MoveCode move = ParseMoveText(tree, text, 0, GameWtm, 0, 0);
  if (move) {
    // The notation has to be made before the move is played, while the board still shows the
    // position it starts from.
    const char* san = MoveToShortAlgebraic(tree, move, 0, GameWtm);
    if (InputStream != ConsoleInput) {
      printf("%s\n", san);
      fflush(stdout);
    }
    WriteGameHistoryRecord(2 * n - GameWtm - 1, san);
    PlayMoveAtRoot(tree, move, GameWtm);
    ClearPrediction();
    // The reset moved both back by a half-move; the replacement brings the game to the point where
    // it stood.
    MoveNumber = saved_move_number;
    GameWtm = saved_wtm;
    return;
  }
  if (InputStream == ConsoleInput) {
    printf("illegal move.\n");
    fflush(stdout);
  }
  // The last half-move is still on record: replay it, so that the game
  // stands exactly as before the command.
  GameWtm = saved_wtm;
  RunResetLine(tree, saved_move_number);
}

CommandResult UndoCommand(SearchBlock* tree) {
  if (StepBackHalfMoves(1)) RunResetLine(tree, MoveNumber);
  return kHandled;
}

CommandResult RemoveCommand(SearchBlock* tree) {
  MoveNumber--;
  RunResetLine(tree, MoveNumber);
  return kHandled;
}

CommandResult ResetCommand(SearchBlock* tree) {
  if (!GameHistoryFile) return kHandled;
  if (CommandWordCount < 2) {
    printf("usage:  reset <movenumber>\n");
    fflush(stdout);
    return kHandled;
  }
  ReplayToMoveNumber(tree, ReadIntegerArgument(CommandWords[1]));
  return kHandled;
}

CommandResult MnCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  mn <number>\n");
    fflush(stdout);
    return kHandled;
  }
  SetMoveNumber(ReadIntegerArgument(CommandWords[1]));
  return kHandled;
}
