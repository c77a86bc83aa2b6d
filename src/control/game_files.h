// The numbered log and game-history files of a game.
#pragma once

// The number of the next log and game-history files.
int ChooseLogFileNumber();

// Closes the open log and game-history files and opens those of a new number.
// A game-history file that cannot be opened ends the program (status 1); a
// log that cannot be opened leaves the game without one.
void OpenNumberedGameFiles();
