/*
 * Compresses a byte array into an EMD file image: the data is cut into blocks, each block becomes
 * literals and copies from a fixed set of distances, and one Huffman code serves all blocks.
 * Encoding takes two passes, because that code is built from the symbol counts of the whole input
 * before any block can be written with it. EncodeEmdLayout makes both passes and collects the
 * pieces; BuildEmdFileImage puts them in file order and has the header sealed with a checksum.
 */
#include "tools/emd_writer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <queue>

namespace {

constexpr int kLiteralSymbols = 256;
constexpr int kLastShortLengthCode = 14;
constexpr int kMaxLengthCode = 31;
// The longest copy that length code 31 can express, with its 17 extra bits. A longer one would
// give a symbol belonging to the next distance slot.
constexpr int kMaxCopyLength = (1 << 18) + 13;
constexpr int kMinCopyLength = 2;
constexpr int kMetaHalf = 64;
constexpr int kRunSymbolBase = 32;
constexpr int kMinRun = 3;
constexpr int kLongRunBase = 33;
constexpr int kZeroRunMax = 15;

int BitsFor(uint32_t value) {
  int bits = 0;
  while (value >> bits) bits++;
  return bits;
}

// Huffman lengths, without a limit.
std::vector<int> HuffmanLengths(const std::vector<uint64_t>& frequencies) {
  const int n = static_cast<int>(frequencies.size());
  // Leaves are nodes 0 to n - 1 and merged nodes follow from n; at most n - 1 merges are needed,
  // so 2 * n entries suffice. The root keeps parent -1, which ends the depth count below.
  std::vector<int> parent(2 * n, -1);
  using Node = std::pair<uint64_t, int>;
  std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
  for (int s = 0; s < n; s++) {
    if (frequencies[s]) queue.push({frequencies[s], s});
  }
  int next = n;
  while (queue.size() > 1) {
    Node a = queue.top();
    queue.pop();
    Node b = queue.top();
    queue.pop();
    parent[a.second] = parent[b.second] = next;
    queue.push({a.first + b.first, next++});
  }
  std::vector<int> lengths(n, 0);
  for (int s = 0; s < n; s++) {
    if (!frequencies[s]) continue;
    for (int p = parent[s]; p >= 0; p = parent[p]) lengths[s]++;
  }
  return lengths;
}

}  // namespace

void PutBigEndian32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*out)[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void EmdBitWriter::Put(uint64_t value, int bits) {
  for (int i = bits - 1; i >= 0; i--) {
    partial_ = (partial_ << 1) | static_cast<uint32_t>((value >> i) & 1);
    if (++partial_bits_ == 8) {
      bytes_.push_back(static_cast<uint8_t>(partial_));
      partial_ = 0;
      partial_bits_ = 0;
    }
  }
}

// Pads the last byte with zero bits and moves the buffer out, so it has to be the last call on a
// writer.
std::vector<uint8_t> EmdBitWriter::Finish() {
  if (partial_bits_) Put(0, 8 - partial_bits_);
  return std::move(bytes_);
}

std::vector<uint8_t> ChooseEmdCodeLengths(const std::vector<uint64_t>& frequencies, int max_length) {
  std::vector<uint64_t> scaled = frequencies;
  int used = 0;
  for (uint64_t f : scaled) used += f != 0;
  std::vector<uint8_t> lengths(scaled.size(), 0);
  // HuffmanLengths gives a lone symbol depth 0, which means unused; length 1 keeps it in the code,
  // and MakeEmdCode then marks the code as single.
  if (used == 1) {
    for (size_t s = 0; s < scaled.size(); s++) lengths[s] = scaled[s] ? 1 : 0;
    return lengths;
  }
  for (;;) {
    std::vector<int> raw = HuffmanLengths(scaled);
    if (*std::max_element(raw.begin(), raw.end()) <= max_length) {
      for (size_t s = 0; s < raw.size(); s++) lengths[s] = static_cast<uint8_t>(raw[s]);
      return lengths;
    }
    // Flatten the frequencies until the deepest code fits.
    for (uint64_t& f : scaled) {
      // The low bit keeps each used symbol above zero, so none loses its code: 9 becomes 5, and 1
      // stays 1.
      if (f) f = (f >> 1) | 1;
    }
  }
}

// Assigns canonical codes, shorter lengths first and by symbol within a length, so the lengths
// alone describe the code. Lengths 2, 1, 2 give the codes 10, 0 and 11. No length may exceed
// kEmdMaxCodeLength, for which the counting arrays are sized.
EmdCode MakeEmdCode(const std::vector<uint8_t>& lengths) {
  EmdCode code;
  code.lengths = lengths;
  code.codes.assign(lengths.size(), 0);
  int per_length[kEmdMaxCodeLength + 2] = {};
  int used = 0;
  for (uint8_t len : lengths) {
    if (len) per_length[len]++, used++;
  }
  code.single = used == 1;
  uint32_t next[kEmdMaxCodeLength + 2] = {};
  uint32_t c = 0;
  for (int len = 1; len <= kEmdMaxCodeLength; len++) {
    c = (c + static_cast<uint32_t>(len > 1 ? per_length[len - 1] : 0)) << 1;
    next[len] = c;
  }
  for (size_t s = 0; s < lengths.size(); s++) {
    if (lengths[s]) code.codes[s] = next[lengths[s]]++;
  }
  return code;
}

// Each slot owns 32 symbols. Copy lengths up to 15 have a code of their own; longer ones share a
// code per range and need k extra bits. Length 20 in slot 3 gives k = 2, n = 16 and symbol 256 +
// 96 + 16 = 368, and PutEmdToken adds 20 - 4 - 14 = 2 in two bits.
int EmdTokenSymbol(const EmdToken& token) {
  if (!token.copy) return token.literal;
  int n;
  if (token.length <= kLastShortLengthCode + 1) {
    n = token.length - 1;
  } else {
    int k = 1;
    while (token.length > (1 << (k + 1)) + kLastShortLengthCode - 1) k++;
    n = k + kLastShortLengthCode;
  }
  return kLiteralSymbols + token.slot * 32 + n;
}

void PutEmdSymbol(EmdBitWriter* writer, const EmdCode& code, int symbol) {
  if (!code.single) writer->Put(code.codes[symbol], code.lengths[symbol]);
}

void PutEmdToken(EmdBitWriter* writer, const EmdCode& code, const EmdToken& token) {
  int symbol = EmdTokenSymbol(token);
  PutEmdSymbol(writer, code, symbol);
  int n = (symbol - kLiteralSymbols) & kMaxLengthCode;
  if (token.copy && n > kLastShortLengthCode) {
    int k = n - kLastShortLengthCode;
    writer->Put(static_cast<uint64_t>(token.length - (1 << k) - kLastShortLengthCode), k);
  }
}

namespace {

// After a flag bit come a 5-bit width and each length in that width; a zero is followed by a 4-bit
// count of further zeros. For 3, 0, 0, 0, 2 the width is 2, and the three zeros are written as one
// zero and the count 2.
void PutShortCodeLengths(EmdBitWriter* writer, const std::vector<uint8_t>& lengths) {
  if (std::all_of(lengths.begin(), lengths.end(), [](uint8_t l) { return l == 0; })) {
    writer->Put(1, 1);
    return;
  }
  writer->Put(0, 1);
  int width = BitsFor(*std::max_element(lengths.begin(), lengths.end()));
  writer->Put(static_cast<uint64_t>(width), 5);
  const int count = static_cast<int>(lengths.size());
  for (int i = 0; i < count;) {
    writer->Put(lengths[i], width);
    if (lengths[i++] != 0) continue;
    int run = 0;
    while (run < kZeroRunMax && i + run < count && lengths[i + run] == 0) run++;
    writer->Put(static_cast<uint64_t>(run), 4);
    i += run;
  }
}

struct LengthToken {
  int a;       // a length, or kRunSymbolBase + the repeated length
  int g = -1;  // repeat-count symbol
  uint32_t extra = 0;
  int extraBits = 0;
};

}  // namespace

// Long lists become run tokens coded with two small Huffman codes, whose own lengths go out first.
// Those are 64 + 64 = 128 lengths, so the short form is enough for them.
void PutEmdCodeLengths(EmdBitWriter* writer, const std::vector<uint8_t>& lengths) {
  if (lengths.size() <= 128) {
    PutShortCodeLengths(writer, lengths);
    return;
  }
  if (std::all_of(lengths.begin(), lengths.end(), [](uint8_t l) { return l == 0; })) {
    writer->Put(1, 1);
    return;
  }
  writer->Put(0, 1);
  std::vector<LengthToken> tokens;
  std::vector<uint64_t> value_freq(kMetaHalf, 0), repeat_freq(kMetaHalf, 0);
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == lengths[i]) run++;
    LengthToken token{lengths[i]};
    if (run >= kMinRun) {
      token.a = kRunSymbolBase + lengths[i];
      // Runs of 3 to 33 map to 1 to 31; longer ones use 32 + k and k extra bits. A run of 36 gives
      // k = 1, symbol 33 and extra 36 - 2 - 33 = 1.
      if (run <= kLongRunBase) {
        token.g = static_cast<int>(run) - 2;
      } else {
        int k = 0;
        while (run > (size_t{1} << (k + 1)) + kLongRunBase - 1) k++;
        token.g = kRunSymbolBase + k;
        token.extra = static_cast<uint32_t>(run - (size_t{1} << k) - kLongRunBase);
        token.extraBits = k;
      }
      repeat_freq[token.g]++;
    } else {
      run = 1;
    }
    value_freq[token.a]++;
    tokens.push_back(token);
    i += run;
  }
  std::vector<uint8_t> value_lengths = ChooseEmdCodeLengths(value_freq, kEmdMaxCodeLength);
  std::vector<uint8_t> repeat_lengths = ChooseEmdCodeLengths(repeat_freq, kEmdMaxCodeLength);
  std::vector<uint8_t> meta = value_lengths;
  meta.insert(meta.end(), repeat_lengths.begin(), repeat_lengths.end());
  PutShortCodeLengths(writer, meta);
  EmdCode values = MakeEmdCode(value_lengths);
  EmdCode repeats = MakeEmdCode(repeat_lengths);
  for (const LengthToken& token : tokens) {
    PutEmdSymbol(writer, values, token.a);
    if (token.g < 0) continue;
    PutEmdSymbol(writer, repeats, token.g);
    writer->Put(token.extra, token.extraBits);
  }
}

std::vector<uint8_t> BuildEmdFileImage(const EmdFileLayout& layout) {
  const uint32_t blocks = static_cast<uint32_t>(layout.storedBlocks.size());
  const int c = layout.blockBits;
  // A full block's size, 1 << c, wraps to 0 in its c-bit field: with 13 bits, 8192 is written as
  // 0. The case for 32 avoids an undefined shift.
  const uint32_t field_mask = c >= 32 ? ~0u : (1u << c) - 1;
  EmdBitWriter sizes;
  for (const std::vector<uint8_t>& stored : layout.storedBlocks) sizes.Put(stored.size() & field_mask, c);
  sizes.Put(layout.lastBlockDecodedSize & field_mask, c);
  for (uint32_t d : layout.distances) sizes.Put(d, c);
  std::vector<uint8_t> size_bytes = sizes.Finish();

  std::vector<uint8_t> image(kEmdFixedHeaderBytes + 8 * size_t{blocks}, 0);
  std::copy(EmdSignatureText, EmdSignatureText + kEmdSignatureBytes, image.begin());
  image[70] = static_cast<uint8_t>(c);
  image[71] = kEmdDistanceCount;
  PutBigEndian32(&image, 72, blocks);
  PutBigEndian32(&image, 76, kEmdFormatWord);
  InitEmdChecksumTable();
  for (uint32_t i = 0; i < blocks; i++) {
    uint32_t decoded = i < layout.decodedChecksums.size() ? layout.decodedChecksums[i] : 0;
    const std::vector<uint8_t>& stored = layout.storedBlocks[i];
    PutBigEndian32(&image, kEmdFixedHeaderBytes + 8 * size_t{i}, decoded);
    PutBigEndian32(&image, kEmdFixedHeaderBytes + 8 * size_t{i} + 4, EmdChecksum(stored.data(), stored.size()));
  }
  image.insert(image.end(), size_bytes.begin(), size_bytes.end());
  image.insert(image.end(), layout.lengthStream.begin(), layout.lengthStream.end());
  image.resize(image.size() + 4);
  // Has to run before the blocks are appended, while image.size() is still the header's length,
  // including the four bytes just reserved for its checksum.
  PutBigEndian32(&image, 64, static_cast<uint32_t>(image.size()));
  SealEmdHeader(&image);
  for (const std::vector<uint8_t>& stored : layout.storedBlocks)
    image.insert(image.end(), stored.begin(), stored.end());
  return image;
}

// Reads the header length back from bytes 64 to 67 and puts the checksum of everything before them
// into the header's last four bytes, so a later change to the header needs another call. A length
// out of range leaves the image unchanged.
void SealEmdHeader(std::vector<uint8_t>* image) {
  InitEmdChecksumTable();
  const std::vector<uint8_t>& bytes = *image;
  size_t header = (size_t{bytes[64]} << 24) | (size_t{bytes[65]} << 16) | (size_t{bytes[66]} << 8) | bytes[67];
  if (header < kEmdMinHeaderBytes || header > bytes.size()) return;
  PutBigEndian32(image, header - 4, EmdChecksum(bytes.data(), header - 4));
}

EmdDistances DefaultEmdDistances() {
  return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 24, 32, 48, 64, 96, 128, 256, 512, 1024, 2048, 4096};
}

// Greedy: takes the longest match at each position, the lowest slot on a tie. No copy reaches
// before the block's start, so blocks do not depend on each other. A copy may overlap its own
// output: with distance 1 available, five equal bytes become one literal and a copy of length 4.
std::vector<EmdToken> TokenizeEmdBlock(const uint8_t* block, size_t size, const EmdDistances& distances) {
  std::vector<EmdToken> tokens;
  for (size_t pos = 0; pos < size;) {
    int best_slot = -1;
    size_t best_length = 0;
    const size_t limit = std::min(size - pos, static_cast<size_t>(kMaxCopyLength));
    for (int slot = 0; slot < kEmdDistanceCount; slot++) {
      size_t d = distances[slot];
      if (d == 0 || d > pos) continue;
      size_t length = 0;
      while (length < limit && block[pos + length] == block[pos + length - d]) length++;
      if (length > best_length) best_length = length, best_slot = slot;
    }
    if (best_length >= kMinCopyLength) {
      tokens.push_back({true, 0, best_slot, static_cast<int>(best_length)});
      pos += best_length;
    } else {
      tokens.push_back({false, block[pos], 0, 0});
      pos++;
    }
  }
  return tokens;
}

EmdFileLayout EncodeEmdLayout(const uint8_t* data, size_t size, const EmdDistances& distances, int block_bits) {
  EmdFileLayout layout;
  layout.blockBits = block_bits;
  layout.distances = distances;
  const size_t block_size = size_t{1} << block_bits;
  // Rounds up: 20000 bytes with 13 block bits give blocks of 8192, 8192 and 3616. Empty input
  // gives no blocks.
  const size_t blocks = (size + block_size - 1) / block_size;
  std::vector<std::vector<EmdToken>> streams(blocks);
  std::vector<uint64_t> frequencies(kEmdSymbolCount, 0);
  InitEmdChecksumTable();
  for (size_t i = 0; i < blocks; i++) {
    const size_t length = std::min(block_size, size - i * block_size);
    streams[i] = TokenizeEmdBlock(data + i * block_size, length, distances);
    for (const EmdToken& token : streams[i]) frequencies[EmdTokenSymbol(token)]++;
    layout.decodedChecksums.push_back(EmdChecksum(data + i * block_size, length));
  }
  std::vector<uint8_t> lengths = ChooseEmdCodeLengths(frequencies, kEmdMaxCodeLength);
  EmdCode code = MakeEmdCode(lengths);
  EmdBitWriter length_stream;
  PutEmdCodeLengths(&length_stream, lengths);
  layout.lengthStream = length_stream.Finish();
  for (size_t i = 0; i < blocks; i++) {
    const size_t length = std::min(block_size, size - i * block_size);
    EmdBitWriter writer;
    for (const EmdToken& token : streams[i]) PutEmdToken(&writer, code, token);
    std::vector<uint8_t> coded = writer.Finish();
    // A single-symbol code writes no bits, as for the input 7, 7, which makes two equal literals.
    // One byte is stored then, because a size field of 0 already stands for a full block.
    if (coded.empty()) coded.push_back(0);
    // Raw unless coding makes the block smaller.
    if (coded.size() >= length) coded.assign(data + i * block_size, data + i * block_size + length);
    layout.storedBlocks.push_back(std::move(coded));
    if (i + 1 == blocks) layout.lastBlockDecodedSize = static_cast<uint32_t>(length);
  }
  return layout;
}

std::vector<uint8_t> EncodeEmdFile(const uint8_t* data, size_t size) {
  return BuildEmdFileImage(EncodeEmdLayout(data, size, DefaultEmdDistances(), 13));
}

bool WriteEmdFile(const std::string& path, const uint8_t* data, size_t size) {
  std::vector<uint8_t> image = EncodeEmdFile(data, size);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(image.data(), 1, image.size(), file) == image.size();
  // fclose is evaluated first, so the file is closed even after a short write, and a failure to
  // flush buffered bytes counts as well.
  return fclose(file) == 0 && ok;
}
