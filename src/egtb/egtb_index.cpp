/*
 * Numbers the positions of a class in mixed radix: one kernel covers the leading part and each
 * remaining group of like men adds a digit. BuildClassIndexShapes works out once, for each class
 * and side to move, which men go where and how large each range is. ComputeClassIndex maps the
 * squares into a class frame by symmetry and then follows that shape. Both have to leave out
 * occupied squares in the same order, or a digit would no longer fit its range. Positions with an
 * en-passant square are numbered in a second block above the normal one.
 */
#include "egtb/egtb_index.h"

#include <utility>

#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"

// Board symmetries of the class frame, one row per rank from rank 1.
const int32_t PawnFileMirror[64] = {
    0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7,
    0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7,
};
// XOR masks that bring a king into the a1-d4 quarter: 7 mirrors the files, 56 the ranks and 63
// both. A king on e5 (36) becomes 36 ^ 63 = 27, which is d4.
const int32_t PawnlessQuadrantMask[64] = {
    0,  0,  0,  0,  7,  7,  7,  7,  0,  0,  0,  0,  7,  7,  7,  7,  0,  0,  0,  0,  7,  7,
    7,  7,  0,  0,  0,  0,  7,  7,  7,  7,  56, 56, 56, 56, 63, 63, 63, 63, 56, 56, 56, 56,
    63, 63, 63, 63, 56, 56, 56, 56, 63, 63, 63, 63, 56, 56, 56, 56, 63, 63, 63, 63,
};
// 1 on the ten squares of the a1-d1-d4 triangle, diagonal included.
const uint8_t KingTriangle[64] = {
    1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
const uint8_t OffDiagonal[64] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1,
    1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0,
};
// 1 where the file number is at least the rank number, the same test MakePairTables applies to the
// second king.
const uint8_t OnOrBelowDiagonal[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
};
// Swaps file and rank, which reflects the board in the a1-h8 diagonal: a2 (8) becomes b1 (1).
const int32_t TransposeSquare[64] = {
    0,  8,  16, 24, 32, 40, 48, 56, 1,  9,  17, 25, 33, 41, 49, 57, 2,  10, 18, 26, 34, 42,
    50, 58, 3,  11, 19, 27, 35, 43, 51, 59, 4,  12, 20, 28, 36, 44, 52, 60, 5,  13, 21, 29,
    37, 45, 53, 61, 6,  14, 22, 30, 38, 46, 54, 62, 7,  15, 23, 31, 39, 47, 55, 63,
};
const int32_t ColourFlipMask[2] = {0, 56};

namespace {

// Filled by BuildClassIndexShapes; row 0 is not used by any class.
ClassIndexShape shapes[kEgtbClassCount + 1][2];

constexpr int kPieceTypePawn = 1, kPieceTypeQueen = 5;

// Ranks an unordered pair of different numbers without gaps, so like men can be listed in either
// order: 3 and 5 give 3 + 5 * 4 / 2 = 13.
uint64_t PairRank(uint64_t a, uint64_t b) {
  const uint64_t lo = a < b ? a : b, hi = a < b ? b : a;
  return lo + Choose2(hi);
}

// The three exchanges sort the values, after which 1, 2 and 4 give 1 + 1 + 4 = 6 whatever their
// original order.
uint64_t TripleRank(uint64_t a, uint64_t b, uint64_t c) {
  if (a > b) std::swap(a, b);
  if (b > c) std::swap(b, c);
  if (a > b) std::swap(a, b);
  return a + Choose2(b) + Choose3(c);
}

// Expects one to three men; a count other than 1 or 2 is read as three.
uint64_t GroupRank(const uint64_t* v, int men) {
  return men == 1 ? v[0] : men == 2 ? PairRank(v[0], v[1]) : TripleRank(v[0], v[1], v[2]);
}

ClassIndexGroup MakeGroup(int list, int type, int men, int range_per_man) {
  ClassIndexGroup g;
  g.list = static_cast<int8_t>(list);
  g.pieceType = static_cast<int8_t>(type);
  g.men = static_cast<int8_t>(men);
  g.range = ChooseGroup(range_per_man, men);
  return g;
}

// Works out the kernel first, then the tail groups, their ranges and finally the en-passant block.
// PieceSetTotal must be complete, since kernel ranges are copied from it.
void BuildShape(int id, int side) {
  ClassIndexShape& c = shapes[id][side];
  c = ClassIndexShape{};
  int men[2][6];
  EgtbClassMen(id, men);
  // Side 0 has the men named first to move, side 1 those named second.
  const int s = side == 0 ? 0 : 1, o = 1 - s;  // lists of the mover and the other side
  const int* sm = men[s];
  const int* om = men[o];
  const int pawns = sm[kPieceTypePawn] + om[kPieceTypePawn];
  c.hasPawns = pawns > 0;
  c.moverIsA = s == 0;
  const int table = c.hasPawns ? kPawnPairs : kPawnlessPairs;
  c.kernelTable = static_cast<int8_t>(table);
  int kinds[3] = {kKindNone, kKindNone, kKindNone};
  int kernel_pieces = 0, kernel_pawns = 0;
  bool other_pawns_taken = false;
  if (sm[0] > 0) {
    // All the mover's men go into the kernel, queens first and pawns last, because FindPieceSet
    // only matches kinds listed from highest to lowest.
    c.kernelCase = kKernelOfMover;
    for (int type = kPieceTypeQueen; type >= kPieceTypePawn; type--)
      for (int n = 0; n < sm[type]; n++) {
        kinds[c.kernelMen] = type;  // the piece type is the kind number of P N B R Q
        c.kernelList[c.kernelMen] = static_cast<int8_t>(s);
        c.kernelSlot[c.kernelMen] = static_cast<int8_t>(SquareListSlot(type, n));
        c.kernelMen++;
        (type == kPieceTypePawn ? kernel_pawns : kernel_pieces)++;
      }
    // Pawns of the second list move towards rank 1, while the pawn kind is defined as moving
    // towards rank 8, so the kernel has to turn the board over.
    c.kernelTurned = side == 1 && sm[kPieceTypePawn] > 0;
  } else if (om[kPieceTypePawn] > 0) {
    // The mover has a bare king, so the other side's pawns form the kernel. They use the untested
    // kind, as their attacks on their own king say nothing about legality.
    c.kernelCase = kKernelOfOtherPawns;
    for (int n = 0; n < om[kPieceTypePawn]; n++) {
      kinds[n] = kKindUntestedPawn;
      c.kernelList[n] = static_cast<int8_t>(o);
      c.kernelSlot[n] = static_cast<int8_t>(SquareListSlot(kPieceTypePawn, n));
    }
    c.kernelMen = static_cast<int8_t>(om[kPieceTypePawn]);
    kernel_pawns = c.kernelMen;
    c.kernelTurned = 1;
    other_pawns_taken = true;
  } else {
    // Reached only when no pawn is on the board, which is why the range below is the pawnless pair
    // count.
    c.kernelCase = kKernelOfKings;
  }
  c.listPawns[0] = static_cast<int8_t>(men[0][kPieceTypePawn]);
  c.listPawns[1] = static_cast<int8_t>(men[1][kPieceTypePawn]);
  if (c.kernelCase == kKernelOfKings) {
    c.kernelSet = -1;
    c.kernelRange = kPawnlessPairCount;
  } else {
    c.kernelSet = static_cast<int8_t>(FindPieceSet(kinds[0], kinds[1], kinds[2]));
    c.kernelRange = PieceSetTotal[c.kernelSet][table];
    c.kernel = FindPieceSetKernel(c.kernelSet, table, c.kernelTurned);
  }
  // Tail groups in significance order: q r b n p, reversed for two men a side with a pawn.
  const bool reversed = id >= 201 && id <= 265;
  for (int i = 0; i < 5; i++) {
    const int type = reversed ? kPieceTypePawn + i : kPieceTypeQueen - i;
    if (om[type] == 0 || (type == kPieceTypePawn && other_pawns_taken)) continue;
    // The range is left at 0 for now, as it depends on the placement order chosen below.
    c.groups[c.groupCount++] = MakeGroup(o, type, om[type], 0);
  }
  // Placement is the order in which groups claim squares, not their weight in the index. Without
  // pawns, single men are placed before groups of two or three; with pawns, the order of the
  // groups is kept.
  int order = 0;
  if (c.hasPawns) {
    for (int g = 0; g < c.groupCount; g++) c.placement[order++] = static_cast<int8_t>(g);
  } else {
    for (int g = 0; g < c.groupCount; g++)
      if (c.groups[g].men == 1) c.placement[order++] = static_cast<int8_t>(g);
    for (int g = 0; g < c.groupCount; g++)
      if (c.groups[g].men > 1) c.placement[order++] = static_cast<int8_t>(g);
  }
  int placed_pawns = kernel_pawns, placed_pieces = kernel_pieces;
  for (int i = 0; i < c.groupCount; i++) {
    ClassIndexGroup& g = c.groups[c.placement[i]];
    if (g.pieceType == kPieceTypePawn) {
      // Pawns have 48 squares, less those of pawns placed before. Pieces are not subtracted,
      // because pawn digits do not skip them.
      g.range = ChooseGroup(48 - placed_pawns, g.men);
      placed_pawns += g.men;
    } else {
      // A piece avoids both kings, all pawns and the pieces placed before it. With kqpkn and side
      // 0 to move, the knight has 64 - 2 - 1 - 1 = 60 squares.
      g.range = ChooseGroup(64 - 2 - pawns - placed_pieces, g.men);
      placed_pieces += g.men;
    }
  }
  c.normalSize = c.kernelRange;
  for (int g = 0; g < c.groupCount; g++) c.normalSize *= c.groups[g].range;
  c.indexSpace = c.normalSize;
  // En passant needs a pawn on each side; otherwise the index space is just the normal block.
  if (sm[kPieceTypePawn] == 0 || om[kPieceTypePawn] == 0) return;
  c.hasEnPassant = 1;
  c.moverPawns = static_cast<int8_t>(sm[kPieceTypePawn]);
  c.otherPawns = static_cast<int8_t>(om[kPieceTypePawn]);
  int base_kinds[3] = {kKindNone, kKindNone, kKindNone};
  // The base of the en-passant block holds the mover's pieces without its pawns, which the
  // en-passant kernel handles. With no pawn in it, the base never needs turning over.
  for (int type = kPieceTypeQueen; type > kPieceTypePawn; type--)
    for (int n = 0; n < sm[type]; n++) {
      base_kinds[c.epBaseMen] = type;
      c.epBaseSlot[c.epBaseMen++] = static_cast<int8_t>(SquareListSlot(type, n));
    }
  if (c.epBaseMen > 0) {
    c.epBaseSet = static_cast<int8_t>(FindPieceSet(base_kinds[0], base_kinds[1], base_kinds[2]));
    c.epBaseRange = PieceSetTotal[c.epBaseSet][kPawnPairs];
    c.epBase = FindPieceSetKernel(c.epBaseSet, kPawnPairs, false);
  } else {
    c.epBaseSet = -1;
    // With only kings left, the base is the king-pair number itself.
    c.epBaseRange = kPawnPairCount;
  }
  // Both kings, all pawns, the mover's pieces and two squares known to be empty: the target and
  // the one the double step started from. In kqpkrp with side 0 to move this is 2 + 2 + 2 + 1 = 7,
  // so the rook has 57 squares.
  int subtracted = 2 + pawns + 2 + c.epBaseMen;
  uint64_t size = c.epBaseRange;
  for (int type = kPieceTypeQueen; type > kPieceTypePawn; type--) {
    if (om[type] == 0) continue;
    c.epGroups[c.epGroupCount] = MakeGroup(o, type, om[type], 64 - subtracted);
    size *= c.epGroups[c.epGroupCount++].range;
    // The next group has to avoid this one's men too, just as ComputeClassIndex adds their bits to
    // its occupied set.
    subtracted += om[type];
  }
  c.epKernelRange = EnPassantKernelRange(c.moverPawns, c.otherPawns);
  c.epKernel = FindEnPassantKernel(c.moverIsA ? 0 : 1, c.moverPawns, c.otherPawns);
  // The en-passant numbers follow the normal ones directly, starting at normalSize.
  c.indexSpace += size * c.epKernelRange;
}

inline uint64_t Bit(uint32_t square) { return 1ull << square; }
// Counts the members of the set on lower-numbered squares, which is how far a square's number
// drops once those are skipped.
inline uint32_t Below(uint64_t set, uint32_t square) {
  return static_cast<uint32_t>(__builtin_popcountll(set & (Bit(square) - 1)));
}

// Digit of a group whose squares are counted past the occupied set; pawns from rank 2.
inline uint64_t GroupDigit(const uint32_t* squares, int men, uint64_t occupied, uint32_t first) {
  uint64_t v[3];
  // With a1 and c1 occupied, a piece on d1 gets 3 - 0 - 2 = 1. All men of a group are measured
  // against the same set, since GroupRank itself accounts for their being on different squares.
  for (int i = 0; i < men; i++) v[i] = squares[i] - first - Below(occupied, squares[i]);
  return GroupRank(v, men);
}

}  // namespace

// Run by BuildEgtbEnumerationTables after the piece-set tables. ComputeClassIndex never reads side
// 1 of a symmetric class, but the copy lets the accessors below answer for both sides.
void BuildClassIndexShapes() {
  for (int id = 1; id <= kEgtbClassCount; id++) {
    BuildShape(id, 0);
    if (EgtbClassFlagsOf(id) & kEgtbSymmetric)
      shapes[id][1] = shapes[id][0];
    else
      BuildShape(id, 1);
  }
}

const ClassIndexShape& ClassShapeOf(int class_id, int side) { return shapes[class_id][side]; }

uint64_t ClassIndexSpace(int class_id, int side) { return shapes[class_id][side].indexSpace; }
uint64_t ClassNormalIndexSize(int class_id, int side) { return shapes[class_id][side].normalSize; }

// The low bit of class_side is the side to move and the rest is the class id. Squares are read
// from fixed slots in each list, with pawns in the first three.
uint64_t ComputeClassIndex(int class_side, const int32_t* squares_a, const int32_t* squares_b, int32_t ep_square,
                           int32_t invert) {
  const int id = class_side >> 1;
  // Swapping the lists also swaps the direction of the pawns, so invert is toggled with them. The
  // new class_side is even, so the call recurses only once.
  if ((class_side & 1) && (EgtbClassTable[id].flags & kEgtbSymmetric))
    return ComputeClassIndex(2 * id, squares_b, squares_a, ep_square, 1 - invert);
  const ClassIndexShape& c = shapes[id][class_side & 1];
  const int32_t* lists[2] = {squares_a, squares_b};
  const int32_t* mover = c.moverIsA ? squares_a : squares_b;
  const int32_t* other = c.moverIsA ? squares_b : squares_a;
  // Class frame: the side to move's king on files a-d (and in the a1-d1-d4 triangle without pawns).
  uint32_t mask, transpose = 0;
  if (c.hasPawns) {
    // One mask changes rank bits and the other file bits, so a single XOR applies both.
    mask = static_cast<uint32_t>(ColourFlipMask[invert] ^ PawnFileMirror[mover[kKingSlot]]);
  } else {
    mask = static_cast<uint32_t>(PawnlessQuadrantMask[mover[kKingSlot]]);
    const uint32_t k_s = mover[kKingSlot] ^ mask, k_o = other[kKingSlot] ^ mask;
    // Reflect unless the pair already has a number: the mover's king must be in the triangle and,
    // if it is on the diagonal, the other king on or below it. A king on a4 (24) is moved to d1
    // (3) this way.
    transpose = !(KingTriangle[k_s] && (OffDiagonal[k_s] || OnOrBelowDiagonal[k_o]));
  }
  auto frame = [&](int32_t square) -> uint32_t {
    const uint32_t s = static_cast<uint32_t>(square) ^ mask;
    return transpose ? static_cast<uint32_t>(TransposeSquare[s]) : s;
  };
  const uint32_t k_s = frame(mover[kKingSlot]), k_o = frame(other[kKingSlot]);
  // Pawns of both sides are collected first, because piece digits skip every pawn square, even
  // those of pawns whose own digit comes later.
  uint64_t all_pawns = 0;
  for (int list = 0; list < 2; list++)
    for (int n = 0; n < c.listPawns[list]; n++) all_pawns |= Bit(frame(lists[list][n]));
  uint32_t kernel_squares[3] = {0, 0, 0};
  uint64_t kernel_pawns = 0, kernel_pieces = 0;
  for (int i = 0; i < c.kernelMen; i++) {
    kernel_squares[i] = frame(lists[c.kernelList[i]][c.kernelSlot[i]]);
    (c.kernelSlot[i] < 3 ? kernel_pawns : kernel_pieces) |= Bit(kernel_squares[i]);
  }
  uint64_t index = c.kernelCase == kKernelOfKings
                       ? static_cast<uint64_t>(KingPairIndex[kPawnlessPairs][k_s][k_o])
                       : c.kernel(k_s, kernel_squares[0], kernel_squares[1], kernel_squares[2], k_o);
  // Pieces and pawns keep separate occupied sets, matching the two counters in BuildShape. Pawn
  // digits skip only pawns already placed.
  uint64_t piece_occupied = Bit(k_s) | Bit(k_o) | all_pawns | kernel_pieces, pawn_occupied = kernel_pawns;
  uint64_t digits[4];
  for (int i = 0; i < c.groupCount; i++) {
    const ClassIndexGroup& g = c.groups[c.placement[i]];
    uint32_t squares[3];
    uint64_t bits = 0;
    for (int n = 0; n < g.men; n++) {
      squares[n] = frame(lists[g.list][SquareListSlot(g.pieceType, n)]);
      bits |= Bit(squares[n]);
    }
    if (g.pieceType == kPieceTypePawn) {
      // Computed in placement order but stored under the group's own number, so the folding below
      // can use the order of significance. The 8 makes a2 the first pawn square.
      digits[c.placement[i]] = GroupDigit(squares, g.men, pawn_occupied, 8);
      pawn_occupied |= bits;
    } else {
      digits[c.placement[i]] = GroupDigit(squares, g.men, piece_occupied, 0);
      piece_occupied |= bits;
    }
  }
  // Each step shifts the number by the group's range and adds its digit: 5 with range 61 and digit
  // 7 becomes 5 * 61 + 7 = 312.
  for (int g = 0; g < c.groupCount; g++) index = index * c.groups[g].range + digits[g];
  if (!c.hasEnPassant || ep_square == kNoEnPassant) return index;

  // The start square of the double step lies one rank beyond the target as seen by the capturing
  // side: higher when the mover's pawns go up the board, lower when they go down.
  const uint32_t e = frame(ep_square), start = c.moverIsA ? e + 8 : e - 8;
  uint32_t base[3] = {0, 0, 0};
  // These are the squares counted by subtracted in BuildShape; the mover's pieces are added in the
  // loop that follows.
  uint64_t occupied = Bit(k_s) | Bit(k_o) | all_pawns | Bit(e) | Bit(start);
  for (int i = 0; i < c.epBaseMen; i++) {
    base[i] = frame(mover[c.epBaseSlot[i]]);
    occupied |= Bit(base[i]);
  }
  // The pawn-pair numbering applies here even if the base has no pawn, since the board does.
  uint64_t part = c.epBaseMen ? c.epBase(k_s, base[0], base[1], base[2], k_o)
                              : static_cast<uint64_t>(KingPairIndex[kPawnPairs][k_s][k_o]);
  for (int i = 0; i < c.epGroupCount; i++) {
    const ClassIndexGroup& g = c.epGroups[i];
    uint32_t squares[3];
    uint64_t bits = 0;
    for (int n = 0; n < g.men; n++) {
      squares[n] = frame(other[SquareListSlot(g.pieceType, n)]);
      bits |= Bit(squares[n]);
    }
    // Groups are folded in as they are placed, as there is no separate placement order in this
    // block.
    part = part * g.range + GroupDigit(squares, g.men, occupied, 0);
    occupied |= bits;
  }
  uint32_t mover_pawns[3], other_pawns[3];
  for (int n = 0; n < c.moverPawns; n++) mover_pawns[n] = frame(mover[n]);
  for (int n = 0; n < c.otherPawns; n++) other_pawns[n] = frame(other[n]);
  // The kernel's value is the lowest digit, below the base and the other side's pieces, and adding
  // normalSize keeps the result clear of the normal numbers.
  return c.normalSize + part * c.epKernelRange + c.epKernel(mover_pawns, other_pawns, e);
}
