#include "control/written_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "control/file_state.h"
#include "control/output.h"

namespace {

bool SameFile(FILE* open, const struct stat& target) {
  struct stat status;
  return open && fstat(fileno(open), &status) == 0 && IsSameFile(status, target);
}

// "history" or "log" when target is that open file of the game, else null.
const char* GameRecordKind(const struct stat& target) {
  if (SameFile(GameHistoryFile, target)) return "history";
  if (SameFile(LogFile, target)) return "log";
  return nullptr;
}

}  // namespace

bool IsSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

FILE* OpenWrittenFile(const char* path, const char* unable, const char* shown) {
  // Opened without truncating: the check must come before anything is lost.
  const int fd = open(path, O_WRONLY | O_CREAT, kCreatedFileMode);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) {
    if (fd >= 0) close(fd);
    PrintMasked(kShowAlways, unable, shown ? shown : path);
    return nullptr;
  }
  if (const char* kind = GameRecordKind(status)) {
    close(fd);
    PrintMasked(kShowAlways, "ERROR.  %s is this game's %s file, nothing written\n", path, kind);
    return nullptr;
  }
  // A device or a pipe has nothing to empty.
  FILE* file = S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0 ? nullptr : fdopen(fd, "w");
  if (!file) {
    close(fd);
    PrintMasked(kShowAlways, unable, shown ? shown : path);
  }
  return file;
}

bool CloseWrittenFile(FILE* file, const char* name) {
  const bool write_failed = ferror(file) != 0;
  // A full disk often shows only when the buffered data is flushed here.
  const bool close_failed = fclose(file) != 0;
  if (!write_failed && !close_failed) return true;
  printf("ERROR.  unable to write %s\n", name);
  fflush(stdout);
  return false;
}
