// The tablebase class, side, square lists and entry index of a board.
#pragma once

#include <cstdint>
#include <string>

#include "egtb/egtb_classes.h"

constexpr int kBoardKing = 6;
constexpr int kMaxMenPerType = 3;
constexpr int kMaxClassMen = 4;  // besides the kings

struct BoardClass {
  int classId;  // 0 when no class holds the men
  int side;     // 0 when the side named first is to move
  int invert;   // 1 when the side named first is Black
  int32_t squaresA[kSquareListSize], squaresB[kSquareListSize];
  int men[2][6];  // [White 1, Black 0][type], [c][0] the total without the king
};

inline std::string ClassSideName(const int* men) {
  std::string n = "k";
  for (int type = 5; type >= 1; type--) n.append(men[type], "pnbrq"[type - 1]);
  return n;
}

// board: +type White, -type Black (types 1 pawn .. 6 king); one king each is assumed.
// The class that names White's men first when there is one, else the colour-exchanged one.
inline void ClassOfBoard(const int8_t* board, int white_to_move, BoardClass* c) {
  int32_t lists[2][kSquareListSize] = {};
  for (int side = 0; side < 2; side++)
    for (int type = 0; type < 6; type++) c->men[side][type] = 0;
  c->classId = 0;
  for (int s = 0; s < 64; s++) {
    if (!board[s]) continue;
    const int white = board[s] > 0, type = white ? board[s] : -board[s];
    if (type == kBoardKing) {
      lists[white][kKingSlot] = s;
      continue;
    }
    if (c->men[white][type] == kMaxMenPerType) return;
    lists[white][SquareListSlot(type, c->men[white][type]++)] = s;
    c->men[white][0]++;
  }
  if (c->men[0][0] + c->men[1][0] > kMaxClassMen) return;
  c->invert = 0;
  c->classId = FindEgtbClass((ClassSideName(c->men[1]) + ClassSideName(c->men[0])).c_str());
  if (!c->classId) {
    c->invert = 1;
    c->classId = FindEgtbClass((ClassSideName(c->men[0]) + ClassSideName(c->men[1])).c_str());
  }
  for (int i = 0; i < kSquareListSize; i++) {
    c->squaresA[i] = lists[c->invert ? 0 : 1][i];
    c->squaresB[i] = lists[c->invert ? 1 : 0][i];
  }
  c->side = (white_to_move != 0) == (c->invert == 0) ? 0 : 1;
}
