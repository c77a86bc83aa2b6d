// The pruning decision shared by the node search and the split points.
#include <gtest/gtest.h>

#include "board/score.h"
#include "search/move_loop.h"
#include "search/search_fixture.h"
#include "search/search_settings.h"

namespace {

// Each row goes to DecidePruning separately, so a failing label names the broken rule. The rows
// come in pairs around a limit: alpha equal to material plus margin prunes, and alpha one point
// lower does not, which pins the comparison as inclusive.
TEST_F(SearchFunctionTest, PruningDecisionFollowsTheDepthMarginsAndItsExceptions) {
  // White is a knight up: the margins are counted from the mover's material.
  Setup("4k3/8/8/8/8/8/8/4KN2 w - - 0 1");
  // Read from the position after Setup, so the margins below hold whatever a knight is worth. The
  // balance is seen from White; the black rows negate it.
  const int white = tree->position.material_evaluation;
  ASSERT_GT(white, 0);
  struct Case {
    const char* label;
    int wtm, alpha, depth, ply, ext;
    bool in_check, gives_check;
    Pruning expected;
  };
  const Case cases[] = {
      {"futility at depth 2", 1, white + FutilityMargin, 2, 3, 0, false, false, Pruning::kToQuiescence},
      {"just below the futility margin", 1, white + FutilityMargin - 1, 2, 3, 0, false, false, Pruning::kNone},
      {"black counts its own material", 0, -white + FutilityMargin, 2, 3, 0, false, false, Pruning::kToQuiescence},
      {"black below its margin", 0, -white + FutilityMargin - 1, 2, 3, 0, false, false, Pruning::kNone},
      {"extended futility at depth 3", 1, white + ExtendedFutilityMargin, 3, 3, 0, false, false,
       Pruning::kToQuiescence},
      {"razoring at depth 4", 1, white + RazoringMargin, 4, 3, 0, false, false, Pruning::kRazor},
      {"nothing at depth 5", 1, white + 1000, 5, 3, 0, false, false, Pruning::kNone},
      {"a reduced move may be pruned", 1, white + FutilityMargin, 2, 3, -1, false, false, Pruning::kToQuiescence},
      {"never an extended move", 1, white + FutilityMargin, 2, 3, 1, false, false, Pruning::kNone},
      {"never at the root", 1, white + FutilityMargin, 2, 1, 0, false, false, Pruning::kNone},
      {"never out of check", 1, white + FutilityMargin, 2, 3, 0, true, false, Pruning::kNone},
      {"never a checking move", 1, white + FutilityMargin, 2, 3, 0, false, true, Pruning::kNone},
      {"alpha at the limit still prunes", 1, kFutilityAlphaLimit, 2, 3, 0, false, false, Pruning::kToQuiescence},
      {"never with mate scores in the window", 1, kFutilityAlphaLimit + 1, 2, 3, 0, false, false, Pruning::kNone},
  };
  for (const Case& c : cases) {
    // The decision reads both check flags from the tree: the entry at the node's ply says the
    // mover stands in check, the next one that the move gives check. They have to be set before
    // the call.
    tree->in_check[c.ply] = c.in_check;
    tree->in_check[c.ply + 1] = c.gives_check;
    EXPECT_EQ(DecidePruning(tree, c.alpha, c.wtm, c.depth, c.ply, c.ext), c.expected) << c.label;
    // Cleared again so that a check flag from one row cannot suppress pruning in a later one.
    tree->in_check[c.ply] = tree->in_check[c.ply + 1] = 0;
  }
}

}  // namespace
