// The symmetry rules of the class index functions on random legal positions of every class side.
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

// Draws random legal positions for each class side and checks that equivalent placements get the
// same index. Random supplies repeatable squares, RandomLegal turns them into positions, and
// Mapped moves all men by one square map so that the index function can be called again on the
// image. Which equivalences are demanded depends on whether the class has pawns and whether it is
// symmetric. The enumeration tables have to be built before the first test. A second test only
// times the same functions.
struct Random {
  // The fixed seed gives the same positions on each run, so a failure can be reproduced.
  uint64_t state = 0x2545F4914F6CDD1Dull;
  uint32_t Next(uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the high bits because the low bits of such a generator repeat with short periods. n
    // must not be zero.
    return static_cast<uint32_t>((state >> 33) % n);
  }
};

struct Position {
  int32_t a[kSquareListSize], b[kSquareListSize];
};

// Every square of both lists mapped by f (only the slots the class uses matter).
template <typename F>
Position Mapped(const Position& p, F f) {
  Position q;
  for (int i = 0; i < kSquareListSize; i++) q.a[i] = f(p.a[i]), q.b[i] = f(p.b[i]);
  return q;
}

// Swaps file and rank, a reflection in the a1-h8 diagonal: square 1 goes to 8, and 10 to 17.
int Transpose(int s) { return (s % 8) * 8 + s / 8; }
// True only when both squares share one diagonal: 0 and 9 do, 0 and 7 do not.
bool OnSameLongDiagonal(int x, int y) {
  return (x % 8 == x / 8 && y % 8 == y / 8) || (x % 8 + x / 8 == 7 && y % 8 + y / 8 == 7);
}

class SymmetryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildEgtbEnumerationTables(); }

  // A random legal position of the class side with side A White.
  static Position RandomLegal(int id, int side, Random& r) {
    int men[2][6];
    EgtbClassMen(id, men);
    // Squares are drawn independently, so men may coincide or give an illegal position; such draws
    // are discarded and repeated. Pawns come from 8 to 55, which keeps them off the first and last
    // ranks.
    for (;;) {
      Position p;
      // Slots the class does not use stay at zero instead of holding indeterminate values.
      memset(&p, 0, sizeof p);
      for (int l = 0; l < 2; l++) {
        int32_t* list = l == 0 ? p.a : p.b;
        list[kKingSlot] = static_cast<int32_t>(r.Next(64));
        for (int type = 1; type <= 5; type++)
          for (int n = 0; n < men[l][type]; n++)
            list[SquareListSlot(type, n)] = static_cast<int32_t>(type == 1 ? 8 + r.Next(48) : r.Next(64));
      }
      if (EgtbPositionIsLegal(id, side, p.a, p.b, kNoEnPassant, 0)) return p;
    }
  }
};

TEST_F(SymmetryTest, BoardSymmetriesLikeMenAndColourRules) {
  Random r;
  for (int id = 1; id <= kEgtbClassCount; id++) {
    const EgtbClassRecord& c = EgtbClassTable[id];
    int men[2][6];
    EgtbClassMen(id, men);
    // Pawns have a direction, so only the file mirror and the colour exchange survive. Without
    // them all eight board symmetries apply.
    const bool pawns = men[0][1] + men[1][1] > 0;
    for (int side = 0; side < 2; side++) {
      const ClassIndexFunction f = c.indexFunction[side];
      for (int trial = 0; trial < 6; trial++) {
        const Position p = RandomLegal(id, side, r);
        const uint64_t index = f(p.a, p.b, kNoEnPassant, 0);
        ASSERT_LT(index, c.entryCount[side]) << c.name;
        // Like men in their slots in any order.
        Position q = p;
        for (int type = 1; type <= 5; type++)
          for (int l = 0; l < 2; l++) {
            int32_t* list = l == 0 ? q.a : q.b;
            // Men of one type fill consecutive slots, so reversing that run reorders them; with
            // none or one nothing changes.
            std::reverse(list + SquareListSlot(type, 0), list + SquareListSlot(type, 0) + men[l][type]);
          }
        EXPECT_EQ(f(q.a, q.b, kNoEnPassant, 0), index) << c.name << " like men";
        // Colours exchanged with the board turned over.
        const Position t = Mapped(p, [](int s) { return s ^ 56; });
        EXPECT_EQ(f(t.a, t.b, kNoEnPassant, 1), index) << c.name << " turned over";
        if (pawns) {
          const Position m = Mapped(p, [](int s) { return s ^ 7; });
          EXPECT_EQ(f(m.a, m.b, kNoEnPassant, 0), index) << c.name << " file mirror";
          // With pawns on one side only no en-passant capture can exist, so passing square 44 must
          // not alter the index.
          if (!(men[0][1] && men[1][1])) {
            EXPECT_EQ(f(p.a, p.b, 44, 0), index) << c.name << " en-passant square ignored";
          }
        } else {
          EXPECT_EQ(f(p.a, p.b, kNoEnPassant, 1), index) << c.name << " invert ignored";
          // The bits of sym combine a transpose (4), a file flip (1) and a rank flip (2), giving
          // the seven symmetries besides the identity. For sym 5, square 1 is transposed to 8 and
          // then flipped to 15.
          for (int sym = 1; sym < 8; sym++) {
            const Position s = Mapped(p, [sym](int x) {
              if (sym & 4) x = Transpose(x);
              return x ^ ((sym & 1) ? 7 : 0) ^ ((sym & 2) ? 56 : 0);
            });
            const uint64_t image = f(s.a, s.b, kNoEnPassant, 0);
            // A reflection in that diagonal leaves both kings where they are, so the kings cannot
            // decide between a position and its reflection. The index of either diagonal
            // reflection is therefore accepted as well.
            if (OnSameLongDiagonal(p.a[kKingSlot], p.b[kKingSlot])) {
              const Position d = Mapped(p, Transpose);
              const Position a = Mapped(p, [](int x) { return 63 - Transpose(x); });
              const uint64_t other = f(d.a, d.b, kNoEnPassant, 0), anti = f(a.a, a.b, kNoEnPassant, 0);
              EXPECT_TRUE(image == index || image == other || image == anti) << c.name << " symmetry " << sym;
            } else {
              EXPECT_EQ(image, index) << c.name << " symmetry " << sym;
            }
          }
        }
        if (c.flags & kEgtbSymmetric) {
          // The same board described from the other side: the lists trade places, and invert makes
          // the new side A Black.
          EXPECT_EQ(c.indexFunction[1](p.b, p.a, 44, 1), c.indexFunction[0](p.a, p.b, 44, 0)) << c.name;
        }
      }
    }
  }
}

TEST_F(SymmetryTest, PrintsIndexComputationsPerSecond) {
  Random r;
  struct Sample {
    ClassIndexFunction f;
    Position p;
  };
  // Positions are drawn before the clock starts, so the search for legal ones is not timed.
  std::vector<Sample> samples;
  for (int id = 1; id <= kEgtbClassCount; id++)
    for (int side = 0; side < 2; side++)
      samples.push_back({EgtbClassTable[id].indexFunction[side], RandomLegal(id, side, r)});
  constexpr int kRounds = 200;
  // Summing and printing the results keeps the calls from being optimised away.
  uint64_t sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; round++)
    for (const Sample& s : samples) sum += s.f(s.p.a, s.p.b, kNoEnPassant, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double calls = static_cast<double>(kRounds) * samples.size();
  printf("%.0f index computations per second (checksum %llu)\n", seconds > 0 ? calls / seconds : 0.0,
         static_cast<unsigned long long>(sum));
  EXPECT_NE(sum, 0u);
}

}  // namespace
