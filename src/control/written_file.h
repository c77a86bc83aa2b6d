// The files a command is told to write: opened only when they are not the
// game's own record, closed with the check that the data reached them.
#pragma once

#include <sys/stat.h>

#include <cstdio>

// The mode a file the engine creates gets, less the umask, as fopen gives it.
constexpr mode_t kCreatedFileMode = 0666;

// Whether two file statuses are of one file, whatever names lead to it.
bool IsSameFile(const struct stat& a, const struct stat& b);

// Opens path for a command to write (created, or emptied once the checks
// pass). Refused with one message naming it when path is this game's open
// game-history or log file, whatever name it goes by: writing it would destroy
// the record. When path cannot be opened prints unable, a format that may use
// shown (path when null) once as %s. nullptr in both cases.
FILE* OpenWrittenFile(const char* path, const char* unable, const char* shown = nullptr);

// Closes file; when a write or the close failed prints "ERROR.  unable to
// write <name>" and answers false, so the command does not report success.
bool CloseWrittenFile(FILE* file, const char* name);
