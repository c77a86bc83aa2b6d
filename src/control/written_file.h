// Closing a file a command has written, with the check that the data reached it.
#pragma once

#include <cstdio>

// Closes file; when a write or the close failed prints "ERROR.  unable to
// write <name>" and answers false, so the command does not report success.
bool CloseWrittenFile(FILE* file, const char* name);
