#include "search/time_control.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "book/book.h"
#include "control/clock_state.h"
#include "control/display_state.h"
#include "control/game_record.h"
#include "control/mode_state.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "control/search_limits.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"

namespace {

// Truncation to the 32-bit result the allotment works in.
inline int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline int64_t AtLeastOne(int64_t v) { return v < 1 ? 1 : v; }

// A clock value kept inside the 32-bit clock words.
inline int SaturatedClock(int64_t cs) { return Clamp32(cs); }

// A charge never takes a clock below 0 (nor an already negative one further).
inline int64_t ChargeableTime(int64_t used, int64_t clock) {
  if (used > clock) return clock < 0 ? 0 : clock;
  return used;
}

// The allotment's "%.2f" seconds / "%u:%02u" text, copied so one line can hold several.
void ClockText(char* text, size_t size, int64_t cs) {
  snprintf(text, size, "%s", FormatClockCompact(static_cast<unsigned>(cs < 0 ? 0 : cs)));
}

}  // namespace

uint32_t SystemWallClockCentiseconds() {
  timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 100 + static_cast<uint64_t>(now.tv_usec) / 10000);
}

uint32_t WallClockCentiseconds() { return WallClockReader(); }

void AllotSearchTime(int kind) {
  // 64-bit intermediates so that a large operator reserve cannot overflow;
  // every result is brought back into 32 bits.
  const int64_t left = AtLeastOne(MovesToTimeControl);
  const int64_t op = OperatorTime;
  const int64_t own = SharedLoad(EngineClock);
  const int64_t opponent = SharedLoad(OpponentClock);
  const int64_t inc = TimeIncrement;
  int64_t surplus = 0;
  int64_t target;
  // What the absolute limit may spend beyond the target.
  int64_t reserved_clock;

  if (SuddenDeathState == kSuddenDeathNow) {
    // The move count of a sudden-death control is nominal (1000); the operator
    // time is reserved only for the moves this allotment plans for.
    const int64_t planned = inc ? (PonderEnabled ? 23 : 28) : (PonderEnabled ? 29 : 35);
    int64_t usable = own - op * (left < planned ? left : planned);
    if (usable < 0) usable = 0;
    reserved_clock = usable;
    if (inc) {
      target = usable / planned + inc;
      if (own < inc + 500) target = inc;
      if (own < inc + 250) target = inc / 2;
    } else {
      target = own / planned;
    }
  } else {
    const int64_t avg = PrimaryControlMoves >= MoveNumber
                            ? (PrimaryControlTime - op * left) / AtLeastOne(PrimaryControlMoves)
                            : (SecondaryControlTime - op * left) / AtLeastOne(SecondaryControlMoves);
    surplus = own - op * left - left * avg;
    if (surplus < 0) surplus = 0;
    const int64_t avail = (own - op * left + left * inc) / left;
    target = surplus < SurplusThreshold ? (avail < avg ? avail : avg) : (avail < 2 * avg ? avail : 2 * avg);
    reserved_clock = own - op * left;
  }
  if (inc > 200 && MovesOutOfBook < 2) target = static_cast<int64_t>(static_cast<double>(target) * 1.2);
  if (target <= 0) target = 5;

  int64_t limit = 7 * target;
  const int64_t share = surplus / 2 + reserved_clock / 4 + target;
  if (share < limit) limit = share;
  if (own / 2 < limit) limit = own / 2;
  // Never below the target: a short clock must not end a search at once.
  if (limit < target) limit = target;

  if (TimeUsagePercent != 0)
    target = static_cast<int64_t>(static_cast<double>(target) * (TimeUsagePercent / 100.0 + 1.0));
  if (!PonderEnabled) target = target * 3 / 4;
  int64_t extra = 0;
  if (TimebookFactor != 0 && TimebookSpan > 0 && MovesOutOfBook < TimebookSpan) {
    const int64_t span = TimebookSpan;
    extra = (TimebookFactor * ((span - MovesOutOfBook) * target + target) / span) / 100;
    target += extra;
  }

  // Stored at once: the messages below are copied to the log by this target.
  SharedStore(SearchTargetTime, Clamp32(target));
  if (TournamentMode != 1 && !ComputerOpponent) {
    static const float kFactors[6] = {32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.5f};
    static const int kDivisors[6] = {96, 48, 24, 12, 6, 3};
    for (int i = 0; i < 6; i++) {
      if (static_cast<float>(opponent) > kFactors[i] * static_cast<float>(own)) {
        target /= kDivisors[i];
        PrintMasked(kShowGeneral, "vorlan is behind %4.1f on time, reducing by 1/%d.\n", kFactors[i], kDivisors[i]);
        break;
      }
    }
    if (!inc && own < opponent && own < 3000) {
      if (own >= 2000)
        target /= 2;
      else if (own >= 1000)
        target /= 4;
      else
        target = 1;
    }
  }
  if (FixedMoveTime) target = limit = FixedMoveTime;
  if (kind == kTimePonderMove || BookMoveSearchFlag) {
    target /= 10;
    limit = 3 * target;
  }
  if (SuddenDeathState == kNoSuddenDeath && !FixedMoveTime) {
    const int64_t cap = 3 * static_cast<int64_t>(PrimaryControlTime) / AtLeastOne(PrimaryControlMoves);
    if (cap < target) target = cap;
  }

  if (!FixedMoveTime) {
    // The move must reach the interface before the flag falls: the search may
    // run past its limit by a poll interval, and stopping and sending take
    // time too. So the limit keeps half of what is left beyond a reserve for
    // that, a share of the clock that grows as the clock runs down; with no
    // more than the reserve left the move follows the shortest search.
    int64_t safe = (own - kClockReserve) / 2;
    if (safe < 0) safe = 0;
    if (limit > safe) limit = safe;
    if (target > limit) target = limit;
  }

  SharedStore(SearchTargetTime, Clamp32(target));
  if (kind != kTimePonderMove) {
    char line[256], a[32], b[32], c[32];
    size_t n = 0;
    if (SuddenDeathState == kNoSuddenDeath)
      n += snprintf(line + n, sizeof(line) - n, "              time surplus %s  ",
                    FormatClockPadded(static_cast<unsigned>(surplus)));
    else
      n += snprintf(line + n, sizeof(line) - n, "              ");
    ClockText(a, sizeof(a), target);
    ClockText(b, sizeof(b), extra);
    ClockText(c, sizeof(c), limit);
    n += snprintf(line + n, sizeof(line) - n, "time limit %s (+%s) (%s)", a, b, c);
    if (TimeUsagePercent != 0) n += snprintf(line + n, sizeof(line) - n, "/(%d)", TimeUsagePercent);
    if (EasyMoveFlag) n += snprintf(line + n, sizeof(line) - n, " [easy move]");
    snprintf(line + n, sizeof(line) - n, "\n");
    PrintMasked(kShowGeneral, "%s", line);
  }
  if (target <= 1) {
    target = 1;
    TimeUsagePercent = 0;
  }
  SharedStore(SearchTargetTime, Clamp32(target));
  SharedStore(SearchAbsoluteTimeLimit, Clamp32(limit));
}

int SearchTimeIsUp(SearchBlock* tree, int root_move_boundary) {
  // A split owner's count grows by its helpers' merges meanwhile.
  const int64_t nodes = static_cast<int64_t>(SharedLoad(tree->nodes_searched));
  const int budget = SharedLoad(SearchNodeBudget);
  if (budget && nodes >= budget) return 1;
  const int iteration = SharedLoad(CurrentIteration);
  const int pondering = SharedLoad(PonderingFlag);
  if (RootMoveCount == 1 && !BookMoveSearchFlag && !AnnotatingFlag && !pondering && iteration > 4) return 1;
  int searched = 0;
  for (int i = 0; i < RootMoveCount && i < kRootMoveTableRoom; i++)
    if (SharedLoad(RootMoveTable[i].status) & kRootSearched) searched++;
  const int r = searched == 1 ? 1 : root_move_boundary;
  if (iteration <= 2) return 0;

  // Unsigned difference: right across a wrap of the 32-bit clock.
  const uint32_t elapsed = WallClockCentiseconds() - SharedLoad(DisplayStartTime);
  if (nodes > NoiseLevel && (DisplayOptions & kShowMoves) && elapsed > SharedLoad(NextStatusLineTime)) {
    SpinLockAcquire(&ConsoleOutputLock);
    char move_text[sizeof(tree->root_move_text) + 1], count_text[sizeof(tree->root_move_count_text) + 1];
    snprintf(move_text, sizeof(move_text), "%.*s", static_cast<int>(sizeof(tree->root_move_text)),
             tree->root_move_text);
    snprintf(count_text, sizeof(count_text), "%.*s", static_cast<int>(sizeof(tree->root_move_count_text)),
             tree->root_move_count_text);
    printf(pondering ? "               %2i   %s%7s?  " : "               %2i   %s%7s*  ", iteration,
           FormatClockPadded(elapsed), count_text);
    if ((DisplayOptions & kShowMoves) && (DisplayOptions & kShowMoveNumbers)) {
      printf("%d. ", SharedLoad(MoveNumber));
      if (RootSideToMove != 1) printf("... ");
    }
    printf("%s(%snps)             \r", move_text, FormatCountKM(static_cast<unsigned>(MeasuredNodesPerSecond)));
    SharedStore(NextStatusLineTime, (elapsed / 1500) * 1500 + 1500);
    fflush(stdout);
    SpinLockRelease(&ConsoleOutputLock);
  }
  if (pondering || AnalyzeMode) return 0;

  const int64_t elapsed64 = elapsed;
  const int64_t target = SharedLoad(SearchTargetTime);
  const int64_t limit = SharedLoad(SearchAbsoluteTimeLimit);
  const int fixed = SharedLoad(FixedMoveTime);
  if (elapsed64 > limit) return 1;
  if (SharedLoad(EasyMoveFlag) && !fixed && target > 100 && elapsed64 >= target / 3) return 1;
  if (elapsed64 < target) return 0;
  if (fixed) return 1;
  const int value = SharedLoad(IterationValue);
  const int completed = CompletedIterationValue;
  const bool fail_low = (SharedLoad(RootMoveTable[0].status) & kRootFailLowBits) != 0;
  if (value == RootWindowLow && !fail_low && searched == 1) return 1;
  const bool troubled = (value < completed - 24 || fail_low) && (value <= 350 || value < completed - 50);
  if (!troubled) return elapsed64 <= 2 * target ? r : 1;
  const int64_t clock = SharedLoad(EngineClock);
  if (static_cast<double>(elapsed64) < 2.5 * static_cast<double>(target) && elapsed64 + 500 < clock) return 0;
  if ((value < completed - 67 || fail_low) && value <= 550) {
    if (elapsed64 >= 7 * target) return 1;
    return elapsed64 + 500 < clock ? 0 : 1;
  }
  return r;
}

void ChargeClockForMove(int used, int side) {
  // 64-bit sums brought back into the clock's range: long controls and large
  // increments add up over a game, and a wrapped clock reads as no time left.
  const int64_t spent = used < 0 ? 0 : used;
  const int64_t increment = TimeIncrement;
  if (side != 0) {
    const int64_t clock = SharedLoad(OpponentClock);
    SharedStore(OpponentClock, SaturatedClock(clock - ChargeableTime(spent, clock) + increment));
    return;
  }
  int64_t clock = SharedLoad(EngineClock);
  clock -= ChargeableTime(spent, clock);
  if (--MovesToTimeControl == 0) {
    if (SuddenDeathState == kSuddenDeathLater) SuddenDeathState = kSuddenDeathNow;
    SharedStore(OpponentClock, SaturatedClock(int64_t{SharedLoad(OpponentClock)} + SecondaryControlTime));
    clock += SecondaryControlTime;
    MovesToTimeControl = SecondaryControlMoves;
    PrintMasked(kShowAlways, "time control reached\n");
  }
  SharedStore(EngineClock, SaturatedClock(clock + increment));
}
