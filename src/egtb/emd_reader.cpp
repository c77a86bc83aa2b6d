/*
 * Opens block-compressed files and decodes their blocks on demand. OpenEmdFile validates the
 * header, then turns its block sizes into compact offsets and its code lengths into a decode
 * table, both kept in one EmdFileTables. LoadEmdBlockInput uses the offsets to read one block into
 * a prepared workspace, and ExpandEmdBlock decodes it as far as the caller asks, so a later call
 * goes on where the last one stopped. Header and blocks share one bit reader, which yields zeros
 * past its end, so overruns are tested once after a run of reads.
 */
#include "egtb/emd_reader.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "egtb/egtb_files.h"

uint32_t EmdChecksumTable[256];

namespace {

bool checksum_table_built = false;

// Tree slots not yet filled while a table is built; none remain in a complete code.
constexpr int32_t kUnassigned = INT32_MIN;
// Data offsets are 32-bit anchors: compressed data must end below 2^31.
constexpr uint64_t kEmdDataLimit = uint64_t{1} << 31;
// The shifts by 4 in this code (i >> 4, blocks >> 4) rest on this being 16, so change them
// together.
constexpr int kGroupBlocks = 16;
constexpr int kGroupHalfBit = 8;
// Blocks 8-15 of a group all raw put the group's anchor 65536 bytes past block 8:
// stored as delta 0, which no block before the end can otherwise have.
constexpr uint32_t kFullHalfGroupDelta = 65536;
constexpr int kMetaSymbols = 128;
constexpr int kMetaHalf = 64;
constexpr int kMetaPrimaryBits = 8;
// In the first alphabet, values 0-31 are a code length itself; 32 and up mean length value - 32,
// repeated.
constexpr int kRunSymbolBase = 32;
// Short repeat symbols 0-31 give runs of 2-33. The long ones go on without a gap: symbol 32 gives
// 34, 33 gives 35-36, 34 gives 37-40.
constexpr int kShortRepeatBase = 2;
constexpr int kLongRepeatBase = 33;
constexpr int kLiteralSymbols = 256;
constexpr int kLengthCodeMask = 31;
constexpr int kLastShortLengthCode = 14;
// ConsumeEmdBits refills by a single 16-bit word, so a longer read has to be split.
constexpr int kMaxBitsPerRead = 16;
// Longer copies are cut at the limit; shorter ones run whole and may pass it by up to 15 bytes,
// which the output buffer must have to spare.
constexpr int kCutCopyAbove = 16;
constexpr size_t kMinScratchBytes = 4194304;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// fetched keeps growing past stop while the missing bytes read as zero. That keeps memory access
// in bounds and lets EmdBitReaderOverrun see how far the reader went. With an odd stop, the last
// word has a real high byte and a zero low byte.
uint32_t FetchEmdWord(EmdBitReader* r) {
  size_t at = r->fetched;
  r->fetched += 2;
  uint32_t hi = at < r->stop ? r->base[at] : 0;
  uint32_t lo = at + 1 < r->stop ? r->base[at + 1] : 0;
  return (hi << 8) | lo;
}

// k <= 16; keeps at least 16 valid bits in the window.
inline void ConsumeEmdBits(EmdBitReader* r, int k) {
  r->window <<= k;
  r->bits -= k;
  // Example: 20 valid bits less 7 leaves 13, so the new word is shifted left by 3 to sit right
  // below them, and 29 bits are valid.
  if (r->bits <= 16) {
    r->window |= FetchEmdWord(r) << (16 - r->bits);
    r->bits += 16;
  }
}

inline uint32_t ReadShortEmdBits(EmdBitReader* r, int k) {
  // A shift of the 32-bit window by 32 would be undefined, so zero bits are handled apart.
  if (k == 0) return 0;
  uint32_t value = r->window >> (32 - k);
  ConsumeEmdBits(r, k);
  return value;
}

void FreeEmdOpenScratch(uint8_t* header, uint32_t* sizes) {
  free(header);
  free(sizes);
}

}  // namespace

void StartEmdBitReader(EmdBitReader* reader, const uint8_t* start, const uint8_t* stop) {
  reader->base = start;
  reader->stop = static_cast<size_t>(stop - start);
  reader->fetched = 0;
  uint32_t high = FetchEmdWord(reader);
  // The two fetches stand in separate statements because their order matters: the first word
  // belongs in the high half.
  reader->window = (high << 16) | FetchEmdWord(reader);
  reader->bits = 32;
}

// Takes the high part first: k = 20 reads 16 bits, then shifts them up by 4 and adds the last 4.
uint32_t ReadEmdBits(EmdBitReader* reader, int k) {
  uint32_t value = 0;
  while (k > 0) {
    int part = k < kMaxBitsPerRead ? k : kMaxBitsPerRead;
    value = (value << part) | ReadShortEmdBits(reader, part);
    k -= part;
  }
  return value;
}

int EmdBitReaderOverrun(const EmdBitReader* reader) {
  // Bits fetched less bits still waiting in the window. Right after the start that is 4 * 8 - 32 =
  // 0. Using exactly the last stored bit is no overrun.
  uint64_t consumed = uint64_t{reader->fetched} * 8 - static_cast<uint64_t>(reader->bits);
  return consumed > uint64_t{reader->stop} * 8;
}

void InitEmdChecksumTable() {
  if (checksum_table_built) return;
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t v = i;
    for (int k = 0; k < 8; k++) {
      uint32_t low = v & 1;
      v >>= 1;
      // The polynomial goes in when the bit shifted out is 0, the reverse of the usual CRC-32, so
      // a stock CRC-32 table gives different checksums.
      if (low == 0) v ^= 0xEDB88320u;
    }
    EmdChecksumTable[i] = v;
  }
  checksum_table_built = true;
}

// InitEmdChecksumTable must have run first. The sum starts at 0 and has no final inversion.
uint32_t EmdChecksum(const uint8_t* bytes, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; i++) h = (h >> 8) ^ EmdChecksumTable[(h & 0xFF) ^ bytes[i]];
  return h;
}

// Builds a canonical code from lengths alone: shorter codes come first, and equal lengths follow
// symbol order. The code must be complete, so that every bit pattern leads to a symbol and
// decoding needs no check for unassigned slots. primary_bits may not exceed kEmdPrimaryBits, or
// the entries would not fit.
int BuildEmdHuffmanTable(EmdHuffmanTable* table, const uint8_t* lengths, int count, int primary_bits) {
  int per_length[kEmdMaxCodeLength + 1] = {};
  int used = 0;
  int only = 0;
  for (int s = 0; s < count; s++) {
    if (lengths[s] > kEmdMaxCodeLength) return kEmdErrLengthTooLong;
    if (lengths[s] == 0) continue;
    per_length[lengths[s]]++;
    used++;
    only = s;
  }
  const int primary = 1 << primary_bits;
  table->primaryBits = primary_bits;
  if (used <= 1) {
    // No code, or one symbol that costs no bits.
    if (used == 1 && lengths[only] != 1) return kEmdErrSingleCodeLength;
    // The low five bits, the bits to consume, stay 0, so decoding returns this symbol without
    // moving the reader. With no symbols in use it yields symbol 0.
    int32_t entry = used == 1 ? only * 32 : 0;
    for (int i = 0; i < primary; i++) table->entries[i] = entry;
    return kEmdOk;
  }
  int64_t sum = 0;
  // Goes from the longest codes up, joining pairs of nodes into parents; an odd count leaves a
  // node without a sibling. A complete code ends with one root. Lengths 1, 2, 2: two nodes of
  // length 2 make one parent, which with the length-1 code makes the root.
  for (int len = kEmdMaxCodeLength; len >= 1; len--) {
    sum += per_length[len];
    if (sum & 1) return kEmdErrCodeOdd;
    sum >>= 1;
  }
  if (sum != 1) return kEmdErrCodeIncomplete;

  uint32_t next_code[kEmdMaxCodeLength + 2] = {};
  uint32_t code = 0;
  for (int len = 1; len <= kEmdMaxCodeLength; len++) {
    // Lengths 2, 1, 2 for symbols 0, 1, 2 give first codes 0 for length 1 and binary 10 for length
    // 2, so the symbols get 10, 0 and 11.
    code = (code + static_cast<uint32_t>(per_length[len - 1])) << 1;  // per_length[0] is 0
    next_code[len] = code;
  }
  const int capacity = primary + kEmdTreeEntries;
  for (int i = 0; i < capacity; i++) table->entries[i] = kUnassigned;
  int tree_next = primary;
  for (int s = 0; s < count; s++) {
    int len = lengths[s];
    if (len == 0) continue;
    uint32_t c = next_code[len]++;
    // Symbol 5 with length 3 is stored as 163: 163 >> 5 is 5 and 163 & 31 is 3. The five bits are
    // enough because lengths stop at 31.
    int32_t leaf = s * 32 + len;
    if (len <= primary_bits) {
      // A short code owns each primary index that begins with it: with 8 primary bits, a 3-bit
      // code fills 32 entries.
      uint32_t first = c << (primary_bits - len);
      for (uint32_t r = 0; r < (1u << (primary_bits - len)); r++) table->entries[first + r] = leaf;
      continue;
    }
    // The first primary_bits bits choose the primary slot; the loop then walks one tree level per
    // remaining bit, adding a pair of children where none exists. Links are negative because
    // tree_next starts at primary, above 0, so they can't be mistaken for leaves.
    int32_t* slot = &table->entries[c >> (len - primary_bits)];
    for (int bit = len - primary_bits - 1; bit >= 0; bit--) {
      if (*slot == kUnassigned) {
        if (tree_next + 2 > capacity) return kEmdErrCodeIncomplete;
        table->entries[tree_next] = kUnassigned;
        table->entries[tree_next + 1] = kUnassigned;
        *slot = -tree_next;
        tree_next += 2;
      }
      slot = &table->entries[-*slot + ((c >> bit) & 1)];
    }
    *slot = leaf;
  }
  return kEmdOk;
}

int DecodeEmdSymbol(const EmdHuffmanTable* table, EmdBitReader* reader) {
  // Looking at up to 13 bits before consuming them works because the window holds at least 16
  // valid bits between reads.
  int32_t entry = table->entries[reader->window >> (32 - table->primaryBits)];
  if (entry >= 0) {
    ConsumeEmdBits(reader, entry & 31);
    return entry >> 5;
  }
  ConsumeEmdBits(reader, table->primaryBits);
  while (entry < 0) entry = table->entries[-entry + static_cast<int>(ReadShortEmdBits(reader, 1))];
  return entry >> 5;
}

// A leading 1 bit means that no symbol has a code. Otherwise up to 128 lengths are stored plainly,
// with short zero runs, while a larger set is itself Huffman coded and its 128 code lengths are
// read by a recursive call, which goes one level deep.
int ReadEmdCodeLengths(EmdBitReader* reader, uint8_t* lengths, int count) {
  if (ReadShortEmdBits(reader, 1)) {
    memset(lengths, 0, static_cast<size_t>(count));
    return kEmdOk;
  }
  if (count <= kMetaSymbols) {
    int width = static_cast<int>(ReadShortEmdBits(reader, 5));
    for (int i = 0; i < count;) {
      uint32_t len = ReadEmdBits(reader, width);
      // Clamped so that the narrowing can't turn a bad length into a good one: 261 would become 5,
      // while 255 is refused by BuildEmdHuffmanTable.
      lengths[i++] = static_cast<uint8_t>(len > 255 ? 255 : len);
      if (len != 0) continue;
      // Counts further zeros after the one just stored: a 0 followed by 3 gives four zero lengths.
      int run = static_cast<int>(ReadShortEmdBits(reader, 4));
      if (i + run > count) return kEmdErrZeroRunPastEnd;
      memset(lengths + i, 0, static_cast<size_t>(run));
      i += run;
    }
    return kEmdOk;
  }
  uint8_t meta[kMetaSymbols];
  int error = ReadEmdCodeLengths(reader, meta, kMetaSymbols);
  if (error) return error;
  // The two tables are large for a stack frame; this runs only at registration.
  EmdHuffmanTable* tables = static_cast<EmdHuffmanTable*>(malloc(2 * sizeof(EmdHuffmanTable)));
  if (!tables) return kEmdErrCodeLengths;
  EmdHuffmanTable* values = &tables[0];
  EmdHuffmanTable* repeats = &tables[1];
  error = BuildEmdHuffmanTable(values, meta, kMetaHalf, kMetaPrimaryBits);
  if (!error) error = BuildEmdHuffmanTable(repeats, meta + kMetaHalf, kMetaHalf, kMetaPrimaryBits);
  for (int i = 0; i < count && !error;) {
    int a = DecodeEmdSymbol(values, reader);
    if (a < kRunSymbolBase) {
      lengths[i++] = static_cast<uint8_t>(a);
      continue;
    }
    int g = DecodeEmdSymbol(repeats, reader);
    uint64_t run;
    if (g < kRunSymbolBase) {
      run = static_cast<uint64_t>(g) + kShortRepeatBase;
    } else {
      int k = g - kRunSymbolBase;
      // k can reach 31, so the sum is kept in 64 bits; the check below then compares the true run
      // with the space left.
      run = (uint64_t{1} << k) + ReadEmdBits(reader, k) + kLongRepeatBase;
    }
    if (static_cast<uint64_t>(i) + run > static_cast<uint64_t>(count)) {
      error = kEmdErrRepeatPastEnd;
      break;
    }
    memset(lengths + i, a - kRunSymbolBase, static_cast<size_t>(run));
    i += static_cast<int>(run);
  }
  free(tables);
  return error;
}

// Struct, anchors and deltas share one allocation. For 40 blocks there are 4 anchors (blocks 0,
// 16, 32 and the end) and 41 deltas.
size_t EmdFileTablesBytes(uint32_t block_count) {
  return sizeof(EmdFileTables) + ((size_t{block_count} >> 4) + 2) * sizeof(int32_t) +
         (size_t{block_count} + 1) * sizeof(uint16_t);
}

// Reads from the stream's current position without seeking, so the stream must stand at the start
// of the file. On failure *out stays null and what was allocated here is freed; on success the
// caller owns the tables, a single malloc block. The stream is left open either way.
int OpenEmdFile(EmdFileTables** out, FILE* stream) {
  if (!out) return kEmdErrNoResultPlace;
  *out = nullptr;
  InitEmdChecksumTable();
  uint8_t fixed[kEmdFixedHeaderBytes];
  if (!stream || fread(fixed, 1, sizeof fixed, stream) != sizeof fixed) return kEmdErrShortFixedHeader;
  if (memcmp(fixed, EmdSignatureText, kEmdSignatureBytes) != 0) return kEmdErrSignature;
  const uint64_t header_bytes = ReadBigEndian32(fixed + 64);
  const int block_bits = fixed[70];
  const uint32_t blocks = ReadBigEndian32(fixed + 72);
  if (block_bits > kEmdMaxBlockBits || header_bytes < kEmdMinHeaderBytes) return kEmdErrHeaderBounds;
  if (fixed[71] != kEmdDistanceCount) return kEmdErrDistanceCount;
  if (ReadBigEndian32(fixed + 76) != kEmdFormatWord) return kEmdErrFormatWord;
  // All in 64 bits: the size stream must end before the header checksum, and the
  // data, which start after the header, must end below 2^31.
  const uint64_t size_stream = kEmdFixedHeaderBytes + 8 * uint64_t{blocks};
  // Holds N + 1 sizes and 24 distances of block_bits bits each, rounded up to whole bytes. With 13
  // bits and 40 blocks: 13 * 65 = 845 bits, or 106 bytes.
  const uint64_t length_stream =
      size_stream + ((uint64_t(block_bits) * (uint64_t{blocks} + 1 + kEmdDistanceCount) + 7) >> 3);
  const uint64_t checksum_at = header_bytes - 4;
  // This also bounds the allocations below: with 8 header bytes per block and a header under 2^31
  // bytes, the block count is under 2^28.
  if (length_stream >= checksum_at || header_bytes >= kEmdDataLimit) return kEmdErrHeaderBounds;

  // A header longer than the file cannot be read; no need to allocate it first.
  struct stat status;
  if (fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<uint64_t>(status.st_size) < header_bytes)
    return kEmdErrShortHeader;
  uint8_t* header = static_cast<uint8_t*>(malloc(static_cast<size_t>(header_bytes)));
  if (!header) return kEmdErrHeaderMemory;
  memcpy(header, fixed, sizeof fixed);
  const size_t rest = static_cast<size_t>(header_bytes) - sizeof fixed;
  if (fread(header + sizeof fixed, 1, rest, stream) != rest) {
    free(header);
    return kEmdErrShortHeader;
  }
  if (EmdChecksum(header, static_cast<size_t>(checksum_at)) != ReadBigEndian32(header + checksum_at)) {
    free(header);
    return kEmdErrHeaderChecksum;
  }
  size_t scratch_bytes = (size_t{blocks} + 1) * sizeof(uint32_t);
  if (scratch_bytes < kMinScratchBytes) scratch_bytes = kMinScratchBytes;
  uint32_t* sizes = static_cast<uint32_t*>(malloc(scratch_bytes));
  if (!sizes) {
    free(header);
    return kEmdErrScratchMemory;
  }
  const size_t table_bytes = EmdFileTablesBytes(blocks);
  EmdFileTables* t = static_cast<EmdFileTables*>(malloc(table_bytes));
  if (!t) {
    FreeEmdOpenScratch(header, sizes);
    return kEmdErrTablesMemory;
  }
  // The 4-byte anchors come before the 2-byte deltas, which keeps both aligned without padding.
  t->anchors = reinterpret_cast<int32_t*>(t + 1);
  t->deltas = reinterpret_cast<uint16_t*>(t->anchors + (blocks >> 4) + 2);
  t->blockBits = block_bits;
  t->blockSize = 1 << block_bits;
  t->blockCount = blocks;

  EmdBitReader reader;
  StartEmdBitReader(&reader, header + size_stream, header + checksum_at);
  // Entries 0 to N - 1 are the stored sizes of the blocks; entry N is the decoded size of the last
  // one. A full block doesn't fit in block_bits bits (8192 in 13 bits is 0), so 0 stands for
  // blockSize.
  for (uint64_t i = 0; i <= blocks; i++) sizes[i] = ReadEmdBits(&reader, block_bits);
  for (int j = 0; j < kEmdDistanceCount; j++)
    t->distanceBase[j] = -static_cast<int32_t>(ReadEmdBits(&reader, block_bits));

  // The code lengths start on a byte boundary, so the reader is restarted there instead of going
  // on from the last distance.
  StartEmdBitReader(&reader, header + length_stream, header + checksum_at);
  uint8_t lengths[kEmdSymbolCount];
  int error = ReadEmdCodeLengths(&reader, lengths, kEmdSymbolCount) ? kEmdErrCodeLengths : kEmdOk;
  // Lengths running into the header checksum: the header is too short for them.
  if (EmdBitReaderOverrun(&reader)) error = kEmdErrHeaderBounds;
  if (!error && BuildEmdHuffmanTable(&t->code, lengths, kEmdSymbolCount, kEmdPrimaryBits)) error = kEmdErrCode;

  if (!error) {
    t->lastBlockSize = sizes[blocks] ? static_cast<int>(sizes[blocks]) : t->blockSize;
    // The sizes become offsets in place: offset[0] = H, offset[i + 1] = offset[i] + size[i].
    uint64_t offset = header_bytes;
    for (uint64_t i = 0; i < blocks; i++) {
      uint64_t stored = sizes[i] ? sizes[i] : static_cast<uint64_t>(t->blockSize);
      sizes[i] = static_cast<uint32_t>(offset);
      offset += stored;
    }
    // Offsets grow with each block, so checking the end in 64 bits covers the narrowed values
    // stored above.
    if (offset >= kEmdDataLimit) error = kEmdErrHeaderBounds;
    sizes[blocks] = static_cast<uint32_t>(offset);
  }
  if (!error) {
    const uint32_t groups = blocks >> 4;
    for (uint32_t k = 0; k <= groups; k++) t->anchors[k] = static_cast<int32_t>(sizes[k * kGroupBlocks]);
    t->anchors[groups + 1] = static_cast<int32_t>(sizes[blocks]);
    for (uint64_t i = 0; i <= blocks && !error; i++) {
      // Blocks 0-7 of a group count forward from their anchor and blocks 8-15 back from the next
      // one. With 8192-byte blocks the forward distance is at most 57344, and the backward one
      // reaches 65536 at block 8.
      uint32_t delta = (i & kGroupHalfBit) ? static_cast<uint32_t>(t->anchors[(i >> 4) + 1]) - sizes[i]
                                           : sizes[i] - static_cast<uint32_t>(t->anchors[i >> 4]);
      if (delta == kFullHalfGroupDelta && (i & kGroupHalfBit) && i < blocks) delta = 0;
      if (delta > 0xFFFF) error = kEmdErrHeaderBounds;  // blocks above 8192 bytes
      t->deltas[i] = static_cast<uint16_t>(delta);
    }
  }
  FreeEmdOpenScratch(header, sizes);
  if (error) {
    free(t);
    return error;
  }
  EgtbMemoryBytes += table_bytes;
  *out = t;
  return kEmdOk;
}

// Accepts i up to blockCount, which gives the end of the data, so the stored size of block i is
// the offset of i + 1 less that of i.
int64_t EmdBlockFileOffset(const EmdFileTables* tables, uint32_t i) {
  uint32_t delta = tables->deltas[i];
  if (!(i & kGroupHalfBit)) return int64_t{tables->anchors[i >> 4]} + delta;
  if (delta == 0 && i < tables->blockCount) delta = kFullHalfGroupDelta;
  return int64_t{tables->anchors[(i >> 4) + 1]} - delta;
}

// Also used to reset a workspace: with loadedBlock at -1, ExpandEmdBlock refuses it until a block
// is loaded. The output buffer stays the caller's.
int PrepareEmdWorkspace(EmdBlockWorkspace* workspace, int size, uint8_t* output) {
  if (!workspace) return kEmdErrNoWorkspace;
  workspace->output = output;
  workspace->outputCursor = output;
  workspace->outputEnd = output;
  workspace->input = workspace->inputArea;
  workspace->size = size;
  workspace->marker = kEmdWorkspaceMarker;
  workspace->decodedLength = -1;
  workspace->expectedSize = -1;
  workspace->storedLength = 0;
  workspace->loadedBlock = -1;
  workspace->checksumBlock = -1;
  workspace->pendingCount = 0;
  workspace->pendingSource = nullptr;
  return kEmdOk;
}

int AllocEmdBlockWorkspace(EmdBlockWorkspace** out, int size) {
  if (!out) return kEmdErrWorkspaceResult;
  *out = nullptr;
  // The limit keeps the stored bytes of a block, which LoadEmdBlockInput checks against size,
  // within inputArea.
  if (size < 1 || size > kEmdBlockBytes) return kEmdErrWorkspacePrepare;
  EmdBlockWorkspace* workspace = static_cast<EmdBlockWorkspace*>(calloc(1, sizeof(EmdBlockWorkspace)));
  if (!workspace) return kEmdErrWorkspaceMemory;
  // No output buffer is set yet, and LoadEmdBlockInput refuses a workspace without one.
  if (PrepareEmdWorkspace(workspace, size, nullptr)) {
    free(workspace);
    return kEmdErrWorkspacePrepare;
  }
  EgtbMemoryBytes += sizeof(EmdBlockWorkspace);
  *out = workspace;
  return kEmdOk;
}

int LoadEmdBlockInput(EmdBlockWorkspace* ws, const EmdFileTables* tables, FILE* stream, int64_t block) {
  if (!ws || ws->marker != kEmdWorkspaceMarker || !ws->output) return kEmdErrLoadWorkspace;
  if (block < 0 || block >= int64_t{tables->blockCount}) return kEmdErrBlockIndex;
  const uint32_t i = static_cast<uint32_t>(block);
  const int expected = i == tables->blockCount - 1 ? tables->lastBlockSize : tables->blockSize;
  const int64_t offset = EmdBlockFileOffset(tables, i);
  const int64_t stored = EmdBlockFileOffset(tables, i + 1) - offset;
  if (stored < 1 || stored > ws->size || expected > ws->size) return kEmdErrBlockTooLarge;
  if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0) return kEmdErrSeek;
  if (fread(ws->input, 1, static_cast<size_t>(stored), stream) != static_cast<size_t>(stored)) return kEmdErrShortRead;
  ws->expectedSize = expected;
  ws->storedLength = static_cast<int>(stored);
  ws->loadedBlock = block;
  ws->pendingCount = 0;
  ws->outputCursor = ws->output;
  ws->outputEnd = ws->output + expected;
  // Equal stored and decoded sizes mark a block kept raw. It is complete at once, and
  // ExpandEmdBlock makes the same comparison to skip decoding.
  if (stored == expected) {
    memcpy(ws->output, ws->input, static_cast<size_t>(stored));
    ws->decodedLength = expected;
    ws->outputCursor = ws->output + expected;
  } else {
    ws->decodedLength = 0;
    StartEmdBitReader(&ws->reader, ws->input, ws->input + stored);
  }
  return kEmdOk;
}

// Resumable: cursor, bit reader and the rest of a cut copy are kept in the workspace. The output
// must therefore stay in place and unchanged between calls, since later copies read from it. Each
// symbol yields at least one byte, so the loop ends even on the zeros past the input.
int DecodeEmdSymbols(const EmdFileTables* tables, EmdBlockWorkspace* ws, uint8_t* limit) {
  uint8_t* const begin = ws->output;
  uint8_t* out = ws->outputCursor;
  EmdBitReader reader = ws->reader;
  int error = kEmdOk;
  while (out < limit) {
    int length;
    const uint8_t* source;
    if (ws->pendingCount) {
      length = ws->pendingCount;
      source = ws->pendingSource;
    } else {
      int symbol = DecodeEmdSymbol(&tables->code, &reader);
      if (symbol < kLiteralSymbols) {
        *out++ = static_cast<uint8_t>(symbol);
        continue;
      }
      // The low five bits give the length code and the rest one of 24 distances: symbol 300 is 44
      // above the literals, so length code 12 (13 bytes) and distance 1 of the table.
      int code = (symbol - kLiteralSymbols) & kLengthCodeMask;
      int distance = -tables->distanceBase[(symbol - kLiteralSymbols) >> 5];
      if (code <= kLastShortLengthCode) {
        length = code + 1;
      } else {
        int k = code - kLastShortLengthCode;
        // Goes on from the short lengths 1-15: code 15 gives 16-17, code 16 gives 18-21.
        length = (1 << k) + static_cast<int>(ReadEmdBits(&reader, k)) + kLastShortLengthCode;
      }
      // A copy may reach back only to the start of this block, so blocks decode independently of
      // each other.
      if (distance < 1 || distance > out - begin) {
        error = kEmdErrCopySource;
        break;
      }
      source = out - distance;
    }
    int now = length;
    if (length > kCutCopyAbove && length > limit - out) now = static_cast<int>(limit - out);
    // Must go byte by byte upwards: with distance 1 each byte read was just written, which repeats
    // the last byte. memcpy or memmove would not give that result.
    for (int k = 0; k < now; k++) out[k] = source[k];
    out += now;
    ws->pendingCount = length - now;
    ws->pendingSource = source + now;
  }
  ws->reader = reader;
  ws->outputCursor = out;
  ws->decodedLength = static_cast<int>(out - begin);
  if (!error && EmdBitReaderOverrun(&reader)) error = kEmdErrInputOverrun;
  return error;
}

// Makes at least the first want bytes of the loaded block available, decoding just what is still
// lacking: a call for 100 and then 5000 resumes near byte 100.
int ExpandEmdBlock(EmdBlockWorkspace* ws, const EmdFileTables* tables, int want) {
  if (!ws || ws->marker != kEmdWorkspaceMarker || ws->loadedBlock < 0) return kEmdErrExpandWorkspace;
  if (want < 1 || want > ws->expectedSize) return kEmdErrExpandLength;
  if (ws->storedLength != ws->expectedSize && ws->decodedLength < want) {
    int error = DecodeEmdSymbols(tables, ws, ws->output + want);
    if (error) return error;
  }
  // A stream must end exactly at the expected size. A short copy past it shows up as excess
  // length, a long one as a copy still pending.
  if (ws->decodedLength > ws->expectedSize) return kEmdErrDecodedTooLong;
  if (ws->decodedLength == ws->expectedSize && ws->pendingCount) return kEmdErrPendingAtEnd;
  return kEmdOk;
}
