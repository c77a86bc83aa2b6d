#include "control/game_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "control/file_state.h"
#include "control/program_exit.h"
#include "control/record_write_report.h"
#include "control/written_file.h"

namespace {

// Engines sharing one log directory at once; past that many numbers held in a
// row the game cannot have files of its own.
constexpr int kClaimAttempts = 300;

// Names are built in buffers that hold any directory the directory texts can
// hold, so a long log directory is never cut.
void NumberedPath(char* out, int size, const char* kind, int n) {
  snprintf(out, static_cast<size_t>(size), "%s/%s.%03d", LogDirectory, kind, n);
}

// The size of log n, or -1 when there is none. Sizes stay 64-bit in the
// 32-bit build: a huge log cut to a small size would be reused and emptied.
int64_t LogSize(int n) {
  char path[kGameFileNameSize];
  NumberedPath(path, sizeof(path), "log", n);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  struct stat st;
  const int64_t bytes = fstat(fileno(f), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  fclose(f);
  return bytes;
}

// Whether path still names the open file fd.
bool NamesFile(const char* path, int fd) {
  struct stat named, opened;
  return stat(path, &named) == 0 && fstat(fd, &opened) == 0 && IsSameFile(named, opened);
}

enum class Claim { kWon, kHeld, kUnopened };

// A numbered file belongs to the engine that holds the exclusive lock on it
// while it has the file open; opened without emptying, since it may be
// another engine's. The lock does not pass to the shell's children. *fd is
// set only when the file is won.
Claim ClaimFile(const char* path, int access, int* fd) {
  const int opened = open(path, access | O_CREAT | O_CLOEXEC, kCreatedFileMode);
  struct stat st;
  if (opened < 0 || fstat(opened, &st) != 0) {
    if (opened >= 0) close(opened);
    return Claim::kUnopened;
  }
  // Only a regular file holds a game's record; a device (both names may lead
  // to one) is used as it is. A file system without these locks leaves the
  // file unguarded, as before.
  const bool held = S_ISREG(st.st_mode) && flock(opened, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  // Its holder may have removed the name between the open and the lock.
  if (held || !NamesFile(path, opened)) {
    close(opened);
    return Claim::kHeld;
  }
  *fd = opened;
  return Claim::kWon;
}

// Empties a won file (a device has nothing to empty) and opens its stream.
FILE* StartClaimedFile(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  struct stat st;
  FILE* file = fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ftruncate(fd, 0) == 0) ? fdopen(fd, mode) : nullptr;
  if (!file) close(fd);
  return file;
}

}  // namespace

int ChooseLogFileNumber() {
  // The largest number has no next one: from there on numbers are chosen
  // as when none was given, never wrapped.
  if (NextLogNumber && NextLogNumber < INT_MAX) return NextLogNumber++;
  int n = 1;
  while (n < 300 && LogSize(n) >= 0) n++;
  // A log that barely began (a game abandoned before it got going) is reused.
  const int64_t last = LogSize(n - 1);
  if (last >= 0 && last < 1300) n--;
  NextLogNumber = n + 1;
  return n;
}

void OpenNumberedGameFiles() {
  if (LogFile) fclose(LogFile);
  if (GameHistoryFile) fclose(GameHistoryFile);
  LogFile = GameHistoryFile = nullptr;
  // A number is this engine's only when it wins both files of the pair; a
  // number another engine holds is passed over for the next one.
  int n = ChooseLogFileNumber();
  int game = -1, log = -1;
  for (int attempt = 0; attempt < kClaimAttempts; attempt++) {
    NumberedPath(LogFileName, sizeof(LogFileName), "log", n);
    NumberedPath(GameFileName, sizeof(GameFileName), "game", n);
    if (ClaimFile(GameFileName, O_RDWR, &game) == Claim::kUnopened) break;
    if (game >= 0) {
      // A log that cannot be opened leaves the game without one.
      if (ClaimFile(LogFileName, O_WRONLY, &log) != Claim::kHeld) break;
      close(game);
      game = -1;
    }
    // The numbers stop short of the largest, which has no next number.
    if (n >= INT_MAX - 1) break;
    n++;
  }
  NextLogNumber = n + 1;
  GameHistoryFile = StartClaimedFile(game, "w+");
  LogFile = StartClaimedFile(log, "w");
  RearmGameRecordReports();
  if (!GameHistoryFile) {
    printf("ERROR, unable to open game history file, exiting\n");
    StopThreadsAndExit(1);
  }
}

void CloseLogAndRemoveNumberedNames() {
  // The names are removed only while they still name this engine's files:
  // once free, another engine may have taken the number.
  if (LogFile) {
    if (NamesFile(LogFileName, fileno(LogFile))) remove(LogFileName);
    fclose(LogFile);
    LogFile = nullptr;
  }
  if (GameHistoryFile && NamesFile(GameFileName, fileno(GameHistoryFile))) remove(GameFileName);
}
