/*
 * Defines the limit variables and runs one iterative-deepening search after emptying the hash
 * tables and the saved variation.
 */
#include "control/search_limits.h"

#include "board/game_side.h"
#include "control/game_record.h"
#include "control/mode_state.h"
#include "search/iterate.h"
#include "search/transposition.h"

int IterationDepthCap = 0;
int SearchNodeBudget = 0;
MoveCode TestSolutionMoves[10];
int TestSolutionCount = 0;
int TestAvoidMoves = 0;
int TestExitCount = 99;
int SwindleMode = 1;

int RunFreshSearch(SearchBlock* tree) {
  WipeHashTables();
  SavedPrincipalVariation.depth = 0;
  // Level 1 starts with the game's own castling rights, en-passant target and fifty-move count.
  tree->ply_state[1] = tree->ply_state[0];
  ThinkingFlag = 1;
  const int value = RunIterativeDeepening(GameWtm, kTimeNormal, 0);
  ThinkingFlag = 0;
  return value;
}
