#include "control/pgn_reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "board/notation.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "control/output.h"
#include "control/pgn_tags.h"

int PgnPlayCount = 0;
int PgnTagsTakeEffect = 1;

bool IsZeroCastling(const char* text) {
  const char* rest = strncmp(text, "0-0-0", 5) == 0 ? text + 5 : strncmp(text, "0-0", 3) == 0 ? text + 3 : nullptr;
  return rest && strspn(rest, "+#!?") == strlen(rest);
}

namespace {

constexpr int kPgnLineBytes = 4096;   // a longer line is read in segments of this size
constexpr int kGroupLineLimit = 100;  // a comment this long is taken as unclosed
constexpr int kCandidateLength = 64;  // longest move-like word kept from a group
constexpr int kReadOn = -3;           // internal: the line yielded nothing, read on

// The segment of the current line being read; PgnLineEnded is false while
// the rest of its line is still to be read.
char PgnLineBuffer[kInputBufferSize];
size_t PgnPendingAt = 0;
int PgnLineNumber = 0;
int PgnLinePending = 0;
bool PgnLineEnded = true;

struct LineSource {
  FILE* file;
  PgnLineSource lines;
};

// The move text after a move number ("12.e4", "12...Nf6", "12.0-0"); zero
// castling keeps its zeros, and a result ("1-0") loses only its first digits.
const char* SkipMoveNumber(const char* word) {
  if (IsZeroCastling(word)) return word;
  const size_t number = strspn(word, "0123456789.");
  for (size_t i = number; i > 0; i--)
    if (word[i - 1] == '.') return IsZeroCastling(word + i) ? word + i : word + number;
  return word + number;
}

// Reads up to room bytes of the line into at (newline cut, carriage returns
// and tabs turned into blanks); false at the end of the input. A source's
// lines come whole: the source itself drops the rest of a line too long.
bool ReadSegment(const LineSource& source, char* at, int room) {
  const bool got = source.file ? fgets(at, room + 1, source.file) != nullptr : source.lines(at, room + 1);
  if (!got) {
    at[0] = 0;
    PgnLineEnded = true;
    return false;
  }
  const size_t newline = strcspn(at, "\n");
  PgnLineEnded = !source.file || at[newline] == '\n';
  at[newline] = 0;
  for (char* p = at; *p; p++)
    if (*p == '\r' || *p == '\t') *p = ' ';
  return true;
}

// Reads the next segment into PgnLineBuffer: the rest of the current line,
// or else the next line, which is counted; false at the end of the input.
bool ReadNextSegment(const LineSource& source, bool* starts_line = nullptr) {
  const bool first = PgnLineEnded;
  if (!ReadSegment(source, PgnLineBuffer, kPgnLineBytes)) return false;
  if (first) PgnLineNumber++;
  if (starts_line) *starts_line = first;
  PgnPendingAt = 0;
  return true;
}

void DropRestOfLine(const LineSource& source) {
  while (!PgnLineEnded) ReadSegment(source, PgnLineBuffer, kPgnLineBytes);
  PgnLineBuffer[0] = 0;
  PgnPendingAt = 0;
}

// Moves the segment's text from from on to the front and reads more of the
// line after it; false when the line has ended or there is no room.
bool ExtendSegment(const LineSource& source, size_t from) {
  const size_t kept = strlen(PgnLineBuffer + from);
  if (PgnLineEnded || from == 0 || kept >= static_cast<size_t>(kPgnLineBytes)) return false;
  memmove(PgnLineBuffer, PgnLineBuffer + from, kept + 1);
  PgnPendingAt = 0;
  ReadSegment(source, PgnLineBuffer + kept, kPgnLineBytes - static_cast<int>(kept));
  return true;
}

// A word ends at a blank, before a "{" or "(" that does not begin it and
// after a "}" or ")": comments and variations may touch the moves.
size_t WordLength(const char* p) {
  for (size_t n = 0;; n++) {
    const char c = p[n];
    if (!c || c == ' ' || (n > 0 && (c == '{' || c == '('))) return n;
    if (c == '}' || c == ')') return n + 1;
  }
}

// The next word of the pending line; false once the segment is used up. A
// word running to the segment's end is completed from the next segment.
bool TakePendingWord(const LineSource& source, char* word, size_t size) {
  for (;;) {
    PgnPendingAt += strspn(PgnLineBuffer + PgnPendingAt, " ");
    const char* p = PgnLineBuffer + PgnPendingAt;
    if (!*p) {
      PgnLinePending = 0;
      return false;
    }
    const size_t length = WordLength(p);
    if (!p[length] && ExtendSegment(source, PgnPendingAt)) continue;
    const size_t kept = length < size - 1 ? length : size - 1;
    memcpy(word, p, kept);
    word[kept] = 0;
    PgnPendingAt += length;
    return true;
  }
}

// A tag line: stores its value in the tag it names exactly, or sets up a FEN
// tag's position (then kReadOn).
int TakeTagLine() {
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", PgnLineBuffer);
  PgnLinePending = 0;
  const char* line = PgnLineBuffer;
  const char* open = strchr(line, '"');
  if (!open) return kPgnTagLine;
  // The value runs to the next unescaped quote; \" and \\ stand for themselves.
  char value[kPgnLineBytes + 1];
  size_t n = 0;
  bool closed = false;
  for (const char* p = open + 1; *p; p++) {
    if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) {
      value[n++] = *++p;
    } else if (*p == '"') {
      closed = true;
      break;
    } else {
      value[n++] = *p;
    }
  }
  value[n] = 0;
  if (!closed || !PgnTagsTakeEffect) return kPgnTagLine;
  const char* name = line + strspn(line, " ") + 1;
  name += strspn(name, " ");
  char tag[kWordSize];
  const size_t length = strcspn(name, " \"]");
  snprintf(tag, sizeof(tag), "%.*s", static_cast<int>(length < sizeof(tag) - 1 ? length : sizeof(tag) - 1), name);
  if (char* text = PgnTagTextByName(tag)) {
    StorePgnTagText(text, value);
    return kPgnTagLine;
  }
  if (strcmp(tag, "FEN") == 0) {
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "setboard %s", value);
    DispatchCommandLine(block0);
    return kReadOn;
  }
  return kPgnTagLine;
}

// Reads a comment or variation group that begins with word to its end.
int TakeGroup(const LineSource& source, char* word, size_t size, int mode) {
  int parentheses = 0, brackets = 0, braces = 0;
  char candidate[kCandidateLength + 1] = "";
  const int start_line = PgnLineNumber;
  for (;;) {
    for (char* c = word; *c; c++) {
      // Each opening mark is followed by its closing one.
      static const char kGroupMarks[] = "{}()[]";
      const char* mark = strchr(kGroupMarks, *c);
      if (!mark) continue;
      const int which = static_cast<int>(mark - kGroupMarks);
      int* counter = which < 2 ? &braces : which < 4 ? &parentheses : &brackets;
      // Parentheses and brackets inside a comment do not count.
      if (which < 2 || !braces) *counter += which % 2 ? -1 : 1;
      *c = ' ';
    }
    const char* piece = word + strspn(word, " ");
    if (!candidate[0] && *piece) {
      char text[kCandidateLength + 1];
      const size_t length = strcspn(piece, " ");
      snprintf(text, sizeof(text), "%.*s", static_cast<int>(length < kCandidateLength ? length : kCandidateLength),
               piece);
      const char* rest = SkipMoveNumber(text);
      if (IsZeroCastling(rest) || isalpha(static_cast<unsigned char>(*rest)))
        snprintf(candidate, sizeof(candidate), "%s", text);
    }
    if (!parentheses && !brackets && !braces) break;
    bool complete = false;
    while (!complete && !TakePendingWord(source, word, size)) {
      if (!ReadNextSegment(source)) return kPgnEndOfFile;
      PgnLinePending = 1;
      if (PgnLineNumber - start_line >= kGroupLineLimit) {
        PrintMasked(kShowAlways, "ERROR.  comment spans over 100 lines, starting at line %d\n", start_line);
        complete = true;
      }
    }
    if (complete) break;
  }
  if (mode == kPgnSuggestMode && candidate[0]) {
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", candidate);
    return kPgnSuggestion;
  }
  return kReadOn;
}

// "{... play n}" right after the move on its line.
int PlayCountAfterToken(const LineSource& source) {
  size_t at = PgnPendingAt + strspn(PgnLineBuffer + PgnPendingAt, " ");
  // The comment may begin or end in the next segment of the line.
  const char first = PgnLineBuffer[at];
  if ((!first || (first == '{' && !strchr(PgnLineBuffer + at, '}'))) && ExtendSegment(source, at))
    at = strspn(PgnLineBuffer, " ");
  const char* rest = PgnLineBuffer + at;
  if (*rest != '{' || !strchr(rest, '}')) return 0;
  const char* play = strstr(rest, "play");
  if (!play) return 0;
  return atoi(play + 4);
}

int NextToken(const LineSource& source, int mode) {
  PgnPlayCount = 0;
  if (!source.file && !source.lines) {
    PgnLineNumber = 0;
    PgnLinePending = 0;
    PgnLineEnded = true;
    return 0;
  }
  if (mode == kPgnLineNumber) return PgnLineNumber;
  if (mode == kPgnDropLine) {
    PgnLinePending = 0;
    DropRestOfLine(source);
    mode = kPgnSkipGroups;
  }
  char word[kInputBufferSize];
  for (;;) {
    if (!PgnLinePending) {
      bool starts_line = false;
      if (!ReadNextSegment(source, &starts_line)) return kPgnEndOfFile;
      if (starts_line && PgnLineBuffer[strspn(PgnLineBuffer, " ")] == '[') {
        const int kind = TakeTagLine();
        // The rest of an overlong tag line is no movetext.
        DropRestOfLine(source);
        if (kind != kReadOn) return kind;
        continue;
      }
      PgnLinePending = 1;
    }
    if (!TakePendingWord(source, word, sizeof(word))) continue;
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", word);
    if (word[0] == '{' || word[0] == '(') {
      const int kind = TakeGroup(source, word, sizeof(word), mode);
      if (kind != kReadOn) return kind;
      continue;
    }
    const char* rest = SkipMoveNumber(word);
    if (isalpha(static_cast<unsigned char>(*rest)) || strchr(rest, '-')) {
      snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", rest);
      PgnPlayCount = PlayCountAfterToken(source);
      return kPgnMoveToken;
    }
  }
}

}  // namespace

void StorePgnTagLine(const char* line) {
  snprintf(PgnLineBuffer, sizeof(PgnLineBuffer), "%s", line);
  TakeTagLine();
}

int NextPgnTokenFromFile(FILE* file, int mode) { return NextToken(LineSource{file, nullptr}, mode); }

int NextPgnTokenFromSource(PgnLineSource source, int mode) { return NextToken(LineSource{nullptr, source}, mode); }

MoveCode PgnTokenToMove(SearchBlock* tree, const char* text, int ply, int wtm) {
  const char* rest = SkipMoveNumber(text);
  const bool castling = IsZeroCastling(rest);
  if (!castling) rest += strspn(rest, "0123456789./-");
  if (!castling && !isalpha(static_cast<unsigned char>(*rest))) return 0;
  if (strcmp(rest, "exit") == 0) return -1;
  char move[kWordSize];
  snprintf(move, sizeof(move), "%s", rest);
  return ParseMoveText(tree, move, ply, wtm, 1, 0);
}

bool IsResultMoveToken(const char* token) {
  return strcmp(token, "-0") == 0 || strcmp(token, "-1") == 0 || strcmp(token, "/2-1/2") == 0;
}
