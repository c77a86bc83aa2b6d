// Staged move selection for the node and quiescence searches, and the test
// that a stored move (hash move, killer, variation move) fits the position.
#pragma once

#include "board/board.h"

// Stages of next_status.phase and the stage a picked move came from.
constexpr int kPhaseHashMove = 1;
constexpr int kPhaseGenerateCaptures = 2;
constexpr int kPhaseGoodCaptures = 3;
constexpr int kPhaseKiller1 = 4;
constexpr int kPhaseKiller2 = 5;
constexpr int kPhaseGenerateQuiet = 6;
constexpr int kPhaseSortEvasions = 7;
constexpr int kPhaseRemainingMoves = 8;

// Sort value that marks the hash move's generated copy (never handed out).
constexpr int kHashMoveSortValue = -999999;

// Next move of a node whose side to move is not in check, left in
// current_move[ply]; returns its stage, 0 when none is left. The caller sets
// next_status[ply].phase to 1, last[ply] to last[ply - 1] and supplies the
// hash move and killers.
int PickNextMoveByPhase(SearchBlock* tree, int ply, int wtm);

// The same for a side in check: 1 for the hash move, 8 for the others.
int PickNextEvasionByPhase(SearchBlock* tree, int ply, int wtm);

// 1 when move can be played in the position at ply (own king safety aside).
int IsMovePseudoLegal(SearchBlock* tree, int ply, int wtm, int move);
