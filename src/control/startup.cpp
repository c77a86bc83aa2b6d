#include "control/startup.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/game_side.h"
#include "board/tables.h"
#include "book/book.h"
#include "control/clock_state.h"
#include "control/draw_resign_state.h"
#include "control/file_state.h"
#include "control/game_files.h"
#include "control/game_loop.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/new_game.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "control/personality_file.h"
#include "control/read_file.h"
#include "control/search_input.h"
#include "control/setup.h"
#include "eval/evaluate.h"
#include "search/search_globals.h"
#include "search/smp.h"
#include "search/spin_lock.h"
#include "search/transposition.h"

namespace {

// An unset variable leaves the directory as it was. The target must have room for kDirectorySize
// bytes; a value of kDirectorySize - 1 characters is the longest that fits with its terminator.
void CopyDirectoryFromEnvironment(const char* variable, char* directory) {
  const char* value = getenv(variable);
  if (!value) return;
  // A cut directory would name some other place: refuse it whole.
  if (strlen(value) >= static_cast<size_t>(kDirectorySize)) {
    printf("ERROR %s is longer than %d characters, ignored\n", variable, kDirectorySize - 1);
    return;
  }
  snprintf(directory, kDirectorySize, "%s", value);
}

// ".vorlanrc" here, else in the user's home directory (the password entry's,
// or $HOME when there is none); a directory of that name counts as none.
FILE* OpenStartupFile() {
  if (FILE* f = OpenFileForReading(".vorlanrc", nullptr)) return f;
  const char* home = nullptr;
  if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  if (!home || !*home) home = getenv("HOME");
  if (!home) return nullptr;
  const std::string path = std::string(home) + "/.vorlanrc";
  return OpenFileForReading(path.c_str(), nullptr);
}

// Runs the start-up file's lines that contain "path" (with_path) or those
// that do not. Lines are read until the file ends or a line (its `exit`)
// gives input back to standard input.
void StartupFilePass(bool with_path) {
  FILE* file = OpenStartupFile();
  if (!file) return;
  SwitchInputStream(file);
  while (InputStream != ConsoleInput) {
    if (TakeInputLine(1, CommandLineBuffer) < 0) break;
    // Each line belongs to exactly one of the two passes. A plain `exit` line lacks "path", so the
    // first pass skips it and still reads path lines standing below it; it can stop only the
    // second pass.
    if ((strstr(CommandLineBuffer, "path") != nullptr) != with_path) continue;
    if (DispatchCommandLine(block0) == kNotACommand) {
      printf("ERROR \"%s\" is unknown rc-file option\n", CommandLineBuffer);
      fflush(stdout);
    }
  }
  SwitchInputStream(nullptr);
}

// The dispatcher reads its line from CommandLineBuffer, so the argument is copied there first, as
// if it had been typed.
void RunArgument(const char* argument) {
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", argument);
  if (DispatchCommandLine(block0) == kNotACommand) {
    printf("ERROR \"%s\" is unknown command-line option\n", argument);
    fflush(stdout);
  }
}

SearchBlock* AllocateBlockZero() {
  // 128-byte alignment keeps the record's hot fields off shared cache lines.
  const size_t size = (sizeof(SearchBlock) + 127) / 128 * 128;
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: a
  // record of 1000 bytes would ask for (1000 + 127) / 128 * 128 = 1024.
  void* memory = aligned_alloc(128, size);
  if (!memory) {
    printf("ERROR, unable to allocate the search record, exiting\n");
    exit(1);
  }
  memset(memory, 0, size);
  SearchBlock* tree = static_cast<SearchBlock*>(memory);
  tree->in_use = 1;
  tree->thread_id = 0;
  tree->stop = 0;
  tree->split_thread_count = 0;
  tree->ply = 1;
  return tree;
}

}  // namespace

// Puts the locks into their released state before any worker can exist; block0 must already be
// allocated, as one of the locks lives in it. Workers are created detached, so they cannot be
// joined, and their end has to be tracked by other means.
void PrepareThreadAttributes() {
  SpinLockRelease(&ThreadTableLock);
  SpinLockRelease(&ConsoleOutputLock);
  SpinLockRelease(&RootBestLock);
  SpinLockRelease(&block0->SplitPointLock);
  pthread_attr_init(&WorkerThreadAttributes);
  pthread_attr_setdetachstate(&WorkerThreadAttributes, PTHREAD_CREATE_DETACHED);
}

// Runs once, after the path arguments and path lines, so that the files opened here are looked for
// in the chosen directories. The tables are built before the start position is set up.
void StartupSetup() {
  BuildSliderAttackTables();
  PrepareThreadAttributes();
  BuildBitMaskTables();
  FillZobristKeys();
  BuildAttackTables();
  BuildPawnStructureMasks();
  ResetToStartPosition(block0);
  ResetKillersAndRepetitionList();
  block0->last[0] = block0->last[1] = block0->move_list;
  OpenBookFiles();
  OpenNumberedGameFiles();
  // Sizes the tables, wipes them and sets their index masks; a failed
  // allocation is reported there and leaves both tables empty.
  AllocateHashTablesAtStartup();
  // Only the main thread searches yet, and it searches in block 0: the
  // records of further threads are reserved by the parallel search itself.
  BuildKingSafetyTable();
}

// One SIGCHLD may stand for several children that ended close together, so the loop reaps until
// waitpid finds no more. WNOHANG keeps it from blocking on a child still running. errno is saved
// because the interrupted code may be about to read it.
void ReapChildProcesses(int) {
  const int saved = errno;
  // Armed again on entry, since some systems put the default action back when a signal is
  // delivered.
  signal(SIGCHLD, ReapChildProcesses);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

void RunProgram(int argc, char** argv) {
  // A write past the file-size limit then fails like a full disk and is
  // reported, instead of ending the program.
  signal(SIGXFSZ, SIG_IGN);
  CopyDirectoryFromEnvironment("VORLAN_BOOK_PATH", BookDirectory);
  CopyDirectoryFromEnvironment("VORLAN_LOG_PATH", LogDirectory);
  CopyDirectoryFromEnvironment("VORLAN_TB_PATH", TablebaseDirectoryList);
  if (getenv("VORLAN_XBOARD") || (argc > 1 && strcmp(argv[1], "xboard") == 0)) {
    PrintMasked(kShowAlways, "feature done=0\n");
    FeaturesSent = 0;
  }
  block0 = AllocateBlockZero();
  InputStream = ConsoleInput;
  for (int i = 1; i < argc; i++) {
    if (!strstr(argv[i], "path") && !strstr(argv[i], "log")) continue;
    RunArgument(argv[i]);
    DisplayBoardCopy = block0->position;
  }
  StartupFilePass(true);
  StartupSetup();
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "c") == 0 || strstr(argv[i], "path")) continue;
    RunArgument(argv[i]);
  }
  DisplayBoardCopy = block0->position;
  MovePlayedInGame = 0;
  StartupFilePass(false);
  InputStream = ConsoleInput;
  if (XboardMode) signal(SIGINT, SIG_IGN);
  signal(SIGCHLD, ReapChildProcesses);
  const int cpus = MaxThreads > 1 ? MaxThreads : 1;
  PrintMasked(kShowGeneral, "\nVorlan v%s (%d cpus)\n\n", VersionText, cpus);
  if (IcsMode) {
    printf("*whisper Hello from Vorlan v%s! (%d cpus)\n", VersionText, cpus);
    fflush(stdout);
  }
  BeginNewGame(1);
  if (FILE* f = OpenFileForReading("vorlan.cpf", nullptr)) {
    fclose(f);
    PrintMasked(kShowAlways, "using default personality file \"vorlan.cpf\"\n");
    LoadPersonalityFile("vorlan.cpf");
  }
  InputDuringSearchHandler = HandleInputDuringSearch;
  RunGameLoop();
}
