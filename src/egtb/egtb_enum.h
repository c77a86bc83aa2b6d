// Enumeration tables of the tablebase numbering: king-pair numbers, square
// ordinals per man kind, per piece set the running offsets over king pairs,
// and the kernels that turn the squares of up to three men into a number.
#pragma once

#include <cstdint>

// Man kinds of the numbering ("pPNBRQ").
enum EgtbKind : int {
  kKindUntestedPawn = 0,  // p: a pawn whose attacks on the reference king are not excluded
  kKindPawn = 1,          // P: a pawn of the side to move, moving towards rank 8
  kKindKnight = 2,
  kKindBishop = 3,
  kKindRook = 4,
  kKindQueen = 5,
  kKindCount = 6,
  kKindNone = -1,
};

// The two king-pair numberings.
enum KingPairTableId : int { kPawnlessPairs = 0, kPawnPairs = 1 };

constexpr int kPawnlessPairCount = 462;
constexpr int kPawnPairCount = 1806;
constexpr int16_t kPairNotNumbered = 4000;
constexpr uint8_t kNoOrdinal = 255;
// Piece sets (multisets of kinds); with their king-pair tables 92 tables of offsets.
constexpr int kPieceSetCount = 58;
constexpr int kPieceSetTableCount = 92;
// Values of the en-passant configuration: capturer on the file above or below.
constexpr uint32_t kEnPassantConfigurations = 14;

// [table][first king, the side to move's][second king].
extern const int16_t (&KingPairIndex)[2][64][64];

extern uint8_t* SquareOrdinalTable[kKindCount];  // [kind] -> 64 x 64, [reference king][square]
extern uint8_t SquareOrdinalCounts[kKindCount][64];

// A piece set with tables: its kinds, highest first, kKindNone after the last.
struct PieceSetKinds {
  int8_t kind[3];
  int8_t men;
};
struct PieceSetListing {
  PieceSetKinds set[kPieceSetCount];
};
// The sets in the order their tables are built: by highest kind, then second, then third.
constexpr PieceSetListing MakePieceSetListing() {
  PieceSetListing list{};
  int n = 0;
  auto add = [&](int a, int b, int c) {
    list.set[n].kind[0] = static_cast<int8_t>(a);
    list.set[n].kind[1] = static_cast<int8_t>(b);
    list.set[n].kind[2] = static_cast<int8_t>(c);
    list.set[n].men = static_cast<int8_t>(1 + (b != kKindNone) + (c != kKindNone));
    n++;
  };
  for (int i = 0; i < kKindCount; i++) {
    add(i, kKindNone, kKindNone);
    // p goes only with p, P alone only with P; any set with N B R Q takes P too.
    for (int k = (i == 0 ? 0 : 1); k <= i; k++) {
      if (i <= kKindPawn && k != i) continue;
      add(i, k, kKindNone);
      for (int l = (i == 0 ? 0 : 1); l <= k; l++) {
        if (i <= kKindPawn && l != i) continue;
        add(i, k, l);
      }
    }
  }
  return list;
}
inline constexpr PieceSetListing PieceSetList = MakePieceSetListing();
// A pawnless set (only N B R Q) also has a table over the pawnless king pairs.
constexpr bool PieceSetHasPawnlessTable(int set) {
  const PieceSetKinds& s = PieceSetList.set[set];
  return s.kind[s.men - 1] >= kKindKnight;
}
constexpr int FindPieceSet(int kind1, int kind2, int kind3) {
  for (int s = 0; s < kPieceSetCount; s++) {
    const PieceSetKinds& set = PieceSetList.set[s];
    if (set.kind[0] == kind1 && set.kind[1] == kind2 && set.kind[2] == kind3) return s;
  }
  return -1;
}
// [set][table]: null / 0 where the set has no table of that king-pair numbering.
extern uint64_t* PieceSetOffsets[kPieceSetCount][2];
extern uint64_t PieceSetTotal[kPieceSetCount][2];

// Builds everything above on its first call.
void BuildEgtbEnumerationTables();
void FillSquareOrdinals(int kind, uint8_t* table, uint8_t* counts);
void FillOnePieceOffsets(uint64_t* offsets, const int16_t (*pairs)[64], const uint8_t* counts1, const uint8_t* table1,
                         uint64_t* total);
void FillTwoPieceOffsets(uint64_t* offsets, const int16_t (*pairs)[64], const uint8_t* counts1, const uint8_t* table1,
                         const uint8_t* counts2, const uint8_t* table2, uint64_t* total);
void FillThreePieceOffsets(uint64_t* offsets, const int16_t (*pairs)[64], const uint8_t* counts1, const uint8_t* table1,
                           const uint8_t* counts2, const uint8_t* table2, const uint8_t* counts3, const uint8_t* table3,
                           uint64_t* total);

// Squares a man of kind may take once both kings stand (k_s to move, k_o the reference).
inline uint32_t KindAvailability(int kind, uint32_t k_s, uint32_t k_o) {
  const uint8_t* ordinals = SquareOrdinalTable[kind] + k_o * 64;
  return SquareOrdinalCounts[kind][k_o] - (ordinals[k_s] != kNoOrdinal ? 1u : 0u);
}

// Combinatorial numbers of small groups, by multiplication.
constexpr uint64_t Choose1(uint64_t a) { return a; }
constexpr uint64_t Choose2(uint64_t a) { return a * (a - 1) / 2; }
constexpr uint64_t Choose3(uint64_t a) { return a * (a - 1) * (a - 2) / 6; }
constexpr uint64_t ChooseGroup(uint64_t a, int men) {
  return men == 0 ? 1 : men == 1 ? Choose1(a) : men == 2 ? Choose2(a) : Choose3(a);
}

// One piece-set kernel: squares of k_s, up to three men (the set's order,
// unused ones ignored) and k_o. Turned-over members XOR every square with 56.
using PieceSetIndexKernel = uint32_t (*)(uint32_t k_s, uint32_t m1, uint32_t m2, uint32_t m3, uint32_t k_o);
// The member of a set (FindPieceSet) for a king-pair table, plain or turned over; null when none exists.
PieceSetIndexKernel FindPieceSetKernel(int set, int table, bool turned);

// The en-passant kernels: mover's pawns, then the other side's pawns (in
// the class frame), then the en-passant target square e.
using EnPassantIndexKernel = uint32_t (*)(const uint32_t* mover, const uint32_t* other, uint32_t e);
// orientation 0: the mover's pawns move towards rank 8; 1: the other side's do.
EnPassantIndexKernel FindEnPassantKernel(int orientation, int mover_pawns, int other_pawns);
// Values of that kernel: 14 x the ranges of its uninvolved pawns.
uint32_t EnPassantKernelRange(int mover_pawns, int other_pawns);
