#include "control/help_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "control/game_state.h"
#include "control/input.h"

namespace {

constexpr int kHelpLineSize = 128;  // lines are read 127 characters at a time
constexpr int kLinesPerPage = 23;

// Paging waits for a line: only a person at an idle console gets it. A wait
// would stall a running search on its clock, and swallow a piped line.
bool ShouldPage() { return !EngineIsBusy() && isatty(fileno(ConsoleInput)); }

}  // namespace

CommandResult HelpCommand(SearchBlock*) {
  FILE* file = fopen("vorlan.hlp", "r");
  if (!file) {
    printf("ERROR.  Unable to open \"vorlan.hlp\" -- help unavailable\n");
    fflush(stdout);
    return kHandled;
  }
  char topic[kWordSize];
  snprintf(topic, sizeof(topic), "%s", CommandWords[1]);
  char line[kHelpLineSize];
  if (topic[0]) {
    bool found = false;
    // "<end>" closes a section: it names no topic.
    while (!found && fgets(line, sizeof(line), file))
      found = line[0] == '<' && strncmp(line, "<end>", 5) != 0 && strstr(line, topic);
    if (!found) {
      printf("Sorry, no help available for \"%s\"\n", topic);
      fflush(stdout);
      fclose(file);
      return kHandled;
    }
  }
  int printed = 0;
  while (fgets(line, sizeof(line), file)) {
    line[strcspn(line, "\n")] = 0;
    if (strcmp(line, "<end>") == 0) break;
    printf("%s\n", line);
    if (++printed < kLinesPerPage) continue;
    printed = 0;
    if (!ShouldPage()) continue;
    printf("<return> for more...");
    fflush(stdout);
    static char answer[kInputBufferSize];
    if (TakeConsoleLine(answer) < 0) break;
  }
  fflush(stdout);
  fclose(file);
  return kHandled;
}
