/*
 * Runs the game as an endless alternation: wait for the opponent's move, play it, then search and
 * complete the engine's own move. While waiting, RunCycle may ponder on a predicted move, and it
 * executes the lines that arrive until one is a move or asks the engine to think. GameLoopState
 * carries the outcome of pondering from RunCycle to RunGameLoop, which uses it to decide whether
 * the ponder search can stand in for a new one. GameWtm and MoveNumber describe the position
 * before the opponent's move until PlayOpponentMove advances them, so texts and record indexes
 * have to be taken first.
 */
#include "control/game_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/game_side.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "control/clock_state.h"
#include "control/consistency.h"
#include "control/engine_move.h"
#include "control/game_history.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/material_draw.h"
#include "control/mode_state.h"
#include "control/new_game.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "control/program_exit.h"
#include "control/protocol_commands.h"
#include "search/iterate.h"
#include "search/move_picker.h"
#include "search/node_search.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/time_control.h"
#include "search/transposition.h"

namespace {

// Selects the low 21 bits of a move; only these are compared when the move played is matched with
// the ponder move.
constexpr MoveCode kMoveFields = 0x1fffff;

const char* SideName(int side) { return side ? "White" : "Black"; }

// A ponder search ends only when input stops it; where input is never
// polled (piped console input, batch mode) it would never end.
bool InputCanStopASearch() {
  if (BatchMode) return false;
  return XboardMode || IcsMode || isatty(fileno(ConsoleInput));
}

void RefreshDisplayCopy() { DisplayBoardCopy = block0->position; }

void ReportIllegalPonderMove(int which, MoveCode move) {
  PrintMasked(kShowAlways, "ERROR.  ponder_move is illegal (%d).\n", which);
  PrintMasked(kShowAlways, "ERROR.  PV pathl=%d\n", SavedPrincipalVariation.length);
  PrintMasked(kShowAlways, "ERROR.  move=%d  %x\n", move, move);
}

// A predicted move must be legal, not only plausible: pondering on a move
// that leaves the king in check would search a position that cannot arise.
bool PonderMoveIsSound(MoveCode move) {
  return IsMovePseudoLegal(block0, 0, GameWtm, move) && IsLegalAtScratchPly(block0, 0, GameWtm, move);
}

// Step C: the move to ponder on, or 0 when the engine should not ponder.
MoveCode ChoosePonderMove() {
  // Three sources are tried in order: the move already predicted, the hash move of the current
  // position, and a short search. An unsound move from one of the first two is reported and
  // cleared, so the next source gets its turn; an unsound one from the search ends the attempt.
  ForgetHint();
  if (ponder_move && !PonderMoveIsSound(ponder_move)) {
    ReportIllegalPonderMove(1, ponder_move);
    ponder_move = 0;
  }
  if (!ponder_move) {
    int alpha = -kHashMoveProbeWindow;
    // The probe is made for the hash move it leaves in block0; its return value is not used.
    ProbeTranspositionTable(block0, 0, 0, GameWtm, &alpha, kHashMoveProbeWindow);
    ponder_move = block0->hash_move[0];
    if (ponder_move && !PonderMoveIsSound(ponder_move)) {
      ReportIllegalPonderMove(2, ponder_move);
      ponder_move = 0;
    }
  }
  if (!ponder_move) {
    AllotSearchTime(kTimePonderMove);
    // With a target below 20 the search for a ponder move is not worth starting, and the engine
    // simply waits for input.
    if (SearchTargetTime < 20) return 0;
    PuzzlingFlag = 1;
    block0->ply_state[1] = block0->ply_state[0];
    PrintMasked(kShowGeneral, "              puzzling over a move to ponder.\n");
    SavedPrincipalVariation.length = 0;
    SavedPrincipalVariation.depth = 0;
    memset(block0->killers, 0, sizeof(block0->killers));
    RunIterativeDeepening(GameWtm, kTimePonderMove, 0);
    memset(block0->killers, 0, sizeof(block0->killers));
    PuzzlingFlag = 0;
    const VariationPath& found = block0->pv[0];
    // Paths are counted from 1: moves[1] is the first move, here the one expected from the
    // opponent.
    if (found.length < 1 || found.moves[1] == 0) return 0;
    ponder_move = found.moves[1];
    VariationPath rest = found;
    // The saved variation must begin after the ponder move. A path of length 3 holding a, b, c
    // makes a the ponder move and leaves b, c with length 2.
    for (int i = 1; i < found.length; i++) rest.moves[i] = found.moves[i + 1];
    rest.length = static_cast<uint8_t>(found.length - 1);
    rest.depth = 0;
    SavedPrincipalVariation = rest;
    if (!PonderMoveIsSound(ponder_move)) {
      PrintMasked(kShowAlways, "ERROR.  ponder_move is illegal (3).\n");
      PrintMasked(kShowAlways, "ERROR.  PV pathl=%d\n", SavedPrincipalVariation.length);
      ponder_move = 0;
      return 0;
    }
  }
  return ponder_move;
}

// Step D: ponders on ponder_move; returns SearchInterruptOutcome.
int Ponder() {
  // The side is kept in a local because it is needed again to take the move back after the search.
  const int side = GameWtm;
  char text[32];
  snprintf(text, sizeof(text), "%s", MoveToShortAlgebraic(block0, ponder_move, 0, side));
  PrintMasked(kShowGeneral, "%s(%d): %s [pondering]\n", SideName(side), MoveNumber, text);
  snprintf(HintText, sizeof(HintText), "%s", text);
  if (PostMode) {
    printf("Hint: %s\n", text);
    fflush(stdout);
  }
  MoveCode moves[512];
  // The replies are generated from a copy at the scratch ply, before the ponder move is played, so
  // they are the opponent's choices in the current position.
  block0->ply_state[kScratchPly] = block0->ply_state[0];
  MoveCode* end = GenCaptureMoves(block0, kScratchPly, side, moves);
  end = GenQuietMoves(block0, kScratchPly, side, end);
  PonderReplyCount = 0;
  // An illegal move is stored as 0 rather than dropped, so every entry keeps its place in
  // generation order; at most 256 entries are stored.
  for (MoveCode* m = moves; m < end && PonderReplyCount < 256; m++)
    PonderReplyList[PonderReplyCount++] = IsLegalAtScratchPly(block0, 0, side, *m) ? *m : 0;

  PlayMove(block0, 0, ponder_move, side);
  // LastMovePlayed and MoveNumber are changed only for the duration of the search and restored
  // afterwards, because the opponent has not really moved yet.
  const MoveCode saved_last = LastMovePlayed;
  LastMovePlayed = ponder_move;
  if (KibitzLevel) snprintf(KibitzText, sizeof(KibitzText), "n/a");
  ThinkingFlag = 0;
  PonderingFlag = 1;
  const int saved_move_number = MoveNumber;
  // A predicted Black move completes the full move: pondering on Black's move 12 searches White's
  // move 13.
  if (!side) MoveNumber++;
  PonderSearchValue = RunIterativeDeepening(1 - side, kTimeNormal, 0);
  MoveNumber = saved_move_number;
  LastMovePlayed = saved_last;
  ThinkingFlag = 0;
  PonderingFlag = 0;
  // The predicted move is taken back even after a ponder hit; PlayOpponentMove then plays it again
  // for the game and records it.
  TakeBackMove(block0, 0, ponder_move, side);
  return SearchInterruptOutcome;
}

// Step E: one line into CommandLineBuffer; the end of standard input ends
// the program.
void ReadLine() {
  if (!IcsMode && !XboardMode) {
    printf("%s(%d): ", SideName(GameWtm), MoveNumber);
    fflush(stdout);
  }
  CommandLineBuffer[0] = 0;
  const bool from_console = InputStream == ConsoleInput;
  // A terminal's end of input is not repeated by the next read, so an end
  // already met during a search is honoured here without reading again.
  const bool ended = from_console && ConsoleInputEnded && !RawInputBuffer[0];
  const int got = ended ? -1 : TakeInputLine(1, CommandLineBuffer);
  WriteLog("%s(%d): %s\n", SideName(GameWtm), MoveNumber, CommandLineBuffer);
  // A file's end (its unterminated last line) is no end of the console.
  if (got < 0 && from_console && ConsoleInputEnded) {
    // The end of input is turned into an `end` command so that the command's own work is done
    // first; the exit after it covers a dispatch that returns.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "end");
    DispatchCommandLine(block0);
    StopThreadsAndExit(0);
  }
}

enum class CycleEnd { kOpponentMove, kThinkNow };

// Steps B, C, D, E and F: until the opponent's move arrives (in *move) or a
// command asks the engine to think now.
CycleEnd RunCycle(MoveCode* move) {
  for (;;) {
    AnswerPendingPing();
    RefreshDisplayCopy();
    // A ponder search that finished by itself is not started again while its result may still be
    // used. There is also no pondering before White's first move, in force mode, after the game is
    // over, or when input is already waiting.
    const bool may_ponder = GameLoopState != kLoopPonderEnded && !(MoveNumber == 1 && GameWtm) && PonderEnabled &&
                            !ForceMode && !GameOverFlag && InputCanStopASearch() && !InputIsPending();
    if (may_ponder && ChoosePonderMove()) {
      const int outcome = Ponder();
      // On a ponder hit the opponent has played the predicted move, so the cycle ends without
      // reading or dispatching a line.
      if (outcome == kInterruptPonderHit) {
        GameLoopState = kLoopPonderHit;
        *move = ponder_move;
        return CycleEnd::kOpponentMove;
      }
      GameLoopState = outcome == kInterruptLineWaiting ? kLoopLineWaiting : kLoopPonderEnded;
    }
    // When a waiting line stopped the search, CommandLineBuffer already holds it; reading again
    // would overwrite it before it was dispatched.
    if (GameLoopState != kLoopLineWaiting) ReadLine();

    MoveArrivalTime = WallClockCentiseconds();
    CommandResult result = DispatchCommandLine(block0);
    if (result == kNotACommand) {
      // A line that is no command is tried as a move by its first word. If that fails too, it
      // counts as handled and the cycle goes on.
      CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
      const MoveCode parsed = CommandWordCount ? ParseMoveText(block0, CommandWords[0], 0, GameWtm, 0, 0) : 0;
      if (parsed) {
        SavedPrincipalVariation.moves[1] = 0;
        *move = parsed;
        return CycleEnd::kOpponentMove;
      }
      result = kHandled;
    }
    SearchInterruptOutcome = kInterruptNone;
    // After an ordinary command kLoopPonderEnded is kept, so the finished ponder search can still
    // answer the predicted move. An abandoned search or a request to think now drops that state,
    // and with it the claim to the old result.
    if (result == kAbandonSearch) {
      GameLoopState = kLoopNormal;
    } else if (result == kThinkNow) {
      block0->ply_state[1] = block0->ply_state[0];
      GameLoopState = kLoopNormal;
      return CycleEnd::kThinkNow;
    } else if (GameLoopState != kLoopPonderEnded) {
      GameLoopState = kLoopNormal;
    }
  }
}

// Step G1-G4: the opponent's move is recorded, played, tested for draws by
// rule and charged to the opponent's clock.
void PlayOpponentMove(MoveCode move, int current_value) {
  // The record goes first: its index depends on GameWtm and MoveNumber, and its text on the
  // position before the move.
  WriteGameHistoryRecord(CurrentHistoryRecordIndex(), MoveToShortAlgebraic(block0, move, 0, GameWtm));
  PlayMoveAtRoot(block0, move, GameWtm);
  MovePlayedInGame = 1;
  LastMovePlayed = move;
  const char* on = AnsiReverseText();
  const char* off = AnsiNormalText();
  // GameWtm still names the side that has just moved, so the side now to move is passed as 1 -
  // GameWtm.
  const int rule = DrawByRuleAtPly(block0, 0, 1 - GameWtm);
  if (rule == 1) {
    PrintMasked(kShowGeneral, "%sI claim a draw by 3-fold repetition.%s\n", on, off);
    if (XboardMode) PrintMasked(kShowAlways, "1/2-1/2 {Drawn by 3-fold repetition}\n");
  } else if (rule == 2) {
    PrintMasked(kShowGeneral, "%sI claim a draw by the 50 move rule.%s\n", on, off);
    if (XboardMode) PrintMasked(kShowAlways, "1/2-1/2 {Drawn by 50-move rule}\n");
  }
  if (rule) DrawScoreBySide[GameWtm] = current_value;
  if (MaterialDrawStatus(block0, LastSearchValue) == 2) {
    PrintMasked(kShowGeneral, "%sI claim a draw due to insufficient material.%s\n", on, off);
    if (XboardMode) PrintMasked(kShowAlways, "1/2-1/2 {Insufficient material}\n");
  }
  GameWtm = !GameWtm;
  // The number rises only when White is to move again: after Black's move 7 the game stands at
  // move 8.
  if (GameWtm) MoveNumber++;
  OpponentTimeUsed = static_cast<int>(MoveArrivalTime - OpponentThinkStart);
  // In force mode the elapsed time is still stored, but no clock is charged.
  if (!ForceMode) {
    PrintMasked(kShowTime, "              time used: %s\n", FormatClockPadded(static_cast<unsigned>(OpponentTimeUsed)));
    ChargeClockForMove(OpponentTimeUsed, 1);
  }
}

}  // namespace

void RunGameLoop() {
  for (;;) {
    // A new game requested during the previous round is set up here, before any clock time or
    // position is taken for the next one.
    if (NewGameRequested) BeginNewGame(0);
    OpponentThinkStart = WallClockCentiseconds();
    SearchInterruptOutcome = kInterruptNone;
    RefreshDisplayCopy();
    if (XboardMode && !FeaturesSent) {
      FeaturesSent = 1;
      PrintMasked(kShowGeneral, "feature done=1\n");
    }
    GameLoopState = kLoopNormal;
    MoveCode move = 0;
    const CycleEnd end = RunCycle(&move);
    if (end == CycleEnd::kOpponentMove) {
      // The opponent's move is judged with the score of the search that last ran: the completed
      // iteration after a ponder hit, the ponder search's value if it ended by itself, otherwise
      // the last search's value.
      const int current = GameLoopState == kLoopPonderHit     ? CompletedIterationValue
                          : GameLoopState == kLoopPonderEnded ? PonderSearchValue
                                                              : LastSearchValue;
      PlayOpponentMove(move, current);
    }
    CheckPositionConsistency(block0, 0, move, "Main(1)");
    // In force mode the engine makes no reply, so the loop goes straight back to waiting.
    if (ForceMode) continue;

    // The side to move after the opponent's move, or at a request to think now, becomes the
    // engine's side.
    EngineColor = GameWtm;
    int value;
    // A ponder search that ended early is usable only if the opponent then typed the very move it
    // assumed; any other move needs a new search.
    if (end == CycleEnd::kOpponentMove && GameLoopState == kLoopPonderEnded &&
        (move & kMoveFields) == (ponder_move & kMoveFields)) {
      // The finished ponder search stands as this move's search; the engine
      // used none of its own time for it.
      if (!LastMoveFromBook) PredictedMoveCount++;
      ForgetPonderMove();
      ThinkingFlag = 1;
      value = PonderSearchValue;
      // Equal start and end times make the search time zero.
      SearchStartTime = SearchEndTime = WallClockCentiseconds();
    } else if (end == CycleEnd::kOpponentMove && GameLoopState == kLoopPonderHit) {
      ForgetPonderMove();
      ThinkingFlag = 1;
      value = CompletedIterationValue;
    } else {
      // No ponder result fits here, so the old prediction is dropped before a full search starts
      // from the current position.
      ThinkingFlag = 1;
      ClearPrediction();
      snprintf(KibitzText, sizeof(KibitzText), "n/a");
      RefreshDisplayCopy();
      value = RunIterativeDeepening(GameWtm, kTimeNormal, 0);
    }
    CompleteEngineMove(value);
  }
}
