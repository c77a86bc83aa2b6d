#include "control/engine_move.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/consistency.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "control/game_files.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "control/output.h"
#include "control/speech.h"
#include "eval/parameters.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/search_output.h"
#include "search/time_control.h"

namespace {

const char* SideName(int side) { return side ? "White" : "Black"; }

void Alarm() {
  if (AlarmChar) putchar(AlarmChar);
}

void AnswerDrawOffer(int value) {
  OpponentOfferedDraw = 0;
  const int threshold = MoveNumber >= 40 && AcceptDrawOffers ? DrawScore : -300;
  if (value > threshold || (TimeIncrement == 0 && OpponentClock < 1000)) {
    if (XboardMode) {
      PrintMasked(4095, "tellics decline\n");
      PrintMasked(128, "Decline\n");
    } else {
      PrintMasked(4095, "Draw declined.\n");
    }
    return;
  }
  if (XboardMode) {
    PrintMasked(4095, "tellics draw\n");
  } else {
    PrintMasked(128, "Draw accepted.\n");
    Alarm();
    SpeakWord(" Drawaccept");
  }
  PrintMasked(4095, "1/2-1/2 {Draw agreed}\n");
  snprintf(ResultText, sizeof(ResultText), "1/2-1/2");
}

void AnnounceNoMove(int value) {
  GameOverFlag = 1;
  if (value == -32767) {
    PrintMasked(4095, wtm ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
    snprintf(ResultText, sizeof(ResultText), wtm ? "0-1" : "1-0");
    SpeakWord(" Checkmate");
  } else if (XboardMode) {
    PrintMasked(4095, "1/2-1/2 {stalemate}\n");
  } else {
    printf("%s", AnsiReverseText());
    PrintMasked(128, "stalemate\n");
    SpeakWord(" Stalemate");
    printf("%s", AnsiNormalText());
    fflush(stdout);
  }
}

void AnnounceMate(int value) {
  if (value >= 32469 && value <= 32765) {
    const int n = (32768 - value) / 2;
    PrintMasked(128, "\nmate in %d moves.\n\n", n);
    EmitServerSearchReport(1, wtm, 0, 0, n, block0->nodes_searched, 0, " ");
  } else if (value >= -32766 && value <= -32469) {
    PrintMasked(128, "\nmated in %d moves.\n\n", (value + 32768) / 2);
    EmitServerSearchReport(1, wtm, 0, 0, (-value - 32768) / 2, block0->nodes_searched, 0, " ");
  }
}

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
  tree->ply_state[kScratchPly] = tree->ply_state[0];
  PlayMove(tree, kScratchPly, move, wtm);
  const char* on = AnsiReverseText();
  const char* off = AnsiNormalText();
  bool claimed = false;
  if (tree->ply_state[kScratchPly + 1].fifty_moves > 99) {
    PrintMasked(128, "%sI claim a draw by the 50 move rule after my move.%s\n", on, off);
    if (XboardMode) AppendText(results, size, "1/2-1/2 {Drawn by 50-move rule}\n");
    claimed = true;
  } else {
    const int side = 1 - wtm;
    int seen = 0;
    for (int i = 0; i < tree->rep_index[side]; i++)
      if (tree->rep_list[side][i] == tree->position.hash_key) seen++;
    if (seen == 2) {
      PrintMasked(128, "%sI claim a draw by 3-fold repetition after my move.%s\n", on, off);
      if (XboardMode) AppendText(results, size, "1/2-1/2 {Drawn by 3-fold repetition}\n");
      claimed = true;
    }
  }
  if (claimed) DrawScoreBySide[wtm] = value;
  if (MaterialDrawStatus(tree, LastSearchValue) == 2) {
    PrintMasked(128, "%sI claim a draw due to insufficient material after my move.%s\n", on, off);
    if (XboardMode) AppendText(results, size, "1/2-1/2 {Insufficient material}\n");
  }
  TakeBackMove(tree, kScratchPly, move, wtm);
}

void OfferDraw() {
  EngineOfferedDraw = 1;
  if (IcsMode && !XboardMode) {
    PrintMasked(4095, "\n*draw\n");
  } else if (XboardMode) {
    PrintMasked(4095, "offer draw\n");
  } else {
    PrintMasked(128, "\nI offer a draw.\n\n");
    Alarm();
    SpeakWord("Drawoffer");
  }
}

void Resign() {
  LearnBook(EngineColor ? -300 : 300, 0, 1, 2);
  if (XboardMode) PrintMasked(4095, "tellics resign\n");
  Alarm();
  SpeakWord("Resign");
  PrintMasked(4095, EngineColor ? "0-1 {White resigns}\n" : "1-0 {Black resigns}\n");
  snprintf(ResultText, sizeof(ResultText), EngineColor ? "0-1" : "1-0");
  EngineOfferedDraw = 0;
}

void DecideResignOrOffer(int value) {
  enum { kNone, kResign, kOffer } decision = kNone;
  if (MaterialDrawStatus(block0, value) == 1) decision = kOffer;
  // In a time scramble only the material draw can lead to an offer.
  const bool scramble = TimeIncrement <= 200 && OpponentClock < 3000;
  if (!scramble) {
    if (ResignThreshold) {
      if (value < -32753 || (value < -100 * ResignThreshold && value > -32468)) {
        if (++LosingMoveCount >= ResignCount) decision = kResign;
      } else {
        LosingMoveCount = 0;
      }
    }
    if (abs(abs(value) - abs(DrawScoreBySide[wtm])) < 2 && MovesOutOfBook >= 4) {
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
    if (LogFile) fprintf(LogFile, "%s(%d): %s\n", SideName(wtm), MoveNumber, text);
    printf("move %s\n", text);
    fflush(stdout);
  } else if (IcsMode) {
    PrintMasked(128, "*%s\n", text);
  } else {
    PrintMasked(128, "\n");
    printf("%s", AnsiReverseText());
    Alarm();
    SpeakWord(text);
    PrintMasked(128, "%s(%d): %s ", SideName(wtm), MoveNumber, text);
    printf("%s", AnsiNormalText());
    PrintMasked(128, "\n");
  }
  if (value == 32766) {
    PrintMasked(4095, wtm ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
    snprintf(ResultText, sizeof(ResultText), wtm ? "1-0" : "0-1");
  }
}

// The saved variation's second move, when it is a legal reply, becomes the
// move to ponder on and the variation moves on by two plies.
void ChooseNextPonderMove() {
  VariationPath& pv = SavedPrincipalVariation;
  if (pv.length >= 2 && IsLegalAtScratchPly(block0, 0, 1 - wtm, pv.moves[2])) {
    ponder_move = pv.moves[2];
    for (int i = 1; i + 2 <= pv.length; i++) pv.moves[i] = pv.moves[i + 2];
    pv.length = static_cast<uint8_t>(pv.length - 2);
    int depth = pv.depth - 2;
    if (depth > pv.length) depth = pv.length;
    if (depth < 0 || pv.length == 0) depth = 0;
    pv.depth = static_cast<uint8_t>(depth);
  } else {
    pv.length = 0;
    pv.depth = 0;
    ponder_move = 0;
  }
}

bool SideHasLegalMove(int side) {
  MoveCode moves[512];
  block0->ply_state[kScratchPly] = block0->ply_state[0];
  MoveCode* end = GenCaptureMoves(block0, kScratchPly, side, moves);
  end = GenQuietMoves(block0, kScratchPly, side, end);
  for (MoveCode* m = moves; m < end; m++)
    if (IsLegalAtScratchPly(block0, 0, side, *m)) return true;
  return false;
}

}  // namespace

void CompleteEngineMove(int value) {
  if (OpponentOfferedDraw) AnswerDrawOffer(value);
  SavedPrincipalVariation = block0->pv[0];
  PreviousSearchValue = value;
  if (abs(value) > 32468) AnnouncedMateScore = value;
  ThinkingFlag = 0;
  const MoveCode move = SavedPrincipalVariation.length >= 1 ? SavedPrincipalVariation.moves[1] : 0;
  if (!move) {
    // Mated or stalemated: the game is over and no half-move was made, so
    // the side to move and the records stay as they are.
    AnnounceNoMove(value);
    return;
  }
  AnnounceMate(value);
  char claims[128];
  ClaimDrawsAfterMove(move, value, claims, sizeof(claims));
  DecideResignOrOffer(value);

  char text[32];
  snprintf(text, sizeof(text), "%s", MoveToShortAlgebraic(block0, move, 0, wtm));
  PrintEngineMove(text, value);
  if (claims[0]) PrintMasked(4095, "%s", claims);

  EngineTimeUsed = static_cast<int>(SearchEndTime - SearchStartTime);
  PrintMasked(1, "              time used: %s\n", FormatClockPadded(static_cast<unsigned>(EngineTimeUsed)));
  ChargeClockForMove(EngineTimeUsed, 0);

  WriteGameHistoryRecord(CurrentHistoryRecordIndex(), text);
  LastSearchValue = value;
  // Making the move records the position before it in the repetition list.
  PlayMoveAtRoot(block0, move, wtm);
  MovePlayedInGame = 1;
  for (int side = 0; side < 2; side++)
    if (block0->ply_state[0].castle[side] < 0) block0->ply_state[0].castle[side] = 0;
  if (SearchTargetTime > 300 && LogFile) PrintBoardDiagram(LogFile, block0->position);

  ChooseNextPonderMove();
  wtm = !wtm;
  if (!SideHasLegalMove(wtm) && !IsSquareAttackedBy(block0, block0->position.king_square[wtm], 1 - wtm))
    PrintMasked(4095, "1/2-1/2 {stalemate}\n");
  if (LastMoveFromBook) {
    MovesOutOfBook = 0;
    PredictedMoveCount++;
    if (ponder_move)
      snprintf(BookMoveText, sizeof(BookMoveText), "%s", MoveToShortAlgebraic(block0, ponder_move, 0, wtm));
  } else {
    MovesOutOfBook++;
  }
  if (wtm) MoveNumber++;
  CheckPositionConsistency(block0, 0, move, "Main(2)");

  if (KibitzLevel) {
    const int black_to_move = wtm ? 0 : 1;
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
  if (abs(value) > 32568) {
    const int result = EngineColor ? 300 : -300;
    LearnBook(value < 0 ? -result : result, 0, 1, 2);
  }
  if (TournamentMode == 1) {
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "clock");
    DispatchCommandLine(block0);
    PrintMasked(128, "if clocks are wrong, use 'clock' command to adjust them\n");
  }
}
