// Fixtures shared by the tests: one-time table set-up and FEN positions.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"

// Builds the board tables once per test process.
void EnsureBoardTables();

// A zeroed search record owned by the test process (block 0 of the game).
SearchBlock* TestBlock();

// The legal moves of side wtm at ply (captures first, then the rest), found by
// making every generated move; returns their count.
int GenerateLegalMoves(SearchBlock* tree, int ply, int wtm, MoveCode* out);

// Field-by-field equality (padding ignored).
bool SamePosition(const BoardState& a, const BoardState& b);

// Sets up tree from FEN text with ParseFenIntoBoard; returns the side to move.
int SetupFen(SearchBlock* tree, const std::string& fen);

// The whole text of a file ("" when it cannot be read).
std::string ReadTextFile(const std::string& path);

// Writes text as the whole of a file, bytes as they are.
void WriteTextFile(const std::string& path, const std::string& text);

// The names in a directory, "." and ".." left out (empty when it cannot be
// read).
std::set<std::string> DirectoryEntries(const std::string& dir);

// How often needle stands in text, overlapping places counted.
int CountOccurrences(const std::string& text, const std::string& needle);

// A short game that ends in mate (one move per entry, in short algebraic
// text), and its final position as `savepos` writes it.
const std::vector<std::string>& MateGameMoves();
extern const char kMateGameFinalPosition[];

// That game's movetext as plain PGN, on one line ending in "1-0".
std::string MateGameMovetext();

// The game's movetext on one line as game servers export it: after every move
// a clock and evaluation comment, filled with words (some look like moves) to
// comment_bytes, the first one pad bytes longer; line_end ends the line.
std::string OneLineCommentedMovetext(size_t comment_bytes, size_t pad, const std::string& line_end);

// Such a line with some comments resized so that a move, not a comment, is
// cut in its middle by every multiple of 4096 bytes that the line reaches.
std::string OneLineMovetextAcrossTheMarks(size_t comment_bytes, const std::string& line_end);

// One position of tests/data/perft.epd: its FEN fields, its id and the leaf
// count given for each depth.
struct PerftRecord {
  std::string fen;
  std::string id;
  std::vector<std::pair<int, uint64_t>> counts;  // depth, leaves
};
std::vector<PerftRecord> ReadPerftData();
