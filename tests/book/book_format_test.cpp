// The book file format: byte order, record keys, checked cluster reads over
// damaged files, the version check and the annotation marks.
#include <gtest/gtest.h>

#include <cstring>

#include "book/book_format.h"
#include "book_test_support.h"
#include "control/engine_process.h"

namespace {

// Pins the on-disk layout of a book with literal bytes and fixed keys, then gives the readers
// files whose index, counts or length are wrong. Comparing against literal bytes means that
// matching mistakes in an encoder and its decoder cannot cancel out. The damaged-file tests share
// one fixture: Cluster builds the bytes of a cluster, Book puts them behind a full index where one
// entry holds the offset under test, and the function being tested receives the open stream. The
// streams come from tmpfile, so closing one also deletes its file.
std::vector<unsigned char> Bytes(std::initializer_list<int> list) { return {list.begin(), list.end()}; }

TEST(BookFormat, NumbersAreLittleEndianWhateverTheHost) {
  unsigned char b[8];
  EncodeLe32(0x01020304u, b);
  EXPECT_EQ(std::vector<unsigned char>(b, b + 4), Bytes({4, 3, 2, 1}));
  EXPECT_EQ(DecodeLe32(b), 0x01020304u);
  EncodeLe64(0x0102030405060708ULL, b);
  EXPECT_EQ(std::vector<unsigned char>(b, b + 8), Bytes({8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(DecodeLe64(b), 0x0102030405060708ULL);
  EncodeLeFloat(1.0f, b);  // IEEE 0x3F800000, least significant byte first
  EXPECT_EQ(std::vector<unsigned char>(b, b + 4), Bytes({0, 0, 0x80, 0x3F}));
  // -0.25 is exact in binary, so the round trip can be compared with plain equality.
  EncodeLeFloat(-0.25f, b);
  EXPECT_EQ(DecodeLeFloat(b), -0.25f);
}

TEST(BookFormat, RecordsAreSixteenBytesOfKeyStatusAndLearn) {
  FILE* f = tmpfile();
  const BookRecord written[2] = {{0x1122334455667788ULL, 0x80000005u, 0.5f}, {2, 0xFFFFFFu, -1.0f}};
  ASSERT_EQ(WriteBookRecords(f, 2, written), 1);
  EXPECT_EQ(ftell(f), 32);
  // C requires a reposition or flush between writing and reading the same stream.
  rewind(f);
  unsigned char b[16];
  ASSERT_EQ(fread(b, 1, 16, f), 16u);
  // Eight key bytes, four of status, four of learn: status 0x80000005 gives 5, 0, 0, 0x80 and
  // 0.5f, which is 0x3F000000, gives 0, 0, 0, 0x3F.
  EXPECT_EQ(std::vector<unsigned char>(b, b + 16),
            Bytes({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0x80, 0, 0, 0, 0x3F}));
  rewind(f);
  BookRecord read[3];
  EXPECT_EQ(ReadBookRecords(f, 3, read), 2) << "a third record is not in the file";
  EXPECT_EQ(read[0].key, written[0].key);
  EXPECT_EQ(read[1].status, written[1].status);
  EXPECT_EQ(read[1].learn, -1.0f);
  fclose(f);
}

TEST(BookFormat, RecordKeyTakesTheParentClusterAndTheMoverSideKey) {
  const uint64_t parent = PositionKey(kStartFen);
  const uint64_t key = BookEntryKey(kStartFen, "e4");
  // The top 16 bits come from the position before the move; the move itself only affects the bits
  // below, which is why d4 gets a different key in the same cluster.
  EXPECT_EQ(key >> 48, parent >> 48) << "all moves of a position share one cluster";
  EXPECT_EQ(BookIndexOf(key), BookIndexOf(parent));
  EXPECT_NE(BookEntryKey(kStartFen, "d4"), key);
  // The same child position with the other side having moved: another key.
  EXPECT_EQ(BookRecordKey(parent, 0x123456789ABCULL, 1) ^ BookRecordKey(parent, 0x123456789ABCULL, 0),
            (SideToMoveKeys[0] ^ SideToMoveKeys[1]) & kBookKeyChildBits);
}

// Keys are part of the file format: every build (32-bit too) and every run
// must give these, or existing books lose their moves.
TEST(BookFormat, RecordKeysAreFixedByThePositionKeys) {
  // Both start position keys begin with a2d1, the parent's share. The third case has Black to
  // move, so the keys are pinned for either side as mover.
  const struct {
    const char* fen;
    const char* move;
    uint64_t key;
  } cases[] = {
      {kStartFen, "e4", 0xa2d1e95ee01ff40dULL},
      {kStartFen, "Nf3", 0xa2d154bb51d73a1fULL},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "c5", 0x25664b80a5a16abaULL},
  };
  for (const auto& c : cases) EXPECT_EQ(BookEntryKey(c.fen, c.move), c.key) << c.move;
}

TEST(BookFormat, VersionWordsFromTwentySeventeenAreAccepted) {
  // 0x00140011 is the lowest accepted word here and 0x00140010, one less, is refused. 0xFFFF0011
  // must fail although it is the largest as an unsigned number, so an unsigned "at least" test
  // alone would not do.
  const struct {
    uint32_t word;
    int accepted;
  } cases[] = {{0x00140011, 1},       {0x00140010, 0}, {0x0013FFFF, 0}, {0x00150000, 1},
               {kBookVersionWord, 1}, {0xFFFF0011, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(BookVersionAccepted(c.word), c.accepted) << std::hex << c.word;
}

TEST(BookFormat, AnnotationMarks) {
  const struct {
    const char* text;
    int flags;
  } cases[] = {{"??", 1},  {"?", 2},   {"=", 4},    {"!", 8}, {"!!", 16},   {"!?", 10},
               {"?!", 10}, {"???", 3}, {"!!!", 24}, {"", 0},  {"x=y!", 12}, {"?? !!", 17}};
  for (const auto& c : cases) EXPECT_EQ(ParseMoveAnnotationMarks(c.text), c.flags) << c.text;
}

// A book file of raw words: the index, then what follows, for damaged books.
class DamagedBook : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = PositionKey(kStartFen);
    entry_ = BookIndexOf(key_);
  }
  // Index entry of the start position := offset; then the bytes of tail.
  FILE* Book(uint32_t offset, const std::vector<unsigned char>& tail) {
    FILE* f = tmpfile();
    unsigned char w[4];
    for (int i = 0; i < kBookIndexEntries; i++) {
      EncodeLe32(i == entry_ ? offset : kBookNoCluster, w);
      fwrite(w, 1, 4, f);
    }
    fwrite(tail.data(), 1, tail.size(), f);
    // The flush allows reading to follow the writes, but the position stays at the end of the
    // file, so a reader has to seek for itself.
    fflush(f);
    return f;
  }
  // count is what the cluster claims and records is what it holds, so the two can disagree.
  // Cluster(2, 2) is 4 + 2 x 16 + 4 = 40 bytes. Only the lowest key byte is set, giving keys 1, 2,
  // 3 and so on, which repeat once records exceeds 255.
  static std::vector<unsigned char> Cluster(uint32_t count, int records, bool version = true) {
    const size_t records_end = 4 + static_cast<size_t>(kBookRecordBytes) * static_cast<size_t>(records);
    std::vector<unsigned char> bytes(records_end + (version ? 4 : 0), 0);
    EncodeLe32(count, bytes.data());
    for (int i = 0; i < records; i++)
      bytes[4 + static_cast<size_t>(kBookRecordBytes) * i] = static_cast<unsigned char>(i + 1);
    if (version) EncodeLe32(kBookVersionWord, bytes.data() + records_end);
    return bytes;
  }
  uint64_t key_ = 0;
  int entry_ = 0;
};

TEST_F(DamagedBook, ClusterCountsAreClampedToTheFileAndNoEntryPointsOutside) {
  const uint32_t first = static_cast<uint32_t>(kBookIndexBytes);
  // Only whole records that fit the file count. Cluster(5, 1) has 20 bytes after its count, one
  // record plus the version word, so 1 is returned. An empty cluster still reports its offset,
  // while an entry that names no usable cluster reports 0.
  const struct {
    const char* what;
    uint32_t offset;
    std::vector<unsigned char> tail;
    int records;
    int32_t offset_seen;
  } cases[] = {
      {"two records", first, Cluster(2, 2), 2, static_cast<int32_t>(first)},
      {"no cluster", kBookNoCluster, Cluster(2, 2), 0, 0},
      {"entry 0", 0, Cluster(2, 2), 0, 0},
      {"entry past the end", first + 1000, Cluster(2, 2), 0, 0},
      {"count 0", first, Cluster(0, 0), 0, static_cast<int32_t>(first)},
      {"count 0xFFFFFFFF", first, Cluster(0xFFFFFFFF, 3), 3, static_cast<int32_t>(first)},
      {"count beyond the records", first, Cluster(5, 1), 1, static_cast<int32_t>(first)},
      {"last record cut short", first,
       [] {
         // Of 36 bytes 31 remain: the count, one whole record and 11 bytes of the second.
         auto b = Cluster(2, 2, false);
         b.erase(b.end() - 5, b.end());
         return b;
       }(),
       1, static_cast<int32_t>(first)},
  };
  static BookRecord records[kBookClusterRoom];
  for (const auto& c : cases) {
    FILE* f = Book(c.offset, c.tail);
    // The buffer is static and keeps the last case's records; the fill stops those from passing
    // the key check below.
    memset(records, 0xAB, sizeof(records));
    // Starting at -1 shows that the reader itself stores the 0 for a missing cluster.
    int32_t offset = -1;
    const int n = ReadBookClusterOf(f, key_, records, kBookClusterRoom, &offset);
    EXPECT_EQ(n, c.records) << c.what;
    EXPECT_EQ(offset, c.offset_seen) << c.what;
    for (int i = 0; i < n; i++) EXPECT_EQ(records[i].key, static_cast<uint64_t>(i + 1)) << c.what;
    fclose(f);
  }
}

TEST_F(DamagedBook, ClusterLargerThanTheBufferIsCutToTheRoomGiven) {
  // All 9000 records are really in the file, so only the room passed in can limit the result.
  FILE* f = Book(static_cast<uint32_t>(kBookIndexBytes), Cluster(9000, 9000));
  static BookRecord records[kBookClusterRoom];
  int32_t offset;
  EXPECT_EQ(ReadBookClusterOf(f, key_, records, kBookClusterRoom, &offset), kBookClusterRoom);
  EXPECT_EQ(ReadBookClusterOf(f, key_, records, 100, &offset), 100);
  fclose(f);
}

// The index is sound when every entry names no cluster or a cluster that
// fits between the index and the version word.
TEST_F(DamagedBook, IndexIsSoundOnlyWhenEveryClusterFitsTheFile) {
  const uint32_t first = static_cast<uint32_t>(kBookIndexBytes);
  // The version word's four bytes are not available to a cluster. With Cluster(2, 2, false) the
  // records run to the end of the file and leave no space for that word, so the index is unsound.
  // Entries of 0 or negative as signed numbers name no cluster and do no harm, but 1 is an offset
  // inside the index.
  const struct {
    const char* what;
    uint32_t offset;
    std::vector<unsigned char> tail;
    int sound;
  } cases[] = {
      {"two records", first, Cluster(2, 2), 1},
      {"no cluster", kBookNoCluster, Cluster(2, 2), 1},
      {"entry 0", 0, Cluster(2, 2), 1},
      {"a negative entry", 0x80000000u, Cluster(2, 2), 1},
      {"count 0", first, Cluster(0, 0), 1},
      {"more records than a reader holds", first, Cluster(9000, 9000), 1},
      {"entry inside the index", first - 4, Cluster(2, 2), 0},
      {"entry 1", 1, Cluster(2, 2), 0},
      {"entry past the end", first + 1000, Cluster(2, 2), 0},
      {"entry at the version word", first + 4 + 2 * 16, Cluster(2, 2), 0},
      {"count 0xFFFFFFFF", first, Cluster(0xFFFFFFFF, 3), 0},
      {"count one beyond the records", first, Cluster(3, 2), 0},
      {"no version word", first, Cluster(2, 2, false), 0},
  };
  for (const auto& c : cases) {
    FILE* f = Book(c.offset, c.tail);
    EXPECT_EQ(BookIndexIsSound(f), c.sound) << c.what;
    fclose(f);
  }
  FILE* f = tmpfile();
  fwrite("not a book\n", 1, 11, f);
  EXPECT_EQ(BookIndexIsSound(f), 0) << "too short for an index";
  fclose(f);
}

TEST_F(DamagedBook, VersionCheckNeedsAWholeIndexAndAnAcceptedWord) {
  // The tail is a zero count followed by the version word, so the accepted word is the last one in
  // the file.
  FILE* f = Book(kBookNoCluster, Cluster(0, 0));
  EXPECT_EQ(BookFilePassesVersionCheck(f), 1);
  fclose(f);
  f = tmpfile();
  unsigned char w[4];
  EncodeLe32(kBookVersionWord, w);
  fwrite(w, 1, 4, f);
  EXPECT_EQ(BookFilePassesVersionCheck(f), 0) << "a version word without an index";
  fclose(f);
  // The index is complete this time, so the refusal can only come from the word.
  std::vector<unsigned char> old(4);
  EncodeLe32(0x00140010, old.data());
  f = Book(kBookNoCluster, old);
  EXPECT_EQ(BookFilePassesVersionCheck(f), 0);
  fclose(f);
}

}  // namespace
