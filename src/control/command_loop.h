// The main thread's read-and-execute loop over the console and input files.
#pragma once

struct SearchBlock;

// Reads lines and runs them through the interpreter until `end`, `quit` or
// the end of standard input; never returns.
[[noreturn]] void RunCommandLoop(SearchBlock* tree);
