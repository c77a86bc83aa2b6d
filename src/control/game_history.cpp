#include "control/game_history.h"

#include <cstdio>

#include "board/game_side.h"
#include "control/file_state.h"
#include "control/game_record.h"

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
