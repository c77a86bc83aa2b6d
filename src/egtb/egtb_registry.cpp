/*
 * Finds tablebase files along a directory list and records the name, decode tables and cache
 * buckets for each class side. InitEgtbFromPaths first closes and frees the state of an earlier
 * run, then tries every class in each directory. A file that opens is checked and its material
 * entered in MaterialClassTrie, from which LookupMaterialClassTrie turns piece counts into a
 * signed class id. A missing file is skipped, whereas a damaged one ends the process.
 * Initialisation rewrites shared tables and locks, so it must run while no other thread uses them.
 */
#include "egtb/egtb_registry.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "egtb/block_cache.h"
#include "egtb/egtb_alloc.h"
#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"
#include "egtb/egtb_files.h"
#include "egtb/emd_reader.h"
#include "search/spin_lock.h"

// The first count, side A's pawns, picks the root; the other nine are levels of its tree.
MaterialTrieNode* MaterialClassTrie[kEgtbMaxMen + 1] = {};
int EmdFilesOpened = 0;

namespace {

constexpr int kTrieLevels = kMaterialCounts;
constexpr int kLastUnsplitClassId = 145;  // the "kpknbw.emd" name form ends here

[[noreturn]] void FatalRegistration() {
  fflush(stdout);
  exit(1);
}

// Either limit comes to 2^31 bytes, as a wide entry takes two.
uint64_t PieceEntryLimit(uint32_t flags) {
  return (flags & kEgtbWideEntries) ? (uint64_t{1} << 30) : (uint64_t{1} << 31);
}

// The leaf slot of counts, or null when a count leaves the tree.
MaterialTrieNode::Slot* TrieLeaf(const int counts[kMaterialCounts]) {
  if (counts[0] < 0 || counts[0] > kEgtbMaxMen || !MaterialClassTrie[counts[0]]) return nullptr;
  MaterialTrieNode* node = MaterialClassTrie[counts[0]];
  for (int level = 1; level < kTrieLevels; level++) {
    const int c = counts[level];
    // maxCount is what the earlier counts have left of the four men: after 2 pawns, a count of 3
    // knights exceeds 2 and yields null.
    if (c < 0 || c > node->maxCount) return nullptr;
    if (level == kTrieLevels - 1) return &node->slots[c];
    node = node->slots[c].child;
  }
  return nullptr;
}

void ForgetRegistrations() {
  for (int id = 0; id <= kEgtbClassCount; id++) {
    EgtbClassFiles& files = EgtbClassFileTable[id];
    for (int side = 0; side < kEgtbSides; side++) {
      free(files.blockBuckets[side]);
      files.blockBuckets[side] = nullptr;
      for (int piece = 0; piece < kEgtbMaxFilePieces; piece++) {
        free(files.fileName[side][piece]);
        files.fileName[side][piece] = nullptr;
        free(files.emdTables[side][piece]);
        files.emdTables[side][piece] = nullptr;
        files.pieceFailed[side][piece] = 0;
      }
    }
  }
  FreeEmdBlockWorkspacePool();
  // Cached blocks belong to the freed buckets.
  ResetEgtbBlockCache();
}

bool IsListSeparator(char c) { return c == ',' || c == ':' || c == ';'; }

}  // namespace

MaterialTrieNode* NewMaterialTrieNode(int budget, int depth) {
  // Node and slots share one allocation, with a slot for every count from 0 to budget. A child
  // gets what is left, so a node with budget 4 has children with budgets 4 down to 0.
  const size_t bytes = sizeof(MaterialTrieNode) + sizeof(MaterialTrieNode::Slot) * (budget + 1);
  MaterialTrieNode* node = static_cast<MaterialTrieNode*>(EgtbAllocateOrExit(bytes));
  node->maxCount = budget;
  node->slots = reinterpret_cast<MaterialTrieNode::Slot*>(node + 1);
  for (int c = 0; c <= budget; c++) {
    if (depth > 0)
      node->slots[c].child = NewMaterialTrieNode(budget - c, depth - 1);
    else
      node->slots[c] = MaterialTrieNode::Slot{};
  }
  return node;
}

void InitMaterialClassTrie() {
  // Later calls keep the tree and the ids already in it, so a lookup hit does not show that files
  // are registered now; EgtbClassSideAvailable answers that.
  if (MaterialClassTrie[0]) return;
  for (int i = 0; i <= kEgtbMaxMen; i++) MaterialClassTrie[i] = NewMaterialTrieNode(kEgtbMaxMen - i, kTrieLevels - 2);
}

int SetMaterialClassTrieEntry(int id, const int counts[kMaterialCounts]) {
  MaterialTrieNode::Slot* slot = TrieLeaf(counts);
  if (!slot) return 0;
  slot->classId = id;
  return 1;
}

int LookupMaterialClassTrie(const int counts[kMaterialCounts]) {
  const MaterialTrieNode::Slot* slot = TrieLeaf(counts);
  // 0 stands both for counts outside the tree and for a leaf no class has claimed.
  return slot ? slot->classId : 0;
}

const char* CountClassNamePieces(const char* text, int counts[5]) {
  for (int i = 0; i < 5; i++) counts[i] = 0;
  for (; *text && *text != 'k'; text++) {
    const char* at = strchr("pnbrq", *text);
    // A letter outside "pnbrq" counts as a pawn.
    counts[at ? at - "pnbrq" : 0]++;
  }
  return text;
}

// "krpkr" gives side A a rook and a pawn (counts[3] and counts[0]) and side B a rook (counts[8]).
// Without a second "k" side B stays at zero.
void ParseClassNameMaterial(const char* name, int counts[kMaterialCounts]) {
  const char* rest = *name == 'k' ? name + 1 : name;
  rest = CountClassNamePieces(rest, counts);
  if (*rest == 'k') rest++;
  CountClassNamePieces(rest, counts + 5);
}

int RegisterClassMaterial(int class_id) {
  const EgtbClassRecord& record = EgtbClassTable[class_id];
  int counts[kMaterialCounts];
  ParseClassNameMaterial(record.name, counts);
  if (!SetMaterialClassTrieEntry(record.classId, counts)) return 0;
  // Exchanging the sides of a Symmetric class gives the same counts, so a swapped entry would
  // overwrite the positive id with the negative one.
  if (record.flags & kEgtbSymmetric) return 1;
  int swapped[kMaterialCounts];
  for (int i = 0; i < 5; i++) swapped[i] = counts[i + 5], swapped[i + 5] = counts[i];
  return SetMaterialClassTrieEntry(-record.classId, swapped);
}

int EgtbFilePieces(int class_id, int side) {
  const EgtbClassRecord& record = EgtbClassTable[class_id];
  if (!(record.flags & kEgtbSplitFiles)) return 1;
  const int shift = (record.flags & kEgtbWideEntries) ? 30 : 31;
  // 5,000,000,000 one-byte entries shifted by 31 give 2, so three pieces. The cap below keeps
  // piece numbers within the per-side arrays.
  const int pieces = static_cast<int>(record.entryCount[side] >> shift) + 1;
  return pieces < kEgtbMaxFilePieces ? pieces : kEgtbMaxFilePieces;
}

int EgtbFilePieceRegistered(int class_id, int side, int piece) {
  if (class_id <= 0 || class_id > kEgtbClassCount || piece < 0 || piece >= kEgtbMaxFilePieces) return 0;
  if (EgtbClassTable[class_id].flags & kEgtbSymmetric) side = 0;
  return EgtbFilePieceUsable(&EgtbClassFileTable[class_id], side, piece);
}

int EgtbClassSideAvailable(int class_id, int side) {
  if (class_id <= 0 || class_id > kEgtbClassCount) return 0;
  if (EgtbClassTable[class_id].flags & kEgtbSymmetric) side = 0;
  const int pieces = EgtbFilePieces(class_id, side);
  // One usable piece is enough, so a split table can count as available with other pieces absent.
  for (int piece = 0; piece < pieces; piece++)
    if (EgtbFilePieceRegistered(class_id, side, piece)) return 1;
  return 0;
}

void CheckEgtbFileSize(int class_id, int side, int piece, uint64_t entries, const char* path) {
  (void)piece;
  const EgtbClassRecord& record = EgtbClassTable[class_id];
  uint64_t c = record.entryCount[side];
  // With an entry count of 0 there is nothing to compare with, and any size passes.
  if (c == 0) return;
  uint64_t d = c;
  if (record.flags & kEgtbSplitFiles) {
    // A piece may be full (d) or the tail (c), whichever its number: 5,000,000,000 one-byte
    // entries accept 2,147,483,648 or 705,032,704.
    d = PieceEntryLimit(record.flags);
    c %= d;
  }
  if (entries == d || entries == c) return;
  printf("*** %s corrupted %llu %llu %llu\n", path, static_cast<unsigned long long>(d),
         static_cast<unsigned long long>(c), static_cast<unsigned long long>(entries));
  FatalRegistration();
}

int RegisterEgtbFile(const char* directory, int class_id, int side, int piece) {
  // A usable piece from an earlier directory is kept, so the list order is the order of
  // preference.
  if (EgtbFilePieceRegistered(class_id, side, piece)) return 1;
  const EgtbClassRecord& record = EgtbClassTable[class_id];
  const bool split = (record.flags & kEgtbSplitFiles) != 0;
  const bool wide = (record.flags & kEgtbWideEntries) != 0;
  std::string stem = directory;
  // An empty directory gets no slash, which leaves the name relative to the working directory.
  if (!stem.empty() && stem.back() != '/') stem += '/';
  stem += record.name;
  if (split) {
    stem += '.';
    stem += static_cast<char>(piece < 10 ? '0' + piece : 'a' + piece - 10);
  }
  const char* extension = side == 0 ? "nbw" : "nbb";

  // Name forms in order of preference: plain, then the compressed spellings.
  std::string candidates[5];
  int candidate_count = 0;
  candidates[candidate_count++] = stem + "." + extension;
  candidates[candidate_count++] = stem + "." + extension + ".emd";
  if (!split) {
    candidates[candidate_count++] = stem + "_" + extension + ".emd";
    candidates[candidate_count++] = stem + "_" + extension + "_emd";
  }
  if (class_id <= kLastUnsplitClassId) candidates[candidate_count++] = stem + extension + ".emd";
  FILE* stream = nullptr;
  int found = 0;
  for (; found < candidate_count; found++) {
    stream = fopen(candidates[found].c_str(), "rb");
    if (stream) break;
  }
  if (!stream) return 0;
  const std::string& path = candidates[found];
  EmdFileTables* tables = nullptr;
  if (found == 0) {
    // Wide tables and those of 2^31 entries or more skip the length check; for the rest one byte
    // is one entry.
    if (!wide && record.entryCount[side] < (uint64_t{1} << 31)) {
      off_t length = -1;
      if (fseeko(stream, 0, SEEK_END) == 0) length = ftello(stream);
      if (length < 0) {
        printf("*** Seek in %s failed\n", path.c_str());
        FatalRegistration();
      }
      CheckEgtbFileSize(class_id, side, piece, static_cast<uint64_t>(length), path.c_str());
    }
  } else {
    EmdFilesOpened++;
    const int error = OpenEmdFile(&tables, stream);
    if (error) {
      printf("*** Unable to read %s - ", path.c_str());
      const int kind = EmdErrorKindOf(error);
      if (kind == kEmdKindReadError)
        printf("read error\n");
      else if (kind == kEmdKindNoMemory)
        printf("out of memory\n");
      else if (kind == kEmdKindCorrupt)
        printf("file broken\n");
      else
        printf("error %d\n", error);
      FatalRegistration();
    }
    if (tables->blockSize != kEmdBlockBytes) {
      printf("*** %s: Unsupported block size %d\n", path.c_str(), tables->blockSize);
      FatalRegistration();
    }
    // Blocks before the last count as full: three blocks, the last of 100 bytes, make 2 x
    // kEmdBlockBytes + 100 bytes, halved for wide entries.
    uint64_t entries =
        (uint64_t{tables->blockCount} - 1) * kEmdBlockBytes + static_cast<uint64_t>(tables->lastBlockSize);
    if (wide) entries /= 2;
    CheckEgtbFileSize(class_id, side, piece, entries, path.c_str());
  }
  fclose(stream);
  if (!RegisterClassMaterial(class_id)) {
    printf("*** Unable to register %s\n", path.c_str());
    FatalRegistration();
  }
  EgtbClassFiles& files = EgtbClassFileTable[class_id];
  char* name = static_cast<char*>(EgtbAllocateOrExit(path.size() + 1));
  memcpy(name, path.c_str(), path.size() + 1);
  free(files.fileName[side][piece]);
  files.fileName[side][piece] = name;
  SharedStore(files.pieceFailed[side][piece], 0);
  // The pieces of a side share one bucket array, so the first one registered allocates it and
  // later ones leave its contents alone.
  if (!files.blockBuckets[side]) {
    const size_t bytes = sizeof(BlockBucket) * kEgtbBucketsPerSide;
    files.blockBuckets[side] = static_cast<BlockBucket*>(EgtbAllocateOrExit(bytes));
    memset(static_cast<void*>(files.blockBuckets[side]), 0, bytes);
  }
  free(files.emdTables[side][piece]);
  files.emdTables[side][piece] = tables;
  return 1;
}

int RegisterEgtbClassSide(const char* directory, int class_id, int side) {
  const int pieces = EgtbFilePieces(class_id, side);
  int first = 0;
  for (int piece = 0; piece < pieces; piece++) {
    // Pieces must turn up in order but may be spread along the list: with piece 0 in the first
    // directory and piece 1 in the second, the second pass finds 0 registered and goes on to 1.
    // The reverse layout leaves piece 1 out.
    if (!RegisterEgtbFile(directory, class_id, side, piece)) break;
    if (piece == 0) first = 1;
  }
  return first;
}

int InitEgtbFromPaths(const char* list) {
  EgtbMemoryBytes = 0;
  // Files are closed before ForgetRegistrations frees their names.
  CloseAllEgtbFiles();
  SharedStore(EgtbCacheListLock, 0);
  SharedStore(EmdWorkspacePoolLock, 0);
  for (EgtbClassFiles& files : EgtbClassFileTable) files.fileLock[0] = files.fileLock[1] = 0;
  BuildEgtbEnumerationTables();
  InitMaterialClassTrie();
  ForgetRegistrations();
  // A null list just drops what was registered.
  if (!list) return 0;

  int largest = 0;
  const char* start = list;
  for (;;) {
    const char* end = start;
    while (*end && !IsListSeparator(*end)) end++;
    const std::string directory(start, end);
    for (int id = 1; id <= kEgtbClassCount; id++) {
      int found = RegisterEgtbClassSide(directory.c_str(), id, 0);
      if (!(EgtbClassTable[id].flags & kEgtbSymmetric)) found |= RegisterEgtbClassSide(directory.c_str(), id, 1);
      if (found && id > largest) largest = id;
    }
    if (!*end) break;
    start = end + 1;
  }

  // The count survives from earlier calls, so once a compressed file has been opened, later calls
  // with a list refill the pool that ForgetRegistrations released.
  if (EmdFilesOpened != 0) {
    const int error = FillEmdBlockWorkspacePool();
    if (error) {
      printf("*** Cannot allocate decode block: error code %d\n", error);
      FatalRegistration();
    }
  }
  // These limits rely on class ids rising with the number of men: 1 to 5 have three, 6 to 35 four,
  // 36 to 145 five, the rest six.
  if (largest >= 146) return 6;
  if (largest >= 36) return 5;
  if (largest >= 6) return 4;
  return largest > 0 ? 3 : 0;
}
