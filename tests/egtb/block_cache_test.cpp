// The shared tablebase block cache over plain and compressed files: bytes at
// their offsets (short last blocks, beyond 4 GiB, split pieces), eviction in a
// one-block cache, resizing, failed reads that disable a piece and report it
// once, and many threads missing at once.
#include "egtb/block_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control/control_test_support.h"
#include "egtb/egtb_files.h"
#include "egtb_file_support.h"
#include "test_support.h"
#include "tools/emd_writer.h"

namespace {

// These tests write small tablebase files, register them by hand in the global class table and
// read bytes back through the shared block cache, comparing each result with the bytes written.
// The fixture builds that global state in order: UseCache gives the cache its memory, then
// AddTable or Register attaches a file, then Read goes through the cache. Since the class table,
// the cache and the workspace pool outlive a test, Clear takes them all down again afterwards and
// between the rounds of a loop. The damage tests change a file after it is registered, so that the
// failure shows up only when a block is read.
constexpr int kBlock = kEmdBlockBytes;
// The memory one block needs: its bookkeeping record plus its data buffer. UseCache relies on an
// area of n times this size giving exactly n blocks, and checks it.
constexpr uint64_t kPerBlock = sizeof(CachedBlock) + kEgtbBlockBufferBytes;

enum class FileKind { kPlain, kCompressed };

// Owns what it hangs into the global tables: names, decoding tables, buckets and the cache area
// all come from malloc-style allocation and go back through free in Clear.
class BlockCacheTest : public testing::Test {
 protected:
  void TearDown() override { Clear(); }

  // Forgets every table, the cache and the workspaces.
  void Clear() {
    // The cache lets go first: the resize closes the open files and forgets the blocks, so nothing
    // still refers to the names, buckets and area freed below.
    ResizeEgtbCache(nullptr, 0);
    for (EgtbClassFiles& files : EgtbClassFileTable) {
      for (int side = 0; side < kEgtbSides; side++) {
        for (int piece = 0; piece < kEgtbMaxFilePieces; piece++) {
          free(files.fileName[side][piece]);
          free(files.emdTables[side][piece]);
        }
        free(files.blockBuckets[side]);
      }
      // Resetting the whole entry nulls the freed pointers, so a second Clear frees nothing twice,
      // and a piece disabled in one round starts usable in the next.
      files = EgtbClassFiles{};
    }
    FreeEmdBlockWorkspacePool();
    free(area_);
    area_ = nullptr;
  }

  // Each call comes at the start of a test or right after Clear, when area_ is null and the cache
  // holds no memory.
  void UseCache(uint64_t blocks) {
    free(area_);
    area_ = malloc(blocks * kPerBlock);
    ASSERT_EQ(ResizeEgtbCache(area_, blocks * kPerBlock), 1);
    ASSERT_EQ(EgtbCache.blockCount, static_cast<int64_t>(blocks));
  }

  // Registers path as the piece's file, compressed or plain.
  void Register(int class_id, int side, int piece, const std::string& path, FileKind kind) {
    EgtbClassFiles& files = EgtbClassFileTable[class_id];
    files.fileName[side][piece] = strdup(path.c_str());
    // One bucket array serves all pieces of a class side, so registering a second piece keeps the
    // array of the first. It must start zeroed, with every bucket empty.
    if (!files.blockBuckets[side])
      files.blockBuckets[side] = static_cast<BlockBucket*>(calloc(kEgtbBucketsPerSide, sizeof(BlockBucket)));
    if (kind == FileKind::kCompressed) {
      // Decoding a compressed block needs a workspace from this pool; without one the read is a
      // miss.
      ASSERT_EQ(FillEmdBlockWorkspacePool(), kEmdOk);
      FILE* stream = fopen(path.c_str(), "rb");
      ASSERT_NE(stream, nullptr);
      // Only the decoding tables are loaded here and the stream is closed again. The cache opens
      // the file by its name at the first read, so a test may still replace or remove the file
      // after registering it.
      ASSERT_EQ(OpenEmdFile(&files.emdTables[side][piece], stream), kEmdOk);
      fclose(stream);
    }
  }

  // Writes data as the file of a class side and registers it.
  void AddTable(int class_id, int side, const std::vector<uint8_t>& data, FileKind kind) {
    // The name depends only on class and side, so a later round of a loop writes to the same path
    // again.
    std::string path = dir_.File("table" + std::to_string(class_id) + "_" + std::to_string(side));
    if (kind == FileKind::kCompressed)
      ASSERT_TRUE(WriteEmdFile(path, data.data(), data.size()));
    else
      ASSERT_TRUE(WriteBytesFile(path, data));
    Register(class_id, side, 0, path, kind);
  }

  // Table bytes are signed values, so 0xF0 is expected as -16. An index past the end of the data
  // stands for a missing byte and expects kEgtbNoValue.
  static int Expected(const std::vector<uint8_t>& data, size_t index) {
    return index < data.size() ? static_cast<int8_t>(data[index]) : kEgtbNoValue;
  }

  // Splits a byte index into block and position: 3 * kBlock + 99 becomes block 3, position 99.
  static int Read(int class_id, int side, size_t index) {
    return ReadEgtbByteCached(class_id, side, static_cast<int32_t>(index / kBlock), static_cast<int>(index % kBlock));
  }

  ScratchDirectory dir_;
  void* area_ = nullptr;
};

const FileKind kBothKinds[] = {FileKind::kPlain, FileKind::kCompressed};

TEST_F(BlockCacheTest, ReadsEveryByteOfPlainAndCompressedFiles) {
  for (FileKind kind : kBothKinds) {
    SCOPED_TRACE(kind == FileKind::kPlain ? "plain" : "compressed");
    Clear();
    UseCache(2);
    // Four blocks, of which the last holds only 100 bytes, at positions 0 to 99.
    std::vector<uint8_t> data = TableLikeBytes(3 * kBlock + 100, 31);
    AddTable(1, 0, data, kind);
    // Blocks in an order that makes every slot hold older bytes before the short block.
    for (size_t block : {0, 1, 2, 0, 3, 1, 3}) {
      // Samples every 37th position; the check after the loop adds the last byte of the block,
      // which the steps may jump over.
      for (size_t pos = 0; pos < size_t{kBlock}; pos += 37) {
        ASSERT_EQ(Read(1, 0, block * kBlock + pos), Expected(data, block * kBlock + pos)) << block << " " << pos;
      }
      ASSERT_EQ(Read(1, 0, block * kBlock + kBlock - 1), Expected(data, block * kBlock + kBlock - 1));
    }
    // The short last block: its missing bytes hold no value, never a slot's older bytes.
    EXPECT_EQ(Read(1, 0, 3 * kBlock + 99), Expected(data, 3 * kBlock + 99));
    EXPECT_EQ(Read(1, 0, 3 * kBlock + 100), kEgtbNoValue);
    EXPECT_EQ(Read(1, 0, 3 * kBlock + kBlock - 1), kEgtbNoValue);
    // A short last block is normal and must not count as a failed read.
    EXPECT_EQ(EgtbFilePieceUsable(&EgtbClassFileTable[1], 0, 0), 1);
  }
}

TEST_F(BlockCacheTest, OneBlockCacheServesTwoClassSides) {
  // With a single block, each read finds the block of the other table in it, so every read evicts
  // and loads anew. A mix-up of class or side would return the other table's bytes.
  UseCache(1);
  std::vector<uint8_t> first = TableLikeBytes(4 * kBlock, 41);
  std::vector<uint8_t> second = RandomBytes(3 * kBlock, 42);
  AddTable(5, 0, first, FileKind::kPlain);
  AddTable(7, 1, second, FileKind::kCompressed);
  std::mt19937 random(3);
  for (int i = 0; i < 400; i++) {
    size_t a = random() % first.size();
    size_t b = random() % second.size();
    ASSERT_EQ(Read(5, 0, a), Expected(first, a)) << i;
    ASSERT_EQ(Read(7, 1, b), Expected(second, b)) << i;
  }
  // The only block is in use, so it is both ends of the usage list and the free list is empty.
  EXPECT_EQ(EgtbCache.mruHead, EgtbCache.lruTail);
  EXPECT_EQ(EgtbCache.freeList, nullptr);
}

// The compressed file of data with one byte of the given block changed so that
// the block no longer decodes (the blocks carry no checksum: most changes still
// decode, to wrong bytes); empty when no single-bit change does.
std::vector<uint8_t> EmdImageWithUndecodableBlock(const std::vector<uint8_t>& data, uint32_t block) {
  const std::vector<uint8_t> image = EncodeEmdFile(data.data(), data.size());
  int error = 0;
  EmdFileTables* tables = OpenEmdImage(image, &error);
  if (!tables) return {};
  // The bytes of the block run from its own offset up to the offset of the next one; for the last
  // block that is the offset one past it.
  const int64_t begin = EmdBlockFileOffset(tables, block);
  const int64_t end = EmdBlockFileOffset(tables, block + 1);
  free(tables);
  for (int64_t at = begin; at < end; at++) {
    for (int bit = 0; bit < 8; bit++) {
      std::vector<uint8_t> changed = image;
      // One flipped bit keeps the file length and leaves the other blocks as they were, so tables
      // loaded from the undamaged file still fit the changed one.
      changed[static_cast<size_t>(at)] ^= static_cast<uint8_t>(1 << bit);
      DecodeEmdImage(changed, &error);
      if (EmdErrorKindOf(error) == kEmdKindCorrupt) return changed;
    }
  }
  return {};
}

// The full text expected on stdout. Tests compare the whole captured output with it, so a second
// report or any other line fails them.
std::string DroppedMessage(const std::string& path, const char* reason) {
  return "ERROR.  tablebase file " + path + " " + reason + ", no longer used.\n";
}

TEST_F(BlockCacheTest, FailedReadDisablesOnlyThatPiece) {
  enum class Damage { kRemoved, kTruncated, kBlockChanged };
  struct Case {
    const char* name;
    FileKind kind;
    Damage damage;
    const char* reason;  // null: the piece stays in use, nothing is said
  } cases[] = {
      {"plain removed", FileKind::kPlain, Damage::kRemoved, "cannot be read"},
      {"compressed removed", FileKind::kCompressed, Damage::kRemoved, "cannot be read"},
      {"compressed truncated", FileKind::kCompressed, Damage::kTruncated, "cannot be read"},
      {"compressed block changed", FileKind::kCompressed, Damage::kBlockChanged, "is broken"},
      // A short plain file only lacks values.
      {"plain truncated", FileKind::kPlain, Damage::kTruncated, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    UseCache(2);
    std::vector<uint8_t> data = TableLikeBytes(3 * kBlock, 51);
    std::vector<uint8_t> other = TableLikeBytes(2 * kBlock, 52);
    AddTable(3, 0, data, c.kind);
    AddTable(4, 0, other, c.kind);
    const std::string path = EgtbClassFileTable[3].fileName[0][0];
    if (c.damage == Damage::kRemoved) {
      // Works because nothing has read class 3 yet: a file already open would stay readable after
      // its name is gone.
      ASSERT_EQ(remove(path.c_str()), 0);
    } else if (c.damage == Damage::kBlockChanged) {
      const std::vector<uint8_t> changed = EmdImageWithUndecodableBlock(data, 2);
      ASSERT_FALSE(changed.empty());
      ASSERT_TRUE(WriteBytesFile(path, changed));
    } else {
      // Plain: the last block gone; compressed: the last block one byte short.
      off_t length = 2 * kBlock;
      if (c.kind == FileKind::kCompressed) length = static_cast<off_t>(ReadTextFile(path).size()) - 1;
      ASSERT_EQ(truncate(path.c_str(), length), 0);
    }
    StdoutCapture capture;
    // Byte 5 of block 2, the block that each kind of damage hits. This first read meets the
    // failure.
    EXPECT_EQ(Read(3, 0, 2 * kBlock + 5), kEgtbNoValue);
    EXPECT_EQ(EgtbFilePieceUsable(&EgtbClassFileTable[3], 0, 0), c.reason ? 0 : 1);
    // The name stays although the piece is disabled, so a name alone does not mean that a piece is
    // in use.
    EXPECT_NE(EgtbClassFileTable[3].fileName[0][0], nullptr);
    // A second read of the damaged block must not add another message to the captured output.
    EXPECT_EQ(Read(3, 0, 2 * kBlock + 6), kEgtbNoValue);
    // Block 0 may be intact on disk, but a failed read drops the whole piece. Only the truncated
    // plain file still gives its value here.
    EXPECT_EQ(Read(3, 0, 5), c.reason ? kEgtbNoValue : Expected(data, 5));
    // The cache goes on serving the other table with both its blocks.
    for (size_t i = 0; i < other.size(); i += 501) ASSERT_EQ(Read(4, 0, i), Expected(other, i));
    EXPECT_EQ(EgtbFilePieceUsable(&EgtbClassFileTable[4], 0, 0), 1);
    EXPECT_EQ(capture.Finish(), c.reason ? DroppedMessage(path, c.reason) : "");
  }
}

// Threads that fail on the same block at once: one of them reports it.
TEST_F(BlockCacheTest, SmpThreadsFailingAtOnceReportTheFileOnce) {
  UseCache(8);
  std::vector<uint8_t> data = TableLikeBytes(3 * kBlock, 53);
  AddTable(6, 1, data, FileKind::kCompressed);
  const std::string path = EgtbClassFileTable[6].fileName[1][0];
  const std::vector<uint8_t> changed = EmdImageWithUndecodableBlock(data, 1);
  ASSERT_FALSE(changed.empty());
  ASSERT_TRUE(WriteBytesFile(path, changed));
  std::atomic<int> ready{0}, values{0};
  StdoutCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      // A starting gate: each thread counts itself in and spins until all eight are there, so that
      // their first reads miss together.
      ready++;
      while (ready.load() < 8) std::this_thread::yield();
      for (int i = 0; i < 200; i++) {
        // Each thread has its own 200 positions counted from the start of block 1; thread 7 ends
        // at 7 * 200 + 199 = 1599. Any value returned would be a byte of a block that does not
        // decode.
        if (Read(6, 1, kBlock + static_cast<size_t>(t * 200 + i)) != kEgtbNoValue) values++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(capture.Finish(), DroppedMessage(path, "is broken"));
  EXPECT_EQ(values.load(), 0);
  EXPECT_EQ(EgtbFilePieceUsable(&EgtbClassFileTable[6], 1, 0), 0);
}

TEST_F(BlockCacheTest, NoFreeWorkspaceIsAMissThatKeepsThePiece) {
  UseCache(4);
  std::vector<uint8_t> data = TableLikeBytes(2 * kBlock, 61);
  AddTable(9, 1, data, FileKind::kCompressed);
  // Registering the compressed file filled the pool; emptying it makes the next read fail for want
  // of a workspace, not because of the file.
  FreeEmdBlockWorkspacePool();
  EXPECT_EQ(Read(9, 1, 10), kEgtbNoValue);
  EXPECT_EQ(EgtbFilePieceUsable(&EgtbClassFileTable[9], 1, 0), 1);
  ASSERT_EQ(FillEmdBlockWorkspacePool(), kEmdOk);
  // The same byte is now found, so the earlier miss left neither a disabled piece nor an empty
  // block behind.
  EXPECT_EQ(Read(9, 1, 10), Expected(data, 10));
}

TEST_F(BlockCacheTest, ResizeClosesFilesAndForgetsBlocks) {
  UseCache(8);
  std::vector<uint8_t> data = TableLikeBytes(3 * kBlock, 71);
  AddTable(2, 0, data, FileKind::kPlain);
  EXPECT_EQ(Read(2, 0, 100), Expected(data, 100));
  // The file is opened by the first read and stays open for later ones.
  EXPECT_NE(EgtbClassFileTable[2].fileHandle[0][0], nullptr);
  // Reuses the start of the eight-block area for two blocks. The handle is closed and no block is
  // kept, yet the table stays registered, so the reads below open the file again.
  ASSERT_EQ(ResizeEgtbCache(area_, 2 * kPerBlock), 1);
  EXPECT_EQ(EgtbClassFileTable[2].fileHandle[0][0], nullptr);
  EXPECT_EQ(EgtbCache.blockCount, 2);
  EXPECT_EQ(EgtbCache.mruHead, nullptr);
  for (size_t i = 0; i < data.size(); i += 999) ASSERT_EQ(Read(2, 0, i), Expected(data, i));
  // Too small for one block: no cache, every read misses.
  EXPECT_EQ(ResizeEgtbCache(area_, kPerBlock - 1), 0);
  EXPECT_EQ(EgtbCache.blockCount, 0);
  EXPECT_EQ(EgtbClassFileTable[2].fileHandle[0][0], nullptr);
  EXPECT_EQ(Read(2, 0, 100), kEgtbNoValue);
  EXPECT_EQ(ResizeEgtbCache(nullptr, 0), 0);
}

// Sparse files: a table above 4 GiB in one file, and a split table's second piece.
TEST_F(BlockCacheTest, ReadsBlocksAtTheirTrueOffsetsBeyond4GiB) {
  UseCache(3);
  const std::string big = dir_.File("big.nbw");
  // Block numbers 0, 262147, 524293 and 600000. Only one byte is written in each, at position 77,
  // and the rest of the file is holes that read as zero.
  const int64_t blocks[] = {0, (int64_t{1} << 18) + 3, (int64_t{1} << 19) + 5, 600000};
  FILE* file = fopen(big.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  bool planted = true;
  for (int64_t block : blocks) {
    // The planted values are 1, 48, 94 and 1: never zero, so a read that lands in a hole shows up
    // as a wrong value.
    planted = planted && fseeko(file, static_cast<off_t>(block * kBlock + 77), SEEK_SET) == 0 &&
              fputc(static_cast<int>(block % 100 + 1), file) != EOF;
  }
  // fclose comes first so that the file is closed in any case; its result counts because buffered
  // bytes may fail to be written only then.
  planted = fclose(file) == 0 && planted;
  if (!planted) GTEST_SKIP() << "no sparse file above 4 GiB here";
  Register(11, 0, 0, big, FileKind::kPlain);
  for (int64_t block : blocks) {
    EXPECT_EQ(ReadEgtbByteCached(11, 0, static_cast<int32_t>(block), 77), block % 100 + 1) << block;
    // The byte just before the planted one is a hole, which catches a position off by one.
    EXPECT_EQ(ReadEgtbByteCached(11, 0, static_cast<int32_t>(block), 76), 0) << block;
  }

  const int split = FindEgtbClass("krnkbn");
  ASSERT_NE(EgtbClassTable[split].flags & kEgtbSplitFiles, 0u);
  std::vector<uint8_t> piece0 = TableLikeBytes(kBlock, 81);
  std::vector<uint8_t> piece1(8 * size_t{kBlock}, 0);
  // The only non-zero byte of the second piece, in its block 7 at position 9; it reads back as
  // -16.
  piece1[7 * kBlock + 9] = 0xF0;
  ASSERT_TRUE(WriteBytesFile(dir_.File("split.0.nbb"), piece0));
  ASSERT_TRUE(WriteEmdFile(dir_.File("split.1.nbb.emd"), piece1.data(), piece1.size()));
  Register(split, 1, 0, dir_.File("split.0.nbb"), FileKind::kPlain);
  Register(split, 1, 1, dir_.File("split.1.nbb.emd"), FileKind::kCompressed);
  EXPECT_EQ(ReadEgtbByteCached(split, 1, 0, 9), static_cast<int8_t>(piece0[9]));
  // Each piece covers 1 << 18 blocks, so block 262144 + 7 of the class side is block 7 of piece 1.
  EXPECT_EQ(ReadEgtbByteCached(split, 1, (1 << 18) + 7, 9), static_cast<int8_t>(0xF0));
  EXPECT_EQ(ReadEgtbByteCached(split, 1, (1 << 18) + 7, 8), 0);
  EXPECT_EQ(ReadEgtbByteCached(split, 1, 7, 9), kEgtbNoValue);  // piece 0 has one block
}

// More threads than blocks: threads wait for a block instead of taking none.
TEST_F(BlockCacheTest, SmpEightThreadsAgreeWithTheFiles) {
  // The tables have 24, 17 and 21 blocks, 62 in all, which eight threads pull through four slots.
  UseCache(4);
  std::vector<std::vector<uint8_t>> tables = {TableLikeBytes(24 * kBlock, 91), RandomBytes(16 * kBlock + 3, 92),
                                              TableLikeBytes(20 * kBlock + 11, 93)};
  AddTable(20, 0, tables[0], FileKind::kPlain);
  AddTable(20, 1, tables[1], FileKind::kCompressed);
  AddTable(21, 0, tables[2], FileKind::kCompressed);
  const int ids[] = {20, 20, 21};
  const int sides[] = {0, 1, 0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      // Each thread has its own generator, since a shared one would need a lock; the thread number
      // as seed repeats the same reads in every run.
      std::mt19937 random(static_cast<uint32_t>(t));
      for (int i = 0; i < 3000; i++) {
        int table = static_cast<int>(random() % 3);
        size_t index = random() % tables[table].size();
        // A read that gave up for lack of a block would return kEgtbNoValue and count as a
        // mismatch wherever the file holds another value.
        if (Read(ids[table], sides[table], index) != Expected(tables[table], index)) mismatches++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Waiting for a block under load must not be taken for a failed file: all three pieces are still
  // in use.
  for (int table = 0; table < 3; table++)
    EXPECT_EQ(EgtbFilePieceUsable(&EgtbClassFileTable[ids[table]], sides[table], 0), 1);
}

}  // namespace
