#include "control/game_files.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "control/file_state.h"
#include "control/program_exit.h"
#include "control/record_write_report.h"

namespace {

// Names are built in buffers that hold any directory the directory texts can
// hold, so a long log directory is never cut.
void NumberedPath(char* out, int size, const char* kind, int n) {
  snprintf(out, static_cast<size_t>(size), "%s/%s.%03d", LogDirectory, kind, n);
}

bool LogExists(int n, long* bytes) {
  char path[kGameFileNameSize];
  NumberedPath(path, sizeof(path), "log", n);
  FILE* f = fopen(path, "r");
  if (!f) return false;
  struct stat st;
  *bytes = fstat(fileno(f), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  fclose(f);
  return true;
}

}  // namespace

int ChooseLogFileNumber() {
  // The largest number has no next one: from there on numbers are chosen
  // as when none was given, never wrapped.
  if (NextLogNumber && NextLogNumber < INT_MAX) return NextLogNumber++;
  int n = 1;
  long bytes = 0;
  while (n < 300 && LogExists(n, &bytes)) n++;
  // A log that barely began (a game abandoned before it got going) is reused.
  if (LogExists(n - 1, &bytes) && bytes < 1300) n--;
  NextLogNumber = n + 1;
  return n;
}

void OpenNumberedGameFiles() {
  if (LogFile) fclose(LogFile);
  if (GameHistoryFile) fclose(GameHistoryFile);
  LogFile = GameHistoryFile = nullptr;
  const int n = ChooseLogFileNumber();
  NumberedPath(LogFileName, sizeof(LogFileName), "log", n);
  NumberedPath(GameFileName, sizeof(GameFileName), "game", n);
  LogFile = fopen(LogFileName, "w");
  GameHistoryFile = fopen(GameFileName, "w+");
  RearmGameRecordReports();
  if (!GameHistoryFile) {
    printf("ERROR, unable to open game history file, exiting\n");
    StopThreadsAndExit(1);
  }
}
