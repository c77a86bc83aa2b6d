// Opening a file a command reads, with the one message a failure prints.
#pragma once

#include <cstdio>

// Opens name for reading. When it cannot be opened prints missing, a format
// that may use the name once as %s. A directory opens on this system but
// every read of it fails, so it is closed again, "<name> is a directory, not
// a file.\n" is printed and *is_directory (when given) is set. A null missing
// keeps both failures silent, for a caller that has named the file already.
FILE* OpenFileForReading(const char* name, const char* missing, bool* is_directory = nullptr);
