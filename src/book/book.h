// The opening book as the search and the game loop see it: choosing a book
// move at the root, predicting the opponent's most played reply, the choice's
// weights and the `bookw` command, and book learning.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/board.h"
#include "book/book_files.h"
#include "book/learn.h"

// Set while the book's own search among its candidates runs, so that the
// nested search does not consult the book again.
extern int BookMoveSearchFlag;

// 1 when the book decided the move (left in the record's variation level 1),
// else 0.
int ChooseBookMove(SearchBlock* tree, int wtm, int root_list_ready);

// The reply at ply 2 with the largest played count in book.bin, or 0.
MoveCode MostPlayedBookMove(SearchBlock* tree, int side);

// Weights of the book choice: frequency, static evaluation, learning.
extern float BookWeightFreq;
extern float BookWeightEval;
extern float BookWeightLearn;

// What the last choice leaves for learning: root moves found in a book, the
// book.bin cluster read (0 none) and the key of the move played.
extern int BookCandidateCount;
extern int32_t LastBookClusterOffset;
extern uint64_t LastBookKey;

CommandResult BookwCommand(SearchBlock* tree);
