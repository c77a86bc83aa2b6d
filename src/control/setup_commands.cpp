/*
 * Puts men straight onto the board of block 0 and has the derived data rebuilt afterwards, through
 * the FEN parser or by a direct call. The FEN commands and the editor then pass through
 * FinishSetup, which restarts the game record from the new position. The two mirrors skip that
 * step, so the move number and the saved start stay as they were.
 */
#include "control/setup_commands.h"

#include <cstdio>
#include <cstring>

#include "board/game_side.h"
#include "control/game_commands.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/interpreter.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "control/setup.h"

// What every set-up command does after the position is in place.
void FinishSetup(SearchBlock* tree, bool clear_game_over) {
  MoveNumber = 1;
  if (!GameWtm) {
    // Black to move at move 1: White's first move is recorded as a pass.
    GameWtm = 1;
    SwitchSideViaPass();
  }
  ClearPrediction();
  if (clear_game_over) GameOverFlag = 0;
  // Overwrites the line being executed, so a caller must be done with its words by now.
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "savepos *");
  DispatchCommandLine(tree);
}

namespace {

// Returns -1 for a bad square, since 0 is a1; "e4" gives file 4, rank 3, square 28.
int SquareFromText(const char* text) {
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
  return SquareAt(text[0] - 'a', text[1] - '1');
}

bool BackRanksAreStandard(const int8_t* board) {
  static const int8_t kBackRank[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
  for (int f = 0; f < 8; f++)
    if (board[f] != kBackRank[f] || board[56 + f] != -kBackRank[f]) return false;
  return true;
}

// The editor takes no castling input, so rights are inferred from kings and rooks on their home
// squares: bit 1 is the king side, bit 2 the queen side.
void GrantEditorCastleRights(SearchBlock* tree) {
  const int8_t* board = tree->position.board;
  PlyState& state = tree->ply_state[0];
  state.castle[0] = state.castle[1] = 0;
  // A bare placement does not tell which pawn moved last.
  state.enpassant_target = 0;
  bool crowded = true;
  for (int sq = 0; sq < 64 && crowded; sq++) {
    const int rank = RankOf(sq);
    if ((rank <= 1 || rank >= 6) && board[sq] == 0) crowded = false;
  }
  // With ranks 1, 2, 7 and 8 all full, a non-standard back rank is taken as a shuffled start and
  // gets no rights, even if a king and rook happen to stand at home. One empty square there, as
  // after e2-e4, leaves the decision to the tests below.
  if (crowded && !BackRanksAreStandard(board)) return;
  if (board[4] == kKing) {
    if (board[0] == kRook) state.castle[kWhite] |= 2;
    if (board[7] == kRook) state.castle[kWhite] |= 1;
  }
  if (board[60] == -kKing) {
    if (board[56] == -kRook) state.castle[kBlack] |= 2;
    if (board[63] == -kRook) state.castle[kBlack] |= 1;
  }
}

void FinishEdit(SearchBlock* tree) {
  GrantEditorCastleRights(tree);
  // The editor changed only the board array; the legality check reads piece counts and bitboards,
  // so they must be refreshed first.
  RebuildDerivedBoardData(tree);
  if (CheckPositionLegality(tree)) {
    ResetToStartPosition(tree);
    PrintMasked(kShowAlways, "Illegal position, using normal initial chess position\n");
    return;
  }
  WriteLogBoardDiagram(tree->position);
  MoveNumber = 1;
  tree->rep_index[0] = tree->rep_index[1] = 0;
  MovesOutOfBook = 0;
  tree->ply_state[0].fifty_moves = 0;
}

}  // namespace

// The colour chosen here applies to the men placed, not to the side to move, which the editing
// words leave alone.
void EditBoardInteractive(SearchBlock* tree) {
  // Letters stand in pairs in piece-code order, so index / 2 is the type and x gives 0, an empty
  // square. For Black, "ng8" has index 5, type 2, and stores -2.
  static const char kEditorLetters[] = "xXPpNnBbRrQqKk";
  int colour = 1;
  char line[kInputBufferSize];
  int8_t* board = tree->position.board;
  for (;;) {
    if (InputStream == ConsoleInput && !XboardMode) {
      printf("edit(%s): ", colour ? "white" : "black");
      fflush(stdout);
    }
    // The end of input finishes the edit as "end" would, so the board and its
    // derived data never disagree.
    if (TakeInputLine(1, line) < 0) break;
    CommandWordCount = SplitLineIntoWords(line, CommandWords, " \t;");
    const char* word = CommandWords[0];
    if (XboardMode) PrintMasked(kShowGeneral, "edit.command:%s\n", word);
    if (!strcmp(word, "white")) {
      colour = 1;
    } else if (!strcmp(word, "black")) {
      colour = 0;
    } else if (!strcmp(word, "#")) {
      memset(board, 0, 64);
    } else if (!strcmp(word, "c")) {
      colour = !colour;
    } else if (!strcmp(word, "d")) {
      PrintBoardDiagram(stdout, tree->position);
    } else if (!strcmp(word, "end") || !strcmp(word, ".")) {
      break;
    } else if (strlen(word) == 3) {
      const char* letter = strchr(kEditorLetters, word[0]);
      if (!letter) continue;
      const int square = SquareFromText(word + 1);
      if (square < 0) {
        printf("unrecognized square %s\n", word);
        continue;
      }
      const int type = static_cast<int>(letter - kEditorLetters) / 2;
      board[square] = static_cast<int8_t>(colour ? type : -type);
    } else if (strlen(word) == 2) {
      const int square = SquareFromText(word);
      if (square < 0) {
        printf("unrecognized square %s\n", word);
        continue;
      }
      board[square] = static_cast<int8_t>(colour ? kPawn : -kPawn);
    } else {
      printf("unrecognized piece %s\n", word);
    }
  }
  FinishEdit(tree);
}

int SetboardCommand(SearchBlock* tree) {
  // The placement must stay one word, so '/' is no separator here.
  ResplitCommandLineForPath();
  // Word 0 is the command itself. A rejected FEN leaves the standard start on the board, and
  // FinishSetup then saves that.
  ParseFenIntoBoard(tree, CommandWordCount - 1, CommandWords + 1, 0);
  FinishSetup(tree, true);
  return kHandled;
}

int BareFenCommand(SearchBlock* tree) {
  ResplitCommandLineForPath();
  ParseFenIntoBoard(tree, CommandWordCount, CommandWords, 0);
  FinishSetup(tree, true);
  return kHandled;
}

int EditCommand(SearchBlock* tree) {
  EditBoardInteractive(tree);
  // Unlike the FEN commands, an edit leaves GameOverFlag as it was.
  FinishSetup(tree, false);
  return kHandled;
}

int FlipCommand(SearchBlock* tree) {
  int8_t* board = tree->position.board;
  int8_t mirrored[64];
  // sq ^ 56 turns the rank over and keeps the file: a white pawn on e2 (12) becomes a black one on
  // e7 (52).
  for (int sq = 0; sq < 64; sq++) mirrored[sq ^ 56] = static_cast<int8_t>(-board[sq]);
  memcpy(board, mirrored, sizeof(mirrored));
  PlyState& state = tree->ply_state[0];
  const int8_t white = state.castle[kWhite];
  state.castle[kWhite] = state.castle[kBlack];
  state.castle[kBlack] = white;
  // 0 means no target and must stay 0; turned over it would name a8.
  if (state.enpassant_target) state.enpassant_target = static_cast<uint8_t>(state.enpassant_target ^ 56);
  GameWtm = !GameWtm;
  RebuildDerivedBoardData(tree);
  return kHandled;
}

int FlopCommand(SearchBlock* tree) {
  int8_t* board = tree->position.board;
  int8_t mirrored[64];
  // sq ^ 7 mirrors the file within its rank, so d1 (3) goes to e1 (4); colours and side to move
  // are kept.
  for (int sq = 0; sq < 64; sq++) mirrored[sq ^ 7] = board[sq];
  memcpy(board, mirrored, sizeof(mirrored));
  // Kings and rooks leave their castling squares in a left-right mirror, and
  // the double-stepped pawn now stands on the mirrored file.
  PlyState& state = tree->ply_state[0];
  state.castle[kWhite] = state.castle[kBlack] = 0;
  if (state.enpassant_target) state.enpassant_target = static_cast<uint8_t>(state.enpassant_target ^ 7);
  RebuildDerivedBoardData(tree);
  return kHandled;
}
