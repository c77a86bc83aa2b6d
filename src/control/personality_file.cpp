/*
 * Saves the parameter table as a list of personality commands and loads such a file by running its
 * lines through the command interpreter. Loading reuses the interpreter's global word list and
 * line buffer, so the words of the command that started it are overwritten. A saved file needs no
 * parser of its own, because its rows have the form that the row-setting command accepts.
 */
#include "control/personality_file.h"

#include <cstdio>
#include <cstring>

#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/output.h"
#include "control/read_file.h"
#include "control/written_file.h"
#include "eval/parameters.h"

namespace {

bool IsPersonalityRow(const CommandEntry* entry) {
  return entry && entry->word && strcmp(entry->word, "personality") == 0;
}

void PersonalityFileName(const char* name, char* path, size_t size) {
  // The extension is looked for anywhere in the name: "fast" becomes "fast.cpf", while
  // "fast.cpf.old" stays as it is.
  snprintf(path, size, strstr(name, ".cpf") ? "%s" : "%s.cpf", name);
}

}  // namespace

PersonalityForm ClassifyPersonalityWords() {
  // list and save need an exact word count, load does not. Whatever matches none of these is taken
  // as a row to set, so bad input is left for that command to report.
  if (CommandWordCount == 2 && strcmp(CommandWords[1], "list") == 0) return PersonalityForm::kList;
  if (strcmp(CommandWords[1], "load") == 0) return PersonalityForm::kLoad;
  if (CommandWordCount == 3 && strcmp(CommandWords[1], "save") == 0) return PersonalityForm::kSave;
  return PersonalityForm::kSetRow;
}

void LoadPersonalityFile(const char* name) {
  char path[kInputBufferSize];
  PersonalityFileName(name, path, sizeof(path));
  PrintMasked(kShowGeneral, "Loading personality file %s\n", path);
  // Read-only: a write-protected file must still load.
  FILE* file = OpenFileForReading(path, nullptr);
  if (!file) return;
  // While this is set, the row command does not print the old and new value of a scalar. It is set
  // only after the file has opened, so the early return cannot leave it on.
  PersonalityLoading = 1;
  static char line[kInputBufferSize];
  while (fgets(line, kMaxLineLength + 1, file)) {
    if (char* p = strchr(line, '\n')) *p = 0;
    if (char* p = strstr(line, "->")) *p = 0;
    // A blank is a separator, so lines ending in CR LF split cleanly.
    if (char* p = strchr(line, '\r')) *p = ' ';
    CommandWordCount = SplitLineIntoWords(line, CommandWords, " \t;=/");
    // The count is tested first, as an empty line has no first word to look at.
    if (CommandWordCount == 0 || CommandWords[0][0] == '#') continue;
    // The closing exit ends this file only: the input being read goes on.
    if (strcmp(CommandWords[0], "exit") == 0) break;
    // Only rows are set from a file: a load inside it (the file itself, say)
    // would never end.
    if (!IsPersonalityRow(FindCommandEntry(CommandWords[0], CommandWords[1])) ||
        ClassifyPersonalityWords() != PersonalityForm::kSetRow) {
      PrintMasked(kShowAlways, "ERROR.  personality file %s: \"%s\" ignored\n", path, line);
      continue;
    }
    TakeConsoleLineMark();
    // DispatchCommandLine is given no text; the line reaches it through this buffer.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
    DispatchCommandLine(block0);
  }
  PersonalityLoading = 0;
  fclose(file);
}

bool SavePersonalityFile(const char* name) {
  char path[kInputBufferSize];
  PersonalityFileName(name, path, sizeof(path));
  FILE* file = OpenWrittenFile(path, "ERROR.  Unable to open %s for writing\n", name);
  if (!file) return false;
  printf("saving to file \"%s\"\n", path);
  fflush(stdout);
  fprintf(file, "# Vorlan v%s personality file\n", VersionText);
  for (int row = 0; row < kParameterRows; row++) {
    const PersonalityParameter& p = PersonalityParameterTable[row];
    const int count = ParameterRowValueCount(row);
    if (!p.description || !p.value || count == 0) continue;
    // Row 7 with the value 25 is written as "personality   7      25", which splits back into
    // three words. Other kinds list all their values on one line, since the row command demands
    // the full count.
    if (p.kind == kParamScalar) {
      fprintf(file, "personality %3d %7d\n", row, p.value[0]);
      continue;
    }
    fprintf(file, "personality %3d ", row);
    for (int i = 0; i < count; i++) fprintf(file, "%d ", p.value[i]);
    fprintf(file, "\n");
  }
  fprintf(file, "exit\n");
  return CloseWrittenFile(file, path);
}
