// The PGN token reader shared by every reader of game files (`read`, the
// annotator, the book builder), and the step from a token to a move. One
// reader for the whole program: it keeps one line of one file between calls.
#pragma once

#include <cstdio>

#include "board/types.h"

struct SearchBlock;

// What NextPgnTokenFromFile found; the token or tag line is in CommandLineBuffer.
enum PgnTokenKind : int {
  kPgnEndOfFile = -1,
  kPgnMoveToken = 0,   // a move or result token
  kPgnTagLine = 1,     // a tag line was read
  kPgnSuggestion = 2,  // suggestion mode: the first move-like word of a comment or variation
};

// How the next token is looked for.
enum PgnReadMode : int {
  kPgnLineNumber = -2,  // answer the number of lines read, read nothing
  kPgnDropLine = -1,    // drop the rest of the current line, then as kPgnSkipGroups
  kPgnSkipGroups = 0,   // comments and variations are skipped
  kPgnSuggestMode = 1,  // a comment or variation with a move-like word yields it
};

// A count taken from a "{... play n}" comment after a move; 0 at every call.
extern int PgnPlayCount;

// While 0, tag lines are still reported (kPgnTagLine) but store nothing and a
// FEN tag sets nothing up: a reader that wants one game stops the next one's
// tags from touching the current game. Default 1.
extern int PgnTagsTakeEffect;

// Takes line as a tag line the reader found (stores its value, sets up a FEN
// tag's position) under PgnTagsTakeEffect: a reader that held a tag line back
// while it finished one game gives it to the next this way.
void StorePgnTagLine(const char* line);

// Next token of file in the given mode; a null file resets the reader (call
// it before every file) and answers 0.
int NextPgnTokenFromFile(FILE* file, int mode);

// As above, with the lines taken from source (false at the end of the input),
// each one taken as a whole line; a null source resets the reader.
using PgnLineSource = bool (*)(char* out, int size);
int NextPgnTokenFromSource(PgnLineSource source, int mode);

// Castling written with zeros, "0-0" or "0-0-0", with or without check, mate
// and quality signs ("0-0+", "0-0#", "0-0-0!?"): a move, no move number.
bool IsZeroCastling(const char* text);

// A game result as a move token leaves the reader: "1-0", "0-1" and
// "1/2-1/2" with their leading move number cut ("-0", "-1", "/2-1/2").
bool IsResultMoveToken(const char* token);

// The move text means at ply of tree for side wtm (parsed quietly): 0 when it
// is no legal move or no move at all (results, "*", numbers), -1 for "exit".
MoveCode PgnTokenToMove(SearchBlock* tree, const char* text, int ply, int wtm);
