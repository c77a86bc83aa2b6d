// The game's files and directories: the log, the game history, the book,
// log and tablebase directories and the numbered file names.
#pragma once

#include <cstdio>

extern FILE* LogFile;
extern FILE* GameHistoryFile;  // one 10-byte record per half-move
// Directories hold at most 127 characters.
constexpr int kDirectorySize = 128;
constexpr int kGameFileNameSize = 160;  // a full directory and "/game.%03d" fit
extern char BookDirectory[kDirectorySize];
extern char LogDirectory[kDirectorySize];
extern char TablebaseDirectoryList[kDirectorySize];
extern int NextLogNumber;  // 0 = not chosen yet
extern char LogFileName[kGameFileNameSize];
extern char GameFileName[kGameFileNameSize];
