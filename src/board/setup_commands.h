// Commands that put a position into block 0: setboard, a bare FEN line, the
// board editor, and the two mirrors.
#pragma once

#include "board/board.h"

void EditBoardInteractive(SearchBlock* tree);

int SetboardCommand(SearchBlock* tree);
int BareFenCommand(SearchBlock* tree);
int EditCommand(SearchBlock* tree);
int FlipCommand(SearchBlock* tree);
int FlopCommand(SearchBlock* tree);
