/*
 * Turns the engine's results after leaving the book into changes of the learn values in book.bin.
 * LearnBook stores the value and depth of the first ten searches; the next search, or an earlier
 * end of the game, makes it judge that history and spread an amount over the recorded book
 * positions. The positions must have been appended while book moves were played, and reset for a
 * new game. A learning bit is cleared when its kind of learning runs, so it does not run again
 * until LearningFlags is set anew. Cluster reads here overwrite the shared BookClusterBuffer.
 */
#include "book/learn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "book/book.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/integer_argument.h"
#include "control/output.h"

BookLearnPosition BookLearnPositions[kBookLearnPositionRoom];
int BookLearnPositionCount = 0;
int LearnSearchValues[kLearnHistoryRoom];
int LearnSearchDepths[kLearnHistoryRoom];

namespace {

constexpr int kBookLearningBit = 1, kResultLearningBit = 2;
constexpr int kMaxLearnDepth = 19;
constexpr int kMaxLearnValue = 600;
constexpr int kRatingStep = 200;
constexpr int kRatingSteps = 5;
// Blend replaces a stored value smaller than this instead of averaging with it.
constexpr float kUnlearned = 0.0001f;  // a learn value below this counts as none

// [negative][k + 5]
const float kLearnFactors[2][2 * kRatingSteps + 1] = {
    {0.25f, 0.2f, 0.15f, 0.1f, 0.05f, 0.025f, 0.012f, 0.006f, 0.003f, 0.001f, 0.0f},
    {0.00625f, 0.0125f, 0.025f, 0.05f, 0.075f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f},
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rounds to single precision now: x87 arithmetic of the 32-bit build would
// otherwise carry extra bits and learn other values than the 64-bit build.
float Single(float x) {
  volatile float rounded = x;
  return rounded;
}

// The value that judges the book line, and its depth, from the first m searches.
void JudgeSearchHistory(int m, int depth, int* judged, int* judged_depth) {
  const int* values = LearnSearchValues;
  int max_at = 0, min_at = 0;
  for (int i = 1; i < m; i++) {
    if (values[i] > values[max_at]) max_at = i;
    if (values[i] < values[min_at]) min_at = i;
  }
  int max_after_min = values[min_at], min_after_max = values[max_at];
  for (int i = min_at; i < m; i++)
    if (values[i] > max_after_min) max_after_min = values[i];
  for (int i = max_at; i < m; i++)
    if (values[i] < min_after_max) min_after_max = values[i];
  int target;
  // The high point judges the line if it is reached at or after the low point, otherwise the low
  // point does. Values 10, -40, 60 give 60, while 10, 60, -40 give -40.
  if (max_after_min == values[max_at]) {
    target = values[max_at];
  } else if (min_after_max == values[min_at]) {
    target = values[min_at];
  } else {
    int sum = 0, depths = 0;
    for (int i = 0; i < m; i++) {
      sum += values[i];
      depths += LearnSearchDepths[i];
    }
    *judged = sum / m;
    *judged_depth = depths / m;
    return;
  }
  *judged = target;
  *judged_depth = depth;
  // Takes the greatest depth among the searches that returned the judged value, but no less than
  // the depth passed in.
  for (int i = 0; i < m; i++)
    if (values[i] == target && LearnSearchDepths[i] > *judged_depth) *judged_depth = LearnSearchDepths[i];
}

float Blend(float stored, float share) {
  // A first share is stored whole, and a stored value that is not finite is dropped rather than
  // carried on. Otherwise the two are averaged: 0.2 and 0.4 give 0.3.
  if (!std::isfinite(stored) || std::fabs(stored) < kUnlearned) return share;
  return Single(Single(stored + share) * 0.5f);
}

// Writes the shares of amount (centipawns, White's view) into the records of
// the game's book positions, later positions getting the larger shares.
void WriteLearnShares(int amount) {
  int choices = 0;
  for (int j = 0; j < BookLearnPositionCount; j++) choices += BookLearnPositions[j].candidateCount > 1;
  // No position offered a choice: there is nothing to share out.
  if (choices == 0) return;
  int seen = 0;
  for (int j = 0; j < BookLearnPositionCount; j++) {
    const BookLearnPosition& position = BookLearnPositions[j];
    // Only positions with more than one candidate raise the share. For counts 3, 1, 2 and an
    // amount of 60, choices is 2 and the shares are 0.3, 0.3 and 0.6 pawns.
    seen += position.candidateCount > 1;
    // A position without a cluster, or below without its record, ends the whole pass; shares
    // already written for earlier positions stay.
    if (position.clusterOffset == 0) return;
    const float share = Single(Single(static_cast<float>(seen) * Single(static_cast<float>(amount) / 100.0f)) /
                               static_cast<float>(choices));
    const int n = ReadBookClusterAt(BookFileHandle, position.clusterOffset, BookClusterBuffer, kBookClusterRoom);
    const int at = FindBookRecord(BookClusterBuffer, n, position.key);
    if (at < 0) return;
    BookClusterBuffer[at].learn = Blend(BookClusterBuffer[at].learn, share);
    // The 4 skips the cluster's count. The seek is also required by C between reading and writing
    // the same stream.
    if (fseek(BookFileHandle, static_cast<long>(position.clusterOffset) + 4, SEEK_SET) == 0)
      WriteBookRecords(BookFileHandle, n, BookClusterBuffer);
    fflush(BookFileHandle);
    // A read-only book.bin refuses the write; it stays readable for the choice.
    clearerr(BookFileHandle);
  }
}

void ClearLearnValues() {
  if (!BookFileHandle) return;
  static int32_t index[kBookIndexEntries];
  uint32_t entry;
  int clusters = 0;
  for (int i = 0; i < kBookIndexEntries; i++)
    if (ReadBookWordAt(BookFileHandle, 4L * i, &entry) && static_cast<int32_t>(entry) > 0)
      index[clusters++] = static_cast<int32_t>(entry);
  // Entries may share a cluster; each is rewritten once.
  std::sort(index, index + clusters);
  clusters = static_cast<int>(std::unique(index, index + clusters) - index);
  for (int i = 0; i < clusters; i++) {
    const int total = BookClusterRecordCount(BookFileHandle, index[i]);
    // A cluster larger than the buffer is handled in pieces: 20000 records go as 8000, 8000 and
    // 4000.
    for (int done = 0; done < total;) {
      const long at = static_cast<long>(index[i]) + 4 + static_cast<long>(done) * kBookRecordBytes;
      const int chunk = total - done < kBookClusterRoom ? total - done : kBookClusterRoom;
      if (fseek(BookFileHandle, at, SEEK_SET) != 0) break;
      const int n = ReadBookRecords(BookFileHandle, chunk, BookClusterBuffer);
      for (int r = 0; r < n; r++) BookClusterBuffer[r].learn = 0.0f;
      // Goes back to where the piece was read, so the records are rewritten in place. A break
      // leaves only this cluster, and the loop goes on with the next.
      if (n == 0 || fseek(BookFileHandle, at, SEEK_SET) != 0) break;
      WriteBookRecords(BookFileHandle, n, BookClusterBuffer);
      done += n;
    }
  }
  fflush(BookFileHandle);
  clearerr(BookFileHandle);
}

}  // namespace

void AppendBookLearnPosition() {
  // Positions beyond the room are dropped, and the earlier ones are kept.
  if (BookLearnPositionCount >= kBookLearnPositionRoom) return;
  BookLearnPositions[BookLearnPositionCount++] = {LastBookClusterOffset, LastBookKey, BookCandidateCount};
}

void ResetBookLearnPositions() { BookLearnPositionCount = 0; }

int ComputeLearnAdjustment(int value, int depth, int rating_difference, int negative) {
  const int d = Clamp(depth, 0, kMaxLearnDepth);
  // Division truncates toward zero, so differences from -199 to 199 use the middle column, and
  // those of 1000 or more, either way, an end column.
  const int k = Clamp(rating_difference / kRatingStep, -kRatingSteps, kRatingSteps);
  const float f = kLearnFactors[negative ? 1 : 0][k + kRatingSteps];
  const int v = Clamp(value, -kMaxLearnValue, kMaxLearnValue);
  // With value 100, depth 10 and equal ratings this is 100 * (0.025 * 10) = 25. With value -100
  // and the negative table it is -100 * (0.1 * 10) = -100.
  return static_cast<int>(Single(static_cast<float>(v) * Single(f * static_cast<float>(d))));
}

void LearnBook(int value, int depth, int final, int kind) {
  if (!BookFileHandle) return;
  const int bit = kind == 2 ? kResultLearningBit : kBookLearningBit;
  if (!(LearningFlags & bit)) return;
  const int n = MovesOutOfBook;
  if (kind == 0) {
    // MovesOutOfBook counts from 1, so search 1 goes into slot 0. These calls only store; the
    // eleventh goes on to learn from the ten.
    if (n >= 1 && n <= kLearnHistoryRoom) {
      LearnSearchValues[n - 1] = value;
      LearnSearchDepths[n - 1] = depth;
      return;
    }
    if (n != kLearnHistoryRoom + 1) return;
  } else if (n == 0) {
    return;
  }
  PrintMasked(kShowGeneral, "LearnBook() executed\n");
  // Cleared before the history length is tested, so a history too short to judge uses up the bit
  // as well.
  LearningFlags &= ~bit;
  const int m = n < kLearnHistoryRoom ? n : kLearnHistoryRoom;
  if (m < 2) return;
  int judged, judged_depth;
  JudgeSearchHistory(m, depth, &judged, &judged_depth);
  int amount = value;
  // A final amount is used as passed. A computed one is in the engine's view and changes sign when
  // the engine plays Black: 25 becomes -25 for White.
  if (!final) {
    amount = ComputeLearnAdjustment(judged, judged_depth, RatingDifference(), judged < 0);
    if (EngineColor == 0) amount = -amount;
  }
  WriteLearnShares(amount);
}

CommandResult LearnCommand(SearchBlock*) {
  if (CommandWordCount != 2) return kHandled;
  if (KeywordAbbrevMatch("clear", CommandWords[1])) {
    ClearLearnValues();
    return kHandled;
  }
  // The number is a set of bits: 1 enables book learning, 2 result learning, 3 both and 0 neither.
  LearningFlags = ReadIntegerArgument(CommandWords[1]);
  PrintMasked(kShowGeneral,
              (LearningFlags & kBookLearningBit) ? "book learning enabled\n" : "book learning disabled\n");
  PrintMasked(kShowGeneral,
              (LearningFlags & kResultLearningBit) ? "result learning enabled\n" : "result learning disabled\n");
  return kHandled;
}
