// Builds the precomputed masks and attack tables once at start-up.
#include "board/tables.h"

#include <algorithm>
#include <cstdlib>

uint64_t SetMask[65];
uint64_t ClearMask[65];
uint64_t RankMask[8];
uint64_t FileMask[8];
uint8_t LowestBitOfByte[256];
// Filled only for squares on ranks 2 to 7; a square on the first or last rank has an empty set.
// The same holds for AdjacentOnRankMask.
uint64_t PawnNeighbourMask[64];
uint64_t AdjacentOnRankMask[64];

uint64_t PawnAttacks[2][64];
uint64_t KnightAttacks[64];
uint64_t KingAttacks[64];
uint64_t Ray[8][64];
int8_t Direction[64][64];
uint64_t BetweenSquares[64][64];

uint64_t AdjacentFilesMask[64];
uint64_t PassedPawnMask[2][64];
uint64_t OutpostMask[2][64];
uint64_t HiddenPassedRightMask[2][8];
uint64_t HiddenPassedLeftMask[2][8];
uint64_t EnPassantNeighbours[64];
uint8_t OutsidePassedTable[256][256];
// The first index is the pawn's side. The entry whose second index equals it holds a square one
// king step smaller than the other entry does.
uint64_t PawnSquareMask[2][2][64];
uint64_t DoublePushRankMask[2];

uint64_t BishopMask[64];
uint64_t RookMask[64];
uint32_t BishopTableStart[64];
uint32_t RookTableStart[64];
uint64_t BishopAttackTable[5248];
uint64_t RookAttackTable[96256];

namespace {

// File and rank steps of each ray, in RayDirection order.
constexpr int kRayFileStep[8] = {1, -1, 0, 0, -1, 1, 1, -1};
constexpr int kRayRankStep[8] = {0, 0, 1, -1, 1, 1, -1, -1};
// Each entry is the file step plus eight times the rank step of the same ray, so the three arrays
// must keep one order: ray 6 is 1 - 8 = -7.
constexpr int kRayStep[8] = {1, -1, 8, -8, 7, 9, -7, -9};

bool OnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The set of squares at (file + df, rank + dr) for each listed step that stays on the board.
uint64_t Jumps(int sq, const int (*steps)[2], int count) {
  uint64_t set = 0;
  for (int i = 0; i < count; i++) {
    // File and rank are stepped separately so that leaving the board sideways is caught: one step
    // east of h1 gives file 8, whereas adding 1 to the square number would land on a2.
    int f = sq % 8 + steps[i][0], r = sq / 8 + steps[i][1];
    if (OnBoard(f, r)) set |= 1ULL << (r * 8 + f);
  }
  return set;
}

// Squares from sq (exclusive) along each given ray, stopping at and including the first blocker.
uint64_t WalkRays(int sq, uint64_t occupancy, const int* rays) {
  uint64_t attacks = 0;
  for (int k = 0; k < 4; k++) {
    int d = rays[k];
    int f = sq % 8 + kRayFileStep[d], r = sq / 8 + kRayRankStep[d];
    while (OnBoard(f, r)) {
      uint64_t bit = 1ULL << (r * 8 + f);
      attacks |= bit;
      // The blocker's own square is already in the set when the walk stops, whatever the colour of
      // the piece on it.
      if (occupancy & bit) break;
      f += kRayFileStep[d];
      r += kRayRankStep[d];
    }
  }
  return attacks;
}

// The relevant occupancy: each ray's squares short of the board edge.
uint64_t RelevantMask(int sq, const int* rays) {
  uint64_t mask = 0;
  for (int k = 0; k < 4; k++) {
    int d = rays[k];
    int f = sq % 8 + kRayFileStep[d], r = sq / 8 + kRayRankStep[d];
    // Looking one step ahead leaves out the last square of each ray, because a piece there hides
    // nothing behind it. A rook on a1 keeps b1 to g1 and a2 to a7.
    while (OnBoard(f + kRayFileStep[d], r + kRayRankStep[d])) {
      mask |= 1ULL << (r * 8 + f);
      f += kRayFileStep[d];
      r += kRayRankStep[d];
    }
  }
  return mask;
}

constexpr int kBishopRays[4] = {kNorthWest, kNorthEast, kSouthEast, kSouthWest};
constexpr int kRookRays[4] = {kEast, kWest, kNorth, kSouth};

// Gives each square its own block of the shared table and stores the attacks for every subset of
// its relevant mask. The lookups in tables.h use the same index formula, so both must change
// together. Two subsets may share an index only if their attacks are equal, since the later write
// replaces the earlier one.
void FillSliderTable(const int* rays, uint64_t* masks, const uint64_t* magics, const int32_t* shifts, uint32_t* starts,
                     uint64_t* table) {
  uint32_t start = 0;
  for (int sq = 0; sq < 64; sq++) {
    uint64_t mask = RelevantMask(sq, rays);
    masks[sq] = mask;
    starts[sq] = start;
    // Twelve is the size of the largest mask, that of a rook in a corner.
    int bits[12];
    int n = 0;
    for (uint64_t m = mask; m; m &= m - 1) bits[n++] = __builtin_ctzll(m);
    // Bit k of j says whether mask square bits[k] is occupied, so counting j up to 2^n runs
    // through all subsets: 32 occupancies for n = 5.
    for (uint32_t j = 0; j < (1u << n); j++) {
      uint64_t occupancy = 0;
      for (int k = 0; k < n; k++)
        if (j >> k & 1) occupancy |= 1ULL << bits[k];
      table[start + ((occupancy * magics[sq]) >> shifts[sq])] = WalkRays(sq, occupancy, rays);
    }
    // The block size follows the shift, not n, so a magic that needs fewer index bits than the
    // mask has squares takes less room. One entry per subset would need 102400 rook entries, more
    // than the 96256 in the table.
    start += 1u << (64 - shifts[sq]);
  }
}

// The argument must not be 0, for which __builtin_clz is undefined. Files b and e, 0x12, give 4.
int HighestFile(unsigned files) { return 31 - __builtin_clz(files); }

}  // namespace

void BuildSliderAttackTables() {
  FillSliderTable(kBishopRays, BishopMask, BishopMagic, BishopShift, BishopTableStart, BishopAttackTable);
  FillSliderTable(kRookRays, RookMask, RookMagic, RookShift, RookTableStart, RookAttackTable);
}

void BuildBitMaskTables() {
  for (int sq = 0; sq < 64; sq++) {
    SetMask[sq] = 1ULL << sq;
    ClearMask[sq] = ~SetMask[sq];
  }
  // Square 64 stands for no square: both masks must leave a set empty when indexed with it.
  SetMask[64] = 0;
  ClearMask[64] = 0;
  for (int i = 0; i < 8; i++) {
    RankMask[i] = 0xffULL << (8 * i);
    FileMask[i] = 0x0101010101010101ULL << i;
  }
  // Zero has no set bit and __builtin_ctz(0) is undefined, so it gets 8, one past the last file.
  LowestBitOfByte[0] = 8;
  for (int b = 1; b < 256; b++) LowestBitOfByte[b] = static_cast<uint8_t>(__builtin_ctz(b));
  static const int kSides[2][2] = {{-1, 0}, {1, 0}};
  static const int kNeighbours[6][2] = {{-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (int sq = 0; sq < 64; sq++) {
    bool inner = sq / 8 >= 1 && sq / 8 <= 6;
    AdjacentOnRankMask[sq] = inner ? Jumps(sq, kSides, 2) : 0;
    PawnNeighbourMask[sq] = inner ? Jumps(sq, kNeighbours, 6) : 0;
  }
}

void BuildAttackTables() {
  static const int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  static const int kKing[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  static const int kWhitePawn[2][2] = {{-1, 1}, {1, 1}};
  static const int kBlackPawn[2][2] = {{-1, -1}, {1, -1}};
  for (int sq = 0; sq < 64; sq++) {
    KnightAttacks[sq] = Jumps(sq, kKnight, 8);
    KingAttacks[sq] = Jumps(sq, kKing, 8);
    PawnAttacks[1][sq] = Jumps(sq, kWhitePawn, 2);
    PawnAttacks[0][sq] = Jumps(sq, kBlackPawn, 2);
    for (int d = 0; d < 8; d++) {
      uint64_t ray = 0;
      for (int f = sq % 8 + kRayFileStep[d], r = sq / 8 + kRayRankStep[d]; OnBoard(f, r);
           f += kRayFileStep[d], r += kRayRankStep[d])
        ray |= SetMask[r * 8 + f];
      Ray[d][sq] = ray;
    }
  }
  for (int a = 0; a < 64; a++) {
    for (int b = 0; b < 64; b++) {
      // Pairs that share no rank, file or diagonal keep these two values, and so does a square
      // paired with itself.
      Direction[a][b] = 0;
      BetweenSquares[a][b] = ~0ULL;
    }
    for (int d = 0; d < 8; d++) {
      uint64_t between = 0;
      for (int f = a % 8 + kRayFileStep[d], r = a / 8 + kRayRankStep[d]; OnBoard(f, r);
           f += kRayFileStep[d], r += kRayRankStep[d]) {
        int b = r * 8 + f;
        Direction[a][b] = static_cast<int8_t>(kRayStep[d]);
        // Stored before b is added, so neither end is included: from a1, b1 gets the empty set and
        // d1 gets b1 and c1.
        BetweenSquares[a][b] = between;
        between |= SetMask[b];
      }
    }
  }
}

void BuildPawnStructureMasks() {
  for (int sq = 0; sq < 64; sq++) {
    int file = sq % 8, rank = sq / 8;
    uint64_t beside = (file > 0 ? FileMask[file - 1] : 0) | (file < 7 ? FileMask[file + 1] : 0);
    AdjacentFilesMask[sq] = beside;
    uint64_t white_front = Ray[kNorth][sq];
    uint64_t black_front = Ray[kSouth][sq];
    // Squares in front on the adjacent files: those on ranks beyond sq's rank.
    uint64_t ahead_white = rank < 7 ? ~0ULL << (8 * (rank + 1)) : 0;
    // The guards on the edge ranks avoid a shift by 64, which is undefined. For a square on the
    // fourth rank (rank 3) the shift is 40, which leaves the 24 squares of ranks 1 to 3.
    uint64_t ahead_black = rank > 0 ? ~0ULL >> (8 * (8 - rank)) : 0;
    OutpostMask[1][sq] = beside & ahead_white;
    OutpostMask[0][sq] = beside & ahead_black;
    // For a white pawn on e4 this covers files d, e and f from rank 5 to rank 8.
    PassedPawnMask[1][sq] = white_front | OutpostMask[1][sq];
    PassedPawnMask[0][sq] = black_front | OutpostMask[0][sq];
    // Double pushes land on the fourth and fifth ranks only, so other ranks get an empty set.
    EnPassantNeighbours[sq] = (rank == 3 || rank == 4) ? AdjacentOnRankMask[sq] : 0;
  }

  for (int f = 0; f < 8; f++) {
    uint64_t right = 0, left = 0;
    for (int k = 1; k <= 2; k++) {
      // Takes up to two files on each side and drops those off the board: from file g only h lies
      // to the right.
      if (f + k < 8) right |= FileMask[f + k];
      if (f - k >= 0) left |= FileMask[f - k];
    }
    uint64_t white_ranks = RankMask[6] | RankMask[5];
    uint64_t black_ranks = RankMask[1] | RankMask[2];
    HiddenPassedRightMask[1][f] = right & white_ranks;
    HiddenPassedLeftMask[1][f] = left & white_ranks;
    HiddenPassedRightMask[0][f] = right & black_ranks;
    HiddenPassedLeftMask[0][f] = left & black_ranks;
  }

  for (unsigned p = 0; p < 256; p++) {
    for (unsigned q = 0; q < 256; q++) {
      int count = 0;
      if (p) {
        bool single = (p & (p - 1)) == 0;
        // One wing counts when p reaches at least two files further out than q, or when q is
        // empty. With p on a and h and q on d, both wings count and the entry is 2.
        if (!q || LowestBitOfByte[p] <= LowestBitOfByte[q] - 2) count++;
        if (!q || HighestFile(p) >= HighestFile(q) + 2) count++;
        // With q empty both tests pass even for a single file, which may count only once.
        if (single && count > 1) count = 1;
      }
      OutsidePassedTable[p][q] = static_cast<uint8_t>(count);
    }
  }

  for (int side = 0; side < 2; side++) {
    for (int sq = 0; sq < 64; sq++) {
      int file = sq % 8, rank = sq / 8;
      uint64_t mask[2] = {0, 0};
      if (rank >= 1 && rank <= 6) {
        int promo_rank = side ? 7 : 0;
        int n = std::abs(promo_rank - rank);
        // A pawn on its starting rank can advance two squares at once, which saves a move: e2
        // needs 5 moves to promote, e4 needs 4.
        if (rank == (side ? 1 : 6)) n--;
        for (int t = 0; t < 64; t++) {
          // Distance in king moves from the promotion square, the larger of the file and rank
          // differences.
          int dist = std::max(std::abs(t % 8 - file), std::abs(t / 8 - promo_rank));
          if (dist <= n) mask[side] |= SetMask[t];
          if (dist <= n + 1) mask[side ^ 1] |= SetMask[t];
        }
      }
      PawnSquareMask[side][0][sq] = mask[0];
      PawnSquareMask[side][1][sq] = mask[1];
    }
  }

  // The rank crossed by a double push: the sixth for black, the third for white.
  DoublePushRankMask[0] = RankMask[5];
  DoublePushRankMask[1] = RankMask[2];
}
