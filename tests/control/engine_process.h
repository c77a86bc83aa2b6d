// Runs the engine program as a child with its standard input on a pipe or a
// terminal, so that a test can converse with it: write lines, wait for text.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class EngineProcess {
 public:
  // env: "NAME=value" entries added to the environment; dir: working
  // directory of the child (empty: unchanged); terminal: standard input is
  // a terminal without echo instead of a pipe; uid: the user id the child
  // runs as (-1: unchanged; needs root); file_size_limit: the largest file
  // the child may write (ulimit -f), with the signal of a larger write at its
  // default, so that the engine itself must ignore it.
  EngineProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir,
                bool terminal = false, int uid = -1, rlim_t file_size_limit = RLIM_INFINITY) {
    int in[2] = {-1, -1}, out[2];
    if (pipe(out) != 0) return;
    int slave = -1;
    if (terminal) {
      input_ = posix_openpt(O_RDWR | O_NOCTTY);
      grantpt(input_);
      unlockpt(input_);
      slave = open(ptsname(input_), O_RDWR | O_NOCTTY);
      termios t;
      tcgetattr(slave, &t);
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(slave, TCSANOW, &t);
    } else {
      if (pipe(in) != 0) return;
      input_ = in[1];
    }
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      dup2(terminal ? slave : in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      // The child must not hold the test's ends, or input never ends.
      for (int fd = 3; fd < 256; fd++) close(fd);
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
      if (uid >= 0 && setuid(static_cast<uid_t>(uid)) != 0) _exit(125);
      signal(SIGXFSZ, SIG_DFL);
      if (file_size_limit != RLIM_INFINITY) {
        const rlimit limit = {file_size_limit, file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
      }
      for (const std::string& e : env) putenv(strdup(e.c_str()));
      std::vector<char*> argv;
      argv.push_back(strdup(VORLAN_ENGINE));
      for (const std::string& a : args) argv.push_back(strdup(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (terminal)
      close(slave);
    else
      close(in[0]);
    close(out[1]);
    output_ = out[0];
  }
  ~EngineProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
  }

  void Send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(input_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void CloseInput() {
    close(input_);
    input_ = -1;
  }

  // Reads until pred(all output) holds, the output ends or seconds pass.
  template <typename Pred>
  bool WaitFor(Pred pred, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred(text_)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return pred(text_);
    }
    return true;
  }
  bool WaitForText(const std::string& needle, double seconds) {
    const size_t from = mark_;
    return WaitFor([&](const std::string& t) { return t.find(needle, from) != std::string::npos; }, seconds);
  }
  // Only output after this call counts for WaitForText.
  void Mark() { mark_ = text_.size(); }
  size_t MarkPosition() const { return mark_; }

  // Exit status, or -1 when the engine has not ended within seconds.
  int WaitExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      ReadSome(20);
      int status;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        while (ReadSome(50)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
    }
  }

  const std::string& Output() const { return text_; }

 private:
  bool ReadSome(int ms) {
    pollfd p = {output_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof(buffer));
    if (n <= 0) return false;
    text_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool exited_ = false;
  size_t mark_ = 0;
  std::string text_;
};

// A fresh empty directory under /tmp.
inline std::string MakeTempDirectory() {
  char path[] = "/tmp/vorlan_game_XXXXXX";
  return mkdtemp(path) ? std::string(path) : std::string();
}
