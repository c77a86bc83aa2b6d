#include "control/speech.h"

#include <spawn.h>
#include "control/display_state.h"

extern char** environ;

void SpeakWord(const char* word) {
  if (!SpeechEnabled) return;
  // Leading blanks only separated words on a shell line.
  while (*word == ' ') word++;
  char program[] = "./speak";
  char text[64];
  int n = 0;
  while (word[n] && n < static_cast<int>(sizeof(text)) - 1) {
    text[n] = word[n];
    n++;
  }
  text[n] = 0;
  char* argv[] = {program, text, nullptr};
  // No shell, no wait: the SIGCHLD handler reaps the child.
  pid_t child;
  posix_spawn(&child, program, nullptr, nullptr, argv, environ);
}
