/*
 * Alternates between searching the current position and acting on one input line, until `exit` or
 * the end of the input. A line that interrupts a search is left in CommandLineBuffer and used
 * next; otherwise the loop waits for one. Each line is tried as `exit`, then as `back`, then as an
 * ordinary command, and last as a move. Moves and takebacks change the shared game state, so the
 * next search starts from the new position.
 */
#include "control/analysis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/game_side.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/display_state.h"
#include "control/game_history.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "control/search_limits.h"
#include "control/speech.h"
#include "control/takeback_commands.h"
#include "search/iterate.h"
#include "search/search_globals.h"

namespace {

const char* SideName(int side) { return side ? "White" : "Black"; }

void RefreshDisplayCopy() { DisplayBoardCopy = block0->position; }

void Prompt() {
  if (XboardMode) return;
  printf("analyze.%s(%d): ", SideName(GameWtm), MoveNumber);
  fflush(stdout);
}

void AnalyseCurrentPosition() {
  // The previous position's line and interrupt outcome are cleared first; NextAnalysisLine relies
  // on the outcome belonging to this search alone.
  SavedPrincipalVariation.length = 0;
  SavedPrincipalVariation.depth = 0;
  SearchInterruptOutcome = kInterruptNone;
  block0->ply_state[1] = block0->ply_state[0];
  // The flag is up only during the search and is down again before a command or move is carried
  // out.
  PonderingFlag = 1;
  RunIterativeDeepening(GameWtm, kTimeNormal, 0);
  PonderingFlag = 0;
  if (LastMoveFromBook) MovesOutOfBook = 0;
}

// The next line to act on into CommandLineBuffer and its words; false when
// the input has ended.
bool NextAnalysisLine() {
  if (SearchInterruptOutcome != kInterruptNone) {
    // The line that stopped the search is waiting.
    CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
    return true;
  }
  for (;;) {
    CommandLineBuffer[0] = 0;
    if (TakeInputLine(1, CommandLineBuffer) < 0) return false;
    CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
    PrintMasked(kShowGeneral, "%s\n", CommandLineBuffer);
    // A first word containing "timeleft" is dropped and the wait goes on, without starting the
    // search again.
    if (!strstr(CommandWords[0], "timeleft")) return true;
    Prompt();
  }
}

void TakeBack(int count) {
  StepBackHalfMoves(count);
  // Built after the step back, so the command carries MoveNumber as it stands then. It overwrites
  // the `back` line, whose argument the caller has already read.
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "reset %d", MoveNumber);
  DispatchCommandLine(block0);
}

void PlayAnalysisMove(MoveCode move) {
  char text[32];
  // The text is made, recorded and printed before the move is played, while block0 and GameWtm
  // still describe the position it is played from.
  snprintf(text, sizeof(text), "%s", MoveToShortAlgebraic(block0, move, 0, GameWtm));
  WriteGameHistoryRecord(CurrentHistoryRecordIndex(), text);
  PrintMasked(kShowGeneral, "%s(%d): %s\n", SideName(GameWtm), MoveNumber, text);
  SpeakWord(text);
  PlayMoveAtRoot(block0, move, GameWtm);
  RefreshDisplayCopy();
  AnnouncedMateScore = 0;
  WriteLogBoardDiagram(block0->position);
  GameWtm = !GameWtm;
  // The number rises once Black has moved: after White's move 12 it stays 12, and after Black's
  // reply it is 13.
  if (GameWtm) MoveNumber++;
}

// A line that is neither `exit` nor `back`.
void ExecuteAnalysisLine() {
  char line[kInputBufferSize];
  // The steps after the first dispatch work from this copy, so they do not depend on what a
  // command leaves in the shared buffer.
  snprintf(line, sizeof(line), "%s", CommandLineBuffer);
  // Commands come before moves, so text that could be either is taken as a command.
  if (DispatchCommandLine(block0) != kNotACommand) {
    RefreshDisplayCopy();
    return;
  }
  CommandWordCount = SplitLineIntoWords(line, CommandWords, " \t;");
  // A line without words gives 0, the same as text that is no move.
  const MoveCode move = CommandWordCount ? ParseMoveText(block0, CommandWords[0], 0, GameWtm, 1, 0) : 0;
  if (move) {
    PlayAnalysisMove(move);
    return;
  }
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
  if (DispatchCommandLine(block0) == kNotACommand) {
    printf("illegal move: %s\n", line);
    fflush(stdout);
  }
  RefreshDisplayCopy();
}

}  // namespace

void RunAnalyzeMode() {
  AnalyzeMode = 1;
  const int saved_swindle = SwindleMode;
  // Off for the whole analysis; the saved setting returns when the loop ends.
  SwindleMode = 0;
  ForgetPonderMove();
  if (!XboardMode) DisplayOptions |= kShowTime | kShowChanges | kShowVariation;
  printf("Analyze Mode: type \"exit\" to terminate.\n");
  fflush(stdout);
  for (;;) {
    AnalyseCurrentPosition();
    Prompt();
    // The end of the input leaves through the same restoring steps as `exit`.
    if (!NextAnalysisLine()) break;
    const char* word = CommandWords[0];
    if (strcmp(word, "exit") == 0) break;
    // An empty line is no abbreviation of "back": it takes nothing back.
    if (word[0] && KeywordAbbrevMatch("back", word)) {
      // The count is in half moves: `back` alone takes back one, `back 4` two moves of each side.
      TakeBack(CommandWordCount < 2 ? 1 : ReadIntegerArgument(CommandWords[1]));
      RefreshDisplayCopy();
      continue;
    }
    ExecuteAnalysisLine();
  }
  AnalyzeMode = 0;
  printf("analyze complete.\n");
  fflush(stdout);
  PonderingFlag = 0;
  SwindleMode = saved_swindle;
}

CommandResult AnalyzeCommand(SearchBlock*) {
  // One analysis at a time: a nested one would leave the outer one running
  // after its exit, with nobody reading the input.
  if (AnalyzeMode) {
    PrintMasked(kShowGeneral, "already in analyze mode.\n");
    return kHandled;
  }
  RunAnalyzeMode();
  return kHandled;
}
