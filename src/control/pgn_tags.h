// The tag texts of the current game (ResultText lives with the game state),
// and the one rule for storing a tag text.
#pragma once

#include <cstdio>

constexpr int kPgnTagSize = 128;  // 127 characters and the terminator

struct PgnTagTexts {
  char event[kPgnTagSize];
  char site[kPgnTagSize];
  char round[kPgnTagSize];
  char date[kPgnTagSize];
  char white[kPgnTagSize];
  char white_elo[kPgnTagSize];
  char black[kPgnTagSize];
  char black_elo[kPgnTagSize];
};
extern PgnTagTexts PgnTags;

// The text a tag name (compared exactly) is kept in: one of PgnTags, or
// ResultText for "Result"; nullptr for any other name.
char* PgnTagTextByName(const char* name);

// Stores value into a tag text (or ResultText), cut to 127 characters. A
// result other than exactly "1-0", "0-1", "1/2-1/2" or "*" is stored as "*".
void StorePgnTagText(char* tag, const char* value);

// Writes [name "value"]suffix and a newline, with '"' and '\\' in the value
// escaped as PGN readers expect.
void WritePgnTagLine(FILE* out, const char* name, const char* value, const char* suffix);

// The unknown-value tags ("?", "????.??.??", empty ratings) and result "*"
// of a game read without tags of its own.
void ResetPgnTagsToUnknown();
