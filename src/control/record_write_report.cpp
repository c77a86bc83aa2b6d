#include "control/record_write_report.h"

#include <atomic>
#include <cstdio>

#include "control/file_state.h"

namespace {

struct RecordReport {
  FILE** file;
  const char* name;
  std::atomic<bool> reported{false};
};

RecordReport record_reports[] = {{&GameHistoryFile, GameFileName}, {&LogFile, LogFileName}};

}  // namespace

void NoteGameRecordWrite(GameRecordFile file, bool written) {
  RecordReport& report = record_reports[static_cast<int>(file)];
  if (written) {
    report.reported.store(false, std::memory_order_relaxed);
    return;
  }
  // The error flag would stay set and hide whether the next write succeeds.
  if (*report.file) clearerr(*report.file);
  if (report.reported.exchange(true, std::memory_order_relaxed)) return;
  // Straight to the terminal: the log may be the file that failed.
  printf("ERROR.  unable to write %s\n", report.name);
  fflush(stdout);
}

void RearmGameRecordReports() {
  for (RecordReport& report : record_reports) report.reported.store(false, std::memory_order_relaxed);
}
