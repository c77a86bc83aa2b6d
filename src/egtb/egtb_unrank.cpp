/*
 * Turns an entry index back into a position and tests whether that position is legal, undoing
 * digit by digit what the kernels and the class numbering do. UnrankClassIndex strips the group
 * digits, resolves what is left into kings and kernel men, then puts the other men down in
 * placement order, since their digits count squares still free at that point. DeriveEntryCount
 * combines this with the legality test and the class's index function to find how many entries a
 * side needs. The inverse tables are made at first use from the enumeration tables, which must be
 * ready by then.
 */
#include "egtb/egtb_unrank.h"

#include <cstring>

#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"

namespace {

constexpr int kPieceTypePawn = 1;

bool built = false;
int16_t pairFirst[2][kPawnPairCount], pairSecond[2][kPawnPairCount];
uint8_t ordinalSquare[kKindCount][64][64];  // [kind][reference king][ordinal]

void BuildInverses() {
  // The flag is set before the tables are filled and without a lock, so the first call has to
  // finish before other threads unrank.
  if (built) return;
  built = true;
  for (int t = 0; t < 2; t++)
    for (int a = 0; a < 64; a++)
      for (int b = 0; b < 64; b++)
        if (KingPairIndex[t][a][b] != kPairNotNumbered) {
          pairFirst[t][KingPairIndex[t][a][b]] = static_cast<int16_t>(a);
          pairSecond[t][KingPairIndex[t][a][b]] = static_cast<int16_t>(b);
        }
  for (int k = 0; k < kKindCount; k++)
    for (int e = 0; e < 64; e++)
      for (int j = 0; j < 64; j++)
        if (SquareOrdinalTable[k][e * 64 + j] != kNoOrdinal)
          ordinalSquare[k][e][SquareOrdinalTable[k][e * 64 + j]] = static_cast<uint8_t>(j);
}

// Largest x with C(x, men) <= rank, for the top value of a group.
uint64_t TopValue(uint64_t rank, int men) {
  // C(men - 1, men) is 0, a start that fits any rank. For rank 12 and two men the loop stops at 5,
  // as C(5,2) = 10 and C(6,2) = 15.
  uint64_t x = men - 1;
  while (ChooseGroup(x + 1, men) <= rank) x++;
  return x;
}

// Values of a group of like men from its rank, increasing.
void GroupValues(uint64_t rank, int men, uint64_t* v) {
  // Takes the largest value first and leaves the remainder to the smaller ones: rank 12 of two men
  // gives 5, then 12 - 10 = 2, undoing PairRank. With men 0, v is left untouched.
  for (int m = men; m >= 1; m--) {
    v[m - 1] = m == 1 ? rank : TopValue(rank, m);
    rank -= m == 1 ? rank : ChooseGroup(v[m - 1], m);
  }
}

// The square whose count past the occupied set from first is value.
uint32_t SquareOfValue(uint64_t value, uint64_t occupied, uint32_t first) {
  uint32_t s = static_cast<uint32_t>(value) + first;
  // Occupied squares come lowest first, so a step made for one is seen by the next. With first 8
  // and squares 10 and 12 occupied, value 3 starts at 11, passes 10 to reach 12, and passes 12 to
  // end on 13.
  for (uint64_t rest = occupied; rest; rest &= rest - 1) {
    const uint32_t q = static_cast<uint32_t>(__builtin_ctzll(rest));
    if (q < first) continue;
    if (q <= s) s++;
  }
  return s;
}

// Kernel value of a set to kings and man squares (in the kernel's own frame).
bool UnrankSet(int set, int table, uint64_t value, uint32_t* k_s, uint32_t* k_o, uint32_t* men) {
  const uint64_t* offsets = PieceSetOffsets[set][table];
  const int pairs = table == kPawnPairs ? kPawnPairCount : kPawnlessPairCount;
  if (value >= PieceSetTotal[set][table]) return false;
  // Taking the last pair matters where a pair has no values and shares its offset with the next:
  // offsets 0, 10, 10, 25 and value 10 give pair 2. Rounding mid up keeps lo = mid from looping
  // for ever.
  int lo = 0, hi = pairs - 1;
  while (lo < hi) {  // the last pair whose offset is not above the value
    const int mid = (lo + hi + 1) / 2;
    if (offsets[mid] <= value)
      lo = mid;
    else
      hi = mid - 1;
  }
  *k_s = pairFirst[table][lo];
  *k_o = pairSecond[table][lo];
  uint64_t rest = value - offsets[lo];
  const PieceSetKinds& s = PieceSetList.set[set];
  // Groups of like kinds, least significant first: the reverse of the kernel's order.
  struct Group {
    int kind, first, men;
  } groups[3];
  int count = 0;
  for (int i = 0; i < s.men;) {
    int n = 1;
    while (i + n < s.men && s.kind[i + n] == s.kind[i]) n++;
    groups[count++] = {s.kind[i], i, n};
    i += n;
  }
  // Significance: larger group first, then the higher kind (already first in the set).
  Group order[3];
  int n = 0;
  for (int size = 3; size >= 1; size--)
    for (int g = 0; g < count; g++)
      if (groups[g].men == size) order[n++] = groups[g];
  // Digits come off from the least significant group. The top group takes the whole quotient
  // without a modulus, so a rank beyond its range shows up and is refused.
  for (int g = count - 1; g >= 0; g--) {
    const Group& gr = order[g];
    const uint64_t avail = KindAvailability(gr.kind, *k_s, *k_o);
    const uint64_t range = ChooseGroup(avail, gr.men);
    const uint64_t rank = g == 0 ? rest : rest % range;
    rest = g == 0 ? 0 : rest / range;
    if (rank >= range) return false;
    uint64_t v[3];
    GroupValues(rank, gr.men, v);
    const uint8_t k_s_ordinal = SquareOrdinalTable[gr.kind][*k_o * 64 + *k_s];
    for (int m = 0; m < gr.men; m++) {
      uint64_t o = v[m];
      // Reopens the gap ManOrdinal closed: if k_s has ordinal 10, 9 stays 9 and 10 becomes 11.
      if (k_s_ordinal != kNoOrdinal && o >= k_s_ordinal) o++;
      men[gr.first + m] = ordinalSquare[gr.kind][*k_o][o];
    }
  }
  return true;
}

void Place(EgtbUnrankedPosition* p, int list, int slot, uint32_t square) {
  (list == 0 ? p->squaresA : p->squaresB)[slot] = static_cast<int32_t>(square);
}

// A side's attacks on square t, sliders stopped by every man in occupied.
bool Attacks(const int32_t* list, const int men[6], int white, int t, uint64_t occupied) {
  const int tf = t % 8, tr = t / 8;
  auto ray = [&](int from, int df, int dr) {
    int f = from % 8 + df, r = from / 8 + dr;
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      const int s = r * 8 + f;
      // The target is tested before the blockers because occupied includes the king standing on t.
      if (s == t) return true;
      if (occupied & (1ull << s)) return false;
      f += df, r += dr;
    }
    return false;
  };
  // men has no element 6, so the king's count of one is supplied in the loop condition.
  for (int type = 1; type <= 6; type++)
    for (int n = 0; n < (type == 6 ? 1 : men[type]); n++) {
      const int s = list[SquareListSlot(type, n)];
      const int df = tf - s % 8, dr = tr - s / 8;
      const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
      switch (type) {
        case 1:
          if (adf == 1 && dr == (white ? 1 : -1)) return true;
          break;
        case 2:
          if ((adf == 1 && adr == 2) || (adf == 2 && adr == 1)) return true;
          break;
        case 6:
          if (adf <= 1 && adr <= 1) return true;
          break;
        default: {
          const bool diagonal = type == 3 || type == 5, straight = type == 4 || type == 5;
          if ((diagonal && adf == adr && adf) || (straight && (adf == 0) != (adr == 0))) {
            if (ray(s, df ? df / adf : 0, dr ? dr / adr : 0)) return true;
          }
        }
      }
    }
  return false;
}

}  // namespace

bool UnrankClassIndex(int class_id, int side, uint64_t index, EgtbUnrankedPosition* p) {
  BuildInverses();
  memset(p, 0, sizeof(*p));
  p->epSquare = kNoEnPassant;
  // Side 1 of a Symmetric class reuses the numbering of side 0 with the lists exchanged; invert =
  // 1 records that side A is then Black.
  if (side == 1 && (EgtbClassTable[class_id].flags & kEgtbSymmetric)) {
    EgtbUnrankedPosition q;
    if (!UnrankClassIndex(class_id, 0, index, &q)) return false;
    memcpy(p->squaresA, q.squaresB, sizeof(p->squaresA));
    memcpy(p->squaresB, q.squaresA, sizeof(p->squaresB));
    p->epSquare = q.epSquare;
    p->invert = 1;
    return true;
  }
  const ClassIndexShape& c = ClassShapeOf(class_id, side);
  if (index >= c.indexSpace) return false;
  const int mover_list = c.moverIsA ? 0 : 1, other_list = 1 - mover_list;
  int men[2][6];
  EgtbClassMen(class_id, men);
  if (!c.hasEnPassant || index < c.normalSize) {
    uint64_t digits[4];
    // The last group is the lowest digit. With ranges 60 and 50, index 7,345 gives 45 for the
    // second group, 26 for the first, and leaves 2 as the kernel value.
    for (int g = c.groupCount - 1; g >= 0; g--) {
      digits[g] = index % c.groups[g].range;
      index /= c.groups[g].range;
    }
    uint32_t k_s, k_o, kernel[3] = {0, 0, 0};
    if (c.kernelCase == kKernelOfKings) {
      k_s = pairFirst[kPawnlessPairs][index];
      k_o = pairSecond[kPawnlessPairs][index];
    } else if (!UnrankSet(c.kernelSet, c.kernelTable, index, &k_s, &k_o, kernel)) {
      return false;
    }
    if (c.kernelTurned) {
      k_s ^= 56, k_o ^= 56;
      for (uint32_t& s : kernel) s ^= 56;
    }
    Place(p, mover_list, kKingSlot, k_s);
    Place(p, other_list, kKingSlot, k_o);
    // The kings do not count for pawns, so a pawn digit can land on a king; such an index still
    // unranks and is left to EgtbPositionIsLegal.
    uint64_t pawn_occupied = 0, piece_occupied = (1ull << k_s) | (1ull << k_o);
    for (int i = 0; i < c.kernelMen; i++) {
      Place(p, c.kernelList[i], c.kernelSlot[i], kernel[i]);
      (c.kernelSlot[i] < 3 ? pawn_occupied : piece_occupied) |= 1ull << kernel[i];
    }
    for (int pass = 0; pass < 2; pass++) {  // pawns first: every piece counts past all pawns
      if (pass == 1) piece_occupied |= pawn_occupied;
      for (int i = 0; i < c.groupCount; i++) {
        // digits is in significance order, while the squares depend on which men were placed
        // before, hence the detour through placement.
        const int gi = c.placement[i];
        const ClassIndexGroup& g = c.groups[gi];
        const bool pawn = g.pieceType == kPieceTypePawn;
        if (pawn != (pass == 0)) continue;
        uint64_t v[3];
        GroupValues(digits[gi], g.men, v);
        uint64_t& occupied = pawn ? pawn_occupied : piece_occupied;
        uint64_t bits = 0;
        for (int m = 0; m < g.men; m++) {
          const uint32_t s = SquareOfValue(v[m], occupied, pawn ? 8 : 0);
          Place(p, g.list, SquareListSlot(g.pieceType, m), s);
          bits |= 1ull << s;
        }
        // Added after the whole group, because the men of one group are numbered against the same
        // occupied squares.
        occupied |= bits;
      }
    }
    return true;
  }
  // En-passant part: base (the mover's pieces or the king pair), the other side's pieces, then the pawns.
  uint64_t rest = index - c.normalSize;
  const uint64_t x = rest % c.epKernelRange;
  rest /= c.epKernelRange;
  uint64_t digits[3];
  for (int g = c.epGroupCount - 1; g >= 0; g--) {
    digits[g] = rest % c.epGroups[g].range;
    rest /= c.epGroups[g].range;
  }
  uint32_t k_s, k_o, base[3] = {0, 0, 0};
  if (c.epBaseMen == 0) {
    if (rest >= static_cast<uint64_t>(kPawnPairCount)) return false;
    k_s = pairFirst[kPawnPairs][rest];
    k_o = pairSecond[kPawnPairs][rest];
  } else if (!UnrankSet(c.epBaseSet, kPawnPairs, rest, &k_s, &k_o, base)) {
    return false;
  }
  Place(p, mover_list, kKingSlot, k_s);
  Place(p, other_list, kKingSlot, k_o);
  const uint32_t configuration = static_cast<uint32_t>(x % kEnPassantConfigurations);
  const uint64_t pawn_ranks = x / kEnPassantConfigurations;
  const uint64_t mover_range = ChooseGroup(44, c.moverPawns - 1);
  // Reverses EnPassantKernel: with the mover going up, configuration 3 gives e = 43 and a capturer
  // on 36, and 9 gives the same e with a capturer on 34.
  const bool above = configuration < 7;
  const uint32_t file = above ? configuration : configuration - 6;
  const bool up = c.moverIsA;  // the mover's pawns move towards rank 8 in the class frame
  const uint32_t e = up ? 40 + file : 16 + file;
  const uint32_t moved = up ? e - 8 : e + 8, start = up ? e + 8 : e - 8;
  const uint32_t capturer = up ? (above ? e - 7 : e - 9) : (above ? e + 9 : e + 7);
  p->epSquare = static_cast<int32_t>(e);
  uint64_t occupied = (1ull << capturer) | (1ull << moved) | (1ull << e) | (1ull << start);
  Place(p, mover_list, 0, capturer);
  Place(p, other_list, 0, moved);
  uint64_t v[3];
  GroupValues(pawn_ranks % mover_range, c.moverPawns - 1, v);
  uint64_t mover_bits = 0;
  for (int m = 0; m < c.moverPawns - 1; m++) {
    const uint32_t s = SquareOfValue(v[m], occupied, 8);
    Place(p, mover_list, 1 + m, s);
    mover_bits |= 1ull << s;
  }
  // The mover's spare pawns must be in before the other side's ranks are read, as the kernel
  // counts past them too.
  occupied |= mover_bits;
  GroupValues(pawn_ranks / mover_range, c.otherPawns - 1, v);
  uint64_t other_bits = 0;
  for (int m = 0; m < c.otherPawns - 1; m++) {
    const uint32_t s = SquareOfValue(v[m], occupied, 8);
    Place(p, other_list, 1 + m, s);
    other_bits |= 1ull << s;
  }
  occupied |= other_bits;
  // Pieces count past the kings, every pawn, e, the start square and the mover's pieces.
  occupied |= (1ull << k_s) | (1ull << k_o);
  // The base men were numbered without regard to the pawns, so they are placed as given and may
  // coincide with one.
  for (int i = 0; i < c.epBaseMen; i++) {
    Place(p, mover_list, c.epBaseSlot[i], base[i]);
    occupied |= 1ull << base[i];
  }
  for (int g = 0; g < c.epGroupCount; g++) {
    const ClassIndexGroup& gr = c.epGroups[g];
    GroupValues(digits[g], gr.men, v);
    uint64_t bits = 0;
    for (int m = 0; m < gr.men; m++) {
      const uint32_t s = SquareOfValue(v[m], occupied, 0);
      Place(p, gr.list, SquareListSlot(gr.pieceType, m), s);
      bits |= 1ull << s;
    }
    occupied |= bits;
  }
  return true;
}

bool EgtbPositionIsLegal(int class_id, int side, const int32_t* squares_a, const int32_t* squares_b, int32_t ep_square,
                         int32_t invert) {
  int men[2][6];
  EgtbClassMen(class_id, men);
  const int32_t* lists[2] = {squares_a, squares_b};
  uint64_t occupied = 0;
  for (int l = 0; l < 2; l++)
    for (int type = 1; type <= 6; type++)
      for (int n = 0; n < (type == 6 ? 1 : men[l][type]); n++) {
        const int s = lists[l][SquareListSlot(type, n)];
        // Also catches the overlaps the numbering allows, such as two men of different kinds on
        // one square.
        if (s < 0 || s > 63 || (occupied & (1ull << s))) return false;
        if (type == kPieceTypePawn && (s < 8 || s > 55)) return false;
        occupied |= 1ull << s;
      }
  const int k_a = squares_a[kKingSlot], k_b = squares_b[kKingSlot];
  const int df = k_a % 8 - k_b % 8, dr = k_a / 8 - k_b / 8;
  if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1) return false;
  const int mover = side, other = 1 - side;
  const int white_list = invert ? 1 : 0;
  // The side to move may not already attack the enemy king, since the other side's last move would
  // have left it in check.
  if (Attacks(lists[mover], men[mover], mover == white_list, lists[other][kKingSlot], occupied)) return false;
  if (ep_square == kNoEnPassant) return true;
  // The other side's pawn has just come past e from its start square.
  const bool mover_white = mover == white_list;
  const int e = ep_square;
  // e is on 40 to 47 when White is to capture and on 16 to 23 when Black is.
  if (e < 0 || e > 63 || e / 8 != (mover_white ? 5 : 2)) return false;
  const int moved = mover_white ? e - 8 : e + 8, start = mover_white ? e + 8 : e - 8;
  // The pawn left start and passed over e, so both must be empty.
  if (occupied & ((1ull << e) | (1ull << start))) return false;
  for (int n = 0; n < men[other][kPieceTypePawn]; n++)
    if (lists[other][n] == moved) return true;
  return false;
}

uint64_t DeriveEntryCount(int class_id, int side) {
  const EgtbClassRecord& record = EgtbClassTable[class_id];
  // Counting down meets the highest index in use first; testing before the decrement ends the
  // unsigned loop after 0.
  for (uint64_t index = ClassIndexSpace(class_id, side); index-- > 0;) {
    EgtbUnrankedPosition p;
    if (!UnrankClassIndex(class_id, side, index, &p)) continue;
    if (!EgtbPositionIsLegal(class_id, side, p.squaresA, p.squaresB, p.epSquare, p.invert)) continue;
    // Several indices can unrank to one position, for instance with two possible capturers, but
    // the index function returns one of them; the others need no entry.
    if (record.indexFunction[side](p.squaresA, p.squaresB, p.epSquare, p.invert) == index) return index + 1;
  }
  return 0;
}
