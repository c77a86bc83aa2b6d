#include "control/read_file.h"

#include <sys/stat.h>

#include "control/output.h"

FILE* OpenFileForReading(const char* name, const char* missing, bool* is_directory) {
  if (is_directory) *is_directory = false;
  FILE* file = fopen(name, "r");
  if (!file) {
    if (missing) PrintMasked(kShowAlways, missing, name);
    return nullptr;
  }
  // Only a directory is refused: a pipe or a device read as a file does.
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    fclose(file);
    if (missing) PrintMasked(kShowAlways, "%s is a directory, not a file.\n", name);
    if (is_directory) *is_directory = true;
    return nullptr;
  }
  return file;
}
