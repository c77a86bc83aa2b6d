// The search's output lines: the principal-variation line and the reports a
// chess-server interface or xboard's `post` relays.
#pragma once

#include <cstdint>

#include "board/board.h"

// type 5: end of an iteration; 6: a new best root move. wtm is the root's
// side to move, time centiseconds since DisplayStartTime, value from the
// root side's view. The variation's moves start at ply 1.
void PrintVariationLine(SearchBlock* tree, int type, int wtm, unsigned time, int value, VariationPath* pv);

// Report types: 1 mate announcement (value in moves), 2 summary after the
// engine's move, 3 text, 4 the text alone, 5 end of an iteration, 6 a new best
// move or a fail high being re-searched. Written unmasked on standard output.
void EmitServerSearchReport(int type, int wtm, int depth, unsigned time, int value, uint64_t nodes, int egtb_hits,
                            const char* text);
