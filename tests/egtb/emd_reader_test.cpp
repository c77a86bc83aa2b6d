// The compressed tablebase reader against the writer: checksums, prefix codes,
// code-length streams, whole files of every block-size edge, raw blocks and the
// 16-bit block offsets, resumed decoding, and damaged headers and blocks.
#include "egtb/emd_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "egtb_file_support.h"
#include "tools/emd_writer.h"

namespace {

// Case names such as "zeros 8192" and the sums below count on this being 8192.
constexpr int kBlock = kEmdBlockBytes;

TEST(EmdChecksum, KnownValues) {
  InitEmdChecksumTable();
  EXPECT_EQ(EmdChecksumTable[0], 0x2D02EF8Du);
  EXPECT_EQ(EmdChecksumTable[255], 0u);
  // No input at all is a valid call and gives 0, even with a null pointer.
  EXPECT_EQ(EmdChecksum(nullptr, 0), 0u);
  EXPECT_EQ(EmdChecksum(reinterpret_cast<const uint8_t*>("abc"), 3), 0xCADBBEC2u);
}

// A complete code fills the space exactly: lengths 1, 2, 2 give 1/2 + 1/4 + 1/4 = 1. Three codes
// of length 1, or one each of length 1 and 2, leave a code without a partner; four of length 1
// pair up but take twice the space. No symbols at all is accepted, and so is a single one,
// provided its length is 1.
TEST(EmdHuffmanTable, RejectsLengthsThatAreNoCompletePrefixCode) {
  struct Case {
    std::vector<uint8_t> lengths;
    int error;
  } cases[] = {
      {{1, 32}, kEmdErrLengthTooLong},
      {{0, 2, 0}, kEmdErrSingleCodeLength},
      {{1, 1, 1}, kEmdErrCodeOdd},
      {{1, 2}, kEmdErrCodeOdd},
      {{1, 1, 1, 1}, kEmdErrCodeIncomplete},
      {{1, 2, 2}, kEmdOk},
      {{0, 0, 0}, kEmdOk},
      {{0, 1, 0}, kEmdOk},
  };
  EmdHuffmanTable table;
  for (const Case& c : cases) {
    EXPECT_EQ(BuildEmdHuffmanTable(&table, c.lengths.data(), static_cast<int>(c.lengths.size()), kEmdPrimaryBits),
              c.error)
        << testing::PrintToString(c.lengths);
  }
}

TEST(EmdHuffmanTable, LoneSymbolDecodesWithoutBits) {
  const uint8_t lengths[] = {0, 0, 1, 0};
  EmdHuffmanTable table;
  ASSERT_EQ(BuildEmdHuffmanTable(&table, lengths, 4, kEmdPrimaryBits), kEmdOk);
  const uint8_t bytes[] = {0xA5, 0x5A, 0xFF, 0x00};
  EmdBitReader reader;
  StartEmdBitReader(&reader, bytes, bytes + 4);
  // A single possible symbol needs no bits, so it can be decoded any number of times. The 8 bits
  // read afterwards must still be the first byte of the input.
  for (int i = 0; i < 3; i++) EXPECT_EQ(DecodeEmdSymbol(&table, &reader), 2);
  EXPECT_EQ(ReadEmdBits(&reader, 8), 0xA5u);
}

// Long codes go through the tree behind the 13-bit primary table.
TEST(EmdHuffmanTable, DecodesWhatTheWriterCodesUpToLength31) {
  // Frequencies that grow like Fibonacci numbers make a very lopsided code, the way to get codes
  // much longer than the primary table covers.
  std::vector<uint64_t> frequencies(kEmdSymbolCount, 0);
  uint64_t a = 1, b = 1;
  for (int s = 0; s < 40; s++) {
    frequencies[s * 25] = a;
    uint64_t next = a + b;
    a = b;
    b = next;
  }
  // Adds many symbols of equal weight and overwrites a few of the values above, such as those at
  // 600 and 675.
  for (int s = 600; s < 1024; s += 3) frequencies[s] = 7;
  std::vector<uint8_t> lengths = ChooseEmdCodeLengths(frequencies, kEmdMaxCodeLength);
  int longest = 0;
  for (uint8_t len : lengths) longest = std::max<int>(longest, len);
  // Makes sure that the code really is longer than the 13 bits of the primary table; without such
  // codes the tree behind it would go untested.
  EXPECT_GT(longest, 20);
  EXPECT_LE(longest, kEmdMaxCodeLength);
  EmdCode code = MakeEmdCode(lengths);
  std::vector<int> symbols;
  // Symbols of length 0 have no code and cannot be sent.
  for (int s = 0; s < kEmdSymbolCount; s++) {
    if (lengths[s]) symbols.push_back(s);
  }
  std::mt19937 random(5);
  std::vector<int> sent;
  EmdBitWriter writer;
  for (int i = 0; i < 5000; i++) {
    // Drawn evenly instead of by frequency, so the rare symbols with the longest codes turn up
    // often.
    sent.push_back(symbols[random() % symbols.size()]);
    PutEmdSymbol(&writer, code, sent.back());
  }
  std::vector<uint8_t> bytes = writer.Finish();
  EmdHuffmanTable table;
  ASSERT_EQ(BuildEmdHuffmanTable(&table, lengths.data(), kEmdSymbolCount, kEmdPrimaryBits), kEmdOk);
  EmdBitReader reader;
  StartEmdBitReader(&reader, bytes.data(), bytes.data() + bytes.size());
  // Stops at the first difference: after one wrong length the reader is out of step and the later
  // symbols mean nothing.
  for (size_t i = 0; i < sent.size(); i++) ASSERT_EQ(DecodeEmdSymbol(&table, &reader), sent[i]) << i;
  EXPECT_FALSE(EmdBitReaderOverrun(&reader));
}

TEST(EmdCodeLengths, ReadBackWhatTheWriterWrote) {
  std::mt19937 random(11);
  std::vector<std::vector<uint8_t>> sets;
  // The sets cover all zeros, one value throughout, random values with a long run of 9 in the
  // middle, and a count other than 1024. They need not form a complete prefix code, since this
  // stream carries plain numbers.
  sets.push_back(std::vector<uint8_t>(kEmdSymbolCount, 0));
  sets.push_back(std::vector<uint8_t>(kEmdSymbolCount, 10));
  std::vector<uint8_t> mixed(kEmdSymbolCount, 0);
  for (int s = 0; s < kEmdSymbolCount; s++) mixed[s] = random() % 3 ? 0 : static_cast<uint8_t>(random() % 32);
  for (int s = 300; s < 700; s++) mixed[s] = 9;
  sets.push_back(mixed);
  std::vector<uint8_t> short_set(100, 0);
  for (int s = 0; s < 100; s += 7) short_set[s] = static_cast<uint8_t>(s % 31 + 1);
  sets.push_back(short_set);
  for (const std::vector<uint8_t>& lengths : sets) {
    EmdBitWriter writer;
    PutEmdCodeLengths(&writer, lengths);
    std::vector<uint8_t> bytes = writer.Finish();
    EmdBitReader reader;
    StartEmdBitReader(&reader, bytes.data(), bytes.data() + bytes.size());
    // 99 is no possible length, so a place the reader leaves unwritten shows up in the comparison.
    std::vector<uint8_t> read(lengths.size(), 99);
    ASSERT_EQ(ReadEmdCodeLengths(&reader, read.data(), static_cast<int>(read.size())), kEmdOk);
    EXPECT_EQ(read, lengths);
    EXPECT_FALSE(EmdBitReaderOverrun(&reader));
  }
}

// The short form for 8 symbols: flag 0, width 3, then lengths and zero runs.
TEST(EmdCodeLengths, RunsPastTheEndAreCorrupt) {
  // In the short form one length is already set and 7 of the 8 places remain. The last field
  // stands for a run one longer than its value: 6 fills the 7 places exactly, 7 would need 8.
  struct Case {
    std::function<void(EmdBitWriter*)> write;
    int count;
    int error;
  } cases[] = {
      {[](EmdBitWriter* w) { w->Put(0, 1), w->Put(3, 5), w->Put(1, 3), w->Put(0, 3), w->Put(7, 4); }, 8,
       kEmdErrZeroRunPastEnd},
      {[](EmdBitWriter* w) { w->Put(0, 1), w->Put(3, 5), w->Put(1, 3), w->Put(0, 3), w->Put(6, 4); }, 8, kEmdOk},
      // 1024 symbols: value code {length 5 repeated: symbol 37}, repeat code {g = 40}:
      // 2^8 + extra + 33 repeats, four times, passes 1024.
      {[](EmdBitWriter* w) {
         w->Put(0, 1);
         // The 128 lengths are 64 for the value code followed by 64 for the repeat code. Each has
         // a lone symbol, which takes no bits, so just the 8 extra bits of each repeat are written
         // below. One repeat gives 256 + 255 + 33 = 544 places, and the second would reach 1088.
         std::vector<uint8_t> meta(128, 0);
         meta[37] = 1;
         meta[64 + 40] = 1;
         PutEmdCodeLengths(w, meta);
         for (int i = 0; i < 4; i++) w->Put(255, 8);
       },
       1024, kEmdErrRepeatPastEnd},
  };
  for (const Case& c : cases) {
    EmdBitWriter writer;
    c.write(&writer);
    std::vector<uint8_t> bytes = writer.Finish();
    EmdBitReader reader;
    StartEmdBitReader(&reader, bytes.data(), bytes.data() + bytes.size());
    // Sized to the exact count, so a run that was not stopped would write past the end of the
    // vector.
    std::vector<uint8_t> lengths(c.count);
    EXPECT_EQ(ReadEmdCodeLengths(&reader, lengths.data(), c.count), c.error);
  }
}

struct RoundTripCase {
  const char* name;
  std::vector<uint8_t> data;
};

TEST(EmdFile, RoundTripsEveryBlockSizeEdge) {
  std::vector<RoundTripCase> cases = {
      {"one byte", {42}},
      {"zeros 8191", std::vector<uint8_t>(kBlock - 1, 0)},
      {"zeros 8192", std::vector<uint8_t>(kBlock, 0)},
      {"table 8193", TableLikeBytes(kBlock + 1, 1)},
      {"table 16384", TableLikeBytes(2 * kBlock, 2)},
      {"random 3 blocks and 5", RandomBytes(3 * kBlock + 5, 3)},
      {"table 20 blocks", TableLikeBytes(20 * kBlock + 777, 4)},
  };
  // Noise replaces the third of five blocks, so a raw block has coded neighbours on both sides.
  std::vector<uint8_t> mixed = TableLikeBytes(5 * kBlock, 5);
  std::vector<uint8_t> noise = RandomBytes(kBlock, 6);
  std::copy(noise.begin(), noise.end(), mixed.begin() + 2 * kBlock);
  cases.push_back({"one raw block among coded ones", mixed});
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = EncodeEmdFile(c.data.data(), c.data.size());
    int error = -1;
    EmdFileTables* tables = OpenEmdImage(image, &error);
    ASSERT_EQ(error, kEmdOk);
    // Rounds up: 8193 bytes make 2 blocks, the last with 1 byte. Exactly 8192 make 1 block whose
    // last size is 8192, not 0.
    uint32_t blocks = static_cast<uint32_t>((c.data.size() + kBlock - 1) / kBlock);
    EXPECT_EQ(tables->blockCount, blocks);
    EXPECT_EQ(tables->lastBlockSize, static_cast<int>(c.data.size() - (blocks - 1) * size_t{kBlock}));
    // The block number one past the last has an offset too, the end of the file; it bounds the
    // last block.
    EXPECT_EQ(EmdBlockFileOffset(tables, blocks), static_cast<int64_t>(image.size()));
    free(tables);
    EXPECT_EQ(DecodeEmdImage(image, &error), c.data);
    EXPECT_EQ(error, kEmdOk);
  }
  // Table-like bytes code to well under half; random bytes are stored raw.
  EXPECT_LT(EncodeEmdFile(cases[6].data.data(), cases[6].data.size()).size(), cases[6].data.size() / 2);
  // The checks pick cases by their place in the list, so a new case belongs after these. The last
  // 5 bytes of the random data form a fourth block, which is not looked at.
  EmdFileLayout layout = EncodeEmdLayout(cases[5].data.data(), cases[5].data.size(), DefaultEmdDistances(), 13);
  for (size_t i = 0; i < 3; i++) EXPECT_EQ(layout.storedBlocks[i].size(), size_t{kBlock});
}

// Blocks 8-15 of a group all raw: 65536 bytes from block 8 to the next anchor.
TEST(EmdFile, BlocksEightToFifteenOfAGroupAllRaw) {
  // The counts end exactly on a group of 16, in the middle of one, and one block short of its end.
  // The second noisy stretch, blocks 24 to 31, fits into 40 and 47 but not into 16 or 24.
  for (size_t blocks : {size_t{16}, size_t{24}, size_t{40}, size_t{47}}) {
    SCOPED_TRACE(blocks);
    std::vector<uint8_t> data = TableLikeBytes(blocks * kBlock, 7);
    for (size_t group_start : {size_t{8}, size_t{24}}) {
      if (group_start + 8 > blocks) continue;
      // Eight raw blocks take 8 * 8192 = 65536 bytes, one more than a 16-bit offset can hold.
      std::vector<uint8_t> noise = RandomBytes(8 * size_t{kBlock}, static_cast<uint32_t>(group_start));
      std::copy(noise.begin(), noise.end(), data.begin() + group_start * kBlock);
    }
    EmdFileLayout layout = EncodeEmdLayout(data.data(), data.size(), DefaultEmdDistances(), 13);
    std::vector<uint8_t> image = BuildEmdFileImage(layout);
    int error = -1;
    EmdFileTables* tables = OpenEmdImage(image, &error);
    ASSERT_EQ(error, kEmdOk);
    // The stored blocks close the file, so the image size less all their sizes is where the first
    // begins. From there the expected offset grows by each stored size.
    int64_t offset = static_cast<int64_t>(image.size());
    for (const std::vector<uint8_t>& stored : layout.storedBlocks) offset -= static_cast<int64_t>(stored.size());
    // Runs one past the last block to check the end offset as well.
    for (uint32_t i = 0; i <= blocks; i++) {
      EXPECT_EQ(EmdBlockFileOffset(tables, i), offset) << i;
      if (i < blocks) offset += static_cast<int64_t>(layout.storedBlocks[i].size());
    }
    // Confirms that the noise was stored raw; had it been coded smaller, the 65536-byte distance
    // would not have been reached.
    EXPECT_EQ(layout.storedBlocks[8].size(), size_t{kBlock});
    free(tables);
    EXPECT_EQ(DecodeEmdImage(image, &error), data);
    EXPECT_EQ(error, kEmdOk);
  }
}

// A one-block file from hand-made tokens, coded with a code over their symbols.
EmdFileLayout TokenLayout(const std::vector<EmdToken>& tokens, uint32_t decoded_size, EmdDistances distances) {
  std::vector<uint64_t> frequencies(kEmdSymbolCount, 0);
  for (const EmdToken& token : tokens) frequencies[EmdTokenSymbol(token)]++;
  // With one symbol the code would take no bits; a second one that no token here needs keeps real
  // bits in the stream.
  frequencies[1000]++;  // never a lone symbol
  std::vector<uint8_t> lengths = ChooseEmdCodeLengths(frequencies, kEmdMaxCodeLength);
  EmdCode code = MakeEmdCode(lengths);
  EmdFileLayout layout;
  layout.distances = distances;
  EmdBitWriter lengths_writer;
  PutEmdCodeLengths(&lengths_writer, lengths);
  layout.lengthStream = lengths_writer.Finish();
  EmdBitWriter writer;
  for (const EmdToken& token : tokens) PutEmdToken(&writer, code, token);
  layout.storedBlocks.push_back(writer.Finish());
  // Taken from the caller and not counted from the tokens, so that a test can declare a size its
  // tokens do not add up to.
  layout.lastBlockDecodedSize = decoded_size;
  return layout;
}

TEST(EmdBlock, DistanceOneRepeatsTheLastByte) {
  // Two literals and a copy of 40 make the 42 bytes. The copy overlaps its own output: each byte
  // comes from the one just written, so moving the source as one piece would give a wrong result.
  std::vector<EmdToken> tokens = {{false, 'a', 0, 0}, {false, 'x', 0, 0}, {true, 0, 0, 40}};
  int error = -1;
  std::vector<uint8_t> decoded =
      DecodeEmdImage(BuildEmdFileImage(TokenLayout(tokens, 42, DefaultEmdDistances())), &error);
  EXPECT_EQ(error, kEmdOk);
  std::vector<uint8_t> expected(42, 'x');
  expected[0] = 'a';
  EXPECT_EQ(decoded, expected);
}

// Decoding in two calls: the long copy is cut at the first limit and resumed.
TEST(EmdBlock, ResumesACutCopy) {
  // Output is 1, 2, then 300 bytes copied from two places back, then 9: 303 in all. The first
  // limit of 100 leaves 98 bytes copied and 202 pending.
  std::vector<EmdToken> tokens = {{false, 1, 0, 0}, {false, 2, 0, 0}, {true, 0, 1, 300}, {false, 9, 0, 0}};
  std::vector<uint8_t> image = BuildEmdFileImage(TokenLayout(tokens, 303, DefaultEmdDistances()));
  int error = -1;
  EmdFileTables* tables = OpenEmdImage(image, &error);
  ASSERT_EQ(error, kEmdOk);
  FILE* stream = StreamOfBytes(image);
  EmdBlockWorkspace* workspace = nullptr;
  // The steps depend on each other: allocate the workspace, give it an output buffer, load the
  // input of a block, then expand. The stream is read in the loading step.
  ASSERT_EQ(AllocEmdBlockWorkspace(&workspace, kBlock), kEmdOk);
  std::vector<uint8_t> buffer(kBlock + kEmdOutputSpare, 0xEE);
  ASSERT_EQ(PrepareEmdWorkspace(workspace, kBlock, buffer.data()), kEmdOk);
  ASSERT_EQ(LoadEmdBlockInput(workspace, tables, stream, 0), kEmdOk);
  EXPECT_EQ(ExpandEmdBlock(workspace, tables, 100), kEmdOk);
  EXPECT_EQ(workspace->decodedLength, 100);
  EXPECT_EQ(workspace->pendingCount, 202);
  // The fill value is still there, so the first call wrote nothing at its limit or just after it.
  EXPECT_EQ(buffer[100], 0xEE);
  // The limit counts from the start of the block, not from where the last call stopped: this one
  // asks for the remaining 203 bytes.
  EXPECT_EQ(ExpandEmdBlock(workspace, tables, 303), kEmdOk);
  for (int i = 0; i < 302; i++) ASSERT_EQ(buffer[i], i % 2 ? 2 : 1) << i;
  EXPECT_EQ(buffer[302], 9);
  free(workspace);
  free(tables);
  fclose(stream);
}

TEST(EmdBlock, DamagedBlocksAreErrors) {
  EmdDistances distances = DefaultEmdDistances();
  // Makes slot 23 a distance of 0, a copy whose source would be the place being written.
  distances[23] = 0;
  std::vector<uint8_t> noise = RandomBytes(100, 9);
  std::vector<EmdToken> literals;
  for (uint8_t b : noise) literals.push_back({false, b, 0, 0});
  struct Case {
    const char* name;
    std::vector<EmdToken> tokens;
    uint32_t decodedSize;
    // Number of stored bytes kept, to cut the stream off before its last tokens.
    size_t keepStored;  // 0: all
    // The copies overrun the declared sizes: 1 + 15 = 16 bytes against 10, and 1 + 100 against 20,
    // where the long copy stops at the limit with 81 bytes pending. The two cases give different
    // errors.
    int error;
  } cases[] = {
      {"short copy past the block end", {{false, 5, 0, 0}, {true, 0, 0, 15}}, 10, 0, kEmdErrDecodedTooLong},
      {"long copy pending at the block end", {{false, 5, 0, 0}, {true, 0, 0, 100}}, 20, 0, kEmdErrPendingAtEnd},
      {"copy from before the block start", {{false, 5, 0, 0}, {true, 0, 5, 3}}, 4, 0, kEmdErrCopySource},
      {"copy from distance 0", {{false, 5, 0, 0}, {true, 0, 23, 3}}, 4, 0, kEmdErrCopySource},
      {"stream longer than its stored bytes", literals, 100, 40, kEmdErrInputOverrun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmdFileLayout layout = TokenLayout(c.tokens, c.decodedSize, distances);
    std::vector<uint8_t>& stored = layout.storedBlocks[0];
    if (c.keepStored) stored.resize(c.keepStored);
    // A block stored at its full decoded size is a raw one; its bytes would be taken as they are
    // and the tokens never decoded.
    ASSERT_NE(stored.size(), c.decodedSize);
    int error = -1;
    DecodeEmdImage(BuildEmdFileImage(layout), &error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(EmdBlock, BadArgumentsAndShortReads) {
  // Three blocks, the last of which decodes to 10 bytes; the limits tested below rest on that.
  std::vector<uint8_t> data = TableLikeBytes(2 * kBlock + 10, 12);
  std::vector<uint8_t> image = EncodeEmdFile(data.data(), data.size());
  int error = -1;
  EmdFileTables* tables = OpenEmdImage(image, &error);
  ASSERT_EQ(error, kEmdOk);
  EXPECT_EQ(AllocEmdBlockWorkspace(nullptr, kBlock), kEmdErrWorkspaceResult);
  EXPECT_EQ(PrepareEmdWorkspace(nullptr, kBlock, nullptr), kEmdErrNoWorkspace);
  EmdBlockWorkspace* workspace = nullptr;
  ASSERT_EQ(AllocEmdBlockWorkspace(&workspace, kBlock), kEmdOk);
  std::vector<uint8_t> buffer(kBlock + kEmdOutputSpare);
  FILE* stream = StreamOfBytes(image);
  // The workspace exists but has no output buffer yet, so loading is refused; expanding is refused
  // as well because no block has been loaded.
  EXPECT_EQ(LoadEmdBlockInput(workspace, tables, stream, 0), kEmdErrLoadWorkspace);  // no output yet
  EXPECT_EQ(ExpandEmdBlock(workspace, tables, 1), kEmdErrExpandWorkspace);           // nothing loaded
  ASSERT_EQ(PrepareEmdWorkspace(workspace, kBlock, buffer.data()), kEmdOk);
  EXPECT_EQ(LoadEmdBlockInput(workspace, tables, stream, 3), kEmdErrBlockIndex);
  EXPECT_EQ(LoadEmdBlockInput(workspace, tables, stream, -1), kEmdErrBlockIndex);
  ASSERT_EQ(LoadEmdBlockInput(workspace, tables, stream, 2), kEmdOk);
  EXPECT_EQ(ExpandEmdBlock(workspace, tables, 0), kEmdErrExpandLength);
  // 0 and 11 lie just outside the accepted range of 1 to 10, and 10 itself works right after the
  // two refusals.
  EXPECT_EQ(ExpandEmdBlock(workspace, tables, 11), kEmdErrExpandLength);
  EXPECT_EQ(ExpandEmdBlock(workspace, tables, 10), kEmdOk);
  fclose(stream);
  // The tables came from the whole image, so the missing byte is noticed when the last block is
  // read and not when the file is opened.
  std::vector<uint8_t> cut(image.begin(), image.end() - 1);
  stream = StreamOfBytes(cut);
  EXPECT_EQ(LoadEmdBlockInput(workspace, tables, stream, 2), kEmdErrShortRead);
  fclose(stream);
  free(workspace);
  free(tables);
}

TEST(EmdFile, DamagedHeadersAreRejected) {
  std::vector<uint8_t> data = TableLikeBytes(3 * kBlock, 13);
  const std::vector<uint8_t> good = EncodeEmdFile(data.data(), data.size());
  // The low half of the header length, a big-endian number at bytes 64 to 67; enough while the
  // header is shorter than 65536 bytes.
  const size_t header = (size_t{good[66]} << 8) | good[67];
  auto incomplete_code = [] {
    EmdFileLayout layout;
    layout.distances = DefaultEmdDistances();
    std::vector<uint8_t> lengths(kEmdSymbolCount, 0);
    // Two codes of length 2 fill half of the code space. The lengths themselves can be read, so it
    // is the building of the table that fails.
    lengths[3] = lengths[4] = 2;
    EmdBitWriter writer;
    PutEmdCodeLengths(&writer, lengths);
    layout.lengthStream = writer.Finish();
    layout.storedBlocks.push_back({1, 2, 3});
    layout.lastBlockDecodedSize = 10;
    return BuildEmdFileImage(layout);
  };
  auto bad_lengths = [] {
    EmdFileLayout layout;
    layout.distances = DefaultEmdDistances();
    EmdBitWriter writer;
    // The same stream of repeats past the end as in the code-length test, now inside a file:
    // opening reports it under the error code of the file level.
    writer.Put(0, 1);
    std::vector<uint8_t> meta(128, 0);
    meta[37] = 1;
    meta[64 + 40] = 1;
    PutEmdCodeLengths(&writer, meta);
    for (int i = 0; i < 4; i++) writer.Put(255, 8);
    layout.lengthStream = writer.Finish();
    layout.storedBlocks.push_back({1, 2, 3});
    layout.lastBlockDecodedSize = 10;
    return BuildEmdFileImage(layout);
  };
  auto cut_lengths = [&data] {
    EmdFileLayout layout = EncodeEmdLayout(data.data(), data.size(), DefaultEmdDistances(), 13);
    // Cut before the image is built, so the header is consistently made around a stream that ends
    // too early.
    layout.lengthStream.resize(layout.lengthStream.size() - 2);
    return BuildEmdFileImage(layout);
  };
  // 2^18 blocks of 8192 bytes: the data would end at 2^31 + H.
  auto data_past_2g = [] {
    EmdFileLayout layout;
    layout.distances = DefaultEmdDistances();
    // The block vectors stay empty, so the case takes no 2 GiB of memory.
    layout.storedBlocks.resize(size_t{1} << 18);
    EmdBitWriter writer;
    writer.Put(1, 1);
    layout.lengthStream = writer.Finish();
    return BuildEmdFileImage(layout);
  };
  struct Case {
    // Each entry builds its image when called, so a case damages its own copy and leaves the good
    // image unchanged for the others.
    const char* name;
    std::function<std::vector<uint8_t>()> image;
    int error;
  } cases[] = {
      {"79 bytes", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 79); }, kEmdErrShortFixedHeader},
      {"block bits 17",
       [&] {
         auto i = good;
         i[70] = 17;
         // The checksum is renewed after a field is changed, so the check of that field gives the
         // error and not the checksum.
         SealEmdHeader(&i);
         return i;
       },
       kEmdErrHeaderBounds},
      {"header length 83",
       [&] {
         auto i = good;
         // Not resealed: the length field is refused by the bounds check, before the checksum
         // matters.
         PutBigEndian32(&i, 64, 83);
         return i;
       },
       kEmdErrHeaderBounds},
      {"block count past the header",
       [&] {
         auto i = good;
         PutBigEndian32(&i, 72, 0x20000000);
         SealEmdHeader(&i);
         return i;
       },
       kEmdErrHeaderBounds},
      {"block count wrapping 32 bits",
       [&] {
         auto i = good;
         // With this count a sum in 32 bits, even count + 1, would wrap round to a small number
         // and seem to fit.
         PutBigEndian32(&i, 72, 0xFFFFFFFF);
         SealEmdHeader(&i);
         return i;
       },
       kEmdErrHeaderBounds},
      {"header of 2 GiB",
       [&] {
         auto i = good;
         // The top bit is set, so the value would be negative as a signed 32-bit number.
         PutBigEndian32(&i, 64, 0x80000000);
         return i;
       },
       kEmdErrHeaderBounds},
      {"23 distances",
       [&] {
         auto i = good;
         i[71] = 23;
         SealEmdHeader(&i);
         return i;
       },
       kEmdErrDistanceCount},
      {"format word",
       [&] {
         auto i = good;
         i[79] ^= 1;
         SealEmdHeader(&i);
         return i;
       },
       kEmdErrFormatWord},
      {"header cut", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + header - 1); }, kEmdErrShortHeader},
      {"header checksum",
       [&] {
         auto i = good;
         // Left unsealed on purpose: here and in the next case the checksum itself has to notice
         // the changed bit, first in the last byte of the header and then near its front.
         i[header - 1] ^= 0x10;
         return i;
       },
       kEmdErrHeaderChecksum},
      {"header byte",
       [&] {
         auto i = good;
         i[82] ^= 0x10;
         return i;
       },
       kEmdErrHeaderChecksum},
      {"repeat past the end", bad_lengths, kEmdErrCodeLengths},
      {"incomplete code", incomplete_code, kEmdErrCode},
      {"code lengths cut", cut_lengths, kEmdErrHeaderBounds},
      {"data end at 2 GiB", data_past_2g, kEmdErrHeaderBounds},
  };
  for (const Case& c : cases) {
    int error = -1;
    EmdFileTables* tables = OpenEmdImage(c.image(), &error);
    EXPECT_EQ(error, c.error) << c.name;
    // A failed open must hand back null, not half-built tables; free accepts null.
    EXPECT_EQ(tables, nullptr) << c.name;
    free(tables);
  }
  // Each signature byte is damaged on its own and the header resealed, so every one of them has to
  // be compared.
  for (int byte = 0; byte < kEmdSignatureBytes; byte++) {
    std::vector<uint8_t> image = good;
    image[byte] ^= 0x20;
    SealEmdHeader(&image);
    int error = -1;
    free(OpenEmdImage(image, &error));
    EXPECT_EQ(error, kEmdErrSignature) << byte;
    // The low byte of an error code tells its kind.
    EXPECT_EQ(error & 0xFF, kEmdKindReadError);
  }
  EXPECT_EQ(OpenEmdFile(nullptr, nullptr), kEmdErrNoResultPlace);
}

// Random damage anywhere in a file never crashes the reader or overruns a buffer.
TEST(EmdFile, SurvivesRandomDamage) {
  std::vector<uint8_t> data = TableLikeBytes(4 * kBlock + 100, 21);
  const std::vector<uint8_t> good = EncodeEmdFile(data.data(), data.size());
  std::mt19937 random(17);
  int rejected = 0;
  for (int round = 0; round < 300; round++) {
    std::vector<uint8_t> image = good;
    int flips = 1 + static_cast<int>(random() % 4);
    // XOR with a value from 1 to 255 changes the byte each time; 0 would leave it as it was.
    for (int f = 0; f < flips; f++) image[random() % image.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    // Odd rounds renew the checksum, so damaged header fields reach the checks behind it instead
    // of being stopped there.
    if (round % 2) SealEmdHeader(&image);
    // Every seventh round also cuts the file to a random shorter length, possibly to nothing.
    if (round % 7 == 0) image.resize(random() % image.size());
    int error = -1;
    DecodeEmdImage(image, &error);
    if (error) rejected++;
  }
  // Damage can leave a file that still decodes, so no exact number is expected. Getting through
  // all 300 rounds is the main point.
  EXPECT_GT(rejected, 0);
}

}  // namespace
