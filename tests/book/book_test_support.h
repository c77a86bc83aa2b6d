// Builds book files for the tests with the program's own record writer:
// records keyed from the board's position keys, clusters by index entry, the
// index, the version word.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "book/book_format.h"
#include "test_support.h"

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// One move of a book: the position before it (FEN), the move in short
// algebraic text, its count (or play percentage), flag byte and learn value.
struct BookEntry {
  std::string fen;
  std::string move;
  uint32_t count;
  int flags;
  float learn = 0.0f;
};

// A search record of its own, so that building a book never disturbs the
// position a test has set up in the test block.
inline SearchBlock* KeyBlock() {
  static SearchBlock* tree = static_cast<SearchBlock*>(calloc(1, sizeof(SearchBlock)));
  EnsureBoardTables();
  return tree;
}

// The record key of entry's move.
inline uint64_t BookEntryKey(const std::string& fen, const std::string& move_text) {
  SearchBlock* tree = KeyBlock();
  const int side = SetupFen(tree, fen);
  const uint64_t parent = tree->position.hash_key;
  std::string text = move_text;
  const MoveCode move = ParseMoveText(tree, text.data(), 0, side, 1, 0);
  if (!move) return 0;
  PlayMove(tree, 0, move, side);
  const uint64_t child = tree->position.hash_key;
  TakeBackMove(tree, 0, move, side);
  return BookRecordKey(parent, child, side);
}

inline uint64_t PositionKey(const std::string& fen) {
  SearchBlock* tree = KeyBlock();
  SetupFen(tree, fen);
  return tree->position.hash_key;
}

inline BookRecord EntryRecord(const BookEntry& e) {
  return {BookEntryKey(e.fen, e.move), (static_cast<uint32_t>(e.flags) << kBookFlagShift) | e.count, e.learn};
}

// Writes a book of entries to path; returns the cluster offset of every index
// entry used.
inline std::map<int, uint32_t> WriteTestBook(const std::string& path, const std::vector<BookEntry>& entries,
                                             uint32_t version = kBookVersionWord) {
  std::map<int, std::vector<BookRecord>> clusters;
  for (const BookEntry& e : entries) {
    const BookRecord r = EntryRecord(e);
    clusters[BookIndexOf(r.key)].push_back(r);
  }
  FILE* f = fopen(path.c_str(), "wb");
  std::vector<uint32_t> index(kBookIndexEntries, kBookNoCluster);
  std::map<int, uint32_t> offsets;
  uint32_t at = static_cast<uint32_t>(kBookIndexBytes);
  for (auto& [i, records] : clusters) {
    std::sort(records.begin(), records.end(), [](const BookRecord& a, const BookRecord& b) { return a.key < b.key; });
    index[i] = offsets[i] = at;
    at += 4 + kBookRecordBytes * static_cast<uint32_t>(records.size());
  }
  unsigned char word[4];
  for (uint32_t entry : index) {
    EncodeLe32(entry, word);
    fwrite(word, 1, 4, f);
  }
  for (auto& [i, records] : clusters) {
    EncodeLe32(static_cast<uint32_t>(records.size()), word);
    fwrite(word, 1, 4, f);
    WriteBookRecords(f, static_cast<int>(records.size()), records.data());
  }
  EncodeLe32(version, word);
  fwrite(word, 1, 4, f);
  fclose(f);
  return offsets;
}

// The record of key in the book at path (key 0 when it is not there).
inline BookRecord ReadTestBookRecord(const std::string& path, uint64_t key) {
  BookRecord found{0, 0, 0.0f};
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return found;
  static BookRecord records[kBookClusterRoom];
  int32_t offset;
  const int n = ReadBookClusterOf(f, key, records, kBookClusterRoom, &offset);
  for (int i = 0; i < n; i++)
    if (records[i].key == key) found = records[i];
  fclose(f);
  return found;
}
