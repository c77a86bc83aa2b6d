// Precomputed masks, attack tables and the magic slider lookups.
#pragma once

#include <cstdint>

// Built by BuildBitMaskTables.
extern uint64_t SetMask[65];
extern uint64_t ClearMask[65];
extern uint64_t RankMask[8];
extern uint64_t FileMask[8];
// Indexed by a byte with one bit per file.
extern uint8_t LowestBitOfByte[256];
extern uint64_t PawnNeighbourMask[64];
extern uint64_t AdjacentOnRankMask[64];
// File a is bit 0 of each rank's byte, so the low three bits, 0x07, are files a to c.
constexpr uint64_t FilesAToCMask = 0x0707070707070707ULL;
constexpr uint64_t FilesAToDMask = 0x0f0f0f0f0f0f0f0fULL;
constexpr uint64_t FilesEToHMask = 0xf0f0f0f0f0f0f0f0ULL;
constexpr uint64_t FilesFToHMask = 0xe0e0e0e0e0e0e0e0ULL;

// Built by BuildAttackTables.
enum RayDirection : int { kEast, kWest, kNorth, kSouth, kNorthWest, kNorthEast, kSouthEast, kSouthWest };
// In tables with a side index, 0 is black and 1 is white, as in Side.
extern uint64_t PawnAttacks[2][64];
extern uint64_t KnightAttacks[64];
extern uint64_t KingAttacks[64];
extern uint64_t Ray[8][64];  // indexed by RayDirection: +1, -1, +8, -8, +7, +9, -7, -9
// The step from the first square towards the second, such as 9 from a1 to h8, or 0 if no line
// joins them.
extern int8_t Direction[64][64];
// Excludes both ends. Squares on no common line give all ones, so an AND with a nonempty occupancy
// does not report a clear path.
extern uint64_t BetweenSquares[64][64];

// Built by BuildPawnStructureMasks.
extern uint64_t AdjacentFilesMask[64];
extern uint64_t PassedPawnMask[2][64];
extern uint64_t OutpostMask[2][64];
extern uint64_t HiddenPassedRightMask[2][8];
extern uint64_t HiddenPassedLeftMask[2][8];
extern uint64_t EnPassantNeighbours[64];
extern uint8_t OutsidePassedTable[256][256];
extern uint64_t PawnSquareMask[2][2][64];
extern uint64_t DoublePushRankMask[2];
constexpr uint64_t NotFileAMask = 0xfefefefefefefefeULL;
constexpr uint64_t NotFileHMask = 0x7f7f7f7f7f7f7f7fULL;
constexpr uint64_t FilesBToGMask = 0x7e7e7e7e7e7e7e7eULL;
// Bit 0, a1, is set: it is a dark square.
constexpr uint64_t DarkSquaresMask = 0xaa55aa55aa55aa55ULL;
constexpr uint64_t InnerSquaresMask = 0x007e7e7e7e7e7e00ULL;

// Built by BuildSliderAttackTables.
extern uint64_t BishopMask[64];
extern uint64_t RookMask[64];
extern const uint64_t BishopMagic[64];
extern const uint64_t RookMagic[64];
extern const int32_t BishopShift[64];
extern const int32_t RookShift[64];
extern uint32_t BishopTableStart[64];
extern uint32_t RookTableStart[64];
extern uint64_t BishopAttackTable[5248];
extern uint64_t RookAttackTable[96256];

void BuildSliderAttackTables();
// Must run before the two builders below, which read its masks; BuildPawnStructureMasks also needs
// the rays from BuildAttackTables.
void BuildBitMaskTables();
void BuildAttackTables();
void BuildPawnStructureMasks();

// Needs the slider tables built and sq in 0 to 63, so kNoSquare is not allowed. The mask drops
// pieces that cannot change the result, leaving an occupancy that FillSliderTable has stored.
inline uint64_t BishopAttacks(int sq, uint64_t occupancy) {
  return BishopAttackTable[BishopTableStart[sq] +
                           (((occupancy & BishopMask[sq]) * BishopMagic[sq]) >> BishopShift[sq])];
}
inline uint64_t RookAttacks(int sq, uint64_t occupancy) {
  return RookAttackTable[RookTableStart[sq] + (((occupancy & RookMask[sq]) * RookMagic[sq]) >> RookShift[sq])];
}
inline uint64_t QueenAttacks(int sq, uint64_t occupancy) {
  return BishopAttacks(sq, occupancy) | RookAttacks(sq, occupancy);
}
