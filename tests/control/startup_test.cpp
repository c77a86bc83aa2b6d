// The start-up road of the engine program: banner, the two argument and
// start-up file passes, their error texts, and the default personality file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine_process.h"
#include "test_support.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct StartupRun {
  std::string output;
  int status;
};

StartupRun RunStartup(const std::vector<std::string>& args, const std::string& dir, const std::string& input,
                      std::vector<std::string> env = {}) {
  env.push_back("VORLAN_LOG_PATH=" + dir);
  env.push_back("HOME=" + dir);
  EngineProcess engine(args, env, dir);
  engine.Send(input);
  engine.CloseInput();
  const int status = engine.WaitExit(30);
  return {engine.Output(), status};
}

// Only the missing book files are reported before the banner.
TEST(Startup, PrintsTheBannerFirst) {
  const StartupRun run = RunStartup({}, MakeTempDirectory(), "quit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("unable to open book file [./book.bin].\nbook is disabled\n"
                             "unable to open book file [./books.bin].\n"
                             "\nVorlan v22.8 KT (1 cpus)\n\nWhite(1): ",
                             0),
            0u)
      << run.output;
}

TEST(Startup, XboardEnvironmentAnnouncesFeaturesFirst) {
  const StartupRun run = RunStartup({}, MakeTempDirectory(), "quit\n", {"VORLAN_XBOARD=1"});
  EXPECT_EQ(run.output.rfind("feature done=0\n", 0), 0u) << run.output;
}

// Arguments with "log" run in both passes, others only after the set-up, and
// a bare "c" never.
TEST(Startup, UnknownArgumentsAreReportedOncePerPass) {
  const StartupRun run = RunStartup({"zzqq", "logzzqq", "c"}, MakeTempDirectory(), "quit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountOccurrences(run.output, "ERROR \"zzqq\" is unknown command-line option\n"), 1) << run.output;
  EXPECT_EQ(CountOccurrences(run.output, "ERROR \"logzzqq\" is unknown command-line option\n"), 2);
  EXPECT_EQ(CountOccurrences(run.output, "\"c\""), 0);
  EXPECT_EQ(run.output.find("not available"), std::string::npos) << "\"c\" must not run";
}

// The second pass stops at the file's exit; nothing in the file reaches the
// shell.
TEST(Startup, StartupFileRunsItsCommandsButNoShellEscape) {
  const std::string dir = MakeTempDirectory();
  WriteTextFile(dir + "/.vorlanrc", "bogusrc\n!touch shell_ran\nponder off\nexit\nafterexit\n");
  const StartupRun run = RunStartup({}, dir, "quit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountOccurrences(run.output, "ERROR \"bogusrc\" is unknown rc-file option\n"), 1) << run.output;
  EXPECT_EQ(CountOccurrences(run.output, "pondering disabled.\n"), 1);
  EXPECT_EQ(run.output.find("afterexit"), std::string::npos);
  EXPECT_FALSE(Exists(dir + "/shell_ran"));
}

// The password entry's home comes first; $HOME serves only when there is no
// entry. So the engine runs as a user id without one, with a temporary HOME
// (as root, which CI is).
TEST(Startup, StartupFileInTheHomeDirectoryWhenNoneIsHere) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run the engine as a user without a password entry";
  int uid = 60000;
  while (getpwuid(static_cast<uid_t>(uid))) uid++;
  const std::string dir = MakeTempDirectory();
  const std::string home = MakeTempDirectory();
  WriteTextFile(home + "/.vorlanrc", "homebogus\n");
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(home.c_str(), 0755), 0);
  ASSERT_EQ(chmod((home + "/.vorlanrc").c_str(), 0644), 0);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir, "HOME=" + home}, dir, false, uid);
  engine.Send("quit\n");
  ASSERT_EQ(engine.WaitExit(30), 0) << engine.Output();
  EXPECT_EQ(CountOccurrences(engine.Output(), "ERROR \"homebogus\" is unknown rc-file option\n"), 1) << engine.Output();
}

// Only personality lines and comments run; the closing exit ends the file
// and leaves standard input alone.
TEST(Startup, DefaultPersonalityFileRunsOnlyPersonalityLines) {
  const std::string dir = MakeTempDirectory();
  WriteTextFile(dir + "/vorlan.cpf",
                "# Vorlan v22.8 KT personality file\npersonality  23       5\n!touch shell_ran\nponder off\nexit\n");
  const StartupRun run = RunStartup({}, dir, "sd 2\nponder off\npersonality list\ne4\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("using default personality file \"vorlan.cpf\"\nLoading personality file vorlan.cpf\n"),
            std::string::npos)
      << run.output;
  // The row line ran (silently, as loading does): the listing shows its value.
  EXPECT_EQ(CountOccurrences(run.output, " 23  draw score                                  5\n"), 1) << run.output;
  EXPECT_EQ(CountOccurrences(run.output, "old:"), 0);
  EXPECT_EQ(CountOccurrences(run.output, "pondering disabled.\n"), 1) << "only the typed ponder off runs";
  EXPECT_FALSE(Exists(dir + "/shell_ran"));
  EXPECT_NE(run.output.find("Black(1): "), std::string::npos) << "typed input was kept";
}

}  // namespace
