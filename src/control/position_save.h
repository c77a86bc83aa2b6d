// `savepos`: writes the position of block 0 as a setboard line, or keeps its
// FEN in SetupText for "*".
#pragma once

#include <cstddef>

struct SearchBlock;

// The four FEN fields of tree's position (placement, side, castling, en passant).
void FormatPositionFen(const SearchBlock* tree, int wtm, char* out, size_t size);

int SavePositionCommand(SearchBlock* tree);
