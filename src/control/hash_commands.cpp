#include "control/hash_commands.h"

#include <cstdio>
#include <cstring>

#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/output.h"
#include "eval/pawn_hash.h"
#include "search/search_globals.h"
#include "search/transposition.h"

namespace {

// A size argument is a 32-bit number; with its suffixes it is held below
// 2^40 bytes, far above the largest table, so that no product overflows.
constexpr int64_t kMaxSizeBytes = int64_t{1} << 40;

}  // namespace

// atoi-style: optional blanks and sign, then leading digits (a negative size
// is below every minimum). Then K or k multiplies by 1024, M or m by 1048576 (both letters: both
// factors). A number too large for 32 bits or any other letter after it
// would size the table silently wrong, so those get a message and false.
bool ReadSizeWithSuffix(const char* text, int64_t* size) {
  const IntegerPrefix number = ReadIntegerPrefix(text);
  if (!number.has_digits) {  // no number at all reads as 0, below every minimum
    *size = 0;
    return true;
  }
  if (number.saturated && number.value > 0) {
    printf("ERROR.  Size %s is out of range.\n", text);
    fflush(stdout);
    return false;
  }
  int64_t value = number.value;
  for (const char* c = number.end; *c; c++) {
    if (*c == '\n' || *c == '\r' || *c == ' ' || *c == '\t') {
      continue;  // a line's own end, as in the lines "level" runs
    } else if (*c == 'K' || *c == 'k') {
      value *= 1024;
    } else if (*c == 'M' || *c == 'm') {
      value *= 1048576;
    } else {
      printf("ERROR.  Unknown size suffix in %s (K or M).\n", text);
      fflush(stdout);
      return false;
    }
    if (value > kMaxSizeBytes || value < -kMaxSizeBytes) value = value < 0 ? -kMaxSizeBytes : kMaxSizeBytes;
  }
  *size = value;
  return true;
}

namespace {

void ReportHashSize() {
  const uint64_t bytes = TranspositionTable ? uint64_t{TranspositionBucketCount} * sizeof(TranspositionBucket) : 0;
  PrintMasked(kShowGeneral, "hash table memory = %s bytes.\n", FormatSizeWithSuffix(bytes, 1));
}

void ReportPawnHashSize() {
  const uint64_t bytes = PawnHashTable ? uint64_t{PawnHashEntryCount} * sizeof(PawnHashEntry) : 0;
  PrintMasked(kShowGeneral, "pawn hash table memory = %s bytes.\n", FormatSizeWithSuffix(bytes, 1));
}

}  // namespace

CommandResult HashCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    ReportHashSize();
    return kHandled;
  }
  int64_t size = 0;
  if (!ReadSizeWithSuffix(CommandWords[1], &size)) return kHandled;
  if (size < 49152) {
    printf("ERROR.  Minimum hash table size is 48K bytes.\n");
    fflush(stdout);
    return kHandled;
  }
  if (!ResizeTranspositionTable(static_cast<uint64_t>(size))) {
    // The old table stays in use; the report shows what is kept.
    printf("malloc() failed, not enough memory.\n");
    ReportHashSize();
    return kHandled;
  }
  EraseTranspositionScores();
  ReportHashSize();
  return kHandled;
}

CommandResult HashpCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    ReportPawnHashSize();
    return kHandled;
  }
  int64_t size = 0;
  if (!ReadSizeWithSuffix(CommandWords[1], &size)) return kHandled;
  if (size < 16384) {
    printf("ERROR.  Minimum pawn hash table size is 16K bytes.\n");
    fflush(stdout);
    return kHandled;
  }
  if (!ResizePawnHashTable(static_cast<uint64_t>(size))) {
    printf("malloc() failed, not enough memory.\n");
    ReportPawnHashSize();
    return kHandled;
  }
  ReportPawnHashSize();
  return kHandled;
}
