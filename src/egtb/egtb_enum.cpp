/*
 * Builds the lookup tables from which positions are numbered. King pairs are numbered at compile
 * time; the rest is filled on the first call of BuildEgtbEnumerationTables. For each man kind it
 * ranks the squares allowed for a given reference king, then for each piece set it adds up the
 * number of placements over the king pairs, so every pair gets the start of its own block of
 * numbers. Each stage reads the results of the one before, and the class shapes come last because
 * they use the totals.
 */
#include "egtb/egtb_enum.h"

#include <cstring>

#include "egtb/egtb_alloc.h"
#include "egtb/egtb_index.h"

namespace {

struct PairTables {
  int16_t value[2][64][64];
};

// False for equal squares as well as for neighbouring ones, so neither gets a pair number.
constexpr bool KingsApart(int a, int b) {
  const int df = a % 8 - b % 8, dr = a / 8 - b / 8;
  return df > 1 || df < -1 || dr > 1 || dr < -1;
}

// Numbers are given in loop order, first king outside and second inside, and FillOffsets walks the
// pairs in that order too. The pair a1, c1 is number 0 in both tables.
constexpr PairTables MakePairTables() {
  PairTables t{};
  int pawnless = 0, pawn = 0;
  for (int first = 0; first < 64; first++) {
    const int file = first % 8, rank = first / 8;
    for (int second = 0; second < 64; second++) {
      t.value[kPawnlessPairs][first][second] = kPairNotNumbered;
      t.value[kPawnPairs][first][second] = kPairNotNumbered;
      if (!KingsApart(first, second)) continue;
      // With pawns only the left-right mirror is available, so the first king is confined to files
      // a to d.
      if (file <= 3) t.value[kPawnPairs][first][second] = static_cast<int16_t>(pawn++);
      const bool triangle = file <= 3 && rank <= file;
      const bool on_diagonal = file == rank;
      // Without pawns the first king stays in the a1-d1-d4 triangle. When it stands on the
      // diagonal, a reflection leaves it in place, so the second king must be on or below the
      // diagonal or mirrored pairs would be numbered twice.
      if (triangle && (!on_diagonal || second / 8 <= second % 8))
        t.value[kPawnlessPairs][first][second] = static_cast<int16_t>(pawnless++);
    }
  }
  return t;
}

constexpr PairTables kPairTables = MakePairTables();

// Does a man of kind standing on square attack a king on e by contact?
bool AttacksByContact(int kind, int square, int e) {
  const int df = e % 8 - square % 8, dr = e / 8 - square / 8;
  const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
  switch (kind) {
    case kKindPawn:
      // The file tests stop a capture from wrapping round the board edge, such as from a2 (8) to
      // h2 (15).
      return (e == square + 7 && square % 8 != 0) || (e == square + 9 && square % 8 != 7);
    case kKindKnight:
      return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    case kKindBishop:
      return adf == 1 && adr == 1;
    case kKindRook:
      return adf + adr == 1;
    case kKindQueen:
      return adf <= 1 && adr <= 1 && adf + adr > 0;
    default:
      // kKindUntestedPawn ends up here, so its attacks exclude no square.
      return false;
  }
}

// Set size for a king pair: the product over groups of like kinds of C(avail, group size).
uint64_t SetSize(int sets, const uint8_t* const* counts, const uint8_t* const* tables, int k_s, int k_o) {
  uint64_t size = 1;
  int i = 0;
  while (i < sets) {
    int group = 1;
    while (i + group < sets && tables[i + group] == tables[i]) group++;
    // The mover's king takes a square away only if that square still had an ordinal; otherwise it
    // was already left out of the count. A knight with the reference king on a1 has 64 - 1 - 2 =
    // 61 squares, and 60 once the other king stands on c2's neighbour d2.
    const uint64_t avail = counts[i][k_o] - (tables[i][k_o * 64 + k_s] != kNoOrdinal ? 1 : 0);
    // Two knights with 60 squares give 60 * 59 / 2 = 1770. Men of different kinds are counted
    // independently, so their squares may coincide in the numbering.
    size *= ChooseGroup(avail, group);
    i += group;
  }
  return size;
}

void FillOffsets(uint64_t* offsets, const int16_t (*pairs)[64], int sets, const uint8_t* const* counts,
                 const uint8_t* const* tables, uint64_t* total) {
  uint64_t sum = 0;
  for (int k_s = 0; k_s < 64; k_s++) {
    for (int k_o = 0; k_o < 64; k_o++) {
      const int v = pairs[k_s][k_o];
      if (v == kPairNotNumbered) continue;
      // The offset is the sum before this pair is added. For a single knight the pair a1, c1
      // starts at 0 and has 58 placements, so the next pair starts at 58.
      offsets[v] = sum;
      sum += SetSize(sets, counts, tables, k_s, k_o);
    }
  }
  *total = sum;
}

bool built = false;

void BuildPieceSetTables(int set) {
  const PieceSetKinds& s = PieceSetList.set[set];
  const uint8_t* counts[3];
  const uint8_t* tables[3];
  for (int i = 0; i < s.men; i++) {
    counts[i] = SquareOrdinalCounts[s.kind[i]];
    tables[i] = SquareOrdinalTable[s.kind[i]];
  }
  for (int table = 0; table < 2; table++) {
    // A set with a pawn can't use the pawnless numbering, whose symmetries would turn the pawn's
    // direction.
    if (table == kPawnlessPairs && !PieceSetHasPawnlessTable(set)) continue;
    const int pairs = table == kPawnPairs ? kPawnPairCount : kPawnlessPairCount;
    uint64_t* offsets = static_cast<uint64_t*>(EgtbAllocateOrExit(pairs * sizeof(uint64_t)));
    const int16_t(*kp)[64] = KingPairIndex[table];
    uint64_t* total = &PieceSetTotal[set][table];
    if (s.men == 1)
      FillOnePieceOffsets(offsets, kp, counts[0], tables[0], total);
    else if (s.men == 2)
      FillTwoPieceOffsets(offsets, kp, counts[0], tables[0], counts[1], tables[1], total);
    else
      FillThreePieceOffsets(offsets, kp, counts[0], tables[0], counts[1], tables[1], counts[2], tables[2], total);
    PieceSetOffsets[set][table] = offsets;
  }
}

}  // namespace

// Bound to the compile-time table, so it is usable before the build function has run.
const int16_t (&KingPairIndex)[2][64][64] = kPairTables.value;
uint8_t* SquareOrdinalTable[kKindCount];
uint8_t SquareOrdinalCounts[kKindCount][64];
uint64_t* PieceSetOffsets[kPieceSetCount][2];
uint64_t PieceSetTotal[kPieceSetCount][2];

void FillSquareOrdinals(int kind, uint8_t* table, uint8_t* counts) {
  memset(table, kNoOrdinal, 64 * 64);
  const bool pawn = kind == kKindPawn || kind == kKindUntestedPawn;
  for (int e = 0; e < 64; e++) {
    int n = 0;
    for (int j = pawn ? 8 : 0; j < (pawn ? 56 : 64); j++) {
      // A man of the side to move that already attacks the reference king would make the position
      // illegal, so such squares get no ordinal. Only contact is tested, because a more distant
      // line could be blocked.
      if (j == e || AttacksByContact(kind, j, e)) continue;
      table[e * 64 + j] = static_cast<uint8_t>(n++);
    }
    counts[e] = static_cast<uint8_t>(n);
  }
}

void FillOnePieceOffsets(uint64_t* offsets, const int16_t (*pairs)[64], const uint8_t* counts1, const uint8_t* table1,
                         uint64_t* total) {
  const uint8_t* counts[1] = {counts1};
  const uint8_t* tables[1] = {table1};
  FillOffsets(offsets, pairs, 1, counts, tables, total);
}

void FillTwoPieceOffsets(uint64_t* offsets, const int16_t (*pairs)[64], const uint8_t* counts1, const uint8_t* table1,
                         const uint8_t* counts2, const uint8_t* table2, uint64_t* total) {
  const uint8_t* counts[2] = {counts1, counts2};
  const uint8_t* tables[2] = {table1, table2};
  FillOffsets(offsets, pairs, 2, counts, tables, total);
}

void FillThreePieceOffsets(uint64_t* offsets, const int16_t (*pairs)[64], const uint8_t* counts1, const uint8_t* table1,
                           const uint8_t* counts2, const uint8_t* table2, const uint8_t* counts3, const uint8_t* table3,
                           uint64_t* total) {
  const uint8_t* counts[3] = {counts1, counts2, counts3};
  const uint8_t* tables[3] = {table1, table2, table3};
  FillOffsets(offsets, pairs, 3, counts, tables, total);
}

void BuildEgtbEnumerationTables() {
  if (built) return;
  built = true;
  for (int kind = 0; kind < kKindCount; kind++) {
    // These buffers are kept for the life of the process; no code here releases them.
    SquareOrdinalTable[kind] = static_cast<uint8_t*>(EgtbAllocateOrExit(64 * 64));
    FillSquareOrdinals(kind, SquareOrdinalTable[kind], SquareOrdinalCounts[kind]);
  }
  for (int set = 0; set < kPieceSetCount; set++) BuildPieceSetTables(set);
  BuildClassIndexShapes();
}
