/*
 * Answers single-byte reads of tablebase files from block buffers that the search threads share. A
 * read searches the hash bucket of its class side. A hit moves the block to the front of its chain
 * and of the recency list; a miss takes a free or least recently used block, fills it from disk
 * with no cache lock held, then links it in, or puts it on the free list if loading failed. A
 * block being loaded is on no list, so only its loader touches it. ResizeEgtbCache has to lay out
 * the area before reads can succeed, and compressed files also need the workspace pool filled.
 */
#include "egtb/block_cache.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "board/messages.h"
#include "egtb/egtb_files.h"
#include "search/spin_lock.h"

EgtbBlockCache EgtbCache = {};
int32_t EgtbCacheListLock = 0;
EmdBlockWorkspace* EmdBlockWorkspacePool[kEmdWorkspacePoolSize] = {};
int32_t EmdWorkspacePoolLock = 0;

namespace {

constexpr uint32_t kEgtbPieceBlockMask = (1u << kEgtbPieceBlockBits) - 1;

// Each class side has its own buckets, so a chain mixes only block numbers equal modulo 32: blocks
// 1, 33 and 65 share bucket 1. The mask requires the bucket count to stay a power of two.
BlockBucket* BucketOf(int class_id, int side, int32_t block_number) {
  return &EgtbClassFileTable[class_id].blockBuckets[side][block_number & (kEgtbBucketsPerSide - 1)];
}

int ByteOfBlock(const CachedBlock* block, int position) {
  // The no-value mark 0x7FFF lies outside the signed byte range, so a caller cannot mistake it for
  // data.
  if (position < 0 || position >= block->validBytes) return kEgtbNoValue;
  return static_cast<int8_t>(block->data[position]);
}

// List lock held.
void UnlinkFromList(CachedBlock* block) {
  // A null newer link marks the head and a null older link the tail; there the list's end pointer
  // moves instead of a neighbour's link.
  if (block->newer)
    block->newer->older = block->older;
  else
    EgtbCache.mruHead = block->older;
  if (block->older)
    block->older->newer = block->newer;
  else
    EgtbCache.lruTail = block->newer;
  block->older = block->newer = nullptr;
}

// List lock held.
void InsertAtMru(CachedBlock* block) {
  block->newer = nullptr;
  block->older = EgtbCache.mruHead;
  if (EgtbCache.mruHead)
    EgtbCache.mruHead->newer = block;
  else
    EgtbCache.lruTail = block;
  EgtbCache.mruHead = block;
}

// Bucket lock held.
void UnlinkFromChain(BlockBucket* bucket, CachedBlock* block) {
  if (block->chainPrevious)
    block->chainPrevious->chainNext = block->chainNext;
  else
    bucket->head = block->chainNext;
  if (block->chainNext) block->chainNext->chainPrevious = block->chainPrevious;
  block->chainNext = block->chainPrevious = nullptr;
}

// Bucket lock held.
void InsertAtChainHead(BlockBucket* bucket, CachedBlock* block) {
  block->chainPrevious = nullptr;
  block->chainNext = bucket->head;
  if (bucket->head) bucket->head->chainPrevious = block;
  bucket->head = block;
}

// A block off every list, owned by the caller: the first free one, else the
// least recently used one. With none free and none listed (every block is being
// loaded by another thread) it waits for one to come back.
CachedBlock* TakeBlockForLoad() {
  // Each pass of the loop starts with the list lock held, so a path that continues must hold it
  // again.
  SpinLockAcquire(&EgtbCacheListLock);
  for (;;) {
    if (CachedBlock* block = EgtbCache.freeList) {
      EgtbCache.freeList = block->older;
      block->older = nullptr;
      SpinLockRelease(&EgtbCacheListLock);
      return block;
    }
    CachedBlock* victim = EgtbCache.lruTail;
    if (!victim) {
      SpinLockRelease(&EgtbCacheListLock);
      SpinPause();
      SpinLockAcquire(&EgtbCacheListLock);
      continue;
    }
    // The bucket lock comes before the list lock, so the list lock must be dropped to take the
    // victim's bucket. The identity is copied first because the victim can be reused in that gap.
    const int32_t class_id = victim->classId;
    const int32_t side = victim->side;
    const int32_t block_number = victim->blockNumber;
    BlockBucket* bucket = BucketOf(class_id, side, block_number);
    SpinLockRelease(&EgtbCacheListLock);
    SpinLockAcquire(&bucket->lock);
    SpinLockAcquire(&EgtbCacheListLock);
    // In the gap another thread may have hit, evicted or reloaded the victim. It is taken only if
    // it is still the tail and still belongs to the bucket now locked; otherwise UnlinkFromChain
    // would edit a chain whose lock is not held.
    if (EgtbCache.lruTail != victim || victim->classId != class_id || victim->side != side ||
        BucketOf(victim->classId, victim->side, victim->blockNumber) != bucket) {
      SpinLockRelease(&bucket->lock);
      continue;
    }
    UnlinkFromList(victim);
    SpinLockRelease(&EgtbCacheListLock);
    UnlinkFromChain(bucket, victim);
    SpinLockRelease(&bucket->lock);
    return victim;
  }
}

// The open stream of a usable piece, opening it at its first read; null when it
// cannot be opened. The side's file lock is held on entry and on return.
FILE* OpenPieceStream(EgtbClassFiles* files, int side, int piece) {
  if (FILE* stream = files->fileHandle[side][piece]) return stream;
  FILE* stream = fopen(files->fileName[side][piece], "rb");
  if (!stream) {
    // Out of descriptors, perhaps: close every tablebase file and try once more.
    SpinLockRelease(&files->fileLock[side]);
    // This takes the file locks one after another, including the one just released; still holding
    // it here would spin forever.
    CloseAllEgtbFiles();
    SpinLockAcquire(&files->fileLock[side]);
    // Another thread may have opened the piece while the lock was free; a second fopen would then
    // lose that stream.
    stream = files->fileHandle[side][piece];
    if (!stream) stream = fopen(files->fileName[side][piece], "rb");
    if (!stream) return nullptr;
  }
  // CloseEgtbClassSideFiles first looks at this handle without the lock, hence the shared store.
  SharedStore(files->fileHandle[side][piece], stream);
  return stream;
}

// Takes the first workspace found and empties its slot, which marks it as in use. The caller keeps
// the slot number to give the workspace back; with a null result the number is left unset.
EmdBlockWorkspace* TakePoolWorkspace(int* slot) {
  EmdBlockWorkspace* workspace = nullptr;
  SpinLockAcquire(&EmdWorkspacePoolLock);
  for (int i = 0; i < kEmdWorkspacePoolSize; i++) {
    if (EmdBlockWorkspacePool[i]) {
      workspace = EmdBlockWorkspacePool[i];
      EmdBlockWorkspacePool[i] = nullptr;
      *slot = i;
      break;
    }
  }
  SpinLockRelease(&EmdWorkspacePoolLock);
  return workspace;
}

void ReturnPoolWorkspace(EmdBlockWorkspace* workspace, int slot) {
  SpinLockAcquire(&EmdWorkspacePoolLock);
  EmdBlockWorkspacePool[slot] = workspace;
  SpinLockRelease(&EmdWorkspacePoolLock);
}

// kPieceMissing: no usable piece to read (unregistered, or dropped before).
enum LoadResult { kLoaded, kPieceMissing, kPieceUnreadable, kPieceBroken, kNoWorkspace };

// Corrupt data counts as broken and every other error as unreadable. Both drop the piece; only the
// message differs.
LoadResult FailureOfEmdError(int error) {
  return EmdErrorKindOf(error) == kEmdKindCorrupt ? kPieceBroken : kPieceUnreadable;
}

// Once per piece: the caller has just marked it failed.
void ReportDroppedPiece(const char* path, LoadResult result) {
  PrintMasked(kShowAlways, "ERROR.  tablebase file %s %s, no longer used.\n", path,
              result == kPieceBroken ? "is broken" : "cannot be read");
}

// Reads block n of the class side into the block's buffer. Takes and releases
// the side's file lock; decoding runs outside it.
LoadResult LoadBlock(int class_id, int side, int32_t n, CachedBlock* block, int* piece) {
  EgtbClassFiles* files = &EgtbClassFileTable[class_id];
  // In a split class the high bits of n choose the piece and the low 18 bits the block within it:
  // n = 600000 gives piece 2 and block 75712. An unsplit class keeps everything in piece 0.
  const bool split = (EgtbClassTable[class_id].flags & kEgtbSplitFiles) != 0;
  *piece = split ? static_cast<int>(static_cast<uint32_t>(n) >> kEgtbPieceBlockBits) : 0;
  const int64_t within = split ? (static_cast<uint32_t>(n) & kEgtbPieceBlockMask) : n;
  if (*piece >= kEgtbMaxFilePieces) return kPieceMissing;
  SpinLockAcquire(&files->fileLock[side]);
  if (!EgtbFilePieceUsable(files, side, *piece)) {
    SpinLockRelease(&files->fileLock[side]);
    return kPieceMissing;
  }
  FILE* stream = OpenPieceStream(files, side, *piece);
  if (!stream) {
    SpinLockRelease(&files->fileLock[side]);
    return kPieceUnreadable;
  }
  if (const EmdFileTables* tables = files->emdTables[side][*piece]) {
    int slot = 0;
    EmdBlockWorkspace* workspace = TakePoolWorkspace(&slot);
    // A lack of workspaces says nothing about the file, so this result does not mark the piece as
    // failed and a later read may try again.
    if (!workspace) {
      SpinLockRelease(&files->fileLock[side]);
      return kNoWorkspace;
    }
    // The compressed input is fetched under the file lock because the stream position is shared.
    // Expansion then uses only the workspace and the block, both owned by this thread, so other
    // readers of the file need not wait for it.
    int error = PrepareEmdWorkspace(workspace, kEmdBlockBytes, block->data);
    if (!error) error = LoadEmdBlockInput(workspace, tables, stream, within);
    SpinLockRelease(&files->fileLock[side]);
    if (!error) error = ExpandEmdBlock(workspace, tables, workspace->expectedSize);
    block->validBytes = error ? 0 : workspace->expectedSize;
    ReturnPoolWorkspace(workspace, slot);
    return error ? FailureOfEmdError(error) : kLoaded;
  }
  // Seek and read form one step under the lock: another thread moving the stream in between would
  // deliver the wrong block. Block 262144 already starts at byte 2^31, so the offset is computed
  // as off_t.
  bool ok = fseeko(stream, static_cast<off_t>(within) * kEmdBlockBytes, SEEK_SET) == 0;
  size_t got = 0;
  if (ok) {
    got = fread(block->data, 1, kEmdBlockBytes, stream);
    // The last block of a file may be short; its missing bytes hold no value.
    ok = got == static_cast<size_t>(kEmdBlockBytes) || !ferror(stream);
  }
  SpinLockRelease(&files->fileLock[side]);
  block->validBytes = ok ? static_cast<int32_t>(got) : 0;
  return ok ? kLoaded : kPieceUnreadable;
}

}  // namespace

int ReadEgtbByteCached(int class_id, int side, int32_t block_number, int position) {
  EgtbClassFiles* files = &EgtbClassFileTable[class_id];
  // With no blocks at all, TakeBlockForLoad would wait forever, so an absent cache must be caught
  // here.
  if (EgtbCache.blockCount == 0 || !files->blockBuckets[side] || block_number < 0) return kEgtbNoValue;
  BlockBucket* bucket = BucketOf(class_id, side, block_number);
  SpinLockAcquire(&bucket->lock);
  for (CachedBlock* block = bucket->head; block; block = block->chainNext) {
    // The number alone identifies the block, since the chain holds blocks of this class and side
    // only.
    if (block->blockNumber != block_number) continue;
    SpinLockAcquire(&EgtbCacheListLock);
    if (EgtbCache.mruHead != block) {
      UnlinkFromList(block);
      InsertAtMru(block);
    }
    SpinLockRelease(&EgtbCacheListLock);
    if (bucket->head != block) {
      UnlinkFromChain(bucket, block);
      InsertAtChainHead(bucket, block);
    }
    // The byte is copied out before the bucket lock goes; afterwards another thread may evict the
    // block and refill its buffer.
    int value = ByteOfBlock(block, position);
    SpinLockRelease(&bucket->lock);
    return value;
  }
  // TakeBlockForLoad locks the victim's bucket, which may be this very one, so the lock cannot be
  // kept. Two threads that miss the same block may thus both load it; both copies are linked and a
  // lookup stops at the first.
  SpinLockRelease(&bucket->lock);

  CachedBlock* block = TakeBlockForLoad();
  block->classId = class_id;
  block->side = side;
  block->blockNumber = block_number;
  block->validBytes = 0;
  int piece = 0;
  LoadResult result = LoadBlock(class_id, side, block_number, block, &piece);
  if (result == kLoaded) {
    // The block becomes visible only now that it is filled, so no lookup can meet a half-loaded
    // buffer.
    SpinLockAcquire(&bucket->lock);
    SpinLockAcquire(&EgtbCacheListLock);
    InsertAtMru(block);
    InsertAtChainHead(bucket, block);
    int value = ByteOfBlock(block, position);
    SpinLockRelease(&bucket->lock);
    SpinLockRelease(&EgtbCacheListLock);
    return value;
  }
  SpinLockAcquire(&EgtbCacheListLock);
  // Disabled, not unnamed: other threads may still be reading the name. The
  // list lock makes one thread the first to fail, and only it reports.
  bool first_failure = false;
  if (result == kPieceUnreadable || result == kPieceBroken) {
    first_failure = SharedLoad(files->pieceFailed[side][piece]) == 0;
    SharedStore(files->pieceFailed[side][piece], 1);
  }
  // The block was never linked in, so its older field is free to carry the free-list link.
  block->older = EgtbCache.freeList;
  EgtbCache.freeList = block;
  SpinLockRelease(&EgtbCacheListLock);
  if (first_failure) ReportDroppedPiece(files->fileName[side][piece], result);
  return kEgtbNoValue;
}

void CloseEgtbClassSideFiles(int class_id, int side) {
  EgtbClassFiles* files = &EgtbClassFileTable[class_id];
  for (int piece = 0; piece < kEgtbMaxFilePieces; piece++) {
    // The unlocked look skips pieces that are not open without taking the lock; the handle is
    // tested again under it, as another thread may have closed the file meanwhile.
    if (!SharedLoad(files->fileHandle[side][piece])) continue;
    SpinLockAcquire(&files->fileLock[side]);
    if (FILE* stream = files->fileHandle[side][piece]) {
      fclose(stream);
      SharedStore(files->fileHandle[side][piece], static_cast<FILE*>(nullptr));
    }
    SpinLockRelease(&files->fileLock[side]);
  }
}

void CloseAllEgtbFiles() {
  if (EgtbCache.blockCount == 0) return;
  for (int class_id = 1; class_id <= kEgtbClassCount; class_id++) {
    CloseEgtbClassSideFiles(class_id, 0);
    CloseEgtbClassSideFiles(class_id, 1);
  }
}

// Empties the cache by laying the area out afresh, with all headers first and the data buffers
// behind them. It takes no cache lock, so no read may be running.
void ResetEgtbBlockCache() {
  if (EgtbCache.blockCount == 0) return;
  CloseAllEgtbFiles();
  const size_t count = static_cast<size_t>(EgtbCache.blockCount);
  CachedBlock* headers = reinterpret_cast<CachedBlock*>(EgtbCache.area);
  uint8_t* buffers = EgtbCache.area + count * sizeof(CachedBlock);
  for (size_t i = 0; i < count; i++) {
    CachedBlock* block = &headers[i];
    *block = CachedBlock{};
    block->blockNumber = -1;
    block->data = buffers + i * kEgtbBlockBufferBytes;
    block->older = i + 1 < count ? &headers[i + 1] : nullptr;
  }
  EgtbCache.freeList = &headers[0];
  // Bucket heads still point into the previous layout and must be cleared before the next lookup.
  // Class ids start at 1.
  for (int class_id = 1; class_id <= kEgtbClassCount; class_id++) {
    for (int side = 0; side < kEgtbSides; side++) {
      BlockBucket* buckets = EgtbClassFileTable[class_id].blockBuckets[side];
      if (!buckets) continue;
      for (int b = 0; b < kEgtbBucketsPerSide; b++) buckets[b] = BlockBucket{};
    }
  }
  EgtbCache.mruHead = nullptr;
  EgtbCache.lruTail = nullptr;
}

int ResizeEgtbCache(void* area, uint64_t bytes) {
  // This must precede the change of blockCount, because CloseAllEgtbFiles does nothing once the
  // count is 0.
  CloseAllEgtbFiles();
  EgtbCache.mruHead = nullptr;
  const uint64_t per_block = kEgtbCacheBytesPerBlock;
  // No area on this build can exceed the address space.
  if (bytes > SIZE_MAX) bytes = SIZE_MAX;
  EgtbCache.area = static_cast<uint8_t*>(area);
  EgtbCache.blockCount = area ? static_cast<int64_t>(bytes / per_block) : 0;
  // Bucket heads may stay stale here: reads stop at the zero count, and the next successful resize
  // clears them.
  if (EgtbCache.blockCount == 0) {
    EgtbCache.lruTail = nullptr;
    EgtbCache.freeList = nullptr;
    return 0;
  }
  ResetEgtbBlockCache();
  return 1;
}

// Slots already filled are kept, so a call after an error resumes where it stopped. A slot is also
// null while its workspace is lent out, so this must not run during loads, or ReturnPoolWorkspace
// would overwrite the new pointer.
int FillEmdBlockWorkspacePool() {
  for (EmdBlockWorkspace*& slot : EmdBlockWorkspacePool) {
    if (slot) continue;
    int error = AllocEmdBlockWorkspace(&slot, kEmdBlockBytes);
    if (error) return error;
  }
  return kEmdOk;
}

// Workspaces lent out at this moment would be missed, so no load may be running. Nulled slots
// allow a later refill.
void FreeEmdBlockWorkspacePool() {
  for (EmdBlockWorkspace*& slot : EmdBlockWorkspacePool) {
    free(slot);
    slot = nullptr;
  }
}
