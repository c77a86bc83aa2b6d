// Every legal position of the 3-man and 4-man classes, both sides to move and
// en-passant positions included: distinct positions never share an index, and
// the largest index is the entry count less one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"
#include "egtb/egtb_unrank.h"

namespace {

constexpr int kLastFourManClass = 35;
constexpr uint64_t kUnseen = ~0ull;

struct Man {
  int list, slot, type, likeFirst;  // likeFirst: this man's like predecessor in men[], or -1
};

class ExhaustiveIndex {
 public:
  ExhaustiveIndex(int id, int side) : id_(id), side_(side), record_(EgtbClassTable[id]) {
    EgtbClassMen(id, men_);
    pawns_ = men_[0][1] + men_[1][1] > 0;
    const int mover = side, other = 1 - side;
    order_.push_back({mover, kKingSlot, 6, -1});
    order_.push_back({other, kKingSlot, 6, -1});
    for (int l = 0; l < 2; l++)
      for (int type = 1; type <= 5; type++)
        for (int n = 0; n < men_[l][type]; n++)
          order_.push_back({l, SquareListSlot(type, n), type, n ? static_cast<int>(order_.size()) - 1 : -1});
    seen_.assign(ClassIndexSpace(id, side), kUnseen);
    memset(&lists_, 0, sizeof lists_);
  }

  void Run() { Place(0, 0); }

  uint64_t positions = 0, largest = 0, collisions = 0, beyond = 0;

 private:
  int32_t& At(const Man& m) { return (m.list == 0 ? lists_.a : lists_.b)[m.slot]; }

  void Place(size_t i, uint64_t occupied) {
    if (i == order_.size()) return Visit(occupied);
    const Man& m = order_[i];
    int from = m.type == 1 ? 8 : 0, to = m.type == 1 ? 55 : 63;
    if (m.likeFirst >= 0) from = At(order_[m.likeFirst]) + 1;  // like men in increasing order only
    for (int s = from; s <= to; s++) {
      if (occupied & (1ull << s)) continue;
      if (i == 0 && !MoverKingInFrame(s)) continue;
      At(m) = s;
      Place(i + 1, occupied | (1ull << s));
    }
  }

  // The mover's king on the squares of its class frame; the other squares are images of these.
  bool MoverKingInFrame(int s) const { return pawns_ ? s % 8 <= 3 : KingTriangle[s] != 0; }

  uint64_t Encode(const int32_t* a, const int32_t* b, int32_t ep) const {
    uint64_t code = static_cast<uint64_t>(ep);
    for (const Man& m : order_) code = code * 64 + (m.list == 0 ? a : b)[m.slot];
    return code;
  }

  void Visit(uint64_t) {
    if (!EgtbPositionIsLegal(id_, side_, lists_.a, lists_.b, kNoEnPassant, 0)) return;
    Count(kNoEnPassant);
    if (!men_[0][1] || !men_[1][1]) return;
    // En passant: the mover's pawn beside a pawn of the other side that has just moved two squares.
    const int32_t* mover = side_ == 0 ? lists_.a : lists_.b;
    const int32_t* other = side_ == 0 ? lists_.b : lists_.a;
    const int up = side_ == 0 ? 8 : -8;
    const int moved = other[0], e = moved + up, p = mover[0];
    if (moved / 8 != (side_ == 0 ? 4 : 3) || p / 8 != moved / 8 || (p % 8 - moved % 8) * (p % 8 - moved % 8) != 1)
      return;
    if (!EgtbPositionIsLegal(id_, side_, lists_.a, lists_.b, e, 0)) return;
    Count(e);
  }

  void Count(int32_t ep) {
    positions++;
    const uint64_t index = record_.indexFunction[side_](lists_.a, lists_.b, ep, 0);
    if (index >= record_.entryCount[side_]) {
      beyond++;
      return;
    }
    if (index > largest) largest = index;
    // Pawnless with the mover's king on the long diagonal: the reflection in it is the same position.
    uint64_t code = Encode(lists_.a, lists_.b, ep);
    if (!pawns_ && OffDiagonal[(side_ == 0 ? lists_.a : lists_.b)[kKingSlot]] == 0) {
      int32_t ta[kSquareListSize], tb[kSquareListSize];
      for (int i = 0; i < kSquareListSize; i++)
        ta[i] = TransposeSquare[lists_.a[i]], tb[i] = TransposeSquare[lists_.b[i]];
      code = std::min(code, SortedCode(ta, tb));
    }
    if (seen_[index] == kUnseen) {
      seen_[index] = code;
    } else if (seen_[index] != code) {
      collisions++;
    }
  }

  // Code of a list pair with like men sorted, as the enumeration meets them.
  uint64_t SortedCode(int32_t* a, int32_t* b) const {
    for (int l = 0; l < 2; l++) {
      int32_t* list = l == 0 ? a : b;
      for (int type = 1; type <= 5; type++)
        std::sort(list + SquareListSlot(type, 0), list + SquareListSlot(type, 0) + men_[l][type]);
    }
    return Encode(a, b, kNoEnPassant);
  }

  int id_, side_;
  const EgtbClassRecord& record_;
  int men_[2][6];
  bool pawns_;
  std::vector<Man> order_;
  std::vector<uint64_t> seen_;
  struct {
    int32_t a[kSquareListSize], b[kSquareListSize];
  } lists_;
};

TEST(ExhaustiveIndexTest, ThreeAndFourManClassesSlow) {
  BuildEgtbEnumerationTables();
  uint64_t total = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int id = 1; id <= kLastFourManClass; id++)
    for (int side = 0; side < 2; side++) {
      ExhaustiveIndex run(id, side);
      run.Run();
      const char* name = EgtbClassTable[id].name;
      EXPECT_EQ(run.collisions, 0u) << name << " side " << side;
      EXPECT_EQ(run.beyond, 0u) << name << " side " << side;
      EXPECT_EQ(run.largest + 1, EgtbClassTable[id].entryCount[side]) << name << " side " << side;
      total += run.positions;
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%llu positions numbered and checked, %.0f per second\n", static_cast<unsigned long long>(total),
         seconds > 0 ? total / seconds : 0.0);
}

}  // namespace
