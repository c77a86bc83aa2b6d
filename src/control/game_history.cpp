/*
 * Keeps the moves as 10-byte records in GameHistoryFile, each found by seeking to ten times its
 * index. The next index and the record count come from MoveNumber and GameWtm, not from the file's
 * length. Failed writes are remembered by index until that record is rewritten or the list is
 * cleared.
 */
#include "control/game_history.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "board/game_side.h"
#include "control/file_state.h"
#include "control/game_record.h"
#include "control/record_write_report.h"

// White's move 1 gives 2 - 1 - 1 = 0, Black's reply 2 - 0 - 1 = 1, and White's move 5 gives 8.
int CurrentHistoryRecordIndex() { return 2 * MoveNumber - GameWtm - 1; }

namespace {

// The records whose last write failed: the game cannot be read back whole.
std::vector<bool> lost_records;

}  // namespace

void WriteGameHistoryRecord(int index, const char* text) {
  if (!GameHistoryFile || index < 0) return;
  // The flush makes a failure of the buffered write show up here, while the index it belongs to is
  // still known.
  const bool written = fseek(GameHistoryFile, 10L * index, SEEK_SET) == 0 &&
                       fprintf(GameHistoryFile, "%9s\n", text) > 0 && fflush(GameHistoryFile) == 0;
  const size_t k = static_cast<size_t>(index);
  if (!written && k >= lost_records.size()) lost_records.resize(k + 1);
  if (k < lost_records.size()) lost_records[k] = !written;
  NoteGameRecordWrite(GameRecordFile::kHistory, written);
}

bool GameHistoryRecordsLost() {
  const int count = GameHistoryRecordCount();
  // Records at or beyond the current count are ignored, so a lost one stops mattering once the
  // game is shorter than its index.
  for (size_t k = 0; k < lost_records.size() && k < static_cast<size_t>(count); k++)
    if (lost_records[k]) return true;
  return false;
}

void ForgetLostGameHistoryRecords() { lost_records.clear(); }

bool ReadGameHistoryRecord(int64_t index, char* token, int size) {
  const int64_t offset = 10 * index;
  token[0] = 0;
  // The offset must fit a 32-bit long, so the highest index accepted is 214748364.
  if (!GameHistoryFile || index < 0 || offset > 0x7fffffffLL) return false;
  if (fseek(GameHistoryFile, static_cast<long>(offset), SEEK_SET) != 0) return false;
  char format[16];
  // A 16-byte token gives "%15s", which leaves room for the terminating NUL.
  snprintf(format, sizeof(format), "%%%ds", size - 1);
  // A record never written reads as NUL bytes.
  return fscanf(GameHistoryFile, format, token) == 1 && token[0];
}

bool IsPassRecord(int64_t index) {
  char token[16];
  return ReadGameHistoryRecord(index, token, sizeof(token)) && strcmp(token, "pass") == 0;
}

int GameHistoryRecordCount() { return CurrentHistoryRecordIndex(); }
