// Helpers for the command-machinery tests: capturing standard output, feeding
// input through pipes, and running the engine program on a script.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/game_state.h"
#include "control/input.h"
#include "control/interpreter.h"

// Redirects descriptor 1 (standard output and the masked print) into a file.
class StdoutCapture {
 public:
  StdoutCapture() {
    fflush(stdout);
    saved_ = dup(1);
    file_ = tmpfile();
    dup2(fileno(file_), 1);
  }
  ~StdoutCapture() {
    if (saved_ >= 0) Finish();
  }
  std::string Finish() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
    std::string text;
    rewind(file_);
    for (int c; (c = fgetc(file_)) != EOF;) text += static_cast<char>(c);
    fclose(file_);
    return text;
  }

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

// Runs one command line through the interpreter; answers what it printed and
// stores the interpreter's result in *result when asked.
inline std::string DispatchCaptured(SearchBlock* tree, const std::string& line, int* result = nullptr) {
  StdoutCapture capture;
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line.c_str());
  const int r = DispatchCommandLine(tree);
  if (result) *result = r;
  return capture.Finish();
}

// A read stream holding text, backed by a pipe so that read() works on it.
inline FILE* StreamWithText(const std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fds[1]);
  return fdopen(fds[0], "r");
}

// Makes text the console's input (as if typed on standard input).
inline void UseConsoleText(const std::string& text) {
  if (ConsoleInput != stdin) fclose(ConsoleInput);
  ConsoleInput = StreamWithText(text);
  InputStream = ConsoleInput;
  ConsoleInputEnded = 0;
  DiscardPendingInput();
}

inline void RestoreConsole() {
  SwitchInputStream(nullptr);
  if (ConsoleInput != stdin) fclose(ConsoleInput);
  ConsoleInput = stdin;
  InputStream = stdin;
  ConsoleInputEnded = 0;
  DiscardPendingInput();
}

struct EngineRun {
  std::string output;
  int status;
};

// Runs the engine program with script on its standard input.
inline EngineRun RunEngine(const std::string& script) {
  char path[] = "/tmp/vorlan_script_XXXXXX";
  const int fd = mkstemp(path);
  FILE* f = fdopen(fd, "w");
  fputs(script.c_str(), f);
  fclose(f);
  // The numbered log and game files of the run go to a directory of its own.
  static const std::string log_dir = [] {
    char dir[] = "/tmp/vorlan_logs_XXXXXX";
    return std::string(mkdtemp(dir) ? dir : "/tmp");
  }();
  const std::string command = "VORLAN_LOG_PATH=" + log_dir + " " + std::string(VORLAN_ENGINE) + " < " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  EngineRun run{"", -1};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  remove(path);
  return run;
}
