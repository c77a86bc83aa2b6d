#include "book/book.h"

int BookMoveSearchFlag = 0;
FILE* BookFileHandle = nullptr;
FILE* StartBookHandle = nullptr;

int ChooseBookMove(SearchBlock*, int, int) { return 0; }

void LearnBook(int, int, int, int) {}
