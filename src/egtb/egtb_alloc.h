// Memory for the tablebase tables: allocation that ends the process when it fails.
#pragma once

#include <cstddef>

// Never returns null: prints "*** Cannot allocate ..." and exits with status 1 instead.
void* EgtbAllocateOrExit(size_t bytes);
