// Class index functions: the entry number of a tablebase position, per class
// and side to move, and the symmetry tables of the class frame.
#pragma once

#include <cstdint>

#include "egtb/egtb_enum.h"

// Square lists: slots 0-2 pawns, 3-5 knights, 6-8 bishops, 9-11 rooks, 12-14 queens, 15 the king.
constexpr int kSquareListSize = 16;
constexpr int kKingSlot = 15;
constexpr int32_t kNoEnPassant = 127;
inline int SquareListSlot(int piece_type, int n) { return piece_type == 6 ? kKingSlot : (piece_type - 1) * 3 + n; }

// (side A's squares, side B's squares, en-passant target or 127, 1 when side A is Black) -> entry index.
using ClassIndexFunction = uint64_t (*)(const int32_t* squares_a, const int32_t* squares_b, int32_t ep_square,
                                        int32_t invert);

extern const int32_t PawnFileMirror[64];
extern const int32_t PawnlessQuadrantMask[64];
extern const uint8_t KingTriangle[64];
extern const uint8_t OffDiagonal[64];
extern const uint8_t OnOrBelowDiagonal[64];
extern const int32_t TransposeSquare[64];
extern const int32_t ColourFlipMask[2];

// The numbering of one class side (2 x class id + side), from its description.
uint64_t ComputeClassIndex(int class_side, const int32_t* squares_a, const int32_t* squares_b, int32_t ep_square,
                           int32_t invert);

template <int ClassId, int Side>
uint64_t ClassIndexInstance(const int32_t* squares_a, const int32_t* squares_b, int32_t ep_square, int32_t invert) {
  return ComputeClassIndex(2 * ClassId + Side, squares_a, squares_b, ep_square, invert);
}

// Number of index values of a class side (the normal part plus any en-passant part).
uint64_t ClassIndexSpace(int class_id, int side);
// Size of the part without en passant; the en-passant values follow it.
uint64_t ClassNormalIndexSize(int class_id, int side);

// The description the numbering of a class side follows; built with the enumeration tables.
struct ClassIndexGroup {
  int8_t list;  // 0 side A's squares, 1 side B's
  int8_t pieceType;
  int8_t men;
  uint64_t range;  // C(range per man, men)
};

struct ClassIndexShape {
  int8_t hasPawns;
  int8_t listPawns[2];  // pawns of side A and side B
  int8_t moverIsA;      // the side to move is side A
  int8_t kernelCase;    // kKernelOfMover, kKernelOfOtherPawns or kKernelOfKings
  int8_t kernelMen;
  int8_t kernelList[3];  // kernel men in set order: list and slot
  int8_t kernelSlot[3];
  int8_t kernelSet;
  int8_t kernelTable;
  int8_t kernelTurned;
  PieceSetIndexKernel kernel;
  uint64_t kernelRange;
  int8_t groupCount;
  ClassIndexGroup groups[4];  // in significance order
  int8_t placement[4];        // group numbers in placement order
  uint64_t normalSize;
  // En-passant part, only when both sides have pawns.
  int8_t hasEnPassant;
  int8_t epBaseMen;  // the mover's non-pawn men; 0 means the king pair is the base
  int8_t epBaseSlot[3];
  int8_t epBaseSet;
  PieceSetIndexKernel epBase;
  uint64_t epBaseRange;
  int8_t epGroupCount;
  ClassIndexGroup epGroups[3];
  int8_t moverPawns, otherPawns;
  EnPassantIndexKernel epKernel;
  uint32_t epKernelRange;
  uint64_t indexSpace;
};
enum ClassKernelCase : int8_t { kKernelOfMover = 0, kKernelOfOtherPawns = 1, kKernelOfKings = 2 };

// The shape of a class side as built (side 1 of a Symmetric class is side 0 with A and B exchanged).
const ClassIndexShape& ClassShapeOf(int class_id, int side);
void BuildClassIndexShapes();
