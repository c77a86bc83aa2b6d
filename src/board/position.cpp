/*
 * Holds the piece values and the position hash keys, and rebuilds what a position record derives
 * from its bare board. The keys come from a fixed pseudo-random sequence at start-up, and the
 * book's random choice later draws on from the same generator. The rebuild folds those keys into
 * the hashes, so the start-up tables must be filled before it runs. A diagram printer and a test
 * for dead material complete the code; both only read the position they are given.
 */
#include <cstring>

#include "board/bits.h"
#include "board/board.h"
#include "board/tables.h"

// Indexed by side, then piece type. Black's entries are negative, so a plain sum over the board
// gives White minus Black.
const int32_t PieceValues[2][7] = {{0, -100, -325, -325, -500, -970, -40000}, {0, 100, 325, 325, 500, 970, 40000}};
const int32_t PieceUnits[7] = {0, 1, 3, 3, 5, 9, 99};
const int32_t PieceCodes[2][7] = {{0, -1, -2, -3, -4, -5, -6}, {0, 1, 2, 3, 4, 5, 6}};

uint64_t PieceSquareKeys[2][7][64];
uint64_t CastleRightKeys[2][2];
// Indexed by target square; entry 0 stays zero because a target of 0 means there is none.
uint64_t EnPassantKeys[65];
uint64_t SideToMoveKeys[2];

namespace {

// Lagged-Fibonacci generator; its seed and draw order are part of the book
// file format, so neither may change.
const uint32_t GeneratorSeedTable[55] = {
    1410651636, 3012776752, 3497475623, 2892145026, 1571949714, 3253082284, 3489895018, 387949491,
    2597396737, 1981903553, 3160251843, 129444464,  1851443344, 4156445905, 224604922,  1455067070,
    3953493484, 1460937157, 2528362617, 317430674,  3229354360, 117491133,  832845075,  1961600170,
    1321557429, 747750121,  545747446,  810476036,  503334515,  4088144633, 2824216555, 3738252341,
    3493754131, 3672533954, 29494241,   1180928407, 4213624418, 33062851,   3221315737, 1145213552,
    2957984897, 4078668503, 2262661702, 65478801,   2527208841, 1960622036, 315685891,  1196037864,
    804614524,  1421733266, 2017105031, 3882325900, 810735053,  384606609,  2393861397};

// Two cursors 31 places apart walk down the 55 words and wrap from 0 to 54.
struct DrawGenerator {
  uint32_t x[55];
  int k = 54;
  int j = 23;
  bool seeded = false;
} generator;

const char* const SquareGlyphs[13] = {"<K>", "<Q>", "<R>", "<B>", "<N>", "<P>", "   ",
                                      "-P-", "-N-", "-B-", "-R-", "-Q-", "-K-"};

}  // namespace

// The first call loads the seed; later calls go on from the stored cursors. Draw 1 adds word 23 to
// word 54, and draw 24 leaves the second cursor wrapped to 54 while the first stands at 30.
uint32_t DrawRandom32() {
  DrawGenerator& g = generator;
  if (!g.seeded) {
    memcpy(g.x, GeneratorSeedTable, sizeof(g.x));
    g.k = 54;
    g.j = 23;
    g.seeded = true;
  }
  // The sum, modulo 2^32, is both handed out and stored back, so later draws build on it.
  uint32_t result = g.x[g.k] += g.x[g.j];
  if (--g.k < 0) g.k = 54;
  if (--g.j < 0) g.j = 54;
  return result;
}

// Separate statements fix which draw becomes the low half; inside one expression the order would
// be unspecified.
uint64_t DrawRandom64() {
  uint64_t low = DrawRandom32();
  uint64_t high = DrawRandom32();
  return low | (high << 32);
}

// Meant to run once: a second run would continue the sequence and give other keys, so hashes made
// with the first set would no longer match. Swapping the loops or the two sides would change the
// keys too.
void FillZobristKeys() {
  for (int sq = 0; sq < 64; sq++)
    for (int type = kPawn; type <= kKing; type++) {
      PieceSquareKeys[kWhite][type][sq] = DrawRandom64();
      PieceSquareKeys[kBlack][type][sq] = DrawRandom64();
    }
  for (int i = 0; i < 2; i++) {
    CastleRightKeys[kWhite][i] = DrawRandom64();
    CastleRightKeys[kBlack][i] = DrawRandom64();
  }
  // Set without a draw; spending one here would shift the keys filled after it.
  EnPassantKeys[0] = 0;
  for (int sq = 1; sq <= 64; sq++) EnPassantKeys[sq] = DrawRandom64();
  SideToMoveKeys[0] = DrawRandom64();
  SideToMoveKeys[1] = DrawRandom64();
}

void InitializeBoardTables() {
  BuildSliderAttackTables();
  BuildBitMaskTables();
  FillZobristKeys();
  BuildAttackTables();
  BuildPawnStructureMasks();
}

// The inputs are the board array and the ply 0 state (en passant target and castling rights); the
// other fields are recomputed from them. Needed whenever the board array has been written
// directly.
void RebuildDerivedBoardData(SearchBlock* tree) {
  BoardState& p = tree->position;
  p.material_evaluation = 0;
  p.hash_key = 0;
  p.pawn_hash_key = 0;
  memset(p.bitboards, 0, sizeof(p.bitboards));
  for (int sq = 0; sq < 64; sq++) {
    int code = p.board[sq];
    if (!code) continue;
    int side = code > 0 ? kWhite : kBlack;
    int type = code > 0 ? code : -code;
    p.bitboards[side][type] |= SetMask[sq];
    p.bitboards[side][0] |= SetMask[sq];
    p.hash_key ^= PieceSquareKeys[side][type][sq];
    if (type == kPawn) p.pawn_hash_key ^= PieceSquareKeys[side][type][sq];
    p.material_evaluation += PieceValues[side][type];
  }
  for (int side = 0; side < 2; side++) p.king_square[side] = LowestBitIndex(p.bitboards[side][kKing]);
  const PlyState& s = tree->ply_state[0];
  if (s.enpassant_target) p.hash_key ^= EnPassantKeys[s.enpassant_target];
  for (int side = kWhite; side >= kBlack; side--) {
    // A key goes in for a right that is missing, so full rights add nothing. A castle value of 2
    // lacks bit 1 and adds key 0 alone.
    if (!(s.castle[side] & 1)) p.hash_key ^= CastleRightKeys[side][0];
    if (!(s.castle[side] & 2)) p.hash_key ^= CastleRightKeys[side][1];
  }
  p.rooks_queens = p.bitboards[0][kRook] | p.bitboards[0][kQueen] | p.bitboards[1][kRook] | p.bitboards[1][kQueen];
  p.bishops_queens =
      p.bitboards[0][kBishop] | p.bitboards[0][kQueen] | p.bitboards[1][kBishop] | p.bitboards[1][kQueen];
  for (int side = 0; side < 2; side++) {
    for (int type = kPawn; type <= kKing; type++)
      p.counts[side][type] = static_cast<int8_t>(CountBits(p.bitboards[side][type]));
    // Slot 0 holds the piece material without pawns or king: 31 for a full set (6 + 6 + 10 + 9).
    p.counts[side][0] = static_cast<int8_t>(3 * p.counts[side][kKnight] + 3 * p.counts[side][kBishop] +
                                            5 * p.counts[side][kRook] + 9 * p.counts[side][kQueen]);
  }
  p.TotalAllPieces = static_cast<int8_t>(CountBits(p.bitboards[0][0] | p.bitboards[1][0]));
  tree->rep_index[0] = tree->rep_index[1] = 0;
}

void PrintBoardDiagram(FILE* stream, BoardState position) {
  static const char rule[] = "       +---+---+---+---+---+---+---+---+\n";
  fprintf(stream, "\n%s", rule);
  for (int rank = 7; rank >= 0; rank--) {
    fprintf(stream, "   %2d  ", rank + 1);
    for (int file = 0; file < 8; file++) {
      int code = position.board[SquareAt(file, rank)];
      bool dark = ((rank ^ file) & 1) == 0;
      // Codes run from -6 to 6, so adding 6 gives the glyph index: a black king maps to 0, an
      // empty square to 6.
      fprintf(stream, "|%s", code == 0 && dark ? " . " : SquareGlyphs[code + 6]);
    }
    fprintf(stream, "|\n%s", rule);
  }
  fprintf(stream, "         a   b   c   d   e   f   g   h\n\n");
}

// Judges by material alone; a single pawn, rook or queen on either side settles it as false.
bool MateIsImpossible(const BoardState& p) {
  for (int side = 0; side < 2; side++)
    if (p.bitboards[side][kPawn] | p.bitboards[side][kRook] | p.bitboards[side][kQueen]) return false;
  // Both sides' minors are pooled, so one knight each counts as two and gives false.
  const uint64_t knights = p.bitboards[kWhite][kKnight] | p.bitboards[kBlack][kKnight];
  // With bare kings this is empty and the last test gives true.
  const uint64_t bishops = p.bitboards[kWhite][kBishop] | p.bitboards[kBlack][kBishop];
  // A lone knight cannot mate even with the other side's help; with any
  // second minor beside it a mate can arise.
  if (knights) return CountBits(knights) == 1 && !bishops;
  // Bishops that all run on one colour can never attack the other colour.
  return !(bishops & DarkSquaresMask) || !(bishops & ~DarkSquaresMask);
}
