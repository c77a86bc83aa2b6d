// Value iteration by distance to mate, level by level: at level n the wins in
// n (a move to a loss after n - 1) and then the losses after n (every move to
// a win in at most n). Captures and promotions read the smaller classes,
// solved first in memory.
#include "solver.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board_class.h"
#include "egtb/egtb_classes.h"
#include "egtb/egtb_unrank.h"

namespace {

constexpr int16_t kNoPosition = -32768;
// Positive, so the loss test in Solve must also check the upper bound of a successor's value;
// without it an undecided successor would pass for a win.
constexpr int16_t kUndecided = 32767;
constexpr int16_t kDraw = 0;
// Win in n is n (n >= 1); loss after n is -(n + 1).
inline int16_t LossAfter(int n) { return static_cast<int16_t>(-(n + 1)); }
constexpr int kPawn = 1, kKnight = 2, kBishop = 3, kRook = 4, kQueen = 5, kKing = 6;

struct Board {
  int8_t square[64];  // +type White, -type Black
  int white;          // White to move
  int ep;             // en-passant target or -1
};

struct ClassValues {
  std::vector<int16_t> side[2];
};

// The elements must stay put: Solve keeps a reference to its own entry, and Lookup hands out
// pointers into the vectors, while nested calls insert further classes.
std::map<int, ClassValues> solved;
int deepestSolved = 0;  // the longest result of the classes solved so far

int Sign(int white) { return white ? 1 : -1; }

// Looks outward from t, so t itself may be empty or hold either colour. Pawns are sought one rank
// back from the attacker's side: for t = 28 and White attacking, on squares 19 and 21. On a ray a
// king counts only at step 1, and the first man met blocks the rest.
bool Attacked(const Board& b, int t, int by_white) {
  const int s = Sign(by_white);
  const int tf = t % 8, tr = t / 8;
  // Pawns
  const int pr = tr - (by_white ? 1 : -1);
  if (pr >= 0 && pr < 8)
    for (int df = -1; df <= 1; df += 2)
      if (tf + df >= 0 && tf + df < 8 && b.square[pr * 8 + tf + df] == s * kPawn) return true;
  static const int knight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  for (const auto& d : knight) {
    const int f = tf + d[0], r = tr + d[1];
    if (f >= 0 && f < 8 && r >= 0 && r < 8 && b.square[r * 8 + f] == s * kKnight) return true;
  }
  for (int df = -1; df <= 1; df++)
    for (int dr = -1; dr <= 1; dr++) {
      if (!df && !dr) continue;
      const bool diagonal = df && dr;
      for (int f = tf + df, r = tr + dr, step = 1; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr, step++) {
        const int p = b.square[r * 8 + f];
        if (!p) continue;
        if (p == s * kKing && step == 1) return true;
        if (p == s * kQueen || p == s * (diagonal ? kBishop : kRook)) return true;
        break;
      }
    }
  return false;
}

int KingSquare(const Board& b, int white) {
  for (int s = 0; s < 64; s++)
    if (b.square[s] == Sign(white) * kKing) return s;
  return -1;
}

// Every legal successor board of the side to move.
void Successors(const Board& b, std::vector<Board>& out) {
  out.clear();
  const int s = Sign(b.white);
  // Plays the move on a copy and keeps it only if the mover's own king is not attacked afterwards,
  // which covers pins, checks and king steps alike. captured names a man that does not stand on
  // to, as in en passant; an ordinary capture passes -1 because the moved man overwrites it.
  auto add = [&](int from, int to, int piece, int ep, int captured) {
    Board n = b;
    n.square[to] = static_cast<int8_t>(piece);
    n.square[from] = 0;
    if (captured >= 0) n.square[captured] = 0;
    n.white = !b.white;
    n.ep = ep;
    if (!Attacked(n, KingSquare(n, b.white), n.white)) out.push_back(n);
  };
  for (int from = 0; from < 64; from++) {
    const int p = b.square[from] * s;
    if (p <= 0) continue;
    const int f = from % 8, r = from / 8;
    if (p == kPawn) {
      const int up = b.white ? 8 : -8, last = b.white ? 7 : 0, first = b.white ? 1 : 6;
      auto pawn_to = [&](int to, int captured) {
        if (to / 8 == last)
          for (int promo = kQueen; promo >= kKnight; promo--) add(from, to, s * promo, -1, captured);
        else
          add(from, to, s * kPawn, -1, captured);
      };
      if (!b.square[from + up]) {
        pawn_to(from + up, -1);
        if (r == first && !b.square[from + 2 * up]) {
          // The en-passant square is kept only when a pawn of the other side stands beside the target.
          const int to = from + 2 * up;
          int ep = -1;
          for (int df = -1; df <= 1; df += 2)
            if (f + df >= 0 && f + df < 8 && b.square[to + df] == -s * kPawn) ep = from + up;
          add(from, to, s * kPawn, ep, -1);
        }
      }
      for (int df = -1; df <= 1; df += 2) {
        if (f + df < 0 || f + df > 7) continue;
        const int to = from + up + df;
        if (b.square[to] * s < 0) pawn_to(to, -1);
        // The captured pawn stands behind the target: a White pawn on 36 taking on 43 removes the
        // man on 35. An ep of -1 never matches, since to is a board square.
        if (to == b.ep) add(from, to, s * kPawn, -1, to - up);
      }
      continue;
    }
    const bool slider = p == kBishop || p == kRook || p == kQueen;
    for (int df = -2; df <= 2; df++)
      for (int dr = -2; dr <= 2; dr++) {
        const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
        bool ok;
        if (p == kKnight)
          ok = adf + adr == 3 && adf && adr;
        else if (adf > 1 || adr > 1 || (!df && !dr))
          ok = false;
        else if (p == kKing || p == kQueen)
          ok = true;
        else if (p == kBishop)
          ok = adf && adr;
        else
          ok = !adf || !adr;
        if (!ok) continue;
        for (int tf = f + df, tr = r + dr; tf >= 0 && tf < 8 && tr >= 0 && tr < 8; tf += df, tr += dr) {
          const int to = tr * 8 + tf;
          if (b.square[to] * s > 0) break;
          add(from, to, b.square[from], -1, -1);
          if (b.square[to] || !slider) break;
        }
      }
  }
}

const ClassValues& Solve(int id);

const int16_t kDrawEntry = kDraw;

// The table entry of a board for its side to move (solving smaller classes on demand).
const int16_t* Lookup(const Board& b, int solving) {
  BoardClass c;
  ClassOfBoard(b.square, b.white, &c);
  if (c.men[0][0] + c.men[1][0] == 0) return &kDrawEntry;
  const int id = c.classId;
  const EgtbClassRecord& r = EgtbClassTable[id];
  const uint64_t index = r.indexFunction[c.side](c.squaresA, c.squaresB, b.ep < 0 ? kNoEnPassant : b.ep, c.invert);
  // The class being solved is handed out while its values still change; another class is solved to
  // the end first. That recursion ends because only captures and promotions change the class, and
  // they lower the number of men or of pawns.
  const ClassValues& v = id == solving ? solved[id] : Solve(id);
  return &v.side[(r.flags & kEgtbSymmetric) ? 0 : c.side][index];
}

// men is indexed here by list, 0 for squaresA, and not by colour as in BoardClass. With invert 1
// the first list is Black's, and side 0 then means Black to move.
Board BoardOf(int id, const EgtbUnrankedPosition& p, int side) {
  int men[2][6];
  EgtbClassMen(id, men);
  Board b;
  memset(b.square, 0, sizeof b.square);
  for (int l = 0; l < 2; l++) {
    const int white = (l == 0) == (p.invert == 0);
    const int32_t* list = l == 0 ? p.squaresA : p.squaresB;
    b.square[list[kKingSlot]] = static_cast<int8_t>(Sign(white) * kKing);
    for (int type = kPawn; type <= kQueen; type++)
      for (int n = 0; n < men[l][type]; n++)
        b.square[list[SquareListSlot(type, n)]] = static_cast<int8_t>(Sign(white) * type);
  }
  b.white = (side == 0) == (p.invert == 0);
  b.ep = p.epSquare == kNoEnPassant ? -1 : p.epSquare;
  return b;
}

// Works in two phases: each legal position with moves becomes a node with pointers to its
// successors' entries, then rising levels decide the nodes from those entries. Because levels
// rise, a win gets its shortest length and a loss its longest. A class already in the map is
// returned at once.
const ClassValues& Solve(int id) {
  auto found = solved.find(id);
  if (found != solved.end()) return found->second;
  ClassValues& v = solved[id];
  const EgtbClassRecord& r = EgtbClassTable[id];
  const int sides = (r.flags & kEgtbSymmetric) ? 1 : 2;
  // The vectors get their full size before any pointer into them is taken and are not resized
  // later, so the pointers in nodes and children stay valid.
  for (int side = 0; side < sides; side++) v.side[side].assign(r.entryCount[side], kNoPosition);
  // Every legal position with the entries of its successors; mates and stalemates are decided at once.
  struct Node {
    int16_t* value;
    // Offsets rather than pointers, since children may reallocate while it grows.
    size_t first, last;
  };
  std::vector<Node> nodes;
  std::vector<const int16_t*> children;
  std::vector<Board> next;
  for (int side = 0; side < sides; side++)
    for (uint64_t i = 0; i < r.entryCount[side]; i++) {
      EgtbUnrankedPosition p;
      if (!UnrankClassIndex(id, side, i, &p)) continue;
      if (!EgtbPositionIsLegal(id, side, p.squaresA, p.squaresB, p.epSquare, p.invert)) continue;
      // An index that its own position does not map back to keeps kNoPosition; lookups go through
      // indexFunction and reach the other entry.
      if (r.indexFunction[side](p.squaresA, p.squaresB, p.epSquare, p.invert) != i) continue;
      const Board b = BoardOf(id, p, side);
      Successors(b, next);
      int16_t& value = v.side[side][i];
      if (next.empty()) {
        value = Attacked(b, KingSquare(b, b.white), !b.white) ? LossAfter(0) : kDraw;
        continue;
      }
      value = kUndecided;
      const size_t first = children.size();
      for (const Board& n : next) children.push_back(Lookup(n, id));
      nodes.push_back({&value, first, children.size()});
    }
  int deepest = 0;
  std::vector<std::pair<int16_t*, int16_t>> decided;
  for (int level = 1;; level++) {
    bool changed = false;
    for (int pass = 0; pass < 2; pass++) {  // wins in level first, then losses after level
      decided.clear();
      for (const Node& node : nodes) {
        if (*node.value != kUndecided) continue;
        if (pass == 0) {
          for (size_t c = node.first; c < node.last; c++)
            if (*children[c] == LossAfter(level - 1)) {
              decided.push_back({node.value, static_cast<int16_t>(level)});
              break;
            }
        } else {
          bool all_wins = true;
          // A drawn, lost or undecided successor rules the loss out for now. The slowest win sets
          // the length: successors worth 1 and 3 give a loss after 3, stored as -4, at level 3.
          for (size_t c = node.first; c < node.last && all_wins; c++)
            all_wins = *children[c] > 0 && *children[c] <= level;
          if (all_wins) decided.push_back({node.value, LossAfter(level)});
        }
      }
      for (const auto& d : decided) *d.first = d.second;
      changed = changed || !decided.empty();
    }
    // Example for the exit below: if deepestSolved is 10 and nothing is decided here, level 11
    // must still run, as a loss after 10 in a smaller class gives a win in 11; level 12 ends the
    // loop.
    if (changed) deepest = level;
    // Results of this class come at most one level after its own last one or after the smaller classes' deepest.
    if (level > deepest + 1 && level > deepestSolved + 1) break;
  }
  if (deepest > deepestSolved) deepestSolved = deepest;
  for (int side = 0; side < sides; side++)
    for (int16_t& x : v.side[side])
      if (x == kUndecided) x = kDraw;
  return v;
}

// Wins count down from 126 and losses up from -126: a win in 1 gives 126, being mated -126, a loss
// after 1 gives -125. Wins from 127 on share -128 and losses after 126 or more share -127, which
// keeps 0 for draws alone. kNoPosition must be tested first, since it is negative and would pass
// for a loss.
int8_t StoredByte(int16_t value) {
  if (value == kNoPosition) return 127;
  if (value == kDraw) return 0;
  if (value > 0) return static_cast<int8_t>(value >= 127 ? -128 : 127 - value);
  const int n = -value - 1;
  return static_cast<int8_t>(n >= 126 ? -127 : n - 126);
}

}  // namespace

int SolvableClassId(const char* name) {
  const int id = FindEgtbClass(name);
  if (!id) return 0;
  int men[2][6];
  EgtbClassMen(id, men);
  constexpr int kKings = 2;
  return men[0][0] + men[1][0] + kKings <= kMostSolvableMen ? id : 0;
}

bool SolvePlainClass(const std::string& dir, const char* name) {
  const int id = SolvableClassId(name);
  if (!id) {
    fprintf(stderr, "egtbgen: %s is not a 3-man or 4-man class\n", name);
    return false;
  }
  const ClassValues& v = Solve(id);
  const EgtbClassRecord& r = EgtbClassTable[id];
  const int sides = (r.flags & kEgtbSymmetric) ? 1 : 2;
  // If the second side cannot be written, the first side's file stays on disk.
  for (int side = 0; side < sides; side++) {
    const std::string path = dir + "/" + r.name + (side == 0 ? ".nbw" : ".nbb");
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
      fprintf(stderr, "egtbgen: cannot write %s\n", path.c_str());
      return false;
    }
    std::vector<int8_t> bytes(v.side[side].size());
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = StoredByte(v.side[side][i]);
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0 || !ok) {
      fprintf(stderr, "egtbgen: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}
