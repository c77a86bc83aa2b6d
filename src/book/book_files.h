// The open book streams and the book settings: opening the three book files
// at start-up with the version check, switching the start book, closing
// streams once whatever roles they serve, and switching them off and on.
#pragma once

#include <cstdio>

#include "book/book_format.h"

// book.bin (read-write when possible), books.bin as opened at start-up,
// bookc.bin, and the start book in use; null = none.
extern FILE* BookFileHandle;
extern FILE* BooksFileHandle;
extern FILE* ComputerBookHandle;
extern FILE* StartBookHandle;

// The cluster most recently read.
extern BookRecord BookClusterBuffer[kBookClusterRoom];

extern int ShowBookStatistics;  // 1: the book choice prints its tables
extern int BookTrigger;         // default 20
extern int BookRandom;          // 0 search among the book moves, else weighted random
extern int BookAcceptMask;      // default 0xFFFFFFFC
extern int BookRejectMask;      // default 3

// Start-up: opens book.bin, books.bin and bookc.bin and checks book.bin's version.
void OpenBookFiles();

// Closes stream once and clears every book handle that refers to it.
void CloseBookStream(FILE* stream);
// book.bin and the start book in use (`end`, `test`).
void CloseGameBookFiles();

// The book handles the book choice reads, taken away for a run whose searches
// must stand alone (a book answer or the book's own search spoils them).
struct HiddenBookHandles {
  FILE* book;
  FILE* start_book;
};
HiddenBookHandles HideBookHandles();
void RestoreBookHandles(const HiddenBookHandles& hidden);

// Makes stream the start book in use. A start book that served no other role
// (a player's book) is closed when it is replaced.
void UseStartBook(FILE* stream);
// A player's own start book: opened read-only; on failure the message and the
// start book in use stays.
void OpenPlayerStartBook(const char* file_name, const char* player);

// A book the builder has just written: a main book becomes book.bin in use,
// a start book the start book in use (and after every new game).
void UseBuiltBook(FILE* stream, bool start_book);

// `book off`: closes every book stream, whatever its role.
void CloseEveryBookFile();
// `book on`: reopens book.bin and books.bin when no main book is open,
// without the version check.
void ReopenBookFiles();
