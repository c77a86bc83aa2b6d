// Reader of block-compressed tablebase files (.emd): header validation, block
// file offsets, and loading and decoding one 8192-byte block into a buffer.
// Files are only read. Every failure is an error code tag * 256 + kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The signature line a file must carry in its first 64 bytes.
inline constexpr char EmdSignatureText[] = "Vorlan compressed tablebase file: 8192-byte Huffman blocks\r\n\0\0\0";
inline constexpr int kEmdSignatureBytes = 64;
inline constexpr int kEmdFixedHeaderBytes = 80;
inline constexpr int kEmdMinHeaderBytes = 84;
inline constexpr int kEmdMaxBlockBits = 16;
inline constexpr int kEmdDistanceCount = 24;
inline constexpr uint32_t kEmdFormatWord = 0x004001F5;
inline constexpr int kEmdSymbolCount = 1024;
inline constexpr int kEmdMaxCodeLength = 31;
inline constexpr int kEmdPrimaryBits = 13;
// Tree entries for codes longer than the primary table: a complete code over
// 1024 symbols has at most 1023 inner nodes.
inline constexpr int kEmdTreeEntries = 2048;
inline constexpr int kEmdBlockBytes = 8192;
// Output spare: a short copy may run up to 16 bytes past the end of a block.
inline constexpr int kEmdOutputSpare = 36;
// Zeroed bytes after the stored input, read into the bit window at its end.
inline constexpr int kEmdInputSpare = 8;
inline constexpr uint32_t kEmdWorkspaceMarker = 0x79A3F29D;

// Error kinds (low byte of an error code).
enum EmdErrorKind : int {
  kEmdKindReadError = 2,
  kEmdKindNoMemory = 5,
  kEmdKindCorrupt = 6,
  kEmdKindBadArgument = 7,
};

constexpr int EmdError(int tag, int kind) { return tag * 256 + kind; }
constexpr int EmdErrorKindOf(int code) { return code % 256; }

enum EmdErrorCode : int {
  kEmdOk = 0,
  kEmdErrNoResultPlace = EmdError(643, kEmdKindBadArgument),
  kEmdErrShortFixedHeader = EmdError(647, kEmdKindReadError),
  kEmdErrSignature = EmdError(649, kEmdKindReadError),
  kEmdErrHeaderBounds = EmdError(656, kEmdKindCorrupt),
  kEmdErrDistanceCount = EmdError(659, kEmdKindCorrupt),
  kEmdErrFormatWord = EmdError(664, kEmdKindCorrupt),
  kEmdErrHeaderMemory = EmdError(666, kEmdKindNoMemory),
  kEmdErrShortHeader = EmdError(670, kEmdKindReadError),
  kEmdErrHeaderChecksum = EmdError(676, kEmdKindCorrupt),
  kEmdErrScratchMemory = EmdError(688, kEmdKindNoMemory),
  kEmdErrTablesMemory = EmdError(696, kEmdKindNoMemory),
  kEmdErrCodeLengths = EmdError(741, kEmdKindCorrupt),
  kEmdErrCode = EmdError(747, kEmdKindCorrupt),
  kEmdErrNoWorkspace = EmdError(782, kEmdKindBadArgument),
  kEmdErrWorkspaceResult = EmdError(798, kEmdKindBadArgument),
  kEmdErrWorkspaceMemory = EmdError(801, kEmdKindNoMemory),
  kEmdErrWorkspacePrepare = EmdError(804, kEmdKindBadArgument),
  kEmdErrLoadWorkspace = EmdError(818, kEmdKindBadArgument),
  kEmdErrBlockIndex = EmdError(821, kEmdKindBadArgument),
  // A block larger than the workspace's areas (a file with blocks above 8192 bytes).
  kEmdErrBlockTooLarge = EmdError(824, kEmdKindBadArgument),
  kEmdErrSeek = EmdError(832, kEmdKindReadError),
  kEmdErrShortRead = EmdError(834, kEmdKindReadError),
  kEmdErrExpandWorkspace = EmdError(856, kEmdKindBadArgument),
  kEmdErrExpandLength = EmdError(859, kEmdKindBadArgument),
  kEmdErrDecodedTooLong = EmdError(867, kEmdKindCorrupt),
  kEmdErrPendingAtEnd = EmdError(869, kEmdKindCorrupt),
  // The stream needed bits beyond the block's stored bytes.
  kEmdErrInputOverrun = EmdError(872, kEmdKindCorrupt),
  // A copy from before the block start (or from the byte being written).
  kEmdErrCopySource = EmdError(875, kEmdKindCorrupt),
  kEmdErrZeroRunPastEnd = EmdError(405, kEmdKindCorrupt),
  kEmdErrRepeatPastEnd = EmdError(447, kEmdKindCorrupt),
  kEmdErrLengthTooLong = EmdError(307, kEmdKindCorrupt),
  kEmdErrSingleCodeLength = EmdError(317, kEmdKindCorrupt),
  kEmdErrCodeOdd = EmdError(331, kEmdKindCorrupt),
  kEmdErrCodeIncomplete = EmdError(335, kEmdKindCorrupt),
};

// Bits read most significant first from big-endian 16-bit words. Bytes at or
// past stop read as zero; bits consumed past stop mark the stream overrun.
struct EmdBitReader {
  uint32_t window;
  int bits;  // valid bits at the top of window
  const uint8_t* base;
  size_t fetched;  // bytes of base taken into the window so far
  size_t stop;
};

void StartEmdBitReader(EmdBitReader* reader, const uint8_t* start, const uint8_t* stop);
// The next k bits (0 .. 32) as a number.
uint32_t ReadEmdBits(EmdBitReader* reader, int k);
// Non-zero when more bits were consumed than lie between start and stop.
int EmdBitReaderOverrun(const EmdBitReader* reader);

// Decode table: primary entries indexed by the next B bits, then the tree.
// Entry >= 0: symbol * 32 + code length (bits to consume); entry -x: consume
// the primary bits (or one tree bit), the next bit selects entry x or x + 1.
struct EmdHuffmanTable {
  int primaryBits;
  int32_t entries[(1 << kEmdPrimaryBits) + kEmdTreeEntries];
};

int BuildEmdHuffmanTable(EmdHuffmanTable* table, const uint8_t* lengths, int count, int primary_bits);
int DecodeEmdSymbol(const EmdHuffmanTable* table, EmdBitReader* reader);
int ReadEmdCodeLengths(EmdBitReader* reader, uint8_t* lengths, int count);

// Built once per compressed file; read-only afterwards and shared by all threads.
struct EmdFileTables {
  EmdHuffmanTable code;
  int32_t distanceBase[kEmdDistanceCount];  // negated: base + output position = copy source
  int blockBits;
  int blockSize;
  int lastBlockSize;    // decoded size of the last block
  uint32_t blockCount;  // N
  int32_t* anchors;     // offset of block 16k, then the end of the data
  uint16_t* deltas;     // N + 1 entries
};

// One decode at a time; taken from the pool of the block cache.
struct EmdBlockWorkspace {
  uint8_t* output;
  uint8_t* outputCursor;
  uint8_t* outputEnd;
  int decodedLength;  // -1 none
  int expectedSize;   // -1 none
  int storedLength;
  int64_t loadedBlock;    // -1 none
  int64_t checksumBlock;  // -1 none
  uint8_t* input;
  EmdBitReader reader;
  int pendingCount;
  const uint8_t* pendingSource;
  int32_t size;
  uint32_t marker;
  // The own input area; the spare bytes stay zero.
  uint8_t inputArea[kEmdBlockBytes + kEmdInputSpare];
};

extern uint32_t EmdChecksumTable[256];
void InitEmdChecksumTable();
uint32_t EmdChecksum(const uint8_t* bytes, size_t length);

int OpenEmdFile(EmdFileTables** out, FILE* stream);
// Bytes of the tables of an open file (header scratch not counted).
size_t EmdFileTablesBytes(uint32_t block_count);
int64_t EmdBlockFileOffset(const EmdFileTables* tables, uint32_t i);

int AllocEmdBlockWorkspace(EmdBlockWorkspace** out, int size);
int PrepareEmdWorkspace(EmdBlockWorkspace* workspace, int size, uint8_t* output);
int LoadEmdBlockInput(EmdBlockWorkspace* workspace, const EmdFileTables* tables, FILE* stream, int64_t block);
int ExpandEmdBlock(EmdBlockWorkspace* workspace, const EmdFileTables* tables, int want);
// Decodes until the output reaches limit; returns an error code.
int DecodeEmdSymbols(const EmdFileTables* tables, EmdBlockWorkspace* workspace, uint8_t* limit);
