// The opening book's commands: `book` with its options (`book create` runs
// the builder), `create` for a line whose second word is "create", and
// `show book`.
#pragma once

#include "control/interpreter.h"

CommandResult BookCommand(SearchBlock* tree);
CommandResult CreateCommand(SearchBlock* tree);
CommandResult ShowCommand(SearchBlock* tree);
