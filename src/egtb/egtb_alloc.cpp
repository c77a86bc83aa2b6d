/*
 * Wraps malloc so that callers need no null check of their own.
 */
#include "egtb/egtb_alloc.h"

#include <cstdio>
#include <cstdlib>

void* EgtbAllocateOrExit(size_t bytes) {
  // malloc(0) may return null, which would look like a failure.
  void* memory = malloc(bytes ? bytes : 1);
  if (!memory) {
    printf("*** Cannot allocate %d bytes of memory\n", static_cast<int>(bytes));
    fflush(stdout);
    exit(1);
  }
  return memory;
}
