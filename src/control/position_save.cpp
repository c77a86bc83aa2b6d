/*
 * Turns the position at ply 0 into FEN text and saves it as a setboard line. SavePositionCommand
 * formats the text first and then picks the destination: SetupText for "*", standard output when
 * the name is empty, otherwise a file, which also gets an exit line.
 */
#include "control/position_save.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/game_side.h"
#include "control/game_record.h"
#include "control/input_state.h"
#include "control/interpreter.h"
#include "control/written_file.h"

void FormatPositionFen(const SearchBlock* tree, int side_to_move, char* out, size_t size) {
  static const char kLetters[] = " PNBRQK";
  // Large enough for the longest text: 64 squares and 7 slashes, then at most 10 characters for
  // the other fields and their spaces, 81 in all plus the terminator.
  char text[128];
  size_t n = 0;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const int code = tree->position.board[SquareAt(file, rank)];
      if (!code) {
        empty++;
        continue;
      }
      // A run of empty squares is written only when a piece or the rank's end stops it: a lone
      // black king on the e-file gives "4", "k" and, after the loop, "3".
      if (empty) text[n++] = static_cast<char>('0' + empty);
      empty = 0;
      const char letter = kLetters[code > 0 ? code : -code];
      text[n++] = code > 0 ? letter : static_cast<char>(letter - 'A' + 'a');
    }
    if (empty) text[n++] = static_cast<char>('0' + empty);
    if (rank) text[n++] = '/';
  }
  text[n++] = ' ';
  text[n++] = side_to_move ? 'w' : 'b';
  text[n++] = ' ';
  const PlyState& s = tree->ply_state[0];
  const size_t castle_start = n;
  // A negative castle value means the side has castled: no rights left.
  const int white = s.castle[kWhite] > 0 ? s.castle[kWhite] : 0;
  const int black = s.castle[kBlack] > 0 ? s.castle[kBlack] : 0;
  if (white & 1) text[n++] = 'K';
  if (white & 2) text[n++] = 'Q';
  if (black & 1) text[n++] = 'k';
  if (black & 2) text[n++] = 'q';
  if (n == castle_start) text[n++] = '-';
  text[n++] = ' ';
  const int ep = s.enpassant_target;
  // Zero stands for no en passant square; a1 could never be one.
  if (ep > 0 && ep < 64) {
    text[n++] = static_cast<char>('a' + FileOf(ep));
    text[n++] = static_cast<char>('1' + RankOf(ep));
  } else {
    text[n++] = '-';
  }
  text[n] = 0;
  snprintf(out, size, "%s", text);
}

int SavePositionCommand(SearchBlock* tree) {
  ResplitCommandLineForPath();
  char fen[128];
  FormatPositionFen(tree, GameWtm, fen, sizeof(fen));
  if (CommandWordCount > 1 && strcmp(CommandWords[1], "*") == 0) {
    snprintf(SetupText, sizeof(SetupText), "%s", fen);
    return kHandled;
  }
  FILE* out = stdout;
  char name[kWordSize];
  snprintf(name, sizeof(name), "%s", CommandWords[1]);
  if (!IsWholeFileNameWord(1)) return kHandled;
  if (name[0]) {
    out = OpenWrittenFile(name, "unable to open %s for write.\n");
    if (!out) return kHandled;
  }
  fprintf(out, "setboard %s\n", fen);
  if (out != stdout) {
    fprintf(out, "exit\n");
    // A failed close skips the completion message below.
    if (!CloseWrittenFile(out, name)) return kHandled;
  }
  printf("FEN save complete.\n");
  fflush(stdout);
  return kHandled;
}
