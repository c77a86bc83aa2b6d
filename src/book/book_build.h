// The book builder: `create` and `book create` replay a PGN collection, sort
// one entry per move in memory-sized runs, merge the runs into clusters and
// write a book file (a main book, or a start book with play percentages).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "control/interpreter.h"

// One move of the source games. Only the builder reads these, in this
// process's own byte order.
struct __attribute__((packed)) BookSortEntry {
  uint64_t key;
  uint8_t flags;       // annotation marks and the game's result bits
  uint8_t mover_play;  // bit 7: White moved; bits 0-6: play percentage
};
static_assert(sizeof(BookSortEntry) == 10, "sort entries are 10 bytes");

constexpr int kBookSortBufferEntries = 4000000;
constexpr int kBookMergeBufferEntries = 1000;
constexpr int kBookMoverWhite = 0x80;
constexpr int kBookPlayMask = 0x7F;
constexpr int kBookPlayLimit = 100;

// The sorted runs of one build: unique files in the working directory, and
// the merge's read state once they are opened.
struct BookSortRuns {
  struct Run {
    FILE* stream = nullptr;
    std::vector<BookSortEntry> buffer;
    size_t used = 0, filled = 0;
  };
  std::vector<std::string> names;
  std::vector<Run> runs;
  BookSortRuns() = default;
  BookSortRuns(const BookSortRuns&) = delete;
  BookSortRuns& operator=(const BookSortRuns&) = delete;
  // Closes and removes every run file.
  ~BookSortRuns();
};

// Sorts n entries by key and writes them as a new run; false (after its
// message) when the run file cannot be made or written whole.
bool WriteSortedRun(BookSortEntry* buffer, int n, BookSortRuns* runs);

// The entry with the smallest key over all runs (the earliest run on equal
// keys) into *entry, advancing that run; false when every run is used up.
// initialise opens the runs first (false, after its message, when one cannot
// be opened).
bool MergeNextSortedRecord(BookSortRuns* runs, int initialise, BookSortEntry* entry);

// Builds a book (the `book create` and `create` lines): words[0] output name,
// words[1] "create", words[2] the PGN file, words[3] maxply, words[4] minplay,
// words[5] the win/lose percentage.
CommandResult HandleBookCommand(SearchBlock* tree, int count, char** words);
