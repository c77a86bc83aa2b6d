// Per-class file state of the registered tablebase files: names, open streams,
// compressed-file tables, file locks and cache buckets. Registration fills it;
// the block cache reads it. Also the memory counter of the compressed files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "egtb/egtb_classes.h"

struct EmdFileTables;
struct BlockBucket;

inline constexpr int kEgtbMaxFilePieces = 18;
inline constexpr int kEgtbSides = 2;

struct EgtbClassFiles {
  char* fileName[kEgtbSides][kEgtbMaxFilePieces];
  int32_t fileLock[kEgtbSides];
  FILE* fileHandle[kEgtbSides][kEgtbMaxFilePieces];
  EmdFileTables* emdTables[kEgtbSides][kEgtbMaxFilePieces];
  BlockBucket* blockBuckets[kEgtbSides];
  // Set by a failed read (a shared word): the piece counts as missing while its
  // name stays in place for the threads still reading it.
  int32_t pieceFailed[kEgtbSides][kEgtbMaxFilePieces];
};

// Index = class id (0 unused).
extern EgtbClassFiles EgtbClassFileTable[kEgtbClassCount + 1];

// Bytes of compressed-file tables and decode workspaces.
extern uint64_t EgtbMemoryBytes;

// 1 when the piece has a registered name and no read of it has failed.
int EgtbFilePieceUsable(const EgtbClassFiles* files, int side, int piece);
