// The opening book as the search sees it. No book is read yet: the choice
// always leaves the move to the search.
#pragma once

#include <cstdio>

#include "board/board.h"

// Set while the book's own search among its candidates runs, so that the
// nested search does not consult the book again.
extern int BookMoveSearchFlag;

// 1 when the book decided the move (left in the record's variation level 1),
// else 0.
int ChooseBookMove(SearchBlock* tree, int wtm, int rootListReady);

// Book and result learning (kind 0 after an engine move out of book, 1 a game
// ending without a result, 2 a known result). No book is read yet, so there
// is nothing to learn into.
void LearnBook(int value, int depth, int final, int kind);

// Weights of the book choice: frequency, static evaluation, learning.
extern float BookWeightFreq;
extern float BookWeightEval;
extern float BookWeightLearn;

// The open book streams: book.bin and the start book in use; null = none.
extern FILE* BookFileHandle;
extern FILE* StartBookHandle;
