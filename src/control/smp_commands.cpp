/*
 * Handles the console commands that tune the parallel search. Each takes a number from the second
 * command word, stores it in a search global and reports the result; without a number it prints
 * its usage and changes nothing. The thread count also acts on live workers, so that command alone
 * waits for the engine to be idle, while the others store their value even during a search.
 */
#include "control/smp_commands.h"

#include <cstdio>
#include <cstdlib>

#include "control/input_state.h"
#include "control/output.h"
#include "search/search_globals.h"
#include "search/smp.h"

CommandResult SmpmtCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  smpmt=<threads>\n");
    return kHandled;
  }
  // A running search must end first; the line is carried out after it.
  if (EngineIsBusy()) return kAbandonSearch;
  // atoi turns a word that is not a number into 0, so such a word disables parallel threads rather
  // than being refused.
  int threads = atoi(CommandWords[1]);
  if (threads < 0) {
    PrintMasked(kShowAlways, "ERROR - the number of threads can not be negative.\n");
    return kHandled;
  }
  // Too large a count is lowered, not refused: with a limit of 8, a request for 20 prints the
  // error and carries on as 8.
  if (threads > kMaxSearchThreads) {
    PrintMasked(kShowAlways, "ERROR - Vorlan was compiled with CPUS=%d.", kMaxSearchThreads);
    PrintMasked(kShowAlways, "  mt can not exceed this value.\n");
    threads = kMaxSearchThreads;
  }
  MaxThreads = threads;
  // 0 and 1 differ only in the message and the stored value; both end the workers from index 1 up.
  if (threads == 0)
    PrintMasked(kShowGeneral, "parallel threads disabled.\n");
  else
    PrintMasked(kShowGeneral, "max threads set to %d\n", threads);
  // Workers beyond the new count end now, and are gone when this returns.
  EndWorkerThreadsFrom(threads < 1 ? 1 : threads);
  return kHandled;
}

CommandResult SmpminCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  smpmin <percent>\n");
    return kHandled;
  }
  SmpMinimumDepth = atoi(CommandWords[1]);
  PrintMasked(kShowGeneral, "minimum thread depth set to %d%%\n", SmpMinimumDepth);
  return kHandled;
}

CommandResult SmpgroupCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  smpgroup <threads>\n");
    return kHandled;
  }
  SmpGroupSize = atoi(CommandWords[1]);
  PrintMasked(kShowGeneral, "maximum thread group size set to %d\n", SmpGroupSize);
  return kHandled;
}

CommandResult SmpniceCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  smpnice 0|1\n");
    return kHandled;
  }
  SmpNiceMode = atoi(CommandWords[1]);
  PrintMasked(kShowGeneral, "%s",
              SmpNiceMode ? "SMP terminate extra processes when idle\n" : "SMP keep extra processes when idle\n");
  return kHandled;
}

CommandResult SmprootCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  smproot 0|1\n");
    return kHandled;
  }
  SmpSplitAtRoot = atoi(CommandWords[1]);
  PrintMasked(kShowGeneral, "%s", SmpSplitAtRoot ? "SMP search split at ply >= 1\n" : "SMP search split at ply > 1\n");
  return kHandled;
}
