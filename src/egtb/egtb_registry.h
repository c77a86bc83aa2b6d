// Tablebase registration: the material lookup from piece counts to a class,
// and finding, checking and recording the files of every class along the
// tablebase directory list. Fatal file errors print a "*** " line and exit 1.
#pragma once

#include <cstdint>

inline constexpr int kMaterialCounts = 10;  // side A's p n b r q, then side B's
inline constexpr int kEgtbMaxMen = 4;       // besides the kings

struct MaterialTrieNode {
  int32_t maxCount;
  // maxCount + 1 slots, in the same allocation after the node: children, or at
  // the last level signed class ids.
  union Slot {
    MaterialTrieNode* child;
    int32_t classId;
  } * slots;
};

extern MaterialTrieNode* MaterialClassTrie[kEgtbMaxMen + 1];

// Compressed files opened by registration (never reset).
extern int EmdFilesOpened;

void InitMaterialClassTrie();
MaterialTrieNode* NewMaterialTrieNode(int budget, int depth);
int SetMaterialClassTrieEntry(int id, const int counts[kMaterialCounts]);
// Signed class id (negative: colours swapped), or 0.
int LookupMaterialClassTrie(const int counts[kMaterialCounts]);
// Counts letters up to the next "k" into counts[0..4]; the position of that "k" (or the end).
const char* CountClassNamePieces(const char* text, int counts[5]);
void ParseClassNameMaterial(const char* name, int counts[kMaterialCounts]);
int RegisterClassMaterial(int class_id);

// Largest piece count of the registered classes (0 none).
int InitEgtbFromPaths(const char* list);
int RegisterEgtbClassSide(const char* directory, int class_id, int side);
int RegisterEgtbFile(const char* directory, int class_id, int side, int piece);
void CheckEgtbFileSize(int class_id, int side, int piece, uint64_t entries, const char* path);
// Pieces of a class side's table: 1 unless split.
int EgtbFilePieces(int class_id, int side);
int EgtbFilePieceRegistered(int class_id, int side, int piece);
int EgtbClassSideAvailable(int class_id, int side);
