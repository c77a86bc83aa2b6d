// The development term: blocked c-pawn, castling, knights left at home.
#include "eval/eval_internal.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"

using namespace eval_detail;

namespace {
constexpr int kKnightBesideRook = 12;
}

void EvalTermDevelopment(SearchBlock* tree, int ply, int s) {
  const BoardState& p = tree->position;
  const int8_t* b = p.board;
  const int sign = SideSign(s);
  // Squares from White's view, mirrored for Black.
  const int m = s ? 0 : 56;
  // Black's codes are negative, so sign * type serves both sides.
  auto own = [&](int sq, int type) { return b[sq ^ m] == sign * type; };
  int mg = 0;

  // White's case: pawns on d4 and c2, none on e4, and a minor on c3 blocking the c-pawn.
  if (own(27, kPawn) && !own(28, kPawn) && own(10, kPawn) && (own(18, kKnight) || own(18, kBishop)))
    mg -= DevelopmentThematic;

  const int root = tree->ply_state[1].castle[s];
  // A negative root value, which the driver lets through, skips the castling penalties but not the
  // knight tests.
  if (root > 0) {
    const int now = tree->ply_state[ply].castle[s];
    // An enemy queen triples the loss: 20 becomes 60, or 30 when only part of the rights went.
    const int loss = DevelopmentLosingCastle * (p.counts[1 - s][kQueen] ? 3 : 1);
    if (now == root)
      mg -= DevelopmentNotCastled;
    else if (now == 0)
      mg -= loss;
    else if (now > 0)
      mg -= loss / 2;
  }

  if (own(1, kKnight) && own(0, kRook)) mg -= kKnightBesideRook;
  if (own(6, kKnight) && own(7, kRook)) mg -= kKnightBesideRook;
  tree->score_mg += sign * mg;
}
