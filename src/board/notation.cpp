#include "board/notation.h"

#include <cstring>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/messages.h"
#include "board/movegen.h"

MoveCode PonderReplyList[256];
int PonderReplyCount = 0;
int LongAlgebraicOutput = 0;

namespace {

// Candidates live on the caller's stack, never in tree->move_list, so a running
// search's lists stay intact. A legal position has far fewer pseudo-legal moves.
constexpr int kScratchMoves = 512;
// Longest move text worth reading; anything longer is no move.
constexpr size_t kMaxMoveText = 64;

constexpr char kPieceLetters[] = " PNBRQK";
constexpr char kAcceptedLetters[] = "  PpNnBbRrQqKk";
constexpr char kLeadingLetters[] = "  PpNnBBRrQqKk";

// Piece type named by c in letters, 0 when c is none of them (or a blank).
int LetterType(const char* letters, char c) {
  if (c == '\0') return 0;
  const char* hit = std::strchr(letters, c);
  return hit ? static_cast<int>(hit - letters) / 2 : 0;
}

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// The identity of a move, whatever a caller put in its captured field.
bool SameMove(MoveCode a, MoveCode b) {
  return MoveFrom(a) == MoveFrom(b) && MoveTo(a) == MoveTo(b) && MovePromotion(a) == MovePromotion(b);
}

int GenerateScratch(SearchBlock* tree, int wtm, MoveCode* list) {
  MoveCode* end = GenCaptureMoves(tree, kScratchPly, wtm, list);
  end = GenQuietMoves(tree, kScratchPly, wtm, end);
  return static_cast<int>(end - list);
}

// What a text says about the move it names; -1 means "any".
struct MovePattern {
  int piece = kPawn;  // -1 any
  int from_file = -1, from_rank = -1;
  int to_file = -1, to_rank = -1;
  int promotion = -1;  // -1 any, otherwise the exact promotion type (0 none)
  bool must_capture = false;
  bool must_check = false;
};

bool Matches(const MovePattern& pat, MoveCode m) {
  if (pat.piece >= 0 && MovePiece(m) != pat.piece) return false;
  const int from = MoveFrom(m), to = MoveTo(m);
  if (pat.from_file >= 0 && FileOf(from) != pat.from_file) return false;
  if (pat.from_rank >= 0 && RankOf(from) != pat.from_rank) return false;
  if (pat.to_file >= 0 && FileOf(to) != pat.to_file) return false;
  if (pat.to_rank >= 0 && RankOf(to) != pat.to_rank) return false;
  if (pat.must_capture && !MoveIsCapture(m)) return false;
  if (pat.promotion >= 0 && MovePromotion(m) != pat.promotion) return false;
  return true;
}

// Finds the moves that fit the pattern; returns how many, the first in *found.
int FindMatches(SearchBlock* tree, const MovePattern& pat, int wtm, int use_reply_list, MoveCode* found) {
  int matches = 0;
  *found = 0;
  if (use_reply_list) {
    const int count = PonderReplyCount < 0 ? 0 : PonderReplyCount > 256 ? 256 : PonderReplyCount;
    for (int i = 0; i < count; i++) {
      const MoveCode m = PonderReplyList[i];
      if (m == 0 || !Matches(pat, m)) continue;
      if (matches++ == 0) *found = m;
    }
    return matches;
  }
  MoveCode list[kScratchMoves];
  const int count = GenerateScratch(tree, wtm, list);
  for (int i = 0; i < count; i++) {
    const MoveCode m = list[i];
    if (!Matches(pat, m)) continue;
    PlayMove(tree, kScratchPly, m, wtm);
    const bool keep = !KingInCheck(tree, wtm) && (!pat.must_check || KingInCheck(tree, 1 - wtm));
    TakeBackMove(tree, kScratchPly, m, wtm);
    if (keep && matches++ == 0) *found = m;
  }
  return matches;
}

// Reads short algebraic text (already cut at "#") into a pattern; false when
// the text is unrecognizable. s is modified.
bool ReadShortAlgebraic(char* s, int wtm, MovePattern* pat) {
  static const char* const kKingSide[] = {"o-o", "o-o+", "O-O", "O-O+", "0-0", "0-0+"};
  static const char* const kQueenSide[] = {"o-o-o", "o-o-o+", "O-O-O", "O-O-O+", "0-0-0", "0-0-0+"};
  for (int wing = 0; wing < 2; wing++) {
    for (const char* spelling : wing == 0 ? kKingSide : kQueenSide) {
      if (std::strcmp(s, spelling) == 0) {
        pat->piece = kKing;
        pat->from_file = 4;
        pat->to_file = wing == 0 ? 6 : 2;
        pat->from_rank = pat->to_rank = wtm ? 0 : 7;
        return true;
      }
    }
  }
  if (s[0] == 'b' && s[1] == 'b') s[0] = 'B';
  if (char* plus = std::strchr(s, '+')) {
    *plus = '\0';
    pat->must_check = true;
  }
  size_t n = std::strlen(s);
  if (char* eq = std::strchr(s, '=')) {
    const int type = LetterType(kAcceptedLetters, eq[1]);
    if (type == 0) return false;
    pat->promotion = type;
    *eq = '\0';
    n = static_cast<size_t>(eq - s);
  } else if (n > 0 && std::strchr(kAcceptedLetters, s[n - 1])) {
    // A trailing blank is cut the same way but names no promotion.
    const int type = LetterType(kAcceptedLetters, s[n - 1]);
    if (type) pat->promotion = type;
    s[--n] = '\0';
  }
  if (n > 0 && IsRank(s[n - 1])) {
    pat->to_rank = s[n - 1] - '1';
    s[--n] = '\0';
  }
  if (n > 0 && IsFile(s[n - 1])) {
    pat->to_file = s[n - 1] - 'a';
    s[--n] = '\0';
  }
  const char* origin = s;
  if (const int type = LetterType(kLeadingLetters, s[0])) {
    pat->piece = type;
    origin++;
    n--;
  }
  if (n > 0 && origin[n - 1] == 'x') {
    pat->must_capture = true;
    n--;
  }
  if (n == 0) return true;
  if (IsFile(origin[0])) {
    pat->from_file = origin[0] - 'a';
    if (n == 2) {
      if (!IsRank(origin[1])) return false;
      pat->from_rank = origin[1] - '1';
    }
    return true;
  }
  if (IsRank(origin[0])) {
    pat->from_rank = origin[0] - '1';
    return true;
  }
  return false;
}

// Parses text silently and returns the one legal move it names, else 0.
MoveCode UniqueMoveNamed(SearchBlock* tree, const char* text, int ply, int wtm) {
  char copy[kMaxMoveText + 1];
  const size_t n = strnlen(text, kMaxMoveText + 1);
  if (n > kMaxMoveText) return 0;
  std::memcpy(copy, text, n + 1);
  return ParseMoveText(tree, copy, ply, wtm, 1, 0);
}

char* AppendSquare(char* out, int square) {
  *out++ = static_cast<char>('a' + FileOf(square));
  *out++ = static_cast<char>('1' + RankOf(square));
  return out;
}

thread_local char written_text[12];
thread_local char long_form[12];

}  // namespace

MoveCode ParseCoordinateMove(SearchBlock* tree, const char* text, int ply, int wtm, int silent, int use_reply_list) {
  if (text[0] == '\0') return 0;
  tree->ply_state[kScratchPly] = tree->ply_state[ply];
  MoveCode found = 0;
  int matches = 0;
  // Short-circuit order keeps every read inside the string.
  if (IsFile(text[0]) && IsRank(text[1]) && IsFile(text[2]) && IsRank(text[3])) {
    MovePattern pat;
    bool readable = true;
    // After the promotion part a "+" asks for check, as in short text, so that
    // long output such as "e2e4+" reads back; "#" is cut as there.
    int mark = 4;
    const char fifth = text[4];
    if (fifth == '\0' || fifth == ' ' || fifth == '+' || fifth == '#') {
      pat.promotion = 0;
    } else if (fifth == '=') {
      pat.promotion = LetterType(kAcceptedLetters, text[5]);
      readable = pat.promotion != 0;
      mark = 6;
    } else {
      pat.promotion = LetterType(kAcceptedLetters, fifth);
      readable = pat.promotion != 0;
      mark = 5;
    }
    if (readable && text[mark] == '+') pat.must_check = true;
    if (readable) {
      const int from = SquareAt(text[0] - 'a', text[1] - '1');
      const int to = SquareAt(text[2] - 'a', text[3] - '1');
      pat.from_file = FileOf(from);
      pat.from_rank = RankOf(from);
      pat.to_file = FileOf(to);
      pat.to_rank = RankOf(to);
      // Squares alone name the move: while the engine ponders, the board
      // holds the predicted move, not the position the reply list is for.
      pat.piece = -1;
      matches = FindMatches(tree, pat, wtm, use_reply_list, &found);
    }
  }
  if (matches == 1) return found;
  if (!silent) PrintMasked(kShowAlways, "Illegal move: %s\n", text);
  return 0;
}

MoveCode ParseMoveText(SearchBlock* tree, char* text, int ply, int wtm, int silent, int use_reply_list) {
  if (char* mark = std::strchr(text, '!')) *mark = '\0';
  if (char* mark = std::strchr(text, '?')) *mark = '\0';
  if (text[0] == '\0') return 0;
  if (IsFile(text[0]) && IsRank(text[1]) && IsFile(text[2]) && IsRank(text[3]))
    return ParseCoordinateMove(tree, text, ply, wtm, silent, use_reply_list);

  tree->ply_state[kScratchPly] = tree->ply_state[ply];
  char copy[kMaxMoveText + 1];
  const size_t n = strnlen(text, kMaxMoveText + 1);
  MovePattern pat;
  bool readable = n <= kMaxMoveText;
  if (readable) {
    std::memcpy(copy, text, n + 1);
    if (char* mate = std::strchr(copy, '#')) *mate = '\0';
    readable = ReadShortAlgebraic(copy, wtm, &pat);
  }
  if (!readable) {
    if (!silent) PrintMasked(kShowAlways, "Illegal move (unrecognizable): %s\n", text);
    return 0;
  }
  MoveCode found = 0;
  const int matches = FindMatches(tree, pat, wtm, use_reply_list, &found);
  if (matches == 1) return found;
  if (!silent) {
    if (matches == 0)
      PrintMasked(kShowAlways, "Illegal move: %s\n", text);
    else
      PrintMasked(kShowAlways, "Illegal move (ambiguous): %s\n", text);
  }
  return 0;
}

int ShortAlgebraicNamesOneMove(SearchBlock* tree, const char* text, int ply, int wtm) {
  return MovePiece(UniqueMoveNamed(tree, text, ply, wtm));
}

const char* MoveToShortAlgebraic(SearchBlock* tree, MoveCode move, int ply, int wtm) {
  if (move == 0) {
    std::strcpy(written_text, "null");
    return written_text;
  }
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);

  // Long form: piece letter, origin, "x", destination, "=" and promotion.
  char* out = long_form;
  if (piece != kPawn) *out++ = kPieceLetters[piece];
  char* origin = out;
  out = AppendSquare(out, from);
  char* rest = out;  // "x" on, or the destination
  if (MoveIsCapture(move)) *out++ = 'x';
  char* destination = out;
  out = AppendSquare(out, to);
  if (MovePromotion(move)) {
    *out++ = '=';
    *out++ = kPieceLetters[MovePromotion(move)];
  }
  *out = '\0';

  // Only a move the generators produce may be made; anything else is shown as
  // it stands, without a check suffix.
  tree->ply_state[kScratchPly] = tree->ply_state[ply];
  {
    MoveCode list[kScratchMoves];
    const int count = GenerateScratch(tree, wtm, list);
    bool known = false;
    for (int i = 0; i < count && !known; i++) known = list[i] == move;
    if (!known) {
      std::strcpy(written_text, long_form);
      return written_text;
    }
  }
  if (MoveIsCastle(move)) {
    std::strcpy(written_text, FileOf(to) == 2 ? "O-O-O" : "O-O");
  } else if (LongAlgebraicOutput > 0) {
    std::strcpy(written_text, long_form);
  } else {
    // Shortest text that names this move and no other.
    char tries[4][12];
    int count = 0;
    auto add = [&](const char* prefix, const char* tail) {
      std::strcpy(tries[count], prefix);
      std::strcat(tries[count], tail);
      count++;
    };
    char letter[2] = {kPieceLetters[piece], '\0'};
    char file[2] = {origin[0], '\0'};
    char letter_file[3] = {letter[0], origin[0], '\0'};
    char letter_rank[3] = {letter[0], origin[1], '\0'};
    if (piece == kPawn) {
      if (!MoveIsCapture(move)) add("", destination);
      add(file, rest);
    } else {
      add(letter, rest);
      add(letter_file, rest);
      add(letter_rank, rest);
    }
    std::strcpy(written_text, long_form);
    for (int i = 0; i < count; i++) {
      const MoveCode named = UniqueMoveNamed(tree, tries[i], ply, wtm);
      if (named != 0 && SameMove(named, move)) {
        std::strcpy(written_text, tries[i]);
        break;
      }
    }
  }

  // Check suffix: make the move at the scratch ply and count legal replies.
  tree->ply_state[kScratchPly] = tree->ply_state[ply];
  PlayMove(tree, kScratchPly, move, wtm);
  if (KingInCheck(tree, 1 - wtm)) {
    MoveCode replies[kScratchMoves];
    MoveCode* end = GenEvasionMoves(tree, kScratchPly + 1, 1 - wtm, replies);
    bool any_legal = false;
    for (MoveCode* m = replies; m < end && !any_legal; m++) {
      PlayMove(tree, kScratchPly + 1, *m, 1 - wtm);
      any_legal = !KingInCheck(tree, 1 - wtm);
      TakeBackMove(tree, kScratchPly + 1, *m, 1 - wtm);
    }
    std::strcat(written_text, any_legal ? "+" : "#");
  }
  TakeBackMove(tree, kScratchPly, move, wtm);
  return written_text;
}
