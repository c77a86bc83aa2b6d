// Registration along the directory list: which files win, split pieces, the
// symmetric classes, sparse tables above 4 GiB at their true offsets, and a
// second registration that must not leave cached blocks behind.
#include "egtb/egtb_registry.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "egtb/egtb.h"
#include "egtb/egtb_classes.h"
#include "egtb/egtb_files.h"
#include "egtb_file_support.h"
#include "egtb_tables_support.h"
#include "tools/emd_writer.h"

namespace {

// A table of entries bytes, all set to value.
std::vector<uint8_t> Filled(uint64_t entries, uint8_t value) { return std::vector<uint8_t>(entries, value); }

int ClassOf(const char* name) { return FindEgtbClass(name); }

TEST(EgtbRegistryTest, FirstDirectoryWinsAndTheSecondFillsTheGaps) {
  ScratchDirectory first, second;
  const int kqk = ClassOf("kqk"), krk = ClassOf("krk");
  // kqk side 0 in both (distinct values); kqk side 1 and krk only in the second.
  ASSERT_TRUE(WriteBytesFile(first.File("kqk.nbw"), Filled(EgtbClassTable[kqk].entryCount[0], 5)));
  ASSERT_TRUE(WriteBytesFile(second.File("kqk.nbw"), Filled(EgtbClassTable[kqk].entryCount[0], 9)));
  ASSERT_TRUE(WriteBytesFile(second.File("kqk.nbb"), Filled(EgtbClassTable[kqk].entryCount[1], 0xF0)));
  const std::vector<uint8_t> krk_table = TableLikeBytes(EgtbClassTable[krk].entryCount[0], 3);
  ASSERT_TRUE(WriteEmdFile(second.File("krk.nbw.emd"), krk_table.data(), krk_table.size()));
  RegisteredTables tables;
  const std::string list = first.File("") + ":" + second.File("");
  ASSERT_EQ(tables.Register(list, 8), 3);
  EXPECT_EQ(ReadEgtbEntryValue(kqk, 0, 1000), EgtbByteEntryValue(5));
  EXPECT_EQ(ReadEgtbEntryValue(kqk, 1, 1000), EgtbByteEntryValue(static_cast<int8_t>(0xF0)));
  EXPECT_EQ(std::string(EgtbClassFileTable[kqk].fileName[0][0]), first.File("kqk.nbw"));
  for (uint64_t i = 0; i < krk_table.size(); i += 977)
    EXPECT_EQ(ReadEgtbEntryValue(krk, 0, i), EgtbByteEntryValue(static_cast<int8_t>(krk_table[i]))) << i;
  EXPECT_EQ(EgtbClassSideAvailable(krk, 1), 0);
  EXPECT_EQ(EgtbClassSideAvailable(ClassOf("kpk"), 0), 0);

  // Registering again forgets the first registration and every cached block.
  ASSERT_EQ(tables.Register(second.File(""), 8), 3);
  EXPECT_EQ(ReadEgtbEntryValue(kqk, 0, 1000), EgtbByteEntryValue(9));
  ASSERT_EQ(tables.Register(",;:", 8), 0);  // only empty directories: bare names, none here
  EXPECT_EQ(ReadEgtbEntryValue(kqk, 0, 1000), kEgtbEntryNone);
  EXPECT_EQ(EgtbClassSideAvailable(kqk, 0), 0);
}

TEST(EgtbRegistryTest, SymmetricClassesUseTheirWhiteFileForBothSides) {
  ScratchDirectory dir;
  const int knkn = ClassOf("knkn");
  std::vector<uint8_t> table = TableLikeBytes(EgtbClassTable[knkn].entryCount[0], 11);
  ASSERT_TRUE(WriteBytesFile(dir.File("knkn.nbw"), table));
  RegisteredTables tables;
  ASSERT_EQ(tables.Register(dir.File(""), 8), 4);
  EXPECT_EQ(EgtbClassSideAvailable(knkn, 1), 1);
  EXPECT_EQ(ReadEgtbEntryValue(knkn, 1, 777), EgtbByteEntryValue(static_cast<int8_t>(table[777])));
}

// Sparse files: an 8-bit and a 16-bit table above 4 GiB, and a split class
// whose later pieces are missing.
TEST(EgtbRegistryTest, SparseTablesAbove4GiBReadAtTheirTrueOffsets) {
  ScratchDirectory dir;
  struct Plant {
    const char* file;
    const char* name;
    int side;
    uint64_t index;   // entry within the side's whole table
    uint64_t offset;  // byte within the file
    int bytes;        // 1 or 2 (little-endian 16-bit)
    int value;        // stored value
  } plants[] = {
      {"kbnkbn.nbw", "kbnkbn", 0, 5000000123ull, 5000000123ull, 1, 3},
      {"krnknn.nbb", "krnknn", 1, 2400000001ull, 4800000002ull, 2, -1234},
      {"krbknp.1.nbw", "krbknp", 0, (1ull << 30) + 99, 198, 2, 30000},
      {"kbnkbp.2.nbb", "kbnkbp", 1, (2ull << 31) + 99, 99, 1, -7},
  };
  for (const Plant& p : plants) {
    FILE* file = fopen(dir.File(p.file).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const uint16_t word = static_cast<uint16_t>(p.value);
    bool ok = fseeko(file, static_cast<off_t>(p.offset), SEEK_SET) == 0 && fputc(word & 0xFF, file) != EOF &&
              (p.bytes == 1 || fputc(word >> 8, file) != EOF);
    ok = fclose(file) == 0 && ok;
    if (!ok) GTEST_SKIP() << "no sparse files above 4 GiB here";
  }
  // A split class side needs its earlier pieces to be found at all.
  for (const char* earlier : {"krbknp.0.nbw", "kbnkbp.0.nbb", "kbnkbp.1.nbb"})
    ASSERT_TRUE(WriteBytesFile(dir.File(earlier), Filled(1, 0)));
  RegisteredTables tables;
  ASSERT_EQ(tables.Register(dir.File(""), 8), 6);
  for (const Plant& p : plants) {
    const int id = ClassOf(p.name);
    const int expected = p.bytes == 2 ? p.value : EgtbByteEntryValue(p.value);
    EXPECT_EQ(ReadEgtbEntryValue(id, p.side, p.index), expected) << p.name;
    EXPECT_EQ(ReadEgtbEntryValue(id, p.side, p.index + 1), kEgtbEntryNone) << p.name << ": past the end of the file";
  }
  const int split = ClassOf("krbknp");
  EXPECT_EQ(EgtbFilePieces(split, 0), 17);
  EXPECT_EQ(EgtbFilePieceRegistered(split, 0, 1), 1);
  EXPECT_EQ(EgtbFilePieceRegistered(split, 0, 2), 0);
  EXPECT_EQ(EgtbClassSideAvailable(split, 0), 1);
  EXPECT_EQ(ReadEgtbEntryValue(split, 0, (2ull << 30) + 5), kEgtbEntryNone);
}

}  // namespace

namespace {

// Files truncated, corrupted or removed after registration: every read is a
// value or a miss, never a crash; a damaged piece stops being read.
TEST(EgtbRegistryTest, FilesDamagedAfterRegistrationAreMisses) {
  const int kqk = ClassOf("kqk");
  const std::vector<uint8_t> table = TableLikeBytes(EgtbClassTable[kqk].entryCount[0], 21);
  const std::vector<uint8_t> image = EncodeEmdFile(table.data(), table.size());
  std::mt19937 random(5);
  for (int round = 0; round < 40; round++) {
    ScratchDirectory dir;
    ASSERT_TRUE(WriteBytesFile(dir.File("kqk.nbw.emd"), image));
    ASSERT_TRUE(WriteBytesFile(dir.File("kqk.nbb"), Filled(EgtbClassTable[kqk].entryCount[1], 2)));
    RegisteredTables tables;
    ASSERT_EQ(tables.Register(dir.File(""), 2), 3);
    std::vector<uint8_t> damaged = image;
    const int kind = round % 4;
    if (kind == 0) damaged.resize(image.size() / 2 + random() % (image.size() / 2));
    if (kind == 1)
      for (int i = 0; i < 20; i++) damaged[image.size() / 3 + random() % (image.size() * 2 / 3)] ^= 1 << (random() % 8);
    if (kind == 3) damaged[image.size() - 1 - random() % 64] = static_cast<uint8_t>(random());
    if (kind == 2) {
      ASSERT_EQ(remove(dir.File("kqk.nbw.emd").c_str()), 0);
      ASSERT_EQ(remove(dir.File("kqk.nbb").c_str()), 0);
    } else {
      ASSERT_TRUE(WriteBytesFile(dir.File("kqk.nbw.emd"), damaged));
      FILE* nbb = fopen(dir.File("kqk.nbb").c_str(), "wb");  // truncated to nothing
      ASSERT_NE(nbb, nullptr);
      fclose(nbb);
    }
    for (uint64_t i = 0; i < table.size(); i += 61) {
      const int value = ReadEgtbEntryValue(kqk, 0, i);
      if (value != kEgtbEntryNone && kind == 2) ADD_FAILURE() << "read from a removed file";
      EXPECT_EQ(ReadEgtbEntryValue(kqk, 1, i), kEgtbEntryNone) << i;
    }
  }
}

}  // namespace
