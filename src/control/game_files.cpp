#include "control/game_files.h"

#include <sys/stat.h>

#include <cstdio>

#include "board/game_side.h"
#include "control/file_state.h"
#include "control/game_record.h"
#include "control/program_exit.h"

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
  if (NextLogNumber) return NextLogNumber++;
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
  if (!GameHistoryFile) {
    printf("ERROR, unable to open game history file, exiting\n");
    StopThreadsAndExit(1);
  }
}

int CurrentHistoryRecordIndex() { return 2 * MoveNumber - GameWtm - 1; }

void WriteGameHistoryRecord(int index, const char* text) {
  if (!GameHistoryFile || index < 0) return;
  fseek(GameHistoryFile, 10L * index, SEEK_SET);
  fprintf(GameHistoryFile, "%9s\n", text);
  fflush(GameHistoryFile);
}

bool ReadGameHistoryRecord(int64_t index, char* token, int size) {
  const int64_t offset = 10 * index;
  token[0] = 0;
  if (!GameHistoryFile || index < 0 || offset > 0x7fffffffLL) return false;
  if (fseek(GameHistoryFile, static_cast<long>(offset), SEEK_SET) != 0) return false;
  char format[16];
  snprintf(format, sizeof(format), "%%%ds", size - 1);
  // A record never written reads as NUL bytes.
  return fscanf(GameHistoryFile, format, token) == 1 && token[0];
}

int GameHistoryRecordCount() { return CurrentHistoryRecordIndex(); }
