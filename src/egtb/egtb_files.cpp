/*
 * Holds the file state of the classes, zeroed at start, and tells whether a file piece can be
 * read.
 */
#include "egtb/egtb_files.h"

#include "search/spin_lock.h"

EgtbClassFiles EgtbClassFileTable[kEgtbClassCount + 1] = {};
uint64_t EgtbMemoryBytes = 0;

int EgtbFilePieceUsable(const EgtbClassFiles* files, int side, int piece) {
  return files->fileName[side][piece] != nullptr && SharedLoad(files->pieceFailed[side][piece]) == 0;
}
