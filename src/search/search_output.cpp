/*
 * Turns a variation into text and sends it to the console and to the chess-server or interface
 * output. The moves are played on the tree's own board while the text is built, because notation
 * and hash probes need the actual position, and all are taken back at the end. A line that ended
 * in a hash hit is continued with moves from the transposition table, which also lengthens the
 * caller's variation. The finished text is kept in KibitzText, printed in wrapped form under the
 * console lock and then passed on as a server report.
 */
#include "search/search_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/score.h"
#include "control/display_state.h"
#include "control/game_record.h"
#include "control/mode_state.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "search/move_picker.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"
#include "search/transposition.h"

namespace {

// Room for 64 plies of move numbers and moves and the end marks.
constexpr size_t kLineTextSize = 1536;

// Appends to a bounded text; output that does not fit is cut.
struct LineText {
  // used stays below the size of text and marks the closing zero, so the next Add continues right
  // there.
  char text[kLineTextSize];
  size_t used = 0;
  LineText() { text[0] = 0; }
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (used + 1 >= sizeof(text)) return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text + used, sizeof(text) - used, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the full output would have had, so after a cut used can point
    // past the end and is pulled back to the last byte.
    used += static_cast<size_t>(n);
    if (used >= sizeof(text)) used = sizeof(text) - 1;
  }
};

// The move the table holds for the position at ply, or 0 when the line ends.
// running carries the value the continuation has settled on so far.
MoveCode HashContinuationMove(SearchBlock* tree, int ply, int wtm, int* running) {
  // Tries the first slot of the bucket, then the replacement slot if the first leaves the value
  // open. Entries that match are stamped with the current age, so the printed line is kept fresh
  // in the table.
  if (!TranspositionTable) return 0;
  const uint64_t key = TranspositionKey(tree, wtm);
  TranspositionBucket& bucket = TranspositionBucketOf(key);
  // The age fills the top three bits of the word, 61 to 63, so it can be replaced without touching
  // the other fields.
  const uint64_t age = static_cast<uint64_t>(HashGeneration & 7) << 61;
  MoveCode candidate = 0;
  bool settled = false;
  TranspositionSlot& deep = bucket.slots[0];
  if (SharedLoad(deep.key) == key) {
    uint64_t word = SharedLoad(deep.word);
    word = (word & ~(uint64_t{7} << 61)) | age;
    SharedStore(deep.word, word);
    candidate = SlotMove(word);
    tree->hash_move[ply] = candidate;
    const int value = ValueAtPly(SlotValue(word), ply);
    const int bound = SlotBound(word);
    if (bound == EXACT) {
      *running = value;
      // An exact value replaces the running one. A bound settles the matter only if it lies on its
      // own side: with running at 0, a lower bound of 40 does, while one of -20 sends the search
      // to the second slot.
      settled = true;
    } else if ((bound == UPPER && value <= *running) || (bound == LOWER && value >= *running)) {
      settled = true;
    }
  }
  if (!settled) {
    const int which = ReplaceSlotOf(key);
    TranspositionSlot& always = bucket.slots[which];
    if (SharedLoad(always.key) == key) {
      uint64_t word = SharedLoad(always.word);
      word = (word & ~(uint64_t{7} << 61)) | age;
      SharedStore(always.word, word);
      // The first slot's move has priority; this one serves only when that slot had no match or no
      // move.
      if (!candidate) candidate = SlotMove(word);
      if (SlotBound(word) == EXACT) *running = ValueAtPly(SlotValue(word), ply);
    }
  }
  return candidate;
}

}  // namespace

// Any path through here must leave the board as it found it: played counts the plies made, and the
// last loop undoes exactly those.
void PrintVariationLine(SearchBlock* tree, int type, int wtm, unsigned time, int value, VariationPath* pv) {
  if (static_cast<int64_t>(tree->nodes_searched) > NoiseLevel) NoiseReachedLatch = 1;
  // Big root moves not yet handed out; shown as (s=n) when there are at least two and more than
  // one thread is in use.
  int busy_moves = 0;
  for (int i = 0; i < RootMoveCount; i++)
    if ((RootMoveTable[i].status & kRootBigSubtree) && !(RootMoveTable[i].status & kRootSearched)) busy_moves++;
  const int mask = type == 5 ? kShowVariation : kShowChanges;
  const bool numbers = (DisplayOptions & kShowMoveNumbers) != 0;

  LineText line;
  int move_number = SharedLoad(MoveNumber);  // helpers print at a root split
  int side = wtm;
  if (numbers) {
    line.Add(" %d.", move_number);
    if (!side) line.Add(" ...");
  }
  int length = pv->length;
  if (length > kMaxPly) length = kMaxPly;
  int played = 0;
  for (int i = 1; i <= length; i++) {
    const MoveCode move = pv->moves[i];
    if (i > 1 && side == 1 && numbers) line.Add(" %d.", move_number);
    // The text is made before the move is played, since the notation is worked out from the
    // position in which the move is chosen.
    line.Add(" %s", MoveToShortAlgebraic(tree, move, i, side));
    PlayMove(tree, i, move, side);
    played = i;
    side = 1 - side;
    if (side == 1) move_number++;
  }
  if (pv->source == 1) {
    int running = 0;
    for (int ply = played + 1; ply <= kMaxPly; ply++) {
      const MoveCode move = HashContinuationMove(tree, ply, side, &running);
      // A hash entry may carry no move or one that does not fit this board, and playing that would
      // corrupt the position.
      if (!move || !IsMovePseudoLegal(tree, ply, side, move)) break;
      bool repeated = false;
      // Table moves can run in a circle, so a move already in the line ends it. This bounds the
      // text as well as the loop.
      for (int i = 1; i <= played; i++)
        if (pv->moves[i] == move) repeated = true;
      if (repeated) break;
      // The table's move is checked for geometry only; one that leaves the
      // own king attacked ends the line as well.
      PlayMove(tree, ply, move, side);
      if (KingInCheck(tree, side)) {
        TakeBackMove(tree, ply, move, side);
        break;
      }
      // Taken back once more so that the notation sees the board before the move; it is played
      // again below.
      TakeBackMove(tree, ply, move, side);
      if (played >= 1 && side == 1 && numbers) line.Add(" %d.", move_number);
      line.Add(" %s", MoveToShortAlgebraic(tree, move, ply, side));
      // Written into the caller's variation, where the undo loop at the end finds it too.
      pv->moves[ply] = move;
      pv->length = static_cast<uint8_t>(ply);
      PlayMove(tree, ply, move, side);
      played = ply;
      side = 1 - side;
      if (side == 1) move_number++;
    }
    line.Add(" <HT>");
  } else if (pv->source == 2) {
    line.Add(" <EGTB>");
  }

  // Copied before the (s=n) mark is added, so server reports do not carry it.
  snprintf(KibitzText, sizeof(KibitzText), "%s", line.text);
  if (busy_moves > 1 && MaxThreads > 1) line.Add(" (s=%d)", busy_moves);

  if (NoiseReachedLatch) {
    // Held across all the pieces of the line and the report, so output of other threads that take
    // this lock cannot fall in between.
    SpinLockAcquire(&ConsoleOutputLock);
    PrintMasked(mask, "               ");
    const char* header = type == 6 ? "%2i   %s%s   " : "%2i-> %s%s   ";
    PrintMasked(mask, header, CurrentIteration, FormatClockPadded(time), ScoreToText(value, wtm));
    // Lines shorter than the indent leave no room for moves; one column is
    // the least the cutting rule below can work with.
    long long room = static_cast<long long>(LineLength) - 46;
    if (room < 1) room = 1;
    const size_t width = static_cast<size_t>(room);
    const char* rest = line.text[0] ? line.text + 1 : line.text;
    for (;;) {
      const size_t left = strlen(rest);
      if (left <= width) break;
      // Cuts at the first blank at or after the width, so a move is never split but a row may run
      // over. With LineLength 80 the width is 34.
      const char* blank = strchr(rest + width, ' ');
      if (!blank) break;
      PrintMasked(mask, "%.*s\n", static_cast<int>(blank - rest), rest);
      PrintMasked(mask, "%36s", "");
      rest = blank + 1;
    }
    PrintMasked(mask, "%s\n", rest);
    EmitServerSearchReport(type, wtm, CurrentIteration, LastReportTime - DisplayStartTime, value, tree->nodes_searched,
                           static_cast<int>(tree->EgtbHitCount), KibitzText);
    SpinLockRelease(&ConsoleOutputLock);
  }

  for (int i = played; i >= 1; i--) {
    // side is the side to move after the last ply, so it is flipped before each step to name the
    // side that made the move.
    side = 1 - side;
    TakeBackMove(tree, i, pv->moves[i], side);
  }
}

// Called with ConsoleOutputLock held by PrintVariationLine, and it does not take the lock itself.
// Apart from the two-stage type 2, a type is sent when the kibitz level is at least its number.
void EmitServerSearchReport(int type, int wtm, int depth, unsigned time, int value, uint64_t nodes, int egtb_hits,
                            const char* text) {
  // time is in centiseconds; at 0 the node count itself serves as the rate.
  const uint64_t nps = time ? nodes * 100 / time : nodes;
  if (PuzzlingFlag) return;
  char prefix[64];
  if (ServerChannel) {
    if (ServerChannelTitle[0])
      snprintf(prefix, sizeof(prefix), "tell %d (%.31s) ", ServerChannel, ServerChannelTitle);
    else
      snprintf(prefix, sizeof(prefix), "tell %d", ServerChannel);
  } else {
    snprintf(prefix, sizeof(prefix), "%s", (KibitzLevel & 0x10) ? "whisper" : "kibitz");
  }
  // The low four bits are the level and bit 0x10 selects whispering, so 0x13 whispers at level 3.
  const int level = KibitzLevel & 15;
  const char* star = IcsMode ? "*" : "";
  const unsigned rate = static_cast<unsigned>(nps);
  switch (type) {
    case 1:
      if (level >= 1) {
        // For type 1 value is a number of moves, not a score, and its sign tells who mates.
        if (value > 0) printf("%s%s mate in %d moves.\n\n", star, prefix, value);
        if (value < 0) printf("%s%s mated in %d moves.\n\n", star, prefix, -value);
      }
      break;
    case 2:
      if (level >= 2) {
        printf("%s%s ply=%d; eval=%s; ", star, prefix, depth, FormatScorePawns(value, wtm));
        printf("nps=%s; time=%s; egtb=%d\n", FormatCountKM(rate), FormatClockCompact(time), egtb_hits);
      }
      if (level >= 3) printf("%s%s %s\n", star, prefix, text);
      break;
    case 3:
      // Types 3, 5 and 6 also need more than 5000 nodes, which keeps very short searches quiet.
      if (level >= 3 && nodes > 5000) printf("%s%s %s\n", star, prefix, text);
      break;
    case 4:
      if (level >= 4) printf("%s%s %s\n", star, prefix, text);
      break;
    case 5:
      if (level >= 5 && nodes > 5000) {
        printf("%s%s d%d-> %s/s %s %s %s ", star, prefix, depth, FormatCountKM(rate), FormatClockCompact(time),
               FormatScorePawns(value, wtm), text);
        if (egtb_hits) printf("egtb=%d", egtb_hits);
        printf("\n");
      }
      break;
    case 6:
      if (level >= 6 && nodes > 5000) {
        printf(wtm ? "%s%s d%d+ %s/s %s >(%s) %s <re-searching>\n" : "%s%s d%d+ %s/s %s <(%s) %s <re-searching>\n",
               star, prefix, depth, FormatCountKM(rate), FormatClockCompact(time), FormatScorePawns(value, wtm), text);
      }
      break;
    default:
      break;
  }
  // value is from the view of wtm; the post line shows it from White's. That line does not depend
  // on the kibitz level.
  const int white_value = wtm ? value : -value;
  if (PostMode && type > 1) {
    const char* shown = text;
    // Text that mentions the book loses its first ten characters, and shorter text becomes empty,
    // so the pointer never passes the end.
    if (strstr(text, "book")) shown = strlen(text) > 10 ? text + 10 : "";
    printf("\t%2d  %5d %7d %6llu %s\n", depth, white_value, static_cast<int>(time),
           static_cast<unsigned long long>(nodes), shown);
  }
  fflush(stdout);
}
