#include "control/input.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "control/input_state.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "control/program_exit.h"

int ConsoleInputEnded = 0;

namespace {

// Read-ahead of one stream. The console's text is RawInputBuffer; a file
// stream has its own, so that switching streams never mixes their bytes.
struct ReadAhead {
  char* text;
  bool skipping;  // the rest of an overlong line is being dropped
  FILE* owner;
};

char FileInputBuffer[kInputBufferSize];
ReadAhead console_ahead = {RawInputBuffer, false, nullptr};
ReadAhead file_ahead = {FileInputBuffer, false, nullptr};
int console_line_mark = 0;
// A stream that ended right after an unterminated last line still reports
// its end to the next waiting reader.
bool end_pending = false;

void ResetReadAhead(ReadAhead& ahead) {
  ahead.text[0] = 0;
  ahead.skipping = false;
}

ReadAhead& ReadAheadFor(FILE* stream) {
  if (stream == ConsoleInput) return console_ahead;
  if (file_ahead.owner != stream) {
    ResetReadAhead(file_ahead);
    file_ahead.owner = stream;
  }
  return file_ahead;
}

int Fill(ReadAhead& ahead, FILE* stream) {
  const size_t length = strlen(ahead.text);
  size_t room = kInputBufferSize - 1 - length;
  if (room > 4096) room = 4096;
  if (room == 0) return 1;  // callers cut a full buffer before reading
  ssize_t n;
  do {
    n = read(fileno(stream), ahead.text + length, room);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    PrintMasked(kShowAlways, "ERROR!  input I/O stream is unreadable, exiting.\n");
    StopThreadsAndExit(1);
  }
  if (n > 0) {
    // A NUL byte would hide the rest of the buffer from the line scanner.
    for (ssize_t i = 0; i < n; i++)
      if (ahead.text[length + i] == 0) ahead.text[length + i] = ' ';
    ahead.text[length + n] = 0;
    return 1;
  }
  ahead.text[length] = 0;
  if (stream != ConsoleInput) {
    fclose(stream);
    if (file_ahead.owner == stream) file_ahead.owner = nullptr;
    InputStream = ConsoleInput;
  } else {
    ConsoleInputEnded = 1;
  }
  return 0;
}

void CopyLine(char* out, const char* text, size_t length) {
  if (length > static_cast<size_t>(kMaxLineLength)) length = kMaxLineLength;
  memcpy(out, text, length);
  out[length] = 0;
  if (char* cr = strchr(out, '\r')) *cr = ' ';
}

// Takes a newline-terminated line out of the read-ahead, dropping the tail of
// an overlong line first.
bool TakeBufferedLine(ReadAhead& ahead, char* out) {
  if (ahead.skipping) {
    char* newline = strchr(ahead.text, '\n');
    if (!newline) {
      ahead.text[0] = 0;
      return false;
    }
    memmove(ahead.text, newline + 1, strlen(newline + 1) + 1);
    ahead.skipping = false;
  }
  char* newline = strchr(ahead.text, '\n');
  if (!newline) return false;
  CopyLine(out, ahead.text, static_cast<size_t>(newline - ahead.text));
  memmove(ahead.text, newline + 1, strlen(newline + 1) + 1);
  return true;
}

// A buffered line that has reached the length limit without a newline is cut.
bool TakeOverlongLine(ReadAhead& ahead, char* out) {
  if (ahead.skipping || strlen(ahead.text) < static_cast<size_t>(kMaxLineLength)) return false;
  CopyLine(out, ahead.text, kMaxLineLength);
  ahead.text[0] = 0;
  ahead.skipping = true;
  return true;
}

int Taken(ReadAhead& ahead) {
  console_line_mark = &ahead == &console_ahead;
  return 1;
}

}  // namespace

int FillInputBuffer() { return Fill(ReadAheadFor(InputStream), InputStream); }

int TakeInputLine(int wait, char* out) {
  out[0] = 0;
  if (!wait) {
    ReadAhead& ahead = console_ahead;
    if (TakeBufferedLine(ahead, out)) return Taken(ahead);
    if (!InputIsPending()) return 0;
    if (TakeOverlongLine(ahead, out)) return Taken(ahead);
    if (ConsoleInputEnded) return 0;
    Fill(ahead, ConsoleInput);
    if (TakeBufferedLine(ahead, out) || TakeOverlongLine(ahead, out)) return Taken(ahead);
    return 0;
  }
  if (end_pending) {
    end_pending = false;
    console_line_mark = 0;
    return -1;
  }
  for (;;) {
    FILE* stream = InputStream;
    ReadAhead& ahead = ReadAheadFor(stream);
    if (TakeBufferedLine(ahead, out) || TakeOverlongLine(ahead, out)) return Taken(ahead);
    if (!Fill(ahead, stream)) {
      // The end of a stream completes its last, unterminated line.
      const bool partial = !ahead.skipping && ahead.text[0];
      if (partial) CopyLine(out, ahead.text, strlen(ahead.text));
      ResetReadAhead(ahead);
      if (partial) {
        end_pending = true;
        return Taken(ahead);
      }
      console_line_mark = 0;
      return -1;
    }
  }
}

int TakeConsoleLine(char* out) {
  FILE* const current = InputStream;
  const bool pending = end_pending;
  end_pending = false;
  InputStream = ConsoleInput;
  const int got = TakeInputLine(1, out);
  // A file being read stays current, with its read-ahead untouched.
  InputStream = current;
  end_pending = pending;
  return got;
}

int InputIsPending() {
  const int fd = fileno(ConsoleInput);
  // Analysis lasts until "exit" or the end of input, so it reads its input
  // from a pipe or file too; other console searches poll only a terminal.
  if (!XboardMode && !IcsMode && !AnalyzeMode && !isatty(fd)) return 0;
  if (BatchMode) return 0;
  if (strchr(RawInputBuffer, '\n')) return 1;
  if (ConsoleInputEnded) return 1;
  if (fd < 0 || fd >= FD_SETSIZE) return 0;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  timeval no_wait = {0, 0};
  return select(fd + 1, &readable, nullptr, nullptr, &no_wait) > 0 && FD_ISSET(fd, &readable) ? 1 : 0;
}

void DiscardPendingInput() { ResetReadAhead(console_ahead); }

void SwitchInputStream(FILE* stream) {
  if (!stream) stream = ConsoleInput;
  if (InputStream != ConsoleInput && InputStream != stream && InputStream) fclose(InputStream);
  ResetReadAhead(file_ahead);
  file_ahead.owner = nullptr;
  end_pending = false;
  InputStream = stream;
}

int TakeConsoleLineMark() {
  const int mark = console_line_mark;
  console_line_mark = 0;
  return mark;
}

int SplitLineIntoWords(const char* text, char** words, const char* separators) {
  char copy[4096];
  strncpy(copy, text, sizeof(copy) - 1);
  copy[sizeof(copy) - 1] = 0;
  for (int i = 0; i < kMaxWords; i++) words[i][0] = 0;
  int count = 0;
  const char* p = copy;
  while (count < kMaxWords) {
    p += strspn(p, separators);
    if (!*p) break;
    size_t length = strcspn(p, separators);
    const size_t kept = length < static_cast<size_t>(kWordSize - 1) ? length : kWordSize - 1;
    memcpy(words[count], p, kept);
    words[count][kept] = 0;
    count++;
    p += length;
  }
  return count;
}

int CountCharInText(const char* text, char ch) {
  int count = 0;
  for (; *text; text++)
    if (*text == ch) count++;
  return count;
}

int KeywordAbbrevMatch(const char* keyword, const char* typed) {
  return strncmp(keyword, typed, strlen(typed)) == 0 ? 1 : 0;
}

int ExitCommand(SearchBlock*) {
  if (AnalyzeMode) return 0;
  // The rest of a file is dropped, but lines already read from standard input
  // stay: an interface's next lines (a ping) must not be lost.
  SwitchInputStream(nullptr);
  PrintMasked(kShowGeneral, "\n");
  return 1;
}
