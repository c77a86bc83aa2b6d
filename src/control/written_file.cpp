#include "control/written_file.h"

bool CloseWrittenFile(FILE* file, const char* name) {
  const bool write_failed = ferror(file) != 0;
  // A full disk often shows only when the buffered data is flushed here.
  const bool close_failed = fclose(file) != 0;
  if (!write_failed && !close_failed) return true;
  printf("ERROR.  unable to write %s\n", name);
  fflush(stdout);
  return false;
}
