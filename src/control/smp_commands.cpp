#include "control/smp_commands.h"

#include <climits>
#include <cstdio>

#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/output.h"
#include "search/search_globals.h"
#include "search/smp.h"
#include "search/spin_lock.h"

namespace {

// smpnice and smproot are switches.
constexpr int kSwitchOff = 0;
constexpr int kSwitchOn = 1;

// The command's value word when it lies within low..high. A missing word or
// a value the search cannot use prints the usage line and changes nothing:
// these settings are read by a search that may be running.
bool ReadSettingValue(const char* usage, int low, int high, int* value) {
  if (CommandWordCount >= 2) {
    const int read = ReadIntegerArgument(CommandWords[1]);
    if (read >= low && read <= high) {
      *value = read;
      return true;
    }
  }
  printf("%s", usage);
  return false;
}

}  // namespace

CommandResult SmpmtCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  smpmt=<threads>\n");
    return kHandled;
  }
  int threads = ReadIntegerArgument(CommandWords[1]);
  if (threads < 0) {
    PrintMasked(kShowAlways, "ERROR - the number of threads can not be negative.\n");
    return kHandled;
  }
  if (threads > kMaxSearchThreads) {
    PrintMasked(kShowAlways, "ERROR - Vorlan was compiled with CPUS=%d.", kMaxSearchThreads);
    PrintMasked(kShowAlways, "  mt can not exceed this value.\n");
    threads = kMaxSearchThreads;
  }
  MaxThreads = threads;
  if (threads == 0)
    PrintMasked(kShowGeneral, "parallel threads disabled.\n");
  else
    PrintMasked(kShowGeneral, "max threads set to %d\n", threads);
  // Workers beyond the new count end now, and are gone when this returns.
  EndWorkerThreadsFrom(threads < 1 ? 1 : threads);
  return kHandled;
}

CommandResult SmpminCommand(SearchBlock*) {
  int percent = 0;
  if (!ReadSettingValue("usage:  smpmin <percent>\n", kSmpMinimumDepthLowest, kSmpMinimumDepthHighest, &percent))
    return kHandled;
  SharedStore(SmpMinimumDepth, percent);
  PrintMasked(kShowGeneral, "minimum thread depth set to %d%%\n", percent);
  return kHandled;
}

CommandResult SmpgroupCommand(SearchBlock*) {
  int threads = 0;
  if (!ReadSettingValue("usage:  smpgroup <threads>\n", kSmpGroupSizeLowest, INT_MAX, &threads)) return kHandled;
  SharedStore(SmpGroupSize, threads);
  PrintMasked(kShowGeneral, "maximum thread group size set to %d\n", threads);
  return kHandled;
}

CommandResult SmpniceCommand(SearchBlock*) {
  int nice = 0;
  if (!ReadSettingValue("usage:  smpnice 0|1\n", kSwitchOff, kSwitchOn, &nice)) return kHandled;
  SharedStore(SmpNiceMode, nice);
  PrintMasked(kShowGeneral, "%s",
              nice ? "SMP terminate extra processes when idle\n" : "SMP keep extra processes when idle\n");
  return kHandled;
}

CommandResult SmprootCommand(SearchBlock*) {
  int root = 0;
  if (!ReadSettingValue("usage:  smproot 0|1\n", kSwitchOff, kSwitchOn, &root)) return kHandled;
  SharedStore(SmpSplitAtRoot, root);
  PrintMasked(kShowGeneral, "%s", root ? "SMP search split at ply >= 1\n" : "SMP search split at ply > 1\n");
  return kHandled;
}
