// Named scores: the mate score and its bounds, the widest search window and
// the alpha beyond which futility pruning stops.
#pragma once

// Mate at ply p scores p - kMateScore for the mated side.
constexpr int kMateScore = 32768;

// The score of a mate delivered plies half-moves from the root.
constexpr int MateIn(int plies) { return kMateScore - plies; }

// Scores beyond kMateBound in size are mates (at most 300 plies away).
constexpr int kMateBound = 32468;

// The bounds of the widest window, beyond every score.
constexpr int kInfinity = 32768;

// The side to move at the root has no move and is in check.
constexpr int kMatedAtRoot = -MateIn(1);

// With |alpha| beyond this the window holds mate scores: no futility pruning.
constexpr int kFutilityAlphaLimit = 32267;
