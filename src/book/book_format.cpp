/*
 * Converts between the book's stored bytes and BookRecord values, and finds clusters through the
 * index. A lookup goes from a position's key to an index entry, from there to the cluster's offset
 * and count, and then to its records. The count is limited to what the file can hold before
 * records are read. Reading and writing share one static byte buffer, and the calls move the
 * stream's position, so they must not run at the same time. Separate checks judge a whole file by
 * its version word and its index.
 */
#include "book/book_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/board.h"

void EncodeLe32(uint32_t value, unsigned char* bytes) {
  // The lowest byte goes first: 0x00160008, the version word for 22.8, is stored as 08 00 16 00.
  for (int i = 0; i < 4; i++) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void EncodeLe64(uint64_t value, unsigned char* bytes) {
  for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void EncodeLeFloat(float value, unsigned char* bytes) {
  uint32_t bits;
  // Copies the bit pattern; an assignment would convert the number instead.
  memcpy(&bits, &value, sizeof(bits));
  EncodeLe32(bits, bytes);
}

uint32_t DecodeLe32(const unsigned char* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

uint64_t DecodeLe64(const unsigned char* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

float DecodeLeFloat(const unsigned char* bytes) {
  const uint32_t bits = DecodeLe32(bytes);
  float value;
  memcpy(&value, &bits, sizeof(value));
  return value;
}

uint64_t BookRecordKey(uint64_t parent_key, uint64_t child_key, int mover) {
  // The index uses the top 15 bits of a key, and these come from the parent. All moves of one
  // position therefore fall under the same index entry, and the child's bits tell them apart.
  return (parent_key & kBookKeyParentBits) | ((child_key ^ SideToMoveKeys[mover]) & kBookKeyChildBits);
}

namespace {

// Records are coded through this buffer, a cluster's worth at a time.
unsigned char record_bytes[kBookClusterRoom * kBookRecordBytes];

// Leaves the stream at its end, so a caller must seek before it reads.
long StreamSize(FILE* stream) {
  if (fseek(stream, 0, SEEK_END) != 0) return -1;
  return ftell(stream);
}

}  // namespace

int ReadBookRecords(FILE* stream, int n, BookRecord* records) {
  int done = 0;
  while (done < n) {
    const int chunk = n - done < kBookClusterRoom ? n - done : kBookClusterRoom;
    const size_t got = fread(record_bytes, 1, static_cast<size_t>(chunk) * kBookRecordBytes, stream);
    // The division drops an incomplete last record: 40 bytes give 2 records.
    const int whole = static_cast<int>(got / kBookRecordBytes);
    for (int i = 0; i < whole; i++) {
      const unsigned char* b = record_bytes + i * kBookRecordBytes;
      records[done + i] = {DecodeLe64(b), DecodeLe32(b + 8), DecodeLeFloat(b + 12)};
    }
    done += whole;
    if (whole < chunk) break;
  }
  return done;
}

int WriteBookRecords(FILE* stream, int n, const BookRecord* records) {
  int done = 0;
  while (done < n) {
    const int chunk = n - done < kBookClusterRoom ? n - done : kBookClusterRoom;
    for (int i = 0; i < chunk; i++) {
      unsigned char* b = record_bytes + i * kBookRecordBytes;
      EncodeLe64(records[done + i].key, b);
      EncodeLe32(records[done + i].status, b + 8);
      EncodeLeFloat(records[done + i].learn, b + 12);
    }
    const size_t bytes = static_cast<size_t>(chunk) * kBookRecordBytes;
    // On failure, earlier chunks may already have been written; 0 does not mean that the file is
    // unchanged.
    if (fwrite(record_bytes, 1, bytes, stream) != bytes) return 0;
    done += chunk;
  }
  return 1;
}

int ReadBookWordAt(FILE* stream, long offset, uint32_t* word) {
  unsigned char bytes[4];
  if (offset < 0 || fseek(stream, offset, SEEK_SET) != 0 || fread(bytes, 1, 4, stream) != 4) return 0;
  *word = DecodeLe32(bytes);
  return 1;
}

int BookClusterRecordCount(FILE* stream, int32_t offset) {
  // kBookNoCluster is -1 when taken as a signed offset, so an empty index entry ends here.
  if (!stream || offset <= 0) return -1;
  const long size = StreamSize(stream);
  // The count and the version word must both fit behind the offset.
  if (size < 0 || static_cast<long>(offset) + 8 > size) return -1;
  uint32_t count;
  // Has to follow StreamSize, which moved the position to the end; this read leaves the stream at
  // the first record.
  if (!ReadBookWordAt(stream, offset, &count)) return -1;
  // The space between the count and the version word, in whole records. With size 131112 and
  // offset 131072 it is (131108 - 131076) / 16 = 2, so a stored count of 5 becomes 2.
  const long in_file = (size - 4 - (static_cast<long>(offset) + 4)) / kBookRecordBytes;
  const int64_t n = static_cast<int64_t>(count) < in_file ? static_cast<int64_t>(count) : in_file;
  return n > 0 ? static_cast<int>(n) : 0;
}

namespace {

int ClusterRecordsAt(FILE* stream, int32_t offset, int room) {
  const int n = BookClusterRecordCount(stream, offset);
  // The -1 for a bad offset passes through unchanged.
  return n > room ? room : n;
}

}  // namespace

int ReadBookClusterAt(FILE* stream, int32_t offset, BookRecord* records, int room) {
  const int n = ClusterRecordsAt(stream, offset, room);
  // The stream stands just behind the count.
  return n > 0 ? ReadBookRecords(stream, n, records) : 0;
}

int ReadBookClusterOf(FILE* stream, uint64_t parent_key, BookRecord* records, int room, int32_t* offset) {
  *offset = 0;
  uint32_t entry;
  if (!stream || !ReadBookWordAt(stream, 4L * BookIndexOf(parent_key), &entry)) return 0;
  const int32_t signed_entry = static_cast<int32_t>(entry);
  const int n = ClusterRecordsAt(stream, signed_entry, room);
  // A bad entry leaves *offset at 0, while an empty cluster still reports its offset and returns 0
  // records, so the caller can tell them apart.
  if (n < 0) return 0;
  *offset = signed_entry;
  return n > 0 ? ReadBookRecords(stream, n, records) : 0;
}

int FindBookRecord(const BookRecord* records, int n, uint64_t key) {
  for (int i = 0; i < n; i++)
    if (records[i].key == key) return i;
  return -1;
}

int BookVersionAccepted(uint32_t word) {
  // The shift is signed, so a word with its top bit set gives a negative major number and is
  // refused. 20.17 and 21.0 pass; 20.16 does not.
  const int major = static_cast<int32_t>(word) >> 16;
  const int minor = static_cast<int>(word & 0xFFFF);
  return major > kBookOldestMajor || (major == kBookOldestMajor && minor >= kBookOldestMinor);
}

int BookFilePassesVersionCheck(FILE* stream) {
  const long size = StreamSize(stream);
  uint32_t word;
  // The size test also catches the -1 of a failed StreamSize.
  if (size < kBookIndexBytes + 4 || !ReadBookWordAt(stream, size - 4, &word)) return 0;
  return BookVersionAccepted(word);
}

int BookIndexIsSound(FILE* stream) {
  const long size = StreamSize(stream);
  if (size < kBookIndexBytes + 4 || fseek(stream, 0, SEEK_SET) != 0) return 0;
  std::vector<unsigned char> bytes(kBookIndexBytes);
  if (fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return 0;
  std::vector<int32_t> offsets;
  for (int i = 0; i < kBookIndexEntries; i++) {
    const int32_t offset = static_cast<int32_t>(DecodeLe32(&bytes[4 * static_cast<size_t>(i)]));
    if (offset > 0) offsets.push_back(offset);
  }
  std::sort(offsets.begin(), offsets.end());
  // Without this, entries naming the same cluster would look like clusters that overlap.
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  // Clusters end before the version word, and each before the next begins.
  const int64_t records_end = static_cast<int64_t>(size) - 4;
  for (size_t i = 0; i < offsets.size(); i++) {
    // 64-bit arithmetic keeps the count times 16 from overflowing, whatever count the file holds.
    const int64_t at = offsets[i];
    uint32_t count;
    if (at < kBookIndexBytes || at + 4 > records_end || !ReadBookWordAt(stream, offsets[i], &count)) return 0;
    const int64_t limit = i + 1 < offsets.size() ? offsets[i + 1] : records_end;
    // With a cluster at 131072 and the next at 131108, 32 bytes remain after the count, so a count
    // of 2 passes and 3 fails.
    if (static_cast<int64_t>(count) * kBookRecordBytes > limit - at - 4) return 0;
  }
  return 1;
}

int ParseMoveAnnotationMarks(const char* text) {
  int flags = 0;
  for (const char* c = text; *c; c++) {
    if (c[0] == '?' && c[1] == '?') {
      flags |= kBookMarkBlunder;
      c++;
    } else if (c[0] == '?') {
      flags |= kBookMarkDubious;
    } else if (c[0] == '=') {
      flags |= kBookMarkEven;
    } else if (c[0] == '!' && c[1] == '!') {
      flags |= kBookMarkBrilliant;
      c++;
    } else if (c[0] == '!') {
      flags |= kBookMarkGood;
    }
  }
  return flags;
}
