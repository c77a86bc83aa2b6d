/*
 * Carries out the log and directory commands on the words of the command line, split again first
 * so that '/' stays inside a name. The log command turns on and off the numbered files, sets the
 * first log number or copies the end of the log to the screen or a file. The directory commands
 * share one routine that checks the typed path before storing it, so a refused path leaves the old
 * directory in place.
 */
#include "control/log_commands.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/game_files.h"
#include "control/game_history.h"
#include "control/game_state.h"
#include "control/integer_argument.h"
#include "control/interpreter.h"
#include "control/output.h"
#include "control/written_file.h"

namespace {

constexpr int kLogPieceLength = 127;  // the log is shown in pieces of this many characters
constexpr long kMaxCountedLines = 99999999;
constexpr int kRecordText = 32;

void PrintAndFlush(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

// Reads the pieces of the log (newline cut, carriage returns as blanks).
bool NextLogPiece(FILE* file, char* piece, int size) {
  // A piece ends at a newline or after 127 characters, so a logged line of 300 characters comes
  // back as three pieces, and counts are in pieces rather than lines.
  if (!fgets(piece, size, file)) return false;
  piece[strcspn(piece, "\n")] = 0;
  for (char* c = piece; *c; c++)
    if (*c == '\r') *c = ' ';
  return true;
}

// New numbered files for the game, which keeps its records.
void TurnLogOn() {
  // The records are read into memory before the new files are opened, then written back under the
  // same index k. An empty record is skipped without shifting the later ones.
  std::vector<std::string> records;
  const int count = GameHistoryFile ? GameHistoryRecordCount() : 0;
  for (int k = 0; k < count; k++) {
    char token[kRecordText];
    ReadGameHistoryRecord(k, token, sizeof(token));
    records.emplace_back(token);
  }
  OpenNumberedGameFiles();
  for (int k = 0; k < count; k++)
    if (!records[k].empty()) WriteGameHistoryRecord(k, records[k].c_str());
}

void ShowLogEnd(long n, const char* target) {
  // The log is read through a second handle, which sees buffered text only after this flush.
  if (LogFile) fflush(LogFile);
  // Without an open log the name may since be another engine's.
  FILE* log = LogFile ? fopen(LogFileName, "r") : nullptr;
  if (!log) {
    printf("ERROR.  unable to open log file %s\n", LogFileName);
    fflush(stdout);
    return;
  }
  FILE* out = stdout;
  if (target[0]) {
    out = OpenWrittenFile(target, "unable to open %s for write.\n");
    if (!out) {
      fclose(log);
      return;
    }
  }
  char piece[kLogPieceLength + 1];
  // The first pass counts the pieces and the second prints the last n. With 10 pieces and n = 3,
  // printing starts at i = 7, since 10 - 7 = 3.
  long lines = 0;
  while (lines < kMaxCountedLines && NextLogPiece(log, piece, sizeof(piece))) lines++;
  rewind(log);
  for (long i = 0; i < lines && NextLogPiece(log, piece, sizeof(piece)); i++)
    if (lines - i <= n) fprintf(out, "%s\n", piece);
  fclose(log);
  if (out != stdout)
    CloseWrittenFile(out, target);
  else
    fflush(stdout);
}

// One rule for the three directory commands; only the log and book
// directories are fixed once the log is open.
CommandResult SetDirectory(char* directory, bool startup_only) {
  if (startup_only && LogFile) {
    PrintMasked(kShowAlways, "ERROR -- this must be used on command line only\n");
    return kHandled;
  }
  ResplitCommandLineForFileList();
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  logpath|bookpath|tbpath <path>\n");
    return kHandled;
  }
  // The check looks at the word as typed, because the copy in CommandWords may already be cut
  // short.
  if (!CommandWordFits(1, kDirectorySize)) {
    PrintMasked(kShowAlways, "ERROR path is longer than %d characters, ignored\n", kDirectorySize - 1);
    return kHandled;
  }
  const char* path = CommandWords[1];
  const char* open = strchr(path, '(');
  if (!open) {
    snprintf(directory, kDirectorySize, "%s", path);
    return kHandled;
  }
  const char* close = strchr(open, ')');
  if (!close) {
    PrintMasked(kShowAlways, "ERROR multiple paths must be enclosed in ( and )\n");
    return kHandled;
  }
  // Stores just the text between the parentheses: "(x;y)" gives a length of 4 - 0 - 1 = 3 and
  // stores "x;y".
  snprintf(directory, kDirectorySize, "%.*s", static_cast<int>(close - open - 1), open + 1);
  return kHandled;
}

}  // namespace

CommandResult LogCommand(SearchBlock*) {
  ResplitCommandLineForPath();
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  log on|off|n [filename]\n");
    return kHandled;
  }
  const char* word = CommandWords[1];
  if (strcmp(word, "on") == 0 || strcmp(word, "off") == 0) {
    // Only on and off ask whether a search runs; the other forms work during one.
    if (EngineIsBusy()) return kRefusedBusy;
    if (word[1] == 'n')
      TurnLogOn();
    else
      CloseLogAndRemoveNumberedNames();
    return kHandled;
  }
  if (isdigit(static_cast<unsigned char>(word[0]))) {
    // A number counts only while NextLogNumber is 0, so the first nonzero one stays.
    if (NextLogNumber == 0) NextLogNumber = ReadIntegerArgument(word);
    return kHandled;
  }
  char target[kWordSize];
  snprintf(target, sizeof(target), "%s", CommandWords[2]);
  if (!IsWholeFileNameWord(2)) return kHandled;
  ShowLogEnd(ReadIntegerArgument(word), target);
  return kHandled;
}

CommandResult LogpathCommand(SearchBlock*) { return SetDirectory(LogDirectory, true); }
CommandResult BookpathCommand(SearchBlock*) { return SetDirectory(BookDirectory, true); }
CommandResult TbpathCommand(SearchBlock*) { return SetDirectory(TablebaseDirectoryList, false); }
