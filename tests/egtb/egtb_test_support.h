// Square lists of tablebase positions written as text ("Ke1 Pe2") for the egtb tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "egtb/egtb_classes.h"

struct EgtbLists {
  int32_t a[kSquareListSize];
  int32_t b[kSquareListSize];
};

inline int EgtbSquare(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Men of one side as "Kd1 Bc1 Nf1" into a square list, slot by slot of each type.
inline void FillEgtbList(const char* text, int32_t* list) {
  int used[7] = {0};
  for (int i = 0; i < kSquareListSize; i++) list[i] = 0;
  for (const char* c = text; *c;) {
    if (*c == ' ') {
      c++;
      continue;
    }
    const char* types = "PNBRQK";
    const int type = static_cast<int>(strchr(types, c[0]) - types) + 1;
    list[SquareListSlot(type, used[type]++)] = EgtbSquare(c + 1);
    c += 3;
  }
}

// Side A's and B's lists of a position given as White's and Black's men.
inline EgtbLists EgtbPosition(const char* white, const char* black, int invert) {
  EgtbLists l;
  FillEgtbList(invert ? black : white, l.a);
  FillEgtbList(invert ? white : black, l.b);
  return l;
}

inline uint64_t EgtbIndexOf(const char* cls, int side, const EgtbLists& l, int32_t ep, int invert) {
  return EgtbClassTable[FindEgtbClass(cls)].indexFunction[side](l.a, l.b, ep, invert);
}
