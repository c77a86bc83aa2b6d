/*
 * Keeps the tag texts of the current game in fixed arrays, finds one by its PGN name and writes
 * tag lines. PgnTagTextByName hands out a pointer to the live array, which a caller can pass on to
 * StorePgnTagText. The reset stores through that same function, so its check on the result text
 * holds there too.
 */
#include "control/pgn_tags.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "control/game_state.h"

namespace {

// The four texts that may end a game's movetext.
bool IsGameResultText(const char* text) {
  for (const char* result : {"1-0", "0-1", "1/2-1/2", "*"})
    if (strcmp(text, result) == 0) return true;
  return false;
}

}  // namespace

// The texts follow the field order of PgnTagTexts: a field moved or inserted there shifts them.
PgnTagTexts PgnTags = {"?", "?", "?", "????.??.??", "unknown", "", "Vorlan 22.8 KT", ""};

char* PgnTagTextByName(const char* name) {
  struct Entry {
    const char* name;
    char* text;
  };
  const Entry entries[] = {
      {"Event", PgnTags.event},        {"Site", PgnTags.site},          {"Round", PgnTags.round},
      {"Date", PgnTags.date},          {"WhiteElo", PgnTags.white_elo}, {"White", PgnTags.white},
      {"BlackElo", PgnTags.black_elo}, {"Black", PgnTags.black},        {"Result", ResultText},
  };
  for (const Entry& e : entries)
    if (strcmp(e.name, name) == 0) return e.text;
  return nullptr;
}

void StorePgnTagText(char* tag, const char* value) {
  // The result is written after the moves of a saved or annotated game: any
  // other text there would be read back as moves.
  if (tag == ResultText && !IsGameResultText(value)) value = "*";
  // The "%s" keeps a percent sign in value as plain text instead of a conversion.
  snprintf(tag, kPgnTagSize, "%s", value);
}

void WritePgnTagLine(FILE* out, const char* name, const char* value, const char* suffix) {
  fprintf(out, "[%s \"", name);
  // For example, the value a"b is written as a\"b.
  for (const char* c = value; *c; c++) {
    if (*c == '"' || *c == '\\') fputc('\\', out);
    fputc(*c, out);
  }
  fprintf(out, "\"]%s\n", suffix);
}

void ResetPgnTagsToUnknown() {
  for (char* text : {PgnTags.event, PgnTags.site, PgnTags.round, PgnTags.white, PgnTags.black})
    StorePgnTagText(text, "?");
  StorePgnTagText(PgnTags.date, "????.??.??");
  StorePgnTagText(PgnTags.white_elo, "");
  StorePgnTagText(PgnTags.black_elo, "");
  StorePgnTagText(ResultText, "*");
}
