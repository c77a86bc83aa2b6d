// The numbered log and game-history files of a game, and the game-history
// records (one 10-byte record per half-move).
#pragma once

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
