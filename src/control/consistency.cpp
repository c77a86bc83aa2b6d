/*
 * Rebuilds the derived parts of a position from its piece bitboards and its board array and
 * compares them with the stored values. Each mismatch is reported as it is found and sets one
 * flag, so a single run can show several related errors. If the flag is set, the end of the check
 * dumps the position and its context and exits the program; otherwise it returns without having
 * changed anything.
 */
#include "control/consistency.h"

#include <cstdio>

#include "board/bits.h"
#include "board/tables.h"
#include "control/output.h"
#include "control/program_exit.h"

void DumpMoveFields(const char* label, MoveCode move) {
  PrintMasked(kShowAlways, "%s  piece=%d, from=%d, to=%d, captured=%d, promote=%d\n", label, MovePiece(move),
              MoveFrom(move), MoveTo(move), MoveCaptured(move), MovePromotion(move));
}

// Prints the computed set on the left and the stored one on the right, top rank first. Each row
// runs from file 7 down to file 0.
void DumpBitboardPairGrid(uint64_t computed, uint64_t stored) {
  for (int rank = 7; rank >= 0; rank--) {
    for (int set = 0; set < 2; set++) {
      const uint64_t squares = set ? stored : computed;
      if (set) printf("    ");
      for (int file = 7; file >= 0; file--) printf("%s", squares >> SquareAt(file, rank) & 1 ? "X " : "- ");
    }
    printf("\n");
  }
}

// The caller passes the ply whose castling and en passant state belongs to the current position,
// as the hash key depends on both. move and caller are used just for the report.
void CheckPositionConsistency(SearchBlock* tree, int ply, MoveCode move, const char* caller) {
  static const char* const kSideName[2] = {"black", "white"};
  const BoardState& p = tree->position;
  bool error = false;

  // Slot 0 of each side holds all its occupied squares, so it must equal the union of the six
  // piece sets.
  for (int side = kBlack; side <= kWhite; side++) {
    uint64_t all = 0;
    for (int type = kPawn; type <= kKing; type++) all |= p.bitboards[side][type];
    if (all != p.bitboards[side][0]) {
      PrintMasked(kShowGeneral, "ERROR %s occupied squares is bad!\n", kSideName[side]);
      DumpBitboardPairGrid(all, p.bitboards[side][0]);
      error = true;
    }
  }
  const uint64_t bishops_queens =
      p.bitboards[0][kBishop] | p.bitboards[0][kQueen] | p.bitboards[1][kBishop] | p.bitboards[1][kQueen];
  if (bishops_queens != p.bishops_queens) {
    PrintMasked(kShowGeneral, "ERROR bishops_queens is bad!\n");
    DumpBitboardPairGrid(bishops_queens, p.bishops_queens);
    error = true;
  }
  const uint64_t rooks_queens =
      p.bitboards[0][kRook] | p.bitboards[0][kQueen] | p.bitboards[1][kRook] | p.bitboards[1][kQueen];
  if (rooks_queens != p.rooks_queens) {
    PrintMasked(kShowGeneral, "ERROR rooks_queens is bad!\n");
    DumpBitboardPairGrid(rooks_queens, p.rooks_queens);
    error = true;
  }

  // A square held by two sets stays in the OR but cancels out in the XOR, so the two results
  // differ when a pair of sets overlaps.
  uint64_t union_of_sets = 0, xor_of_sets = 0;
  for (int side = 0; side < 2; side++)
    for (int type = kPawn; type <= kKing; type++) {
      union_of_sets |= p.bitboards[side][type];
      xor_of_sets ^= p.bitboards[side][type];
    }
  if (union_of_sets != xor_of_sets) {
    PrintMasked(kShowGeneral, "ERROR two pieces on same square\n");
    error = true;
  }

  // Kings are left out. Both sides are added, so any difference in sign has to come from
  // PieceValues.
  int material = 0;
  for (int side = 0; side < 2; side++)
    for (int type = kPawn; type <= kQueen; type++)
      material += PieceValues[side][type] * CountBits(p.bitboards[side][type]);
  if (material != p.material_evaluation) {
    PrintMasked(kShowGeneral, "ERROR  material_evaluation is wrong, good=%d, bad=%d\n", material,
                p.material_evaluation);
    error = true;
  }

  // Slot 0 of counts is a weighted sum, not a number of pieces: a queen, two rooks and a bishop
  // give 9 + 10 + 3 = 22. Pawns are counted in their own slot, checked next.
  for (int side = kBlack; side <= kWhite; side++) {
    const int pieces = 3 * CountBits(p.bitboards[side][kKnight]) + 3 * CountBits(p.bitboards[side][kBishop]) +
                       5 * CountBits(p.bitboards[side][kRook]) + 9 * CountBits(p.bitboards[side][kQueen]);
    if (pieces != p.counts[side][0]) {
      PrintMasked(kShowGeneral, "ERROR  %s pieces is wrong, good=%d, bad=%d\n", kSideName[side], pieces,
                  p.counts[side][0]);
      error = true;
    }
  }
  for (int side = kBlack; side <= kWhite; side++) {
    const int pawns = CountBits(p.bitboards[side][kPawn]);
    if (pawns != p.counts[side][kPawn]) {
      PrintMasked(kShowGeneral, "ERROR  %s pawns is wrong, good=%d, bad=%d\n", kSideName[side], pawns,
                  p.counts[side][kPawn]);
      error = true;
    }
  }

  const int men = CountBits(p.bitboards[0][0] | p.bitboards[1][0]);
  if (men != p.TotalAllPieces) {
    PrintMasked(kShowGeneral, "ERROR!  TotalAllPieces is wrong, correct=%d  bad=%d\n", men, p.TotalAllPieces);
    error = true;
  }

  // Board and bitboards are compared in three passes: each bitboard square must carry the right
  // code, each board code must have its bit, and squares outside all sets must be 0.
  for (int side = 0; side < 2; side++)
    for (int type = kPawn; type <= kKing; type++)
      for (uint64_t set = p.bitboards[side][type]; set; set &= set - 1) {
        const int sq = LowestBitIndex(set);
        if (p.board[sq] != PieceCodes[side][type]) {
          PrintMasked(kShowGeneral, "ERROR!  board[%d]=%d, should be %d\n", sq, p.board[sq], PieceCodes[side][type]);
          error = true;
        }
      }
  for (int sq = 0; sq < 64; sq++) {
    const int code = p.board[sq];
    // A code outside the piece range would index past the bitboards, so it is skipped here; the
    // passes before and after compare that square without using the code as an index.
    if (!code || code < -kKing || code > kKing) continue;
    const int side = code > 0 ? kWhite : kBlack;
    if (!(p.bitboards[side][code > 0 ? code : -code] & SetMask[sq])) {
      PrintMasked(kShowGeneral, "ERROR!  bitboards/board[%d] don't agree!\n", sq);
      error = true;
      break;
    }
  }
  for (int sq = 0; sq < 64; sq++)
    if (!(union_of_sets & SetMask[sq]) && p.board[sq] != 0) {
      PrintMasked(kShowGeneral, "ERROR!  board[%d]=%d, should be 0\n", sq, p.board[sq]);
      error = true;
    }

  // Keys from scratch, with the reversible state of the ply being checked.
  const PlyState& state = tree->ply_state[ply >= 0 && ply < 68 ? ply : 0];
  uint64_t hash_key = 0, pawn_hash_key = 0;
  for (int sq = 0; sq < 64; sq++) {
    const int code = p.board[sq];
    if (!code || code < -kKing || code > kKing) continue;
    const int side = code > 0 ? kWhite : kBlack;
    const int type = code > 0 ? code : -code;
    hash_key ^= PieceSquareKeys[side][type][sq];
    // The pawn key covers pawn squares alone, so moves of other pieces leave it unchanged unless
    // they capture a pawn.
    if (type == kPawn) pawn_hash_key ^= PieceSquareKeys[side][type][sq];
  }
  // Target 0 means no en passant square and adds nothing; square 0 is a corner and can never be a
  // real target.
  if (state.enpassant_target && state.enpassant_target <= 64) hash_key ^= EnPassantKeys[state.enpassant_target];
  for (int side = 0; side < 2; side++) {
    // A negative castle value counts as no rights. Keys are mixed in for missing rights, not for
    // held ones: a value of 3 adds nothing, 1 adds the second key and 0 adds both.
    const int rights = state.castle[side] > 0 ? state.castle[side] : 0;
    if (!(rights & 1)) hash_key ^= CastleRightKeys[side][0];
    if (!(rights & 2)) hash_key ^= CastleRightKeys[side][1];
  }
  if (hash_key != p.hash_key) {
    PrintMasked(kShowGeneral, "ERROR!  hash_key is bad.\n");
    error = true;
  }
  if (pawn_hash_key != p.pawn_hash_key) {
    PrintMasked(kShowGeneral, "ERROR!  pawn_hash_key is bad.\n");
    error = true;
  }

  if (!error) return;
  // From here on the details are printed with kShowAlways, unlike the kShowGeneral error lines
  // above, and the call ends in an exit with status 1.
  PrintMasked(kShowAlways, "processor id: cpu-%d\n", tree->thread_id);
  PrintMasked(kShowAlways, "current move:\n");
  DumpMoveFields("move=", move);
  PrintBoardDiagram(stdout, p);
  PrintMasked(kShowAlways, "called from %s, ply=%d\n", caller, ply);
  PrintMasked(kShowAlways, "node=%llu\n", static_cast<unsigned long long>(tree->nodes_searched));
  PrintMasked(kShowAlways, "active path:\n");
  StopThreadsAndExit(1);
}
