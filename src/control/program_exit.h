// The one way out of the program, and the `end` and `quit` commands.
#pragma once

struct SearchBlock;

[[noreturn]] void StopThreadsAndExit(int status);

int EndCommand(SearchBlock* tree);
