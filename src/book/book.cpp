#include "book/book.h"

int BookMoveSearchFlag = 0;
FILE* BookFileHandle = nullptr;
float BookWeightFreq = 1.0f;
float BookWeightEval = 0.1f;
float BookWeightLearn = 1.0f;
FILE* StartBookHandle = nullptr;

int ChooseBookMove(SearchBlock*, int, int) { return 0; }

void LearnBook(int, int, int, int) {}
