// The tag texts of the current game (ResultText lives with the game state),
// and the one rule for storing a tag text.
#pragma once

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

// Stores value into a tag text (or ResultText), cut to 127 characters.
void StorePgnTagText(char* tag, const char* value);
