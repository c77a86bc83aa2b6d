/*
 * Hands a search node its moves one at a time in stages, so that a cutoff early in the order
 * spares the generation and sorting still to come. Both pickers are resumable: phase, next and
 * remaining in next_status[ply] carry the progress between calls, and the chosen move is left in
 * current_move[ply]. The list of a ply starts at last[ply - 1] and ends at last[ply], so a node
 * must finish with its own list before its parent picks again. Moves that come from memory instead
 * of a generator go through the pseudo-legality test before they are handed out.
 */
#include "search/move_picker.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/movegen.h"
#include "control/output.h"
#include "search/move_sort.h"

namespace {

// Good captures sort by victim first, cheaper attacker second; losing ones
// keep their (negative) exchange score. Returns 1 for a good capture.
inline int RateCapture(const SearchBlock* tree, MoveCode move, int wtm, int32_t* value) {
  const int victim = ExchangeValues[MoveCaptured(move)];
  const int attacker = ExchangeValues[MovePiece(move)];
  // Taking a dearer piece gains material even if the attacker is then lost, so the exchange need
  // not be played out. With values of 900 for the victim and 100 for the attacker the result is
  // 900 * 128 - 100 = 115100.
  if (attacker < victim) {
    *value = victim * 128 - attacker;
    return 1;
  }
  const int exchange = StaticExchangeScore(tree, MoveFrom(move), MoveTo(move), wtm);
  if (exchange >= 0) {
    *value = victim * 128 - attacker;
    return 1;
  }
  *value = exchange;
  return 0;
}

}  // namespace

// Common field checks come first, then the geometry of the piece, and last the comparison of the
// captured piece with the target square. Apart from castling, nothing here tests whether the
// mover's king ends up attacked; the search finds that out after making the move.
int IsMovePseudoLegal(SearchBlock* tree, int ply, int wtm, int move) {
  // A stored move may come from a torn table entry: every field is checked
  // against the position and the geometry of the piece that moves.
  if (move & ~0x1fffff) return 0;
  const BoardState& p = tree->position;
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  const int captured = MoveCaptured(move), promotion = MovePromotion(move);
  // The piece and captured codes are bounded before they serve as indexes into PieceCodes.
  if (piece == kEmpty || piece > kKing || from == to) return 0;
  if (captured > kQueen) return 0;
  if (p.board[from] != PieceCodes[wtm][piece]) return 0;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const int enemy = 1 - wtm;

  switch (piece) {
    case kPawn: {
      const int last_rank = wtm ? 7 : 0;
      if (RankOf(to) == last_rank) {
        if (promotion < kKnight || promotion > kQueen) return 0;
      } else if (promotion) {
        return 0;
      }
      const int forward = wtm ? 8 : -8;
      // A push is recognised by its distance alone. White from 12 to 20 is a single step; 12 to 28
      // is a double step, which needs rank 1 and both 20 and 28 empty.
      if (to - from == forward) {
        return captured == 0 && p.board[to] == 0 ? 1 : 0;
      }
      if (to - from == 2 * forward) {
        const int home_rank = wtm ? 1 : 6;
        if (RankOf(from) != home_rank || captured) return 0;
        return p.board[to] == 0 && p.board[from + forward] == 0 ? 1 : 0;
      }
      if (!(PawnAttacks[wtm][from] & SetMask[to]) || captured == 0) return 0;
      if (p.board[to] == 0) {
        // A capture onto an empty square can only be en passant. For White from 36 to 43, the
        // target must be 43 and the black pawn must stand on 43 - 8 = 35.
        if (captured != kPawn || promotion || tree->ply_state[ply].enpassant_target != to) return 0;
        return p.board[to - forward] == PieceCodes[enemy][kPawn] ? 1 : 0;
      }
      break;
    }
    case kKnight:
      if (promotion || !(KnightAttacks[from] & SetMask[to])) return 0;
      break;
    case kBishop:
      if (promotion || !(BishopAttacks(from, occupied) & SetMask[to])) return 0;
      break;
    case kRook:
      if (promotion || !(RookAttacks(from, occupied) & SetMask[to])) return 0;
      break;
    case kQueen:
      if (promotion || !(QueenAttacks(from, occupied) & SetMask[to])) return 0;
      break;
    case kKing: {
      if (promotion) return 0;
      // An ordinary king step changes the square number by 1, 7, 8 or 9, so a difference of 2
      // means castling.
      if (to - from == 2 || from - to == 2) {
        const int home = wtm ? 4 : 60;
        const int castle = tree->ply_state[ply].castle[wtm];
        if (from != home || captured || castle <= 0) return 0;
        const int8_t rook = static_cast<int8_t>(PieceCodes[wtm][kRook]);
        // For White, 4 to 2 needs the rook on 0 and squares 1, 2 and 3 empty, but only 2, 3 and 4
        // free of attack: the king never crosses square 1.
        if (to == home - 2) {
          if (!(castle & 2) || p.board[home - 4] != rook) return 0;
          if (p.board[home - 1] || p.board[home - 2] || p.board[home - 3]) return 0;
          for (int sq = home - 2; sq <= home; sq++)
            if (IsSquareAttackedBy(tree, sq, enemy)) return 0;
          return 1;
        }
        if (!(castle & 1) || p.board[home + 3] != rook) return 0;
        if (p.board[home + 1] || p.board[home + 2]) return 0;
        for (int sq = home; sq <= home + 2; sq++)
          if (IsSquareAttackedBy(tree, sq, enemy)) return 0;
        return 1;
      }
      if (!(KingAttacks[from] & SetMask[to])) return 0;
      break;
    }
  }
  // En passant has already returned, so from here the captured piece must stand on the target
  // square itself.
  if (captured == kEmpty) return p.board[to] == 0 ? 1 : 0;
  if (captured == kKing) return 0;
  return p.board[to] == PieceCodes[enemy][captured] ? 1 : 0;
}

// Each stage sets the phase that follows before it returns, and a stage with nothing to offer
// falls through to the next within the same call.
int PickNextMoveByPhase(SearchBlock* tree, int ply, int wtm) {
  MovePickerState& state = tree->next_status[ply];
  MoveCode* const start = tree->last[ply - 1];
  switch (state.phase) {
    case kPhaseHashMove:
      state.phase = kPhaseGenerateCaptures;
      if (tree->hash_move[ply]) {
        tree->current_move[ply] = tree->hash_move[ply];
        if (IsMovePseudoLegal(tree, ply, wtm, tree->hash_move[ply])) return kPhaseHashMove;
        // Not playable here: nothing later may treat it as the hash move.
        tree->hash_move[ply] = 0;
      }
      [[fallthrough]];
    case kPhaseGenerateCaptures: {
      state.phase = kPhaseGoodCaptures;
      tree->last[ply] = GenCaptureMoves(tree, ply, wtm, start);
      const int count = static_cast<int>(tree->last[ply] - start);
      // The values are scratch shared by the whole tree; they are used up by the sort below,
      // before any child node can overwrite them.
      int32_t* values = tree->sort_value;
      int good = 0;
      for (int i = 0; i < count; i++) {
        if (start[i] == tree->hash_move[ply]) {
          // Handed out already; it sorts behind every other capture and is
          // not counted among the good ones.
          values[i] = kHashMoveSortValue;
          start[i] = 0;
          tree->hash_move[ply] = 0;
          continue;
        }
        good += RateCapture(tree, start[i], wtm, &values[i]);
      }
      SortMovesByValue(start, values, count);
      // Of five captures, one being the hash move and one losing material, three are counted here;
      // the other two entries stay in the list for the last stage.
      state.remaining = good;
      state.next = start;
    }
      [[fallthrough]];
    case kPhaseGoodCaptures:
      if (state.remaining > 0) {
        tree->current_move[ply] = *state.next;
        *state.next++ = 0;
        if (--state.remaining == 0) state.phase = kPhaseKiller1;
        return kPhaseGoodCaptures;
      }
      state.phase = kPhaseKiller1;
      [[fallthrough]];
    case kPhaseKiller1: {
      state.phase = kPhaseKiller2;
      const MoveCode killer = tree->killers[ply].move1;
      // Killers were recorded at this ply in other positions, so they are tested against the
      // present one.
      if (killer && killer != tree->hash_move[ply] && IsMovePseudoLegal(tree, ply, wtm, killer)) {
        tree->current_move[ply] = killer;
        return kPhaseKiller1;
      }
    }
      [[fallthrough]];
    case kPhaseKiller2: {
      state.phase = kPhaseGenerateQuiet;
      const MoveCode killer = tree->killers[ply].move2;
      if (killer && killer != tree->hash_move[ply] && IsMovePseudoLegal(tree, ply, wtm, killer)) {
        tree->current_move[ply] = killer;
        return kPhaseKiller2;
      }
    }
      [[fallthrough]];
    case kPhaseGenerateQuiet:
      // Quiet moves are appended behind the captures. The walk then restarts at the front, where
      // entries already handed out are zero and get skipped, so losing captures come before the
      // quiet moves.
      tree->last[ply] = GenQuietMoves(tree, ply, wtm, tree->last[ply]);
      state.phase = kPhaseRemainingMoves;
      state.next = start;
      [[fallthrough]];
    case kPhaseRemainingMoves:
      while (state.next < tree->last[ply]) {
        const MoveCode move = *state.next;
        *state.next++ = 0;
        if (move) {
          tree->current_move[ply] = move;
          return kPhaseRemainingMoves;
        }
      }
      return 0;
    default:
      PrintMasked(kShowAlways, "oops!  next_status.phase is bad! [normal %d]\n", state.phase);
      return 0;
  }
}

int PickNextEvasionByPhase(SearchBlock* tree, int ply, int wtm) {
  MovePickerState& state = tree->next_status[ply];
  MoveCode* const start = tree->last[ply - 1];
  switch (state.phase) {
    case kPhaseHashMove:
      // Evasions are generated even before the hash move is tried, because membership in this list
      // is part of its test. As last[ply] then marks the end of the list, child nodes write behind
      // it and it survives until the next call.
      tree->last[ply] = GenEvasionMoves(tree, ply, wtm, start);
      if (tree->hash_move[ply]) {
        state.phase = kPhaseSortEvasions;
        const MoveCode hash = tree->hash_move[ply];
        tree->current_move[ply] = hash;
        // In check only a move among the evasions just generated will do.
        bool generated = false;
        for (const MoveCode* m = start; m < tree->last[ply]; m++)
          if (*m == hash) generated = true;
        if (generated && IsMovePseudoLegal(tree, ply, wtm, hash)) return kPhaseHashMove;
        tree->hash_move[ply] = 0;
      }
      [[fallthrough]];
    case kPhaseSortEvasions: {
      const int count = static_cast<int>(tree->last[ply] - start);
      int32_t* values = tree->sort_value;
      for (int i = 0; i < count; i++) {
        if (start[i] == tree->hash_move[ply]) {
          values[i] = kHashMoveSortValue;
          start[i] = 0;
          continue;
        }
        // The good or losing verdict is ignored: all evasions share one sorted list and have no
        // separate stage for good captures.
        RateCapture(tree, start[i], wtm, &values[i]);
      }
      SortMovesByValue(start, values, count);
      state.phase = kPhaseRemainingMoves;
      state.next = start;
    }
      [[fallthrough]];
    case kPhaseRemainingMoves:
      while (state.next < tree->last[ply]) {
        // Entries need not be zeroed here, since this list is walked only once; the one zero it
        // can hold is the hash move's copy.
        const MoveCode move = *state.next++;
        if (move) {
          tree->current_move[ply] = move;
          return kPhaseRemainingMoves;
        }
      }
      return 0;
    default:
      printf("oops!  next_status.phase is bad! [evasion %d]\n", state.phase);
      return 0;
  }
}
