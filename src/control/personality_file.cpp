#include "control/personality_file.h"

#include <cstdio>
#include <cstring>

#include "control/game_state.h"
#include "control/input.h"
#include "control/interpreter.h"
#include "control/output.h"

namespace {
bool IsPersonalityRow(const CommandEntry* entry) {
  return entry && entry->word && strcmp(entry->word, "personality") == 0;
}
}  // namespace

void LoadPersonalityFile(const char* name) {
  char path[kInputBufferSize];
  snprintf(path, sizeof(path), strstr(name, ".cpf") ? "%s" : "%s.cpf", name);
  PrintMasked(128, "Loading personality file %s\n", path);
  // Read-only: a write-protected file must still load.
  FILE* file = fopen(path, "r");
  if (!file) return;
  PersonalityLoading = 1;
  static char line[kInputBufferSize];
  while (fgets(line, kMaxLineLength + 1, file)) {
    if (char* p = strchr(line, '\n')) *p = 0;
    if (char* p = strstr(line, "->")) *p = 0;
    if (char* p = strchr(line, '\r')) *p = ' ';
    const int words = SplitLineIntoWords(line, CommandWords, " \t;=/");
    if (words == 0 || CommandWords[0][0] == '#') continue;
    // The closing exit ends this file only: the input being read goes on.
    if (strcmp(CommandWords[0], "exit") == 0) break;
    if (!IsPersonalityRow(FindCommandEntry(CommandWords[0], CommandWords[1]))) {
      PrintMasked(4095, "ERROR.  personality file %s: \"%s\" ignored\n", path, line);
      continue;
    }
    TakeConsoleLineMark();
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
    DispatchCommandLine(block0);
  }
  PersonalityLoading = 0;
  fclose(file);
}
