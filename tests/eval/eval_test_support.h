// Helpers for the evaluation tests: mirrored positions, captured messages and
// a neutral evaluation setting.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/board.h"
#include "control/game_state.h"
#include "control/score_command.h"
#include "eval/evaluate.h"
#include "search/search_globals.h"
#include "test_support.h"

// FEN text of tree's position (ply 0 state, the given side to move).
inline std::string PositionToFen(const SearchBlock* tree, int side_to_move) {
  // Indexed by piece code plus 6: -6 is 'k', 0 the unused dot and 6 'K'.
  static const char kLetters[] = "kqrbnp.PNBRQK";
  std::string fen;
  // FEN lists the eighth rank first, while square 0 is a1.
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const int code = tree->position.board[rank * 8 + file];
      if (!code) {
        empty++;
        continue;
      }
      // A run of empty squares is written as one digit before the next man; the check after the
      // loop does the same for a run reaching the h-file.
      if (empty) fen += static_cast<char>('0' + empty), empty = 0;
      fen += kLetters[code + 6];
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  fen += side_to_move ? " w " : " b ";
  std::string castle;
  const PlyState& s = tree->ply_state[0];
  // Bit 1 is king side and bit 2 queen side. The test for a positive value comes first because a
  // negative number can also have these bits set.
  if (s.castle[1] > 0 && (s.castle[1] & 1)) castle += 'K';
  if (s.castle[1] > 0 && (s.castle[1] & 2)) castle += 'Q';
  if (s.castle[0] > 0 && (s.castle[0] & 1)) castle += 'k';
  if (s.castle[0] > 0 && (s.castle[0] & 2)) castle += 'q';
  fen += castle.empty() ? "-" : castle;
  // The en-passant field and the counters are fixed text, so an en-passant square in the tree is
  // not reported.
  fen += " - 0 1";
  return fen;
}

// The colour-flipped mirror: ranks reversed, colours and castle rights swapped.
inline std::string MirrorFen(const std::string& fen) {
  std::string placement = fen.substr(0, fen.find(' '));
  std::string rest = fen.substr(fen.find(' ') + 1);
  std::string ranks[8];
  int r = 0;
  for (char c : placement) {
    if (c == '/')
      r++;
    else
      ranks[r] +=
          static_cast<char>(isalpha(static_cast<unsigned char>(c)) ? (isupper(c) ? tolower(c) : toupper(c)) : c);
  }
  std::string out;
  // Appending the ranks last to first turns the board over, with a slash after all but the final
  // one.
  for (int i = 7; i >= 0; i--) out += ranks[i] + (i ? "/" : "");
  const char side = rest[0] == 'w' ? 'b' : 'w';
  // Castling rights start at offset 2, after the side letter and a space.
  std::string castle = rest.substr(2, rest.find(' ', 2) - 2);
  std::string swapped;
  if (castle != "-") {
    for (char c : castle) swapped += static_cast<char>(isupper(c) ? tolower(c) : toupper(c));
    std::string ordered;
    // Swapping case turns KQkq into kqKQ, so the letters are collected again in the usual FEN
    // order.
    for (char c : std::string("KQkq"))
      if (swapped.find(c) != std::string::npos) ordered += c;
    swapped = ordered;
  } else {
    swapped = "-";
  }
  return out + " " + side + " " + swapped + " - 0 1";
}

// Sets up fen for an evaluation at ply 1 under neutral conditions.
inline int PrepareEvaluation(SearchBlock* tree, const std::string& fen) {
  const int side = SetupFen(tree, fen);
  // Evaluation runs at ply 1, so it needs a copy of the state set up at ply 0.
  tree->ply_state[1] = tree->ply_state[0];
  // These are globals; resetting them stops an earlier test from shifting the scores.
  DrawScoreBySide[0] = DrawScoreBySide[1] = 0;
  TrojanCheckFlag = 0;
  return side;
}

inline int EvaluateFen(SearchBlock* tree, const std::string& fen, int alpha = -99999, int beta = 99999) {
  const int side = PrepareEvaluation(tree, fen);
  return EvaluatePosition(tree, 1, side, alpha, beta);
}

// Collects everything PrintMasked writes while it lives.
class MessageCapture {
 public:
  // The old stream is remembered before it is replaced, so nested captures must end in reverse
  // order.
  MessageCapture() : saved_(MessageStream) {
    file_ = tmpfile();
    MessageStream = file_;
  }
  ~MessageCapture() {
    // Finish clears file_, so a capture already read out is not closed twice.
    if (file_) Finish();
  }
  std::string Finish() {
    MessageStream = saved_;
    std::string text;
    // The stream was being written, and repositioning is required before reading from it.
    rewind(file_);
    for (int c; (c = fgetc(file_)) != EOF;) text += static_cast<char>(c);
    fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  FILE* saved_;
  FILE* file_;
};

inline std::string ScoreOutput(SearchBlock* tree, const std::string& fen) {
  SetupFen(tree, fen);
  DrawScoreBySide[0] = DrawScoreBySide[1] = 0;
  // Starts after the setup, so the text holds only what the command prints.
  MessageCapture capture;
  ScoreCommand(tree);
  return capture.Finish();
}
