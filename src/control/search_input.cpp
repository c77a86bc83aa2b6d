#include "control/search_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/game_side.h"
#include "board/notation.h"
#include "control/clock_state.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "control/program_exit.h"
#include "control/takeback_commands.h"
#include "search/search_globals.h"
#include "search/smp.h"
#include "search/spin_lock.h"
#include "search/time_control.h"

namespace {

void Abandon() { SharedStore(AbandonSearchFlag, 1); }

// The low 21 bits. Two move codes that agree in these are taken as the same move, whatever their
// higher bits hold.
constexpr MoveCode kMoveFields = 0x1fffff;

void StatusRequest(int ply) {
  const uint32_t elapsed = WallClockCentiseconds() - SearchStartTime;
  const unsigned long long nodes = SharedLoad(block0->nodes_searched);
  if (XboardMode) {
    int left = 0;
    // Counts the root moves that do not yet carry the searched mark.
    for (int i = 0; i < RootMoveCount; i++)
      if (!(RootMoveTable[i].status & kRootSearched)) left++;
    printf("stat01: %u %llu %d %d %d\n", elapsed, nodes, CurrentIteration, left, RootMoveCount);
  } else {
    printf("time:%s ", FormatClockPadded(elapsed));
    printf("nodes:%llu\n", nodes);
    PrintSplitTree(block0, 1, 0, ply);
  }
  fflush(stdout);
}

// false: the handling of input ends for this poll.
bool HandleOneLine(int ply) {
  CommandLineBuffer[0] = 0;
  if (TakeInputLine(0, CommandLineBuffer) != 1) {
    if (!ConsoleInputEnded) return false;
    // A ponder or analysis search would run on for ever with nobody left to
    // answer: the program ends now. A search for the engine's own move stops
    // and the move is still sent; the game loop then meets the end (and
    // first takes an unterminated last line).
    if ((PonderingFlag || AnalyzeMode) && !RawInputBuffer[0]) {
      snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "end");
      DispatchCommandLine(block0);
      StopThreadsAndExit(0);
    }
    Abandon();
    return false;
  }
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
  if (CommandWordCount == 0) {
    PrintMasked(kShowGeneral, "ok.\n");
    return false;
  }
  const bool status = strcmp(CommandWords[0], ".") == 0;
  if (!status) {
    if (GameWtm)
      PrintMasked(kShowGeneral, "White(%d): %s\n", MoveNumber, CommandLineBuffer);
    else
      PrintMasked(kShowGeneral, "Black(%d): %s\n", MoveNumber - 1, CommandLineBuffer);
  }
  if (status) {
    StatusRequest(ply);
    return !XboardMode;
  }
  if (strcmp(CommandWords[0], "mn") == 0) {
    if (CommandWordCount == 2) SetMoveNumber(ReadIntegerArgument(CommandWords[1]));
    return true;
  }
  if (strcmp(CommandWords[0], "?") == 0) {
    if (ThinkingFlag) {
      SharedStore(StopForTimeCount, SharedLoad(StopForTimeCount) + 1);
      Abandon();
    }
    return true;
  }
  // The move number is read by helpers' status lines: changed as a shared word.
  const int saved_move_number = MoveNumber;
  if (!AnalyzeMode && !GameWtm) SharedStore(MoveNumber, saved_move_number - 1);
  const CommandResult result = DispatchCommandLine(block0);
  SharedStore(MoveNumber, saved_move_number);
  const bool pondering = PonderingFlag || AnalyzeMode;
  if ((result == kRefusedBusy || result == kAbandonSearch) && pondering) {
    Abandon();
    SearchInterruptOutcome = kInterruptLineWaiting;
    return false;
  }
  // The engine's own search (a ponder hit's too) only ends early: its move is
  // still played, and a ponder hit's opponent move before it.
  if (result == kAbandonSearch && ThinkingFlag) {
    Abandon();
    return false;
  }
  if (result == kRefusedBusy) {
    PrintMasked(kShowGeneral, "command not legal now.\n");
    return true;
  }
  if (result == kHandled) return true;
  if ((result == kNotACommand || result == kThinkNow) && AnalyzeMode) {
    Abandon();
    SearchInterruptOutcome = kInterruptLineWaiting;
    return false;
  }
  if (result != kNotACommand) return true;
  if (!PonderingFlag) {
    PrintMasked(kShowAlways, "unrecognized/illegal command: %s\n", CommandWords[0]);
    return true;
  }
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
  const MoveCode move = ParseMoveText(block0, CommandWords[0], 0, RootSideToMove ^ 1, 1, 1);
  if (!move) {
    if (!strcmp(CommandWords[0], "go") || !strcmp(CommandWords[0], "move") || !strcmp(CommandWords[0], "SP")) {
      Abandon();
      return false;
    }
    PrintMasked(kShowAlways, "Illegal move: %s\n", CommandWords[0]);
    return true;
  }
  if ((move & kMoveFields) == (ponder_move & kMoveFields)) {
    PredictedMoveCount++;
    SearchInterruptOutcome = kInterruptPonderHit;
    // The prediction came true: hint no longer names it (the game loop still
    // reads ponder_move).
    ForgetHint();
    // Read by helper threads at a root split while they search.
    SharedStore(PonderingFlag, 0);
    SharedStore(ThinkingFlag, 1);
    MoveArrivalTime = SearchStartTime = WallClockCentiseconds();
    PrintMasked(kShowGeneral, "predicted move made.\n");
    return true;
  }
  SearchInterruptOutcome = kInterruptLineWaiting;
  Abandon();
  return false;
}

}  // namespace

void HandleInputDuringSearch(int ply) {
  if (PuzzlingFlag) {
    Abandon();
    return;
  }
  while (HandleOneLine(ply)) {
  }
}
