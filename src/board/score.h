// Named scores: the mate score and its bounds, the search windows, the
// alpha beyond which futility pruning stops and the evaluation's bound.
#pragma once

#include <cstdint>

// Mate at ply p scores p - kMateScore for the mated side.
constexpr int kMateScore = 32768;

// The score of a mate delivered plies half-moves from the root.
constexpr int MateIn(int plies) { return kMateScore - plies; }

// Whole moves to the mate a mate score stands for, whichever side mates.
constexpr int MateMoves(int score) { return (kMateScore - (score < 0 ? -score : score)) / 2; }

// Scores beyond kMateBound in size are mates (at most 300 plies away).
constexpr int kMateBound = 32468;

// The bounds of the widest window, beyond every score.
constexpr int kInfinity = 32768;

// The root window's bound when fully open, one beyond kInfinity: every value
// lies inside, and the bound itself shows as infinity.
constexpr int kRootWindowOpen = kInfinity + 1;

// Windows far beyond every score, for calls made outside the search: the
// evaluation of a whole position, and the probe that only reads the hash move.
constexpr int kEvaluationWindow = 99999;
constexpr int kHashMoveProbeWindow = 999999;

// The side to move at the root has no move and is in check.
constexpr int kMatedAtRoot = -MateIn(1);

// With |alpha| beyond this the window holds mate scores: no futility pruning.
constexpr int kFutilityAlphaLimit = 32267;

// Every static evaluation, and every term of it that `score` shows, stays
// within this bound, whatever the personality: an evaluation must never read
// as a mate, nor open a window that looks like a mate window.
constexpr int kEvaluationLimit = 30000;
static_assert(kEvaluationLimit < kFutilityAlphaLimit && kFutilityAlphaLimit < kMateBound,
              "evaluations lie below the mate scores");

// The nearest value to v within the evaluation bound (v may be a wide product).
constexpr int BoundedEvaluation(int64_t v) {
  return v > kEvaluationLimit ? kEvaluationLimit : (v < -kEvaluationLimit ? -kEvaluationLimit : static_cast<int>(v));
}
