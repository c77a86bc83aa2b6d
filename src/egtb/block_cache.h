// The shared cache of 8192-byte tablebase blocks: every tablebase read goes
// through it, a miss loads the block from the class side's plain or compressed
// file into the least recently used slot. Safe on every search thread.
// Lock order: a bucket lock before the list lock; a file lock with no cache
// lock held; the workspace-pool lock briefly, alone or inside a file lock.
#pragma once

#include <cstdint>

#include "egtb/emd_reader.h"

inline constexpr int kEgtbBucketsPerSide = 32;
// A block buffer: the data and the spare a decoded short copy may run into.
inline constexpr int kEgtbBlockBufferBytes = kEmdBlockBytes + kEmdOutputSpare;
// Split classes: 2^18 blocks (2^31 bytes) per file piece.
inline constexpr int kEgtbPieceBlockBits = 18;
inline constexpr int kEgtbNoValue = 0x7FFF;
inline constexpr int kEmdWorkspacePoolSize = 1024;

struct CachedBlock {
  int32_t classId;
  int32_t side;
  int32_t blockNumber;  // over the side's whole table, all pieces counted
  int32_t validBytes;   // bytes read or decoded; the rest of the block holds no value
  CachedBlock* older;   // toward the LRU end; also the free-list link
  CachedBlock* newer;
  CachedBlock* chainNext;
  CachedBlock* chainPrevious;
  uint8_t* data;
};

// Cache bytes one block takes, header and buffer: the least cache that holds a block.
inline constexpr uint64_t kEgtbCacheBytesPerBlock = sizeof(CachedBlock) + kEgtbBlockBufferBytes;

struct BlockBucket {
  int32_t lock;
  CachedBlock* head;
};

struct EgtbBlockCache {
  uint8_t* area;
  int64_t blockCount;  // 0: no cache
  CachedBlock* mruHead;
  CachedBlock* lruTail;
  CachedBlock* freeList;
};

extern EgtbBlockCache EgtbCache;
// Guards the MRU/LRU list and the free list.
extern int32_t EgtbCacheListLock;

// A null entry is a workspace in use (or never filled).
extern EmdBlockWorkspace* EmdBlockWorkspacePool[kEmdWorkspacePoolSize];
extern int32_t EmdWorkspacePoolLock;

// 1 when a cache of at least one block was laid out in the area, else 0 (no cache).
int ResizeEgtbCache(void* area, uint64_t bytes);
void ResetEgtbBlockCache();
// The byte at position of the block as -128 .. 127, or kEgtbNoValue. A file
// that fails to open, read or decode is dropped with one message naming it.
int ReadEgtbByteCached(int class_id, int side, int32_t block_number, int position);
void CloseAllEgtbFiles();
void CloseEgtbClassSideFiles(int class_id, int side);

// Fills every empty pool slot with a workspace; the first error code, else 0.
int FillEmdBlockWorkspacePool();
void FreeEmdBlockWorkspacePool();
