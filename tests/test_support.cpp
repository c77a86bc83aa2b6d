/*
 * Builds the inputs and checks that the engine's tests share: one search block reused by every
 * caller, FEN setup, legal move lists, position comparison, perft records, small file helpers and
 * PGN movetext. Positions flow through the engine's own parser, generators and make/unmake, so a
 * test exercises real code paths rather than a second implementation. The movetext builders all
 * replay one fixed game, varying only comment sizes and line ending so that text lands at chosen
 * byte offsets.
 */
#include "test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// The block is allocated once, zero-filled by calloc with no constructor run, and shared through
// block0. A position left by one test therefore stays until the next SetupFen.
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
  // The pointers refer to the strings inside words, so words must not grow or go away before the
  // parser returns.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  ParseFenIntoBoard(tree, static_cast<int>(argv.size()), argv.data(), 0);
  return GameWtm;
}

// Keeps the pseudo-legal moves that leave the mover's own king unattacked, captures first. The
// caller must give out enough room, as no size is checked.
int GenerateLegalMoves(SearchBlock* tree, int ply, int wtm, MoveCode* out) {
  MoveCode moves[512];
  MoveCode* end = GenCaptureMoves(tree, ply, wtm, moves);
  end = GenQuietMoves(tree, ply, wtm, end);
  int n = 0;
  for (MoveCode* m = moves; m < end; m++) {
    // Skipped before being played, so no board without a king is ever made.
    if (MoveCaptured(*m) == kKing) continue;
    PlayMove(tree, ply, *m, wtm);
    // The king square is read after the move because a king move changes it.
    if (!IsSquareAttackedBy(tree, tree->position.king_square[wtm], 1 - wtm)) out[n++] = *m;
    TakeBackMove(tree, ply, *m, wtm);
  }
  return n;
}

// Arrays are compared bytewise and scalars one by one; fields not listed here do not affect the
// result.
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

// Initialising this constant registers the listener before any test runs. GoogleTest takes
// ownership of the appended object.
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

// Each line is a FEN followed by fields split at semicolons: "D3 8902" becomes the pair (3, 8902).
// Fields must start right after the semicolon, and a missing file gives no records.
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

// The search resumes one character on, so overlapping matches count: "aa" occurs twice in "aaa".
int CountOccurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

// A directory that cannot be opened gives the same empty set as an empty one.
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
  // A failed assertion returns from this function only, so the calling test carries on.
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

const std::vector<std::string>& MateGameMoves() {
  static const std::vector<std::string> moves = {
      "e4",    "e5",  "Nf3",  "d6",   "d4",  "Bg4", "dxe5",  "Bxf3", "Qxf3", "dxe5",  "Bc4",
      "Nf6",   "Qb3", "Qe7",  "Nc3",  "c6",  "Bg5", "b5",    "Nxb5", "cxb5", "Bxb5+", "Nbd7",
      "O-O-O", "Rd8", "Rxd7", "Rxd7", "Rd1", "Qe6", "Bxd7+", "Nxd7", "Qb8+", "Nxb8",  "Rd8#"};
  return moves;
}

// Must change together with the move list above, whose last move leads to it.
const char kMateGameFinalPosition[] = "1n1Rkb1r/p4ppp/4q3/4p1B1/4P3/8/PPP2PPP/2K5 b k -";

std::string MateGameMovetext() {
  std::string text;
  const std::vector<std::string>& moves = MateGameMoves();
  for (size_t ply = 0; ply < moves.size(); ply++)
    text += (ply % 2 ? "" : std::to_string(ply / 2 + 1) + ". ") + moves[ply] + " ";
  return text + "1-0\n";
}

namespace {

// The one-line movetext with comment k of size sizes[k]; move_starts gets the
// offset of every move.
std::string CommentedMovetext(const std::vector<size_t>& sizes, const std::string& line_end,
                              std::vector<size_t>* move_starts) {
  static const char* const kFiller[] = {"Nf3", "was", "(or", "e4!)", "also", "0-0+", "good;", "[see", "e5]"};
  const std::vector<std::string>& moves = MateGameMoves();
  std::string text;
  move_starts->clear();
  for (size_t ply = 0; ply < moves.size(); ply++) {
    text += std::to_string(ply / 2 + 1) + (ply % 2 ? "... " : ". ");
    move_starts->push_back(text.size());
    char clock[64];
    snprintf(clock, sizeof(clock), "{ [%%eval 0.%02zu] [%%clk 0:02:%02zu]", ply % 100, 59 - ply % 60);
    std::string comment = clock;
    // Adds whole words while the closing " }" still fits; none contains a brace that would end the
    // comment early.
    for (size_t word = 0; comment.size() + 1 + strlen(kFiller[word % 9]) + 2 <= sizes[ply]; word++)
      comment.append(" ").append(kFiller[word % 9]);
    // Pads to the exact size, braces included. The clock text alone needs 31 bytes, so smaller
    // sizes still give 31.
    const size_t room = sizes[ply] >= comment.size() + 2 ? sizes[ply] - comment.size() - 2 : 0;
    if (room > 0) comment.append(" ").append(room - 1, 'x');
    text.append(moves[ply]).append(" ").append(comment).append(" } ");
  }
  return text + "1-0" + line_end;
}

}  // namespace

std::string OneLineCommentedMovetext(size_t comment_bytes, size_t pad, const std::string& line_end) {
  std::vector<size_t> sizes(MateGameMoves().size(), comment_bytes), starts;
  // Enlarging the first comment shifts all later text by pad bytes.
  sizes[0] += pad;
  return CommentedMovetext(sizes, line_end, &starts);
}

std::string OneLineMovetextAcrossTheMarks(size_t comment_bytes, const std::string& line_end) {
  const std::vector<std::string>& moves = MateGameMoves();
  std::vector<size_t> sizes(moves.size(), comment_bytes), starts;
  const size_t length = CommentedMovetext(sizes, line_end, &starts).size();
  // The comment before the last move that begins before a mark is resized so
  // that the move is cut by the mark in its middle.
  for (size_t mark = 4096; mark < length; mark += 4096) {
    // Offsets are recomputed for each mark because earlier resizing moved everything behind it.
    CommentedMovetext(sizes, line_end, &starts);
    size_t ply = moves.size();
    while (ply > 0 && starts[ply - 1] + std::max<size_t>(1, moves[ply - 1].size() / 2) > mark) ply--;
    // The first move has no comment before it to stretch, so an empty string reports that no
    // layout fits.
    if (ply < 2) return "";
    const size_t split = std::max<size_t>(1, moves[ply - 1].size() / 2);
    // The loop above ensures this is not negative. With mark 4096 and "Nxd7" at 4000, split is 2
    // and the comment grows by 94, so the move starts at 4094 and is cut after "Nx".
    sizes[ply - 2] += mark - split - starts[ply - 1];
  }
  return CommentedMovetext(sizes, line_end, &starts);
}
