// The numbered log and game-history files of a game, and the game-history
// records (one 10-byte record per half-move).
#pragma once

#include <cstdint>

// The number of the next log and game-history files.
int ChooseLogFileNumber();

// Closes the open log and game-history files and opens those of a new number.
// A game-history file that cannot be opened ends the program (status 1); a
// log that cannot be opened leaves the game without one.
void OpenNumberedGameFiles();

// Record index of the half-move the side to move is about to make.
int CurrentHistoryRecordIndex();

// Writes text right-aligned in nine characters as record index.
void WriteGameHistoryRecord(int index, const char* text);

// The text of record index into token (size bytes); false past the end of the
// file and for a record never written (a gap left by `mn`).
bool ReadGameHistoryRecord(int64_t index, char* token, int size);

// Number of records the game holds: the half-moves before the one the side to
// move is about to make.
int GameHistoryRecordCount();
