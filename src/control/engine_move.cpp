#include "control/engine_move.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/game_side.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/score.h"
#include "book/book.h"
#include "control/clock_state.h"
#include "control/consistency.h"
#include "control/display_state.h"
#include "control/draw_resign_state.h"
#include "control/game_history.h"
#include "control/game_record.h"
#include "control/input_state.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/material_draw.h"
#include "control/mode_state.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "control/speech.h"
#include "eval/parameters.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/search_output.h"
#include "search/time_control.h"

namespace {

// Beyond this in size the search found a mate, and the game's result is learned.
constexpr int kResultLearnMateBound = MateIn(200);

const char* SideName(int side) { return side ? "White" : "Black"; }

void Alarm() {
  if (AlarmChar) putchar(AlarmChar);
}

// Accepts only when the value is at or below a threshold: DrawScore from move 40 on if
// AcceptDrawOffers is set, otherwise -300. At move 20 a value of -250 declines and -350 accepts.
// The offer is cleared either way, so it is answered once.
void AnswerDrawOffer(int value) {
  OpponentOfferedDraw = 0;
  const int threshold = MoveNumber >= 40 && AcceptDrawOffers ? DrawScore : -300;
  // Without an increment, an OpponentClock under 1000 declines whatever the value.
  if (value > threshold || (TimeIncrement == 0 && OpponentClock < 1000)) {
    if (XboardMode) {
      PrintMasked(kShowAlways, "tellics decline\n");
      PrintMasked(kShowGeneral, "Decline\n");
    } else {
      PrintMasked(kShowAlways, "Draw declined.\n");
    }
    return;
  }
  if (XboardMode) {
    PrintMasked(kShowAlways, "tellics draw\n");
  } else {
    PrintMasked(kShowGeneral, "Draw accepted.\n");
    Alarm();
    SpeakWord(" Drawaccept");
  }
  PrintMasked(kShowAlways, "1/2-1/2 {Draw agreed}\n");
  snprintf(ResultText, sizeof(ResultText), "1/2-1/2");
}

// Only for a side without a legal move: in check it is mated, else stalemated.
void AnnounceNoMove() {
  GameOverFlag = 1;
  if (KingInCheck(block0, GameWtm)) {
    PrintMasked(kShowAlways, GameWtm ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
    snprintf(ResultText, sizeof(ResultText), GameWtm ? "0-1" : "1-0");
    SpeakWord(" Checkmate");
  } else if (XboardMode) {
    PrintMasked(kShowAlways, "1/2-1/2 {stalemate}\n");
  } else {
    printf("%s", AnsiReverseText());
    PrintMasked(kShowGeneral, "stalemate\n");
    SpeakWord(" Stalemate");
    printf("%s", AnsiNormalText());
    fflush(stdout);
  }
}

void AnnounceMate(int value) {
  const int n = MateMoves(value);
  if (value > kMateBound && value <= MateIn(3)) {
    PrintMasked(kShowGeneral, "\nmate in %d moves.\n\n", n);
    EmitServerSearchReport(1, GameWtm, 0, 0, n, block0->nodes_searched, 0, " ");
  } else if (value >= -MateIn(2) && value < -kMateBound) {
    PrintMasked(kShowGeneral, "\nmated in %d moves.\n\n", n);
    EmitServerSearchReport(1, GameWtm, 0, 0, -n, block0->nodes_searched, 0, " ");
  }
}

// Cuts what does not fit and adds nothing to a full buffer; text must already be terminated, which
// is why the caller empties it first.
void AppendText(char* text, size_t size, const char* more) {
  const size_t used = strlen(text);
  if (used + 1 < size) snprintf(text + used, size - used, "%s", more);
}

// Claims a draw the engine's move brings about. The xboard result lines go
// into results, to be sent after the move: an interface judges a claim on
// the position it has, and a claim ahead of the move would be false there.
void ClaimDrawsAfterMove(MoveCode move, int value, char* results, size_t size) {
  results[0] = 0;
  SearchBlock* tree = block0;
  // The move is tried at the scratch ply and taken back at the end, so the root stays as the later
  // steps expect it.
  tree->ply_state[kScratchPly] = tree->ply_state[0];
  PlayMove(tree, kScratchPly, move, GameWtm);
  const char* on = AnsiReverseText();
  const char* off = AnsiNormalText();
  bool claimed = false;
  // The counter runs in half-moves: 100 of them are 50 moves by each side.
  if (tree->ply_state[kScratchPly + 1].fifty_moves > 99) {
    PrintMasked(kShowGeneral, "%sI claim a draw by the 50 move rule after my move.%s\n", on, off);
    if (XboardMode) AppendText(results, size, "1/2-1/2 {Drawn by 50-move rule}\n");
    claimed = true;
  } else {
    const int side = 1 - GameWtm;
    int seen = 0;
    for (int i = 0; i < tree->rep_index[side]; i++)
      if (tree->rep_list[side][i] == tree->position.hash_key) seen++;
    // Two earlier entries with this key make the position after the move the third occurrence. The
    // list searched is that of the side to move then, the opponent.
    if (seen == 2) {
      PrintMasked(kShowGeneral, "%sI claim a draw by 3-fold repetition after my move.%s\n", on, off);
      if (XboardMode) AppendText(results, size, "1/2-1/2 {Drawn by 3-fold repetition}\n");
      claimed = true;
    }
  }
  // DecideResignOrOffer compares the value with this entry next, so a claimed draw counts as
  // drawish there.
  if (claimed) DrawScoreBySide[GameWtm] = value;
  // Tested apart from the two claims above, so results can hold two lines.
  if (MaterialDrawStatus(tree, LastSearchValue) == 2) {
    PrintMasked(kShowGeneral, "%sI claim a draw due to insufficient material after my move.%s\n", on, off);
    if (XboardMode) AppendText(results, size, "1/2-1/2 {Insufficient material}\n");
  }
  TakeBackMove(tree, kScratchPly, move, GameWtm);
}

void OfferDraw() {
  EngineOfferedDraw = 1;
  if (IcsMode && !XboardMode) {
    PrintMasked(kShowAlways, "\n*draw\n");
  } else if (XboardMode) {
    PrintMasked(kShowAlways, "offer draw\n");
  } else {
    PrintMasked(kShowGeneral, "\nI offer a draw.\n\n");
    Alarm();
    SpeakWord("Drawoffer");
  }
}

// LearnBook gets the result from White's view: -300 when the engine loses as White, 300 when it
// loses as Black.
void Resign() {
  LearnBook(EngineColor ? -300 : 300, 0, 1, 2);
  if (XboardMode) PrintMasked(kShowAlways, "tellics resign\n");
  Alarm();
  SpeakWord("Resign");
  PrintMasked(kShowAlways, EngineColor ? "0-1 {White resigns}\n" : "1-0 {Black resigns}\n");
  snprintf(ResultText, sizeof(ResultText), EngineColor ? "0-1" : "1-0");
  EngineOfferedDraw = 0;
}

// Keeps two running counts over successive engine moves. A full drawish count returns at once and
// so wins over a resignation, and a resignation wins over the offer from material. When nothing is
// decided, an earlier offer by the engine is withdrawn.
void DecideResignOrOffer(int value) {
  enum { kNone, kResign, kOffer } decision = kNone;
  if (MaterialDrawStatus(block0, value) == 1) decision = kOffer;
  // In a time scramble only the material draw can lead to an offer.
  const bool scramble = TimeIncrement <= 200 && OpponentClock < 3000;
  if (!scramble) {
    if (ResignThreshold) {
      // The threshold is in pawns: 9 means a value below -900. A mate score that is not below
      // -MateIn(15) fails both halves and resets the count.
      if (value < -MateIn(15) || (value < -100 * ResignThreshold && value > -kMateBound)) {
        // With ResignCount 5 the fifth losing value in a row resigns; moves in a scramble neither
        // add to the count nor reset it.
        if (++LosingMoveCount >= ResignCount) decision = kResign;
      } else {
        LosingMoveCount = 0;
      }
    }
    // Signs are ignored: with a draw score of 10, values from 9 to 11 and from -11 to -9 count,
    // once four moves were made out of book.
    if (abs(abs(value) - abs(DrawScoreBySide[GameWtm])) < 2 && MovesOutOfBook >= 4) {
      if (++DrawishMoveCount >= DrawOfferCount) {
        DrawishMoveCount = 0;
        if (OfferDraws) {
          OfferDraw();
        } else {
          EngineOfferedDraw = 0;
        }
        return;
      }
    } else {
      DrawishMoveCount = 0;
    }
  }
  if (decision == kResign)
    Resign();
  else if (decision == kOffer && OfferDraws)
    OfferDraw();
  else
    EngineOfferedDraw = 0;
}

void PrintEngineMove(const char* text, int value) {
  if (XboardMode) {
    WriteLog("%s(%d): %s\n", SideName(GameWtm), MoveNumber, text);
    printf("move %s\n", text);
    fflush(stdout);
  } else if (IcsMode) {
    PrintMasked(kShowGeneral, "*%s\n", text);
  } else {
    PrintMasked(kShowGeneral, "\n");
    printf("%s", AnsiReverseText());
    Alarm();
    SpeakWord(text);
    PrintMasked(kShowGeneral, "%s(%d): %s ", SideName(GameWtm), MoveNumber, text);
    printf("%s", AnsiNormalText());
    PrintMasked(kShowGeneral, "\n");
  }
  if (value == MateIn(2)) {
    PrintMasked(kShowAlways, GameWtm ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
    snprintf(ResultText, sizeof(ResultText), GameWtm ? "1-0" : "0-1");
  }
}

// The saved variation's second move, when it is a legal reply, becomes the
// move to ponder on and the variation moves on by two plies.
void ChooseNextPonderMove() {
  VariationPath& pv = SavedPrincipalVariation;
  if (pv.length >= 2 && IsLegalAtScratchPly(block0, 0, 1 - GameWtm, pv.moves[2])) {
    ponder_move = pv.moves[2];
    for (int i = 1; i + 2 <= pv.length; i++) pv.moves[i] = pv.moves[i + 2];
    pv.length = static_cast<uint8_t>(pv.length - 2);
    int depth = pv.depth - 2;
    if (depth > pv.length) depth = pv.length;
    if (depth < 0 || pv.length == 0) depth = 0;
    pv.depth = static_cast<uint8_t>(depth);
  } else {
    ClearPrediction();
  }
}

bool SideHasLegalMove(int side) { return FirstLegalMoveAtScratchPly(block0, 0, side) != 0; }

// The move of the search's line. A search stopped before its line held a
// move (a node limit, a move-now request) still has one to play whenever the
// position has a legal move; it becomes the line played.
MoveCode MoveToPlay() {
  VariationPath& pv = SavedPrincipalVariation;
  if (pv.length >= 1 && pv.moves[1]) return pv.moves[1];
  const MoveCode move = BestRootMoveSoFar(GameWtm);
  if (move) {
    pv.moves[1] = move;
    pv.length = 1;
    pv.source = 0;
  }
  return move;
}

}  // namespace

void CompleteEngineMove(int value) {
  if (OpponentOfferedDraw) AnswerDrawOffer(value);
  SavedPrincipalVariation = block0->pv[0];
  PreviousSearchValue = value;
  if (abs(value) > kMateBound) AnnouncedMateScore = value;
  ThinkingFlag = 0;
  const MoveCode move = MoveToPlay();
  if (!move) {
    // Mated or stalemated: the game is over and no half-move was made, so
    // the side to move and the records stay as they are.
    AnnounceNoMove();
    return;
  }
  AnnounceMate(value);
  char claims[128];
  ClaimDrawsAfterMove(move, value, claims, sizeof(claims));
  DecideResignOrOffer(value);

  char text[32];
  snprintf(text, sizeof(text), "%s", MoveToShortAlgebraic(block0, move, 0, GameWtm));
  PrintEngineMove(text, value);
  if (claims[0]) PrintMasked(kShowAlways, "%s", claims);

  EngineTimeUsed = static_cast<int>(SearchEndTime - SearchStartTime);
  PrintMasked(kShowTime, "              time used: %s\n", FormatClockPadded(static_cast<unsigned>(EngineTimeUsed)));
  ChargeClockForMove(EngineTimeUsed, 0);

  WriteGameHistoryRecord(CurrentHistoryRecordIndex(), text);
  LastSearchValue = value;
  // Making the move records the position before it in the repetition list.
  PlayMoveAtRoot(block0, move, GameWtm);
  MovePlayedInGame = 1;
  for (int side = 0; side < 2; side++)
    if (block0->ply_state[0].castle[side] < 0) block0->ply_state[0].castle[side] = 0;
  if (SearchTargetTime > 300) WriteLogBoardDiagram(block0->position);

  ChooseNextPonderMove();
  GameWtm = !GameWtm;
  if (!SideHasLegalMove(GameWtm) && !KingInCheck(block0, GameWtm)) PrintMasked(kShowAlways, "1/2-1/2 {stalemate}\n");
  if (LastMoveFromBook) {
    MovesOutOfBook = 0;
    PredictedMoveCount++;
    if (ponder_move)
      snprintf(BookMoveText, sizeof(BookMoveText), "%s", MoveToShortAlgebraic(block0, ponder_move, 0, GameWtm));
  } else {
    MovesOutOfBook++;
  }
  if (GameWtm) MoveNumber++;
  CheckPositionConsistency(block0, 0, move, "Main(2)");

  if (KibitzLevel) {
    const int black_to_move = GameWtm ? 0 : 1;
    if (BestMoveChangeIteration)
      EmitServerSearchReport(2, black_to_move, BestMoveChangeIteration, SearchEndTime - SearchStartTime, value,
                             block0->nodes_searched, static_cast<int>(block0->EgtbHitCount), KibitzText);
    else
      EmitServerSearchReport(4, black_to_move, 0, 0, 0, 0, 0, KibitzText);
  }
  // A book move is remembered for learning; after a search the line played is judged.
  if (MovesOutOfBook)
    LearnBook(PreviousSearchValue, SavedPrincipalVariation.depth + 2, 0, 0);
  else
    AppendBookLearnPosition();
  if (abs(value) > kResultLearnMateBound) {
    const int result = EngineColor ? 300 : -300;
    LearnBook(value < 0 ? -result : result, 0, 1, 2);
  }
  if (TournamentMode == 1) {
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "clock");
    DispatchCommandLine(block0);
    PrintMasked(kShowGeneral, "if clocks are wrong, use 'clock' command to adjust them\n");
  }
}
