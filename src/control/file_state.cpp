/*
 * Start-up state of the game's files: none open, no number chosen, directories relative to the
 * working directory.
 */
#include "control/file_state.h"

FILE* LogFile = nullptr;
FILE* GameHistoryFile = nullptr;
char BookDirectory[kDirectorySize] = ".";
char LogDirectory[kDirectorySize] = ".";
char TablebaseDirectoryList[kDirectorySize] = "./TB";
int NextLogNumber = 0;
char LogFileName[kGameFileNameSize] = "";
char GameFileName[kGameFileNameSize] = "";
