// The book file format shared by book.bin, books.bin and bookc.bin: an index
// of 32768 cluster offsets, clusters of 16-byte records, a version word at
// the end; every number little-endian whatever the host. Record keys, the
// checked record and cluster reads, and the annotation-mark parser.
#pragma once

#include <cstdint>
#include <cstdio>

struct BookRecord {
  uint64_t key;
  uint32_t status;  // flags in bits 24-31, count in bits 0-23
  float learn;      // pawns, White's view
};

constexpr int kBookIndexEntries = 32768;
constexpr int kBookIndexShift = 49;  // index entry = key >> 49
constexpr long kBookIndexBytes = 4L * kBookIndexEntries;
constexpr int kBookRecordBytes = 16;
constexpr int kBookClusterRoom = 8000;  // records a reader holds of one cluster
constexpr uint32_t kBookNoCluster = 0xFFFFFFFF;
constexpr uint32_t kBookCountMask = 0xFFFFFF;
constexpr uint32_t kBookCountLimit = 0xFFFFFF;  // counts saturate here
constexpr int kBookFlagShift = 24;
constexpr uint64_t kBookKeyParentBits = 0xFFFF000000000000ULL;
constexpr uint64_t kBookKeyChildBits = 0x0000FFFFFFFFFFFFULL;

// Flag byte of a record (status >> 24).
enum BookFlag : int {
  kBookMarkBlunder = 1,     // "??"
  kBookMarkDubious = 2,     // "?"
  kBookMarkEven = 4,        // "="
  kBookMarkGood = 8,        // "!"
  kBookMarkBrilliant = 16,  // "!!"
  kBookBlackWon = 32,
  kBookDrawn = 64,
  kBookWhiteWon = 128,
};
constexpr int kBookMarkBits = 31;

// Version this program writes (22.8), and the oldest book.bin it reads (20.17).
constexpr int kBookVersionMajor = 22, kBookVersionMinor = 8;
constexpr uint32_t kBookVersionWord = (static_cast<uint32_t>(kBookVersionMajor) << 16) | kBookVersionMinor;
constexpr int kBookOldestMajor = 20, kBookOldestMinor = 17;

void EncodeLe32(uint32_t value, unsigned char* bytes);
void EncodeLe64(uint64_t value, unsigned char* bytes);
void EncodeLeFloat(float value, unsigned char* bytes);
uint32_t DecodeLe32(const unsigned char* bytes);
uint64_t DecodeLe64(const unsigned char* bytes);
float DecodeLeFloat(const unsigned char* bytes);

// Key of the record of a move: the parent's top 16 bits, the child's (with
// the mover's side key) low 48 bits. mover: 1 White, 0 Black.
uint64_t BookRecordKey(uint64_t parent_key, uint64_t child_key, int mover);
inline int BookIndexOf(uint64_t key) { return static_cast<int>(key >> kBookIndexShift); }

// Reads up to n records at the stream's position; returns how many were read
// whole (a record with missing bytes is not data).
int ReadBookRecords(FILE* stream, int n, BookRecord* records);
// Writes n records at the stream's position; 1 when every byte was written.
int WriteBookRecords(FILE* stream, int n, const BookRecord* records);

// Reads one u32 at offset; 0 when the bytes are not all there.
int ReadBookWordAt(FILE* stream, long offset, uint32_t* word);

// Records the file holds for the cluster at offset: its count clamped to the
// file; -1 when offset names no cluster (0 or less, or past the end). The
// stream is left just behind the count.
int BookClusterRecordCount(FILE* stream, int32_t offset);

// The cluster at offset: its count, clamped to room and to the records the
// file holds; reads them into records. 0 for an offset of 0 or less or one
// past the end.
int ReadBookClusterAt(FILE* stream, int32_t offset, BookRecord* records, int room);

// The cluster of the position with parent_key: its records into records (at
// most room), its offset into *offset (0 when there is none); returns the
// record count.
int ReadBookClusterOf(FILE* stream, uint64_t parent_key, BookRecord* records, int room, int32_t* offset);

// Index of the first record with key in records[0..n), or -1.
int FindBookRecord(const BookRecord* records, int n, uint64_t key);

// 1 when the version word is 20.17 or later.
int BookVersionAccepted(uint32_t word);
// 1 when stream is a book whose version word (after a whole index) is accepted.
int BookFilePassesVersionCheck(FILE* stream);

// 1 when stream holds a whole index whose every entry names no cluster or a
// cluster lying wholly between the index and the version word, no two
// clusters overlapping. Several entries may name the same cluster.
int BookIndexIsSound(FILE* stream);

// Flags of the annotation marks in text: "??" 1, "?" 2, "=" 4, "!" 8, "!!" 16.
int ParseMoveAnnotationMarks(const char* text);
