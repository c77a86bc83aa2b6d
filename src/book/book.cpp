/*
 * Picks the engine's move from the opening books. The records stored for the root position are
 * matched to the root moves by key, turned into candidates, screened, sorted and cut down to those
 * that may be played; then a weighted random draw or a nested search over them decides. The result
 * is left in the variation at ply 1, and a return of 0 tells the caller to find a move without the
 * book. The steps share one candidate array and the cluster buffer, so their order matters: a
 * later book read overwrites the buffer. A small command shows and sets the ranking weights.
 */
#include "book/book.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/score.h"
#include "control/game_state.h"
#include "control/output.h"
#include "eval/evaluate.h"
#include "search/iterate.h"
#include "search/node_search.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"
#include "search/time_control.h"

// Nonzero just while the nested book search runs.
int BookMoveSearchFlag = 0;
// The three weights are multiplied by 1000 when moves are ranked, so by default play frequency and
// learning count for up to about 1000 points each and the evaluation for up to 100.
float BookWeightFreq = 1.0f;
float BookWeightEval = 0.1f;
float BookWeightLearn = 1.0f;
// Number of root moves found in the book, taken before screening drops some.
int BookCandidateCount = 0;
int32_t LastBookClusterOffset = 0;
// Key of the last book move chosen; it keeps its old value when no book move is played.
uint64_t LastBookKey = 0;

namespace {

constexpr int kMaxEngineMovesOutOfBook = 6;  // beyond this the book is not read
constexpr int kLearnGoodThreshold = 100;     // learn x 100 that earns a "!"
constexpr int kLearnBadThreshold = -80;      // learn x 100 that earns a "?"
constexpr int kBookSearchRejectValue = -50;  // a book search below this leaves the book
constexpr int kRandomSkipCycle = 13;
// A move with a good mark and no bad one gets both, 12000 in all; an unmarked move gets 4000. At
// the default weights the rest of a sort value stays near 2100 or below, too little to bridge that
// gap.
constexpr int kMarkedBonus = 8000, kUnmarkedBonus = 4000;
// Serves as the start value for minimum and maximum searches and as the limit that learn values
// are clamped to.
constexpr int kNoneYet = 999999;
constexpr int kGoodMarks = kBookMarkGood | kBookMarkBrilliant;
constexpr int kBadMarks = kBookMarkBlunder | kBookMarkDubious;
// Room of the main book's cluster: the start book's matches are added to it.
constexpr int kMainClusterRoom = kBookClusterRoom - kRootMoveTableRoom;

// One root move that has a book record. The sort value is undefined until screening fills it, and
// playPercent is 0 when the start book gives no percentage.
struct BookCandidate {
  MoveCode move;
  uint64_t key;
  int flags;
  int played;
  int learn;  // learn value x 100, mover's view
  int score;
  int playPercent;
  float sortv;
};

// Filled from the front; the number of valid entries travels as a parameter, and entries past it
// are stale.
BookCandidate candidates[kRootMoveTableRoom];
BookRecord start_book_matches[kRootMoveTableRoom];

const char* const kMarkTexts[] = {"??", "?", "=", "!", "!!"};
const char* const kMarkColumns[] = {"??", "? ", "= ", "! ", "!!"};

// Index into the mark texts of the first mark among flags, or -1.
int FirstMark(int flags) {
  // The lowest set bit wins, so flags holding both bit 1 and bit 3 show as "?" and not as "!".
  for (int i = 0; i < 5; i++)
    if (flags & (1 << i)) return i;
  return -1;
}

// Counts saturate at 0xFFFFFF, so their total over the root moves needs 64 bits.
int Percent(int played, int64_t total) { return static_cast<int>(played * int64_t{100} / (total > 1 ? total : 1)); }

// Prints one row of the statistics; total is the sum of games over the matched root moves. The
// learn column appears in the first table alone.
void PrintCandidateLine(SearchBlock* tree, const BookCandidate& c, int64_t total, int wtm, bool first_table) {
  const int mark = FirstMark(c.flags);
  const int want = wtm ? kBookWhiteWon : kBookBlackWon;
  const bool accepted = c.flags & BookAcceptMask;
  const bool rejected = c.flags & BookRejectMask;
  // The reject mask outranks the accept mask. With neither, the first table says N just for a move
  // that has no percentage, no good mark and no win for the mover's side.
  bool yes;
  if (rejected)
    yes = false;
  else if (accepted)
    yes = true;
  else if (first_table)
    yes = !(c.playPercent == 0 && !(c.flags & kGoodMarks) && !(c.flags & want));
  else
    yes = c.flags & want;
  PrintMasked(kShowGeneral, "%6s", MoveToShortAlgebraic(tree, c.move, 1, wtm));
  PrintMasked(kShowGeneral, "%s   %6d  %3d%s", mark < 0 ? "  " : kMarkColumns[mark], c.played, Percent(c.played, total),
              ScoreToText(c.score, wtm));
  if (first_table) PrintMasked(kShowGeneral, "%9.2f", c.learn / 100.0);
  PrintMasked(kShowGeneral, " %9.1f %3d%s\n", c.sortv, c.playPercent, yes ? "  Y" : "  N");
}

// The caller's opening text carries the left brace; the right one is added here.
void PrintMoveList(SearchBlock* tree, const char* opening, int n, int wtm) {
  PrintMasked(kShowGeneral, "%s", opening);
  for (int i = 0; i < n; i++)
    PrintMasked(kShowGeneral, "%s%s", i ? ", " : "", MoveToShortAlgebraic(tree, candidates[i].move, 1, wtm));
  PrintMasked(kShowGeneral, "}\n");
}

// Ply 1 is the root, so the book move goes in slot 1 of the variation that starts there.
void SetBookVariation(SearchBlock* tree, MoveCode move) {
  tree->pv[1].moves[1] = move;
  tree->pv[1].length = 1;
  tree->pv[1].depth = 0;
}

// The key of the candidate for move (LastBookKey of a searched move).
void RememberPlayedKey(int n, MoveCode move) {
  // Without a match LastBookKey stays as it was.
  for (int i = 0; i < n; i++)
    if (candidates[i].move == move) LastBookKey = candidates[i].key;
}

// Runs the nested search over the root list as it stands; the variation it
// finds becomes the book's.
int RunBookSearch(SearchBlock* tree, int wtm) {
  SavedPrincipalVariation.depth = 0;
  // The flag brackets the call exactly; left set, it would make later searches look like book
  // searches.
  BookMoveSearchFlag = 1;
  const int value = RunIterativeDeepening(wtm, kTimeNormal, 1);
  BookMoveSearchFlag = 0;
  tree->pv[1] = tree->pv[0];
  return value;
}

// A learn value in hundredths of a pawn; a damaged (not finite) value counts 0.
int LearnHundredths(float learn) {
  // Converting a NaN or an out-of-range value to int is undefined, hence this test and the clamp
  // below. A learn value of 1.25 becomes 125.
  if (!std::isfinite(learn)) return 0;
  const double v = learn * 100.0;
  return static_cast<int>(v > kNoneYet ? kNoneYet : v < -kNoneYet ? -kNoneYet : v);
}

// Orders by start-book percentage first, then by sort value. Passes repeat until one makes no
// swap; equal neighbours are not swapped, which keeps their order and lets the loop end.
void SortCandidates(int n) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i + 1 < n; i++) {
      const BookCandidate& a = candidates[i];
      const BookCandidate& b = candidates[i + 1];
      if (b.playPercent > a.playPercent || (b.playPercent == a.playPercent && b.sortv > a.sortv)) {
        const BookCandidate t = candidates[i];
        candidates[i] = candidates[i + 1];
        candidates[i + 1] = t;
        changed = true;
      }
    }
  }
}

// Keeps, in order, the candidates for which keep() holds; returns how many.
template <typename Keep>
int KeepCandidates(int n, Keep keep) {
  // Compacts in place: the write index never passes the read index. When nothing qualifies the
  // array is untouched, and SelectCandidates relies on that to try another test on the same
  // entries.
  int kept = 0;
  for (int i = 0; i < n; i++)
    if (keep(candidates[i])) candidates[kept++] = candidates[i];
  return kept;
}

// Marks weak and strong candidates first, then computes sort values from the ranges of those not
// marked dubious. Must run before sorting, which reads those values.
void ScreenCandidates(int n, int wtm) {
  // If all the moves are already dubious this stays hugely negative, and the rarity test below
  // then marks none.
  int most = -kNoneYet;
  for (int i = 0; i < n; i++)
    if (!(candidates[i].flags & kBookMarkDubious) && candidates[i].played > most) most = candidates[i].played;
  // With a best count of 250 the limit is 25, so a move played 24 times becomes dubious, provided
  // random play is on and it has neither a percentage nor a good mark.
  const int most10 = most / 10;
  const int want = wtm ? kBookWhiteWon : kBookBlackWon;
  for (int i = 0; i < n; i++) {
    BookCandidate& c = candidates[i];
    // Without a percentage or a good mark, a move needs both a learn value above -80 and a
    // recorded win for the mover's side to stay clear of the mark.
    if (c.playPercent == 0 && !(c.flags & kGoodMarks) && (c.learn <= kLearnBadThreshold || !(c.flags & want)))
      c.flags |= kBookMarkDubious;
    if (c.played < most10 && c.playPercent == 0 && BookRandom && !(c.flags & kGoodMarks)) c.flags |= kBookMarkDubious;
    if (c.learn >= kLearnGoodThreshold && !(c.flags & kBadMarks)) c.flags |= kBookMarkGood;
    // A percentage earns the good mark even where a bad one is present.
    if (c.playPercent) c.flags |= kBookMarkGood;
  }
  // Taken after the marking above, so newly dubious moves do not stretch the ranges either.
  int lmin = kNoneYet, lmax = -kNoneYet, smin = kNoneYet, smax = -kNoneYet;
  for (int i = 0; i < n; i++) {
    const BookCandidate& c = candidates[i];
    if (c.flags & kBookMarkDubious) continue;
    if (c.learn < lmin) lmin = c.learn;
    if (c.learn > lmax) lmax = c.learn;
    if (c.score < smin) smin = c.score;
    if (c.score > smax) smax = c.score;
  }
  const float freq = static_cast<float>(BookWeightFreq * 1000.0);
  const float learn = static_cast<float>(BookWeightLearn * 1000.0);
  const float eval = static_cast<float>(BookWeightEval * 1000.0);
  for (int i = 0; i < n; i++) {
    BookCandidate& c = candidates[i];
    // The extra 1 in the divisor prevents a division by zero when no move has been played. With a
    // top count of 99 and weight 1, that move gets 99 / 100 * 1000 + 1 = 991.
    c.sortv = static_cast<float>(c.played) / static_cast<float>(most + 1) * freq + 1.0f;
    // Skipped when all learn values agree, which would divide by zero. In a range of -20 to 80, a
    // learn value of 30 earns half the weight.
    if (lmin < lmax) c.sortv += static_cast<float>(c.learn - lmin) / static_cast<float>(lmax - lmin) * learn;
    if (smin < smax) {
      // A floor of 50 keeps tiny differences small: with scores from 10 to 20 the best gets 10 /
      // 50 of the weight, not all of it.
      const int span = smax - smin > 50 ? smax - smin : 50;
      c.sortv += static_cast<float>(c.score - smin) / static_cast<float>(span) * eval;
    }
  }
  // Without any good mark no bonus is given, and the raw sort values decide alone.
  bool any_good = false;
  for (int i = 0; i < n; i++) any_good = any_good || (candidates[i].flags & kGoodMarks);
  if (any_good) {
    for (int i = 0; i < n; i++) {
      if (candidates[i].flags & kGoodMarks) candidates[i].sortv += kMarkedBonus;
      if (!(candidates[i].flags & kBadMarks)) candidates[i].sortv += kUnmarkedBonus;
    }
  }
}

// Keeps the candidates that may be played; sets *marked when a "!" or "!!"
// class decided.
int SelectCandidates(int n, int* marked) {
  // Tries "!!" before "!". The first accepted class with a member drops the other candidates, and
  // *marked is left alone otherwise, so the caller must clear it first.
  for (const int flag : {static_cast<int>(kBookMarkBrilliant), static_cast<int>(kBookMarkGood)}) {
    if (!(BookAcceptMask & flag)) continue;
    const int kept = KeepCandidates(n, [flag](const BookCandidate& c) { return (c.flags & flag) != 0; });
    if (kept) {
      *marked = 1;
      return kept;
    }
  }
  if (BookAcceptMask & kBookMarkEven) {
    const int kept = KeepCandidates(n, [](const BookCandidate& c) { return (c.flags & kBookMarkEven) != 0; });
    if (kept) return kept;
  }
  // If nothing carries an accepted flag, the failed pass has changed nothing and all n candidates
  // remain playable.
  const int kept = KeepCandidates(n, [](const BookCandidate& c) { return (c.flags & BookAcceptMask) != 0; });
  return kept ? kept : n;
}

// The weighted random choice among the first n candidates.
int WeightedRandomPick(int n) {
  // Needs n of at least 1. The generator starts from a fixed seed, so the clock adds variety by
  // skipping draws: at 4567 centiseconds, 45 seconds modulo 13 gives 6 extra draws.
  uint32_t r = DrawRandom32();
  const uint32_t skip = (WallClockCentiseconds() / 100) % kRandomSkipCycle;
  for (uint32_t i = 0; i < skip; i++) r = DrawRandom32();
  // The caller has kept either just moves with percentages or just moves without, so the first one
  // speaks for all. Percentage weights stay linear to preserve their shares; the others are
  // squared, which favours the front runners.
  const bool by_percent = candidates[0].playPercent != 0;
  // Weights are summed in 64 bits: squared sort values overflow an int.
  auto weight = [by_percent](int i) {
    const double v = candidates[i].sortv;
    return by_percent ? v : v * v;
  };
  int64_t sum = 0;
  for (int i = 0; i < n; i++) sum = static_cast<int64_t>(static_cast<double>(sum) + weight(i));
  // Guards the modulo below against zero.
  if (sum < 1) sum = 1;
  int64_t x = static_cast<int64_t>(r % static_cast<uint64_t>(sum));
  // Subtracts weights until the remainder turns negative. With sort values 3 and 2 the weights are
  // 9 and 4; a remainder of 10 falls to 1, then to -3, and picks index 1.
  for (int i = 0; i < n; i++) {
    x = static_cast<int64_t>(static_cast<double>(x) - weight(i));
    if (x < 0) return i;
  }
  // Reached when truncation leaves x at zero or above after the last weight.
  return n - 1;
}

}  // namespace

// Returns 1 with the move in tree->pv[1], or 0 when the book gives none. Moves tried on the board
// are taken back before each return.
int ChooseBookMove(SearchBlock* tree, int wtm, int root_list_ready) {
  // Without book.bin no move can come from the book.
  if (MovesOutOfBook > kMaxEngineMovesOutOfBook || !BookFileHandle) return 0;
  if (!root_list_ready) PrepareRootMoves(wtm);
  // Saved before any move is made, because each record key is built from the root's hash and the
  // hash after the move.
  const uint64_t root_key = tree->position.hash_key;

  // Start book: the records of the root moves.
  int start_matches = 0;
  int32_t offset = 0;
  if (StartBookHandle) {
    const int n = ReadBookClusterOf(StartBookHandle, root_key, BookClusterBuffer, kBookClusterRoom, &offset);
    for (int i = 0; i < RootMoveCount && n > 0; i++) {
      const MoveCode move = RootMoveTable[i].move;
      PlayMove(tree, 1, move, wtm);
      // One root move that repeats or reaches the fifty-move limit rules out the whole book. The
      // move is taken back before the return so that the root position is restored.
      const int draw = PositionRepeatsOrFifty(tree, 2, 1 - wtm);
      const uint64_t key = BookRecordKey(root_key, tree->position.hash_key, wtm);
      TakeBackMove(tree, 1, move, wtm);
      if (draw) return 0;
      const int at = FindBookRecord(BookClusterBuffer, n, key);
      // Copied out because reading the main book refills the same buffer.
      if (at >= 0) start_book_matches[start_matches++] = BookClusterBuffer[at];
    }
  }

  // Main book, merged with the start book's matches.
  int n = ReadBookClusterOf(BookFileHandle, root_key, BookClusterBuffer, kMainClusterRoom, &offset);
  // The offset is the main book's; the read just above has replaced the one from the start book.
  LastBookClusterOffset = offset;
  if (n == 0 && start_matches == 0) return 0;
  for (int i = 0; i < start_matches; i++) {
    // Where both books hold a move, the main book's record with its game count stays; the start
    // book adds just the missing ones.
    if (FindBookRecord(BookClusterBuffer, n, start_book_matches[i].key) >= 0) continue;
    BookClusterBuffer[n] = start_book_matches[i];
    // The start book's count bits hold a percentage, not games, so they are cleared here and would
    // otherwise inflate the totals. The percentage is read later from the saved copy.
    BookClusterBuffer[n++].status &= ~kBookCountMask;
  }

  int count = 0;
  int64_t total = 0;
  for (int i = 0; i < RootMoveCount; i++) {
    const MoveCode move = RootMoveTable[i].move;
    PlayMove(tree, 1, move, wtm);
    // Checked again because the pass above is skipped when the start book is absent or has no
    // records for this position.
    if (PositionRepeatsOrFifty(tree, 2, 1 - wtm)) {
      TakeBackMove(tree, 1, move, wtm);
      return 0;
    }
    const uint64_t key = BookRecordKey(root_key, tree->position.hash_key, wtm);
    const int at = FindBookRecord(BookClusterBuffer, n, key);
    if (at >= 0) {
      const BookRecord& record = BookClusterBuffer[at];
      BookCandidate& c = candidates[count++];
      c.move = move;
      c.key = key;
      c.flags = static_cast<int>(record.status >> kBookFlagShift);
      c.learn = LearnHundredths(record.learn);
      // Learn values are stored from White's view and turned to the mover's here.
      if (!wtm) c.learn = -c.learn;
      // While puzzling, each count is raised by one, so the total cannot be zero once a move
      // matches.
      c.played = static_cast<int>(record.status & kBookCountMask) + (PuzzlingFlag ? 1 : 0);
      tree->current_move[1] = move;
      total += c.played;
      const int material = tree->position.material_evaluation;
      // The wide window asks for a full evaluation. Material is White minus Black, hence the sign
      // change for Black, and what remains is the positional part of the score.
      c.score = EvaluatePosition(tree, 2, wtm, -kEvaluationWindow, kEvaluationWindow) - (wtm ? material : -material);
      c.playPercent = 0;
      const int match = FindBookRecord(start_book_matches, start_matches, key);
      if (match >= 0) {
        // Marks from both books are combined, so a bad mark in either one counts.
        c.flags |= static_cast<int>(start_book_matches[match].status >> kBookFlagShift);
        c.playPercent = static_cast<int>(start_book_matches[match].status & kBookCountMask);
      }
    }
    TakeBackMove(tree, 1, move, wtm);
  }
  if (count == 0) return 0;
  BookCandidateCount = count;

  // The order is fixed: sorting needs the values that screening computes.
  ScreenCandidates(count, wtm);
  SortCandidates(count);
  if (ShowBookStatistics) {
    PrintMasked(kShowGeneral, "  after screening, the following moves can be played\n");
    PrintMasked(kShowGeneral, "  move     played    %%  score    learn    sortv   P%%  P\n");
    for (int i = 0; i < count; i++) PrintCandidateLine(tree, candidates[i], total, wtm, true);
  }

  // A single percentage makes the start book decide: moves without one are dropped, whatever their
  // marks. With no percentages, moves with a bad mark go instead.
  bool any_percent = false;
  for (int i = 0; i < count; i++) any_percent = any_percent || candidates[i].playPercent;
  if (any_percent)
    count = KeepCandidates(count, [](const BookCandidate& c) { return c.playPercent != 0; });
  else
    count = KeepCandidates(count, [](const BookCandidate& c) { return !(c.flags & kBadMarks); });
  for (int i = 0; i < count; i++) candidates[i].sortv = std::trunc(candidates[i].sortv);

  if (!PuzzlingFlag) {
    KibitzText[0] = 0;
    if (count) {
      // snprintf returns the length the full text would have had, so used can exceed the buffer;
      // it is tested before each further write, or the size left would wrap round.
      size_t used = snprintf(KibitzText, sizeof(KibitzText), "book moves (");
      for (int i = 0; i < count && used < sizeof(KibitzText); i++)
        used += snprintf(KibitzText + used, sizeof(KibitzText) - used, "%s%s %d%%", i ? ", " : "",
                         MoveToShortAlgebraic(tree, candidates[i].move, 1, wtm), Percent(candidates[i].played, total));
      if (used < sizeof(KibitzText)) snprintf(KibitzText + used, sizeof(KibitzText) - used, ")\n");
    }
  }
  if (count == 0) return 0;

  // While puzzling the choice by mark is skipped and all the screened moves stay.
  int marked = 0;
  if (!PuzzlingFlag) count = SelectCandidates(count, &marked);
  PrintMoveList(tree, "               book moves {", count, wtm);

  // Good moves can widen the selection past BookWidth: with width 3 and four good moves among
  // five, four are considered. Neither number can exceed count.
  int good = 0;
  for (int i = 0; i < count; i++) good += (candidates[i].flags & kBookMarkGood) != 0;
  const int width = count < BookWidth ? count : BookWidth;
  const int considered = good > width ? good : width;
  if (ShowBookStatistics) PrintMoveList(tree, "               moves considered {", considered, wtm);

  float unpercented = 0.0f;
  int percent = 0;
  for (int i = 0; i < considered; i++) {
    if (candidates[i].playPercent == 0) unpercented += candidates[i].sortv;
    percent += candidates[i].playPercent;
  }
  // When the moves carry percentages there is no other weight to scale from, so 1000 stands in.
  if (abs(unpercented) < 0.0001f) unpercented = 1000.0f;
  // Keeps the divisor below from reaching zero. Percentages of 60 and 40 add up to 100, are capped
  // at 99 and give weights of about 60000 and 40000, so the shares hold.
  if (percent > 99) percent = 99;
  // The moves with percentages get P% of the whole weight, each its own share.
  for (int i = 0; i < considered; i++)
    if (candidates[i].playPercent)
      candidates[i].sortv =
          static_cast<float>(unpercented / (1.0 - percent / 100.0) * candidates[i].playPercent / 100.0);
  if (ShowBookStatistics) {
    PrintMasked(kShowGeneral, "  move     played    %%  score     sortv  P%%  P\n");
    for (int i = 0; i < considered; i++) PrintCandidateLine(tree, candidates[i], total, wtm, false);
  }

  // The opponent's expected move in tournament mode: any move but the book's.
  if (PuzzlingFlag && TournamentMode == 1) {
    // Starts again from a full root list, then strikes out the considered book moves in place,
    // keeping the order of the rest.
    PrepareRootMoves(wtm);
    int kept = 0;
    for (int i = 0; i < RootMoveCount; i++) {
      bool in_book = false;
      for (int j = 0; j < considered; j++) in_book = in_book || candidates[j].move == RootMoveTable[i].move;
      if (!in_book) RootMoveTable[kept++] = RootMoveTable[i];
    }
    RootMoveCount = kept;
    PrintMasked(kShowGeneral, "               moves considered {only non-book moves}\n");
    // With at most one other move left, the top book move is taken as the expected one and no
    // search runs. LastBookKey is not set on this path.
    if (RootMoveCount <= 1)
      SetBookVariation(tree, candidates[0].move);
    else
      RunBookSearch(tree, wtm);
    return 1;
  }
  if (considered == 0) return 0;

  // The book is searched when random play is off, or in tournament mode when the last considered
  // move has fewer games than BookTrigger.
  const bool search_book =
      !PuzzlingFlag && (BookRandom == 0 || (TournamentMode == 1 && candidates[considered - 1].played < BookTrigger));
  if (search_book) {
    // A "!!" or "!" class has already decided, so the top candidate is played without a search.
    if (marked) {
      SetBookVariation(tree, candidates[0].move);
      LastBookKey = candidates[0].key;
      return 1;
    }
    // Limits the nested search to the considered moves; the root list is not put back here.
    for (int i = 0; i < considered; i++) RootMoveTable[i] = {0, candidates[i].move, 0};
    RootMoveCount = considered;
    const int value = RunBookSearch(tree, wtm);
    // Clears a stop request left over from the nested search, which would otherwise still be set
    // for the next one.
    SharedStore(AbandonSearchFlag, 0);
    // A value of exactly -50 still plays the book move; -51 leaves the book.
    if (value < kBookSearchRejectValue) {
      SavedPrincipalVariation.depth = 0;
      return 0;
    }
    RememberPlayedKey(considered, tree->pv[1].moves[1]);
    return 1;
  }

  const int pick = WeightedRandomPick(considered);
  const BookCandidate& chosen = candidates[pick];
  SetBookVariation(tree, chosen.move);
  // The move text must be copied: its per-thread buffer is overwritten when the chosen move is
  // printed below.
  char reply_text[16] = "";
  // The expected reply is looked up and written out while the chosen move stands on the board. The
  // lookup refills the cluster buffer, which is harmless now that the candidates hold their own
  // data.
  if (TournamentMode != 1) {
    PlayMove(tree, 1, chosen.move, wtm);
    const MoveCode reply = MostPlayedBookMove(tree, 1 - wtm);
    if (reply) {
      tree->pv[1].moves[2] = reply;
      tree->pv[1].length = 2;
      snprintf(reply_text, sizeof(reply_text), " %s", MoveToShortAlgebraic(tree, reply, 2, 1 - wtm));
    }
    TakeBackMove(tree, 1, chosen.move, wtm);
  }
  LastBookKey = chosen.key;
  // Shows a mark only if it belongs to a class that the accept mask lets through.
  const int mark = FirstMark(chosen.flags & BookAcceptMask);
  PrintMasked(kShowGeneral, "               book   0.0s    %3d%%   ", Percent(chosen.played, total));
  PrintMasked(kShowGeneral, " %s%s%s\n", MoveToShortAlgebraic(tree, chosen.move, 1, wtm),
              mark < 0 ? "" : kMarkTexts[mark], reply_text);
  return 1;
}

// Tries the side's moves at ply 2 and returns the one whose record has the most games, or 0 if
// none is in the main book. It generates into the start of the shared move list and refills the
// cluster buffer, so neither may still be in use.
MoveCode MostPlayedBookMove(SearchBlock* tree, int side) {
  if (!BookFileHandle) return 0;
  const uint64_t parent = tree->position.hash_key;
  // Kept local, so LastBookClusterOffset goes on pointing at the root's cluster.
  int32_t offset;
  const int n = ReadBookClusterOf(BookFileHandle, parent, BookClusterBuffer, kBookClusterRoom, &offset);
  if (n == 0) return 0;
  MoveCode* const start = tree->move_list;
  MoveCode* end = GenCaptureMoves(tree, 2, side, start);
  end = GenQuietMoves(tree, 2, side, end);
  MoveCode best = 0;
  uint32_t best_count = 0;
  for (MoveCode* m = start; m < end; m++) {
    PlayMove(tree, 2, *m, side);
    const int at = FindBookRecord(BookClusterBuffer, n, BookRecordKey(parent, tree->position.hash_key, side));
    TakeBackMove(tree, 2, *m, side);
    if (at < 0) continue;
    const uint32_t played = BookClusterBuffer[at].status & kBookCountMask;
    // The test on best lets a move with a count of 0 be taken first. On equal counts the move
    // generated earlier stays.
    if (!best || played > best_count) {
      best = *m;
      best_count = played;
    }
  }
  return best;
}

// With no argument it prints the three weights. A name without a value changes and prints nothing,
// an unknown name is ignored, and text that is not a number sets the weight to 0 because atof
// returns 0 for it.
CommandResult BookwCommand(SearchBlock*) {
  if (CommandWordCount > 1) {
    if (CommandWordCount > 2) {
      const double value = atof(CommandWords[2]);
      if (!strcmp(CommandWords[1], "freq")) BookWeightFreq = static_cast<float>(value);
      if (!strcmp(CommandWords[1], "eval")) BookWeightEval = static_cast<float>(value);
      if (!strcmp(CommandWords[1], "learn")) BookWeightLearn = static_cast<float>(value);
    }
    return kHandled;
  }
  PrintMasked(kShowGeneral, "frequency (freq)..............%4.2f\n", BookWeightFreq);
  PrintMasked(kShowGeneral, "static evaluation (eval)......%4.2f\n", BookWeightEval);
  PrintMasked(kShowGeneral, "learning (learn)..............%4.2f\n", BookWeightLearn);
  return kHandled;
}
