// The commands that write, show and read a game as text: `savegame`, `pgn`,
// `tags`, `history`, `read`/`reada`, `load` and `input`.
#pragma once

#include <cstdio>

#include "control/interpreter.h"

// Writes the PGN of the current game (tags, a FEN tag when needed, movetext).
void WriteGamePgn(FILE* out);

CommandResult SavegameCommand(SearchBlock* tree);
CommandResult PgnCommand(SearchBlock* tree);
CommandResult TagsCommand(SearchBlock* tree);
CommandResult HistoryCommand(SearchBlock* tree);
CommandResult ReadCommand(SearchBlock* tree);
CommandResult LoadCommand(SearchBlock* tree);
CommandResult InputCommand(SearchBlock* tree);
