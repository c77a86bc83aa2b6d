#include "control/setup.h"

#include <cstring>

#include "board/attacks.h"
#include "board/game_side.h"
#include "board/tables.h"
#include "control/game_record.h"
#include "control/output.h"

namespace {

// Board code of a FEN placement character; 0 for an explicit empty square.
int FenPieceCode(char c) {
  // The index in this string minus 6 is the code: 'k' at 0 gives -6, 'p' at 5 gives -1, '*' gives
  // 0 and 'K' at 12 gives 6. The character must be in the string, or strchr returns null; the
  // caller filters out digits and slashes first.
  static const char letters[] = "kqrbnp*PNBRQK";
  const char* at = strchr(letters, c);
  return at - letters - 6;
}

// strchr also finds the terminating zero, so without the first test a scan would run past the end
// of its text.
bool CharIn(char c, const char* set) { return c && strchr(set, c); }

// A field of digits only: a move counter, never a castling or en-passant field.
bool IsCounterField(const char* field) { return field[0] && strspn(field, "0123456789") == strlen(field); }

// The count of fields read: they end where the move counters begin. A FEN
// may leave out the fields it has no use for: xboard sends the positions of
// a variant without castling with no castling field.
int FieldsBeforeCounters(int count, char** words) {
  constexpr int kCastlingField = 2, kEnPassantField = 3;
  for (int field = kCastlingField; field <= kEnPassantField; field++)
    if (count > field && IsCounterField(words[field])) return field;
  return count;
}

}  // namespace

void ParseFenIntoBoard(SearchBlock* tree, int count, char** words, int from_stored_text) {
  const char* text = from_stored_text ? SetupText : (count > 0 ? words[0] : "");
  int8_t squares[64] = {};
  int8_t castle[2] = {0, 0};
  int target = -1;  // -1: no en-passant target given (a1 is a square)
  int side = 1;
  bool error = false;

  // Placement, from a8 rank by rank down to rank 1.
  const char* placement = count > 0 ? words[0] : "";
  int rank = 7, file = 0;
  for (const char* c = placement; CharIn(*c, "kqrbnp*PNBRQK12345678/"); c++) {
    if (*c == '/') {
      if (--rank < 0) break;
      file = 0;
      continue;
    }
    const int width = *c >= '1' && *c <= '8' ? *c - '0' : 1;
    if (file + width > 8) {
      printf("more than 8 squares on one rank\n");
      error = true;
      break;
    }
    if (width == 1 && !(*c >= '1' && *c <= '8')) squares[SquareAt(file, rank)] = static_cast<int8_t>(FenPieceCode(*c));
    file += width;
  }

  count = FieldsBeforeCounters(count, words);
  if (count > 1 && words[1][0] == 'w') {
    side = 1;
  } else if (count > 1 && words[1][0] == 'b') {
    side = 0;
  } else {
    printf("side to move is bad\n");
    error = true;
  }

  if (count > 2 && words[2][0] && strcmp(words[2], "-") != 0) {
    for (const char* c = words[2]; *c; c++) {
      // A repeated letter grants the right once.
      if (*c == 'K')
        castle[kWhite] |= 1;
      else if (*c == 'Q')
        castle[kWhite] |= 2;
      else if (*c == 'k')
        castle[kBlack] |= 1;
      else if (*c == 'q')
        castle[kBlack] |= 2;
      else if (words[2][0] != '-') {
        printf("castling status is bad.\n");
        error = true;
      }
    }
  }

  if (count > 3 && words[3][0] && strcmp(words[3], "-") != 0) {
    const char* ep = words[3];
    if (ep[0] >= 'a' && ep[0] <= 'h' && ep[1] >= '1' && ep[1] <= '8') {
      target = SquareAt(ep[0] - 'a', ep[1] - '1');
    } else if (ep[0] != '-') {
      printf("enpassant status is bad.\n");
      error = true;
    }
  }

  BoardState& p = tree->position;
  memcpy(p.board, squares, sizeof(p.board));
  PlyState& state = tree->ply_state[0];
  state.castle[0] = castle[0];
  state.castle[1] = castle[1];
  state.enpassant_target = 0;
  state.fifty_moves = 0;

  if (target >= 0) {
    const bool black_pawn_below = RankOf(target) == 5 && p.board[target - 8] == -kPawn;
    const bool white_pawn_above = RankOf(target) == 2 && p.board[target + 8] == kPawn;
    if (!black_pawn_below && !white_pawn_above) {
      printf("enpassant status is bad (must be on 3rd/6th rank only.\n");
      target = -1;
      error = true;
    }
  }

  static const int rook_corner[2][2] = {{63, 56}, {7, 0}};  // [side][king side, queen side]
  static const int king_home[2] = {60, 4};
  for (int s = 0; s < 2; s++) {
    for (int wing = 0; wing < 2; wing++)
      if ((state.castle[s] & (1 << wing)) && p.board[rook_corner[s][wing]] != PieceCodes[s][kRook]) {
        printf("ERROR-- castling status does not match board position\n");
        error = true;
      }
    // A right is only meaningful with the king at home; castling from
    // elsewhere would move men the board does not hold.
    if (p.board[king_home[s]] != PieceCodes[s][kKing]) state.castle[s] = 0;
  }

  if (target >= 0) {
    // Keep the target only when it is empty and the side to move has a pawn
    // that can take onto it: a capture onto an occupied target would be taken
    // back as an en-passant capture and corrupt the board.
    const int pawn_square = side ? target - 8 : target + 8;
    const bool right_rank = side ? RankOf(target) == 5 : RankOf(target) == 2;
    const int f = FileOf(pawn_square);
    const int8_t capturer = static_cast<int8_t>(PieceCodes[side][kPawn]);
    const bool beside =
        (f > 0 && p.board[pawn_square - 1] == capturer) || (f < 7 && p.board[pawn_square + 1] == capturer);
    if (right_rank && beside && p.board[target] == 0) state.enpassant_target = static_cast<uint8_t>(target);
  }

  RebuildDerivedBoardData(tree);
  GameWtm = side;
  if (CheckPositionLegality(tree)) error = true;

  if (!error) {
    WriteLogBoardDiagram(p);
    tree->rep_index[0] = tree->rep_index[1] = 0;
    state.fifty_moves = 0;
    if (!from_stored_text) {
      AnnouncedMateScore = 0;
      ResetKillersAndRepetitionList();
      SavedPrincipalVariation.length = SavedPrincipalVariation.depth = 0;
      tree->pv[0].length = tree->pv[0].depth = 0;
      MovesOutOfBook = 0;
    }
    return;
  }
  PrintMasked(kShowAlways, "bad string = \"%s\"\n", text);
  SetStandardStartPosition(tree);
  PrintMasked(kShowAlways, "Illegal position, using normal initial chess position\n");
}

// Returns 1 for an illegal position, after printing a message for each failed count. The derived
// data must be up to date. The check test runs only when the counts are right, so it can rely on
// one king per side.
int CheckPositionLegality(SearchBlock* tree) {
  const BoardState& p = tree->position;
  int error = 0;
  for (int s = kWhite; s >= kBlack; s--) {
    const int pawns = p.counts[s][kPawn], knights = p.counts[s][kKnight], bishops = p.counts[s][kBishop];
    const int rooks = p.counts[s][kRook], queens = p.counts[s][kQueen], kings = p.counts[s][kKing];
    // An extra knight, bishop or rook costs a pawn, hence the joint limit of 8 + 2: three knights
    // with eight pawns make 11 and fail. The limit of 15 men beside the king catches mixtures that
    // pass each single test.
    const struct {
      bool failed;
      const char* format;
    } tests[] = {
        {pawns > 8, "illegal position, too many %s pawns\n"},
        {pawns + knights > 10, "illegal position, too many %s knights\n"},
        {pawns + bishops > 10, "illegal position, too many %s bishops\n"},
        {pawns + rooks > 10, "illegal position, too many %s rooks\n"},
        {pawns + queens > 10, "illegal position, too many %s queens\n"},
        {kings == 0, "illegal position, no %s king\n"},
        {kings > 1, "illegal position, too many %s kings\n"},
        {pawns + knights + bishops + rooks + queens > 15, "illegal position, too many %s pieces\n"},
        {(p.bitboards[s][kPawn] & (RankMask[0] | RankMask[7])) != 0,
         "illegal position, %s pawns on first/eighth rank(s)\n"},
    };
    for (const auto& test : tests)
      if (test.failed) {
        PrintMasked(kShowAlways, test.format, s == kWhite ? "white" : "black");
        error = 1;
      }
  }
  if (!error && KingInCheck(tree, 1 - GameWtm)) {
    PrintMasked(kShowAlways, "ERROR side not on move is in check!\n");
    error = 1;
  }
  return error;
}

void ResetToStartPosition(SearchBlock* tree) {
  if (SetupText[0]) {
    // strtok_r writes into its text, so a copy is cut up and SetupText stays whole for the next
    // reset.
    char text[sizeof(SetupText)];
    char* words[16];
    int count = 0;
    snprintf(text, sizeof(text), "%s", SetupText);
    char* save = nullptr;
    for (char* w = strtok_r(text, " ;", &save); w && count < 16; w = strtok_r(nullptr, " ;", &save)) words[count++] = w;
    ParseFenIntoBoard(tree, count, words, 1);
    return;
  }
  SetStandardStartPosition(tree);
}

void SetStandardStartPosition(SearchBlock* tree) {
  static const int8_t back_rank[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
  BoardState& p = tree->position;
  memset(p.board, 0, sizeof(p.board));
  for (int f = 0; f < 8; f++) {
    p.board[f] = back_rank[f];
    p.board[8 + f] = kPawn;
    p.board[48 + f] = -kPawn;
    p.board[56 + f] = static_cast<int8_t>(-back_rank[f]);
  }
  GameWtm = 1;
  // 3 sets both the king side and queen side bits.
  tree->ply_state[0].castle[0] = tree->ply_state[0].castle[1] = 3;
  tree->ply_state[0].enpassant_target = 0;
  tree->ply_state[0].fifty_moves = 0;
  tree->ply_state[1].fifty_moves = 0;
  tree->rep_index[0] = tree->rep_index[1] = 0;
  // Comes last, because the counts and bitboards are derived from the board filled above.
  RebuildDerivedBoardData(tree);
}
