#include "test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "control/game_state.h"
#include "control/setup.h"

void EnsureBoardTables() {
  static bool done = false;
  if (done) return;
  InitializeBoardTables();
  done = true;
}

SearchBlock* TestBlock() {
  static SearchBlock* tree = [] {
    auto* t = static_cast<SearchBlock*>(calloc(1, sizeof(SearchBlock)));
    block0 = t;
    return t;
  }();
  EnsureBoardTables();
  return tree;
}

int SetupFen(SearchBlock* tree, const std::string& fen) {
  EnsureBoardTables();
  std::vector<std::string> words;
  size_t i = 0;
  while (i < fen.size()) {
    while (i < fen.size() && (fen[i] == ' ' || fen[i] == '\t')) i++;
    size_t j = i;
    while (j < fen.size() && fen[j] != ' ' && fen[j] != '\t') j++;
    if (j > i) words.push_back(fen.substr(i, j - i));
    i = j;
  }
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  ParseFenIntoBoard(tree, static_cast<int>(argv.size()), argv.data(), 0);
  return GameWtm;
}

int GenerateLegalMoves(SearchBlock* tree, int ply, int wtm, MoveCode* out) {
  MoveCode moves[512];
  MoveCode* end = GenCaptureMoves(tree, ply, wtm, moves);
  end = GenQuietMoves(tree, ply, wtm, end);
  int n = 0;
  for (MoveCode* m = moves; m < end; m++) {
    if (MoveCaptured(*m) == kKing) continue;
    PlayMove(tree, ply, *m, wtm);
    if (!IsSquareAttackedBy(tree, tree->position.king_square[wtm], 1 - wtm)) out[n++] = *m;
    TakeBackMove(tree, ply, *m, wtm);
  }
  return n;
}

bool SamePosition(const BoardState& a, const BoardState& b) {
  return memcmp(a.bitboards, b.bitboards, sizeof(a.bitboards)) == 0 && a.rooks_queens == b.rooks_queens &&
         a.bishops_queens == b.bishops_queens && a.hash_key == b.hash_key && a.pawn_hash_key == b.pawn_hash_key &&
         a.material_evaluation == b.material_evaluation && a.king_square[0] == b.king_square[0] &&
         a.king_square[1] == b.king_square[1] && memcmp(a.board, b.board, sizeof(a.board)) == 0 &&
         memcmp(a.counts, b.counts, sizeof(a.counts)) == 0 && a.TotalAllPieces == b.TotalAllPieces;
}

namespace {

// Every test starts from the default display settings, whatever the test
// before it in the same process left behind.
class DisplayDefaults : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    DisplayOptions = 0xcff;
    XboardMode = 0;
  }
};

const bool display_defaults_installed = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new DisplayDefaults);
  return true;
}();

}  // namespace

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<PerftRecord> ReadPerftData() {
  std::vector<PerftRecord> records;
  std::ifstream in(std::string(VORLAN_TEST_DATA) + "/perft.epd");
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::stringstream fields(line);
    PerftRecord r;
    std::getline(fields, r.fen, ';');
    for (std::string f; std::getline(fields, f, ';');) {
      if (f[0] == 'D') r.counts.emplace_back(std::stoi(f.substr(1)), std::stoull(f.substr(f.find(' ') + 1)));
      if (f.rfind("id ", 0) == 0) r.id = f.substr(3);
    }
    records.push_back(r);
  }
  return records;
}

int CountOccurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

std::set<std::string> DirectoryEntries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

void WriteTextFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}
