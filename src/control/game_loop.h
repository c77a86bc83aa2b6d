// The game loop of the main thread: pondering while the opponent thinks,
// reading and executing lines, playing the opponent's moves and thinking.
#pragma once

// Entered after start-up; never returns (the program ends through `end`,
// `quit` or the end of standard input).
[[noreturn]] void RunGameLoop();
