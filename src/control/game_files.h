// The numbered log and game-history files of a game.
#pragma once

// The number of the next log and game-history files.
int ChooseLogFileNumber();

// Closes the open log and game-history files and opens those of a new number,
// one that no other running engine holds: each holds its open pair locked.
// A game-history file that cannot be opened ends the program (status 1); a
// log that cannot be opened leaves the game without one.
void OpenNumberedGameFiles();

// Closes the log and removes the names of both numbered files; the
// game-history file stays open and usable without its name.
void CloseLogAndRemoveNumberedNames();
