// The piece-set and en-passant kernels, one implementation per set, king-pair
// table and orientation, specialised at compile time.
#include <array>
#include <cstddef>
#include <utility>

#include "egtb/egtb_enum.h"

namespace {

// Ordinal of a man on s given k_o, closing the gap of k_s when k_s is numbered and below s.
template <int Kind>
inline uint32_t ManOrdinal(uint32_t s, uint32_t k_s, uint32_t k_o) {
  const uint8_t* ordinals = SquareOrdinalTable[Kind] + k_o * 64;
  // The comparison is on squares, not ordinals, so it relies on ordinals rising with the square
  // number. With a numbered k_s on 10, a man on 20 with ordinal 15 becomes 14, while a man on 5
  // keeps his.
  return ordinals[s] - ((ordinals[k_s] != kNoOrdinal && k_s < s) ? 1u : 0u);
}

// Numbers an unordered pair of distinct ordinals: 5 and 2 give 2 + C(5,2) = 12 in either order, so
// like men may be listed in any order.
inline uint64_t PairRank(uint64_t a, uint64_t b) {
  const uint64_t lo = a < b ? a : b, hi = a < b ? b : a;
  return lo + Choose2(hi);
}

// Three exchanges sort the ordinals, then the binomials are added: 4, 0, 2 become 0, 2, 4 and give
// 0 + C(2,2) + C(4,3) = 5.
inline uint64_t TripleRank(uint64_t a, uint64_t b, uint64_t c) {
  if (a > b) std::swap(a, b);
  if (b > c) std::swap(b, c);
  if (a > b) std::swap(a, b);
  return a + Choose2(b) + Choose3(c);
}

template <int K1, int K2, int K3, int Table, int Turned>
uint32_t SetKernel(uint32_t k_s, uint32_t m1, uint32_t m2, uint32_t m3, uint32_t k_o) {
  if constexpr (Turned) {
    // Kings and men must turn over together, since ordinals and king-pair numbers are looked up in
    // the turned frame; UnrankClassIndex undoes this with the same xor.
    k_s ^= 56, m1 ^= 56, m2 ^= 56, m3 ^= 56, k_o ^= 56;
  }
  constexpr int set = FindPieceSet(K1, K2, K3);
  static_assert(set >= 0);
  const uint64_t o1 = ManOrdinal<K1>(m1, k_s, k_o);
  uint64_t value;
  if constexpr (K2 == kKindNone) {
    value = o1;
  } else if constexpr (K3 == kKindNone) {
    // Unlike men become two digits, the second one low. Neither ordinal skips the other man's
    // square, so some values put both on one square; EgtbPositionIsLegal rejects those.
    const uint64_t o2 = ManOrdinal<K2>(m2, k_s, k_o);
    if constexpr (K1 == K2)
      value = PairRank(o1, o2);
    else
      value = o1 * KindAvailability(K2, k_s, k_o) + o2;
  } else {
    // A pair among the three is the high digit whichever end of the set it stands at; UnrankSet
    // orders its groups by size to match.
    const uint64_t o2 = ManOrdinal<K2>(m2, k_s, k_o);
    const uint64_t o3 = ManOrdinal<K3>(m3, k_s, k_o);
    if constexpr (K1 == K2 && K2 == K3)
      value = TripleRank(o1, o2, o3);
    else if constexpr (K1 == K2)  // the pair is the higher digit
      value = PairRank(o1, o2) * KindAvailability(K3, k_s, k_o) + o3;
    else if constexpr (K2 == K3)
      value = PairRank(o2, o3) * KindAvailability(K1, k_s, k_o) + o1;
    else
      value = (o1 * KindAvailability(K2, k_s, k_o) + o2) * KindAvailability(K3, k_s, k_o) + o3;
  }
  // The kings choose a block and value counts within it. The pair must be one this table numbers,
  // as kPairNotNumbered is not tested for.
  return static_cast<uint32_t>(PieceSetOffsets[set][Table][KingPairIndex[Table][k_s][k_o]] + value);
}

struct KernelMember {
  int8_t kind[3];
  int8_t table;
  int8_t turned;
};

// The distinct members: every set with the pawn table, pawnless sets also
// with theirs; turned over for sets of the side to move's pawns when the
// other side moves up (P, PP, and a piece with a pawn) and for the p sets.
constexpr int kMemberCount = 98;
struct MemberList {
  KernelMember member[kMemberCount];
  int count;
};

constexpr MemberList MakeMembers() {
  MemberList list{};
  auto add = [&](const PieceSetKinds& s, int table, int turned) {
    list.member[list.count++] = {
        {s.kind[0], s.kind[1], s.kind[2]}, static_cast<int8_t>(table), static_cast<int8_t>(turned)};
  };
  for (int set = 0; set < kPieceSetCount; set++) {
    const PieceSetKinds& s = PieceSetList.set[set];
    const bool untested = s.kind[0] == kKindUntestedPawn;
    const bool pawn = s.kind[s.men - 1] == kKindPawn;
    if (!untested) add(s, kPawnPairs, 0);
    // A single pawn gets both orientations, three pawns just the unturned one. The test above
    // looks at the last kind, so a pawn has to end its set.
    if (untested || (pawn && s.men <= 2)) add(s, kPawnPairs, 1);
    if (PieceSetHasPawnlessTable(set)) add(s, kPawnlessPairs, 0);
  }
  return list;
}

constexpr MemberList kMembers = MakeMembers();
static_assert(kMembers.count == kMemberCount);

template <std::size_t I>
uint32_t Member(uint32_t k_s, uint32_t m1, uint32_t m2, uint32_t m3, uint32_t k_o) {
  constexpr KernelMember m = kMembers.member[I];
  return SetKernel<m.kind[0], m.kind[1], m.kind[2], m.table, m.turned>(k_s, m1, m2, m3, k_o);
}

template <std::size_t... I>
constexpr auto MemberTable(std::index_sequence<I...>) {
  return std::array<PieceSetIndexKernel, sizeof...(I)>{&Member<I>...};
}

const auto kMemberFunctions = MemberTable(std::make_index_sequence<kMemberCount>{});

// En passant: configuration from the capturer, then the uninvolved pawns.
template <int Orientation, int MoverPawns, int OtherPawns>
uint32_t EnPassantKernel(const uint32_t* mover, const uint32_t* other, uint32_t e) {
  // With e = 43 in orientation 0 the pawn that moved is on 35, it started from 51, and the
  // capturer is on 36 (above) or 34 (below).
  const uint32_t moved = Orientation == 0 ? e - 8 : e + 8;
  const uint32_t start = Orientation == 0 ? e + 8 : e - 8;
  const uint32_t above = Orientation == 0 ? e - 7 : e + 9;
  const uint32_t below = Orientation == 0 ? e - 9 : e + 7;
  const uint32_t file = e & 7;
  uint32_t sorted[3] = {mover[0], MoverPawns > 1 ? mover[1] : 0, MoverPawns > 2 ? mover[2] : 0};
  if constexpr (MoverPawns > 1) {
    if (sorted[0] > sorted[1]) std::swap(sorted[0], sorted[1]);
    if constexpr (MoverPawns > 2) {
      if (sorted[1] > sorted[2]) std::swap(sorted[1], sorted[2]);
      if (sorted[0] > sorted[1]) std::swap(sorted[0], sorted[1]);
    }
  }
  int capturer = MoverPawns - 1;
  uint32_t configuration = 6 + file;
  if constexpr (MoverPawns == 1) {
    capturer = 0;
    // The file test rejects a wrap round the board edge: for e = 47, above is 40, on the a-file.
    // Failing this test the capturer is taken to be on below, so the caller must have one there.
    if (sorted[0] == above && (sorted[0] & 7) != 0) configuration = file;
  } else {
    // Walking down lets a lower hit overwrite a higher one. With e = 43 and pawns on 34 and 36, 36
    // sets configuration 3 and 34 then replaces it with 9, so the position gets one number.
    for (int i = MoverPawns - 1; i >= 0; i--) {  // the lowest hit wins
      const uint32_t p = sorted[i];
      if (p == above && (p & 7) != 0) {
        capturer = i, configuration = file;
      } else if (p == below && (p & 7) != 7) {
        capturer = i, configuration = 6 + file;
      }
    }
  }
  const uint64_t capture_squares = (1ull << sorted[capturer]) | (1ull << moved) | (1ull << e) | (1ull << start);
  auto digit = [capture_squares](uint32_t s, uint64_t placed) {
    const uint64_t lower = (1ull << s) - 1;
    // Pawn squares start at 8, and the capture takes four of the 48, leaving 44. With 34, 35, 43
    // and 51 taken, a pawn on 40 gets 40 - 8 - 2 = 30.
    return static_cast<uint64_t>(s - 8 - __builtin_popcountll(capture_squares & lower) -
                                 __builtin_popcountll(placed & lower));
  };
  uint64_t mover_rank = 0, mover_range = 1, placed = 0;
  if constexpr (MoverPawns > 1) {
    uint64_t d[2];
    int n = 0;
    for (int i = 0; i < MoverPawns; i++) {
      if (i == capturer) continue;
      d[n++] = digit(sorted[i], 0);
      placed |= 1ull << sorted[i];
    }
    mover_rank = MoverPawns == 2 ? d[0] : PairRank(d[0], d[1]);
    mover_range = ChooseGroup(44, MoverPawns - 1);
  }
  uint64_t other_rank = 0;
  if constexpr (OtherPawns > 1) {
    // The square of the pawn that made the double step follows from e, so it gets no digit. The
    // others also count past the mover's spare pawns in placed.
    int moved_pawn = OtherPawns - 1;
    for (int i = OtherPawns - 1; i >= 0; i--)
      if (other[i] == moved) moved_pawn = i;
    uint64_t d[2];
    int n = 0;
    for (int i = 0; i < OtherPawns; i++)
      if (i != moved_pawn) d[n++] = digit(other[i], placed);
    other_rank = OtherPawns == 2 ? d[0] : PairRank(d[0], d[1]);
  }
  // The configuration is the lowest digit, then the mover's spare pawns, then the other side's;
  // UnrankClassIndex divides in this order.
  return static_cast<uint32_t>((other_rank * mover_range + mover_rank) * kEnPassantConfigurations + configuration);
}

}  // namespace

PieceSetIndexKernel FindPieceSetKernel(int set, int table, bool turned) {
  if (set < 0 || set >= kPieceSetCount) return nullptr;
  const PieceSetKinds& s = PieceSetList.set[set];
  for (int i = 0; i < kMemberCount; i++) {
    const KernelMember& m = kMembers.member[i];
    if (m.kind[0] == s.kind[0] && m.kind[1] == s.kind[1] && m.kind[2] == s.kind[2] && m.table == table &&
        m.turned == (turned ? 1 : 0))
      return kMemberFunctions[i];
  }
  return nullptr;
}

EnPassantIndexKernel FindEnPassantKernel(int orientation, int mover_pawns, int other_pawns) {
  struct Entry {
    int orientation, mover, other;
    EnPassantIndexKernel kernel;
  };
  static const Entry kEntries[] = {
      {0, 1, 1, &EnPassantKernel<0, 1, 1>}, {1, 1, 1, &EnPassantKernel<1, 1, 1>}, {0, 2, 1, &EnPassantKernel<0, 2, 1>},
      {1, 1, 2, &EnPassantKernel<1, 1, 2>}, {0, 1, 2, &EnPassantKernel<0, 1, 2>}, {1, 2, 1, &EnPassantKernel<1, 2, 1>},
      {0, 2, 2, &EnPassantKernel<0, 2, 2>}, {0, 3, 1, &EnPassantKernel<0, 3, 1>}, {1, 1, 3, &EnPassantKernel<1, 1, 3>},
  };
  for (const Entry& entry : kEntries)
    if (entry.orientation == orientation && entry.mover == mover_pawns && entry.other == other_pawns)
      return entry.kernel;
  return nullptr;
}

uint32_t EnPassantKernelRange(int mover_pawns, int other_pawns) {
  // With one pawn a side both binomials are 1 and the configurations alone remain; two a side
  // multiply them by 44 x 43.
  return static_cast<uint32_t>(kEnPassantConfigurations * ChooseGroup(44, mover_pawns - 1) *
                               ChooseGroup(44 - (mover_pawns - 1), other_pawns - 1));
}
