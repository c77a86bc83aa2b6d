// Commands that put a position into block 0: setboard, a bare FEN line, the
// board editor, and the two mirrors.
#pragma once

#include "board/board.h"

void EditBoardInteractive(SearchBlock* tree);

// What every set-up leaves behind once the position is in place: move 1 (a
// pass record when Black is to move), no predicted move or saved variation,
// and the position saved as the game's start.
void FinishSetup(SearchBlock* tree, bool clear_game_over);

int SetboardCommand(SearchBlock* tree);
int BareFenCommand(SearchBlock* tree);
int EditCommand(SearchBlock* tree);
int FlipCommand(SearchBlock* tree);
int FlopCommand(SearchBlock* tree);
