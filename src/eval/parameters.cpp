/*
 * Holds the evaluation's tunable numbers with their defaults, and a table that gives groups of
 * them a row number. A row that has values points straight at the live variable or array, so
 * storing by row takes effect in place. StorePersonalityParameter checks a whole row, writes it,
 * and has PersonalityParametersChanged refresh what was derived from the old values.
 * ListPersonalityParameters walks the same table and picks a layout by the row's kind. The
 * constexpr builders turn one board drawn for White into tables for both sides.
 */
#include "eval/parameters.h"

#include <cstdio>

#include "eval/evaluate.h"
#include "search/search_settings.h"

namespace {

// White's tables are written as one reads a diagram: rank 8 first, files a-h.
using Diagram = int32_t[64];

// Flipping the three rank bits with 56 turns a square number into a diagram position. White's e4
// is 28, and 28 ^ 56 = 36 lies in the diagram's rank 4 row, worth 13 for a pawn. Black's e5 is 36
// and reads the same cell without a flip.
constexpr PhaseSideSquareTable MakePieceSquare(const Diagram& white) {
  PhaseSideSquareTable t{};
  // Both phases start equal but have their own cells, so a personality can set them apart.
  for (int phase = 0; phase < 2; phase++)
    for (int sq = 0; sq < 64; sq++) {
      t.v[phase][1][sq] = white[sq ^ 56];
      t.v[phase][0][sq] = white[sq];  // Black: White mirrored top to bottom
    }
  return t;
}

constexpr SideSquareTable MakeSideSquare(const Diagram& white) {
  SideSquareTable t{};
  for (int sq = 0; sq < 64; sq++) {
    t.v[1][sq] = white[sq ^ 56];
    t.v[0][sq] = white[sq];
  }
  return t;
}

// Ranks are board ranks, not relative ones, so Black's row runs backwards. A White passed pawn on
// rank index 6 and a Black one on index 1 both read white[6], which is 200.
constexpr PhaseSideRankTable MakeRankTable(const int32_t (&white)[8]) {
  PhaseSideRankTable t{};
  for (int phase = 0; phase < 2; phase++)
    for (int r = 0; r < 8; r++) {
      t.v[phase][1][r] = white[r];
      t.v[phase][0][r] = white[7 - r];
    }
  return t;
}

// The rank 8 and rank 1 rows are zero because no pawn can stand there. A pawn still on d2 or e2
// costs 12 and on the fourth rank earns 13, so the advance is worth 25.
constexpr Diagram kPawnDiagram = {
    0,  0,  0,  0,   0,   0,  0,  0,   //
    70, 70, 70, 70,  70,  70, 70, 70,  //
    10, 10, 10, 30,  30,  10, 10, 10,  //
    6,  6,  6,  16,  16,  6,  6,  6,   //
    3,  3,  3,  13,  13,  3,  3,  3,   //
    1,  1,  1,  10,  10,  1,  1,  1,   //
    0,  0,  0,  -12, -12, 0,  0,  0,   //
    0,  0,  0,  0,   0,   0,  0,  0,   //
};
// The whole first rank costs 20 and the next two cost nothing, so a knight's first move from there
// gains at least 20.
constexpr Diagram kKnightDiagram = {
    -30, -20, -20, -10, -10, -20, -20, -30,  //
    0,   10,  16,  20,  20,  16,  10,  0,    //
    0,   12,  20,  24,  24,  20,  12,  0,    //
    0,   12,  20,  24,  24,  20,  12,  0,    //
    0,   10,  18,  20,  20,  18,  10,  0,    //
    0,   0,   16,  14,  14,  16,  0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,    //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
};
constexpr Diagram kBishopDiagram = {
    0,   0,   2,  4,  4,  2,  0,   0,    //
    0,   8,   6,  8,  8,  6,  8,   0,    //
    2,   6,   12, 10, 10, 12, 6,   2,    //
    4,   8,   10, 16, 16, 10, 8,   4,    //
    4,   8,   10, 16, 16, 10, 8,   4,    //
    2,   6,   12, 10, 10, 12, 6,   2,    //
    0,   8,   6,  8,  8,  6,  8,   0,    //
    -10, -10, -8, -6, -6, -8, -10, -10,  //
};
constexpr Diagram kQueenDiagram = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 4, 4, 4, 4, 0, 0,  //
    0, 4, 4, 6, 6, 4, 4, 0,  //
    0, 4, 6, 8, 8, 6, 4, 0,  //
    0, 4, 6, 8, 8, 6, 4, 0,  //
    0, 4, 4, 6, 6, 4, 4, 0,  //
    0, 0, 4, 4, 4, 4, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
};
constexpr Diagram kKnightOutpostDiagram = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 1, 4, 4, 4, 4, 1, 0,  //
    0, 2, 6, 8, 8, 6, 2, 0,  //
    0, 1, 4, 4, 4, 4, 1, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
};
constexpr Diagram kKingNormalDiagram = {
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -10, -10, -10, -10, -10, -10, -40,  //
    -40, -10, 60,  60,  60,  60,  -10, -40,  //
    -40, -10, 60,  60,  60,  60,  -10, -40,  //
    -40, -10, 40,  40,  40,  40,  -10, -40,  //
    -40, -10, 20,  20,  20,  20,  -10, -40,  //
    -40, -10, -10, -10, -10, -10, -10, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
};
// EvalTermKings uses this board when every pawn stands on files e to h. The a- and b-files cost 60
// and 40, while squares near those pawns gain up to 60.
constexpr Diagram kKingKingSideDiagram = {
    -60, -40, -20, -20, -20, -20, -20, -20,  //
    -60, -40, -20, 20,  40,  40,  40,  40,   //
    -60, -40, -20, 20,  60,  60,  60,  40,   //
    -60, -40, -20, 20,  60,  60,  60,  40,   //
    -60, -40, -20, 20,  40,  40,  40,  40,   //
    -60, -40, -20, 20,  20,  20,  20,  20,   //
    -60, -40, -20, 0,   0,   0,   0,   0,    //
    -60, -40, -20, -20, -20, -20, -20, -20,  //
};

// Flipping the three file bits with 7 mirrors the king-side board, so an edit to that diagram
// changes both defaults. For example, a8 takes the -20 of h8.
constexpr SideSquareTable MakeKingQueenSide() {
  Diagram mirrored{};
  for (int i = 0; i < 64; i++) mirrored[i] = kKingKingSideDiagram[i ^ 7];
  return MakeSideSquare(mirrored);
}

// Indexed by White's rank from 0, so the bonus starts at 20 on the fourth rank and peaks at 200
// one step before promotion. The blockade values below are half of these on each rank.
constexpr int32_t kPassedPawnByRank[8] = {0, 0, 0, 20, 80, 120, 200, 0};
constexpr int32_t kBlockadeByRank[8] = {0, 0, 0, 10, 40, 60, 100, 0};

// Descriptions are exactly 37 characters wide.
constexpr int kDescriptionWidth = 37;

}  // namespace

int32_t PawnValue = 100;
int32_t KnightValue = 325;
int32_t BishopValue = 325;
int32_t RookValue = 500;
int32_t QueenValue = 970;
int32_t BadTradeBonus = 90;
// Index 0 is the middlegame value and index 1 the endgame value, the layout that the rows built by
// Pair rely on.
int32_t WtmBonus[2] = {5, 8};
int32_t DrawScore = 1;

PhaseSideSquareTable PawnSquares = MakePieceSquare(kPawnDiagram);
int32_t ConnectedPassedPawn[2] = {1, 3};
PhaseSideRankTable PassedPawnRank = MakeRankTable(kPassedPawnByRank);
PhaseSideRankTable BlockadedPassedPawn = MakeRankTable(kBlockadeByRank);
int32_t PawnDuo[2] = {4, 8};
int32_t PawnIsolated[2] = {12, 18};
int32_t PawnWeak[2] = {16, 24};
int32_t PawnCanPromote = 525;
int32_t OutsidePassedPawn[2] = {20, 60};
int32_t HiddenPassedPawn[2] = {0, 40};
int32_t DoubledPawn[2] = {5, 6};

PhaseSideSquareTable KnightSquares = MakePieceSquare(kKnightDiagram);
SideSquareTable KnightOutpost = MakeSideSquare(kKnightOutpostDiagram);
int32_t KnightKingTropism[8] = {0, 3, 3, 2, 1, 0, 0, 0};
int32_t KnightMobility[4] = {1, 2, 3, 4};

PhaseSideSquareTable BishopSquares = MakePieceSquare(kBishopDiagram);
int32_t BishopKingTropism[8] = {0, 2, 2, 1, 0, 0, 0, 0};
// Rows 63 and 64 both point here, so storing either one changes what the other shows.
int32_t BishopMobility[4] = {1, 2, 3, 4};
int32_t BishopWingPawns[2] = {18, 36};
int32_t BishopTrapped = 174;

int32_t RookOpenFile[2] = {40, 20};
int32_t RookKingTropism[8] = {0, 4, 3, 2, 1, 1, 1, 1};
int32_t RookMobility[4] = {1, 2, 3, 4};
int32_t RookHalfOpenFile[2] = {10, 10};
int32_t RookOnSeventh[2] = {20, 40};
int32_t RookBehindPassedPawn[2] = {10, 36};
int32_t RookTrapped = 60;

PhaseSideSquareTable QueenSquares = MakePieceSquare(kQueenDiagram);
int32_t QueenKingTropism[8] = {0, 6, 5, 4, 3, 2, 2, 2};

SideSquareTable KingSquaresNormal = MakeSideSquare(kKingNormalDiagram);
SideSquareTable KingSquaresKingSide = MakeSideSquare(kKingKingSideDiagram);
SideSquareTable KingSquaresQueenSide = MakeKingQueenSide();
// BuildKingSafetyTable reads this vector and the next while globals in another source file are
// being initialised. Constant initialisers are in place before any such start-up code runs. Values
// computed at run time might still be zero at that moment.
int32_t KingSafetyShieldVector[16] = {0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 105};
// Rises slowly up to index 5 and steeply after it, so combined pressure weighs far more than
// single attackers. With no shelter defects, pressure 5 costs (105 * 180 - 18000) / 100 = 9 and
// pressure 15 costs 360.
int32_t KingSafetyTropismVector[16] = {0, 1, 2, 3, 4, 5, 11, 20, 32, 47, 65, 86, 110, 137, 167, 200};
int32_t KingSafeOpenFile[8] = {6, 5, 4, 4, 4, 4, 5, 6};
int32_t KingSafeHalfOpenFile[8] = {4, 4, 3, 3, 3, 3, 4, 4};
int32_t KingKingTropism = 10;
// Taken from the middlegame sum only, so the blend shrinks it as pieces leave the board.
int32_t KingTrojanThreat = 600;

int32_t DevelopmentThematic = 12;
int32_t DevelopmentLosingCastle = 20;
int32_t DevelopmentNotCastled = 20;

namespace {

// The null value pointer is what marks a heading. ParameterRowValueCount then reports no values,
// so nothing can be stored to the row, and the listing prints it as a banner.
constexpr PersonalityParameter Heading(const char* text) {
  return {text, kParamHeading, 0, nullptr, kEvaluationValueRange};
}
// The size stays 0 because ParameterRowValueCount answers 1 for this kind without reading it.
constexpr PersonalityParameter Scalar(const char* text, int32_t* v) {
  return {text, kParamScalar, 0, v, kEvaluationValueRange};
}
// A search setting: values outside [low, high] are refused.
constexpr PersonalityParameter Setting(const char* text, int32_t* v, int32_t low, int32_t high) {
  return {text, kParamScalar, 0, v, {low, high, RangeRule::kRefuse}};
}
constexpr PersonalityParameter Pair(const char* text, int32_t* v) {
  return {text, kParamPhasePair, 2, v, kEvaluationValueRange};
}
// The pointer carries no length, so size must match the array. A larger one would let
// StorePersonalityParameter write past its end.
constexpr PersonalityParameter Array(const char* text, int32_t* v, int32_t size) {
  return {text, kParamArray, size, v, kEvaluationValueRange};
}
// The 256 values are 2 phases * 2 sides * 64 squares, reached as one flat run from the first cell.
// Black comes first in each phase, so White's boards begin at offset 64 for the middlegame and 192
// for the endgame.
constexpr PersonalityParameter PieceSquare(const char* text, PhaseSideSquareTable& t) {
  return {text, kParamPieceSquare, 256, &t.v[0][0][0], kEvaluationValueRange};
}
constexpr PersonalityParameter SideSquare(const char* text, SideSquareTable& t) {
  return {text, kParamSideSquare, 128, &t.v[0][0], kEvaluationValueRange};
}
constexpr PersonalityParameter RankTable(const char* text, PhaseSideRankTable& t) {
  return {text, kParamRankTable, 32, &t.v[0][0][0], kEvaluationValueRange};
}

// A negative margin would prune moves that keep the material above alpha; a
// margin past any material swing turns its pruning off.
constexpr int32_t kMaxPruningMargin = kParameterValueLimit;

}  // namespace

// clang-format off
PersonalityParameter PersonalityParameterTable[kParameterRows] = {
  /*   0 */ Heading("search options                       "),
  /*   1 */ Setting("check extension                      ", &CheckExtension, 0, kMaxCheckExtension),
  /*   2 */ Setting("null-move reduction                  ", &NullMoveReduction, 0, kMaxNullMoveReduction),
  /*   3 */ Setting("razoring margin                      ", &RazoringMargin, 0, kMaxPruningMargin),
  /*   4 */ Setting("futility margin                      ", &FutilityMargin, 0, kMaxPruningMargin),
  /*   5 */ Setting("extended futility margin             ", &ExtendedFutilityMargin, 0, kMaxPruningMargin),
  /*   6 */ Setting("LMR min distance to frontier         ", &LmrMinDistanceToFrontier, 0, kMaxLmrFrontierDistance),
  /*   7 */ Setting("LMR reduction                        ", &LmrReduction, 0, kMaxLmrReduction),
  /*   8 */ {}, /* 9 */ {},
  /*  10 */ Heading("raw piece values                     "),
  /*  11 */ Scalar("pawn value                           ", &PawnValue),
  /*  12 */ Scalar("knight value                         ", &KnightValue),
  /*  13 */ Scalar("bishop value                         ", &BishopValue),
  /*  14 */ Scalar("rook value                           ", &RookValue),
  /*  15 */ Scalar("queen value                          ", &QueenValue),
  /*  16 */ {}, /* 17 */ {}, /* 18 */ {}, /* 19 */ {},
  /*  20 */ Heading("miscellaneous scoring values         "),
  /*  21 */ Scalar("bad trade bonus/penalty              ", &BadTradeBonus),
  /*  22 */ Pair("wtm bonus                            ", WtmBonus),
  /*  23 */ Scalar("draw score                           ", &DrawScore),
  /*  24 */ {}, /* 25 */ {}, /* 26 */ {}, /* 27 */ {}, /* 28 */ {}, /* 29 */ {},
  /*  30 */ Heading("pawn evaluation                      "),
  /*  31 */ PieceSquare("pawn piece/square table (white)      ", PawnSquares),
  /*  32 */ Pair("connected passed pawn [rank]         ", ConnectedPassedPawn),
  /*  33 */ RankTable("passed pawn [rank]                   ", PassedPawnRank),
  /*  34 */ RankTable("blockading a passed pawn [rank]      ", BlockadedPassedPawn),
  /*  35 */ Pair("pawn duo                             ", PawnDuo),
  /*  36 */ Pair("pawn isolated                        ", PawnIsolated),
  /*  37 */ Pair("pawn weak                            ", PawnWeak),
  /*  38 */ Scalar("pawn can promote                     ", &PawnCanPromote),
  /*  39 */ Pair("outside passed pawn                  ", OutsidePassedPawn),
  /*  40 */ Pair("hidden passed pawn                   ", HiddenPassedPawn),
  /*  41 */ Pair("doubled pawn                         ", DoubledPawn),
  /*  42 */ {}, /* 43 */ {}, /* 44 */ {}, /* 45 */ {}, /* 46 */ {}, /* 47 */ {}, /* 48 */ {}, /* 49 */ {},
  /*  50 */ Heading("knight scoring                       "),
  /*  51 */ PieceSquare("knight piece/square table (white)    ", KnightSquares),
  /*  52 */ SideSquare("knight outpost [square]              ", KnightOutpost),
  /*  53 */ Array("knight king tropism [distance]       ", KnightKingTropism, 8),
  /*  54 */ Array("knight mobility                      ", KnightMobility, 4),
  /*  55 */ {}, /* 56 */ {}, /* 57 */ {}, /* 58 */ {}, /* 59 */ {},
  /*  60 */ Heading("bishop scoring                       "),
  /*  61 */ PieceSquare("bishop piece/square table (white)    ", BishopSquares),
  /*  62 */ Array("bishop king tropism [distance]       ", BishopKingTropism, 8),
  /*  63 */ Array("bishop mobility/square table         ", BishopMobility, 4),
  /*  64 */ Array("bishop mobility/square (pair)        ", BishopMobility, 4),
  /*  65 */ Pair("bishop with wing pawns               ", BishopWingPawns),
  /*  66 */ Scalar("bishop trapped                       ", &BishopTrapped),
  /*  67 */ {}, /* 68 */ {}, /* 69 */ {},
  /*  70 */ Heading("rook scoring                         "),
  /*  71 */ Pair("rook open file                       ", RookOpenFile),
  /*  72 */ Array("rook king tropism [distance]         ", RookKingTropism, 8),
  /*  73 */ Array("rook mobility/square table           ", RookMobility, 4),
  /*  74 */ Pair("rook half open file                  ", RookHalfOpenFile),
  /*  75 */ Pair("rook on 7th                          ", RookOnSeventh),
  /*  76 */ Pair("rook behind passed pawn              ", RookBehindPassedPawn),
  /*  77 */ Scalar("rook trapped                         ", &RookTrapped),
  /*  78 */ {}, /* 79 */ {},
  /*  80 */ Heading("queen scoring                        "),
  /*  81 */ PieceSquare("queen piece/square table (white)     ", QueenSquares),
  /*  82 */ Array("queen king tropism [distance]        ", QueenKingTropism, 8),
  /*  83 */ {}, /* 84 */ {}, /* 85 */ {}, /* 86 */ {}, /* 87 */ {}, /* 88 */ {}, /* 89 */ {},
  /*  90 */ Heading("king scoring                         "),
  /*  91 */ SideSquare("king piece/square normal             ", KingSquaresNormal),
  /*  92 */ SideSquare("king piece/square kside pawns        ", KingSquaresKingSide),
  /*  93 */ SideSquare("king piece/square qside pawns        ", KingSquaresQueenSide),
  /*  94 */ Array("king safety pawn-shield vector       ", KingSafetyShieldVector, 16),
  /*  95 */ Array("king safety tropism vector           ", KingSafetyTropismVector, 16),
  /*  96 */ Array("king safe open file [file]           ", KingSafeOpenFile, 8),
  /*  97 */ Array("king safe half-open file [file]      ", KingSafeHalfOpenFile, 8),
  /*  98 */ Scalar("king king tropism (endgame)          ", &KingKingTropism),
  /*  99 */ Scalar("king safety trojan horse threat      ", &KingTrojanThreat),
  /* 100 */ {}, /* 101 */ {}, /* 102 */ {}, /* 103 */ {}, /* 104 */ {},
  /* 105 */ {}, /* 106 */ {}, /* 107 */ {}, /* 108 */ {}, /* 109 */ {},
  /* 110 */ Heading("development scoring                  "),
  /* 111 */ Scalar("development thematic                 ", &DevelopmentThematic),
  /* 112 */ Scalar("development losing castle rights     ", &DevelopmentLosingCastle),
  /* 113 */ Scalar("development not castled              ", &DevelopmentNotCastled),
};
// clang-format on

int ParameterRowValueCount(int row) {
  if (row < 0 || row >= kParameterRows) return 0;
  const PersonalityParameter& p = PersonalityParameterTable[row];
  // Unused rows have no description and headings have no value pointer. Both count as zero values,
  // so one test tells callers that a row cannot be set.
  if (!p.description || !p.value) return 0;
  return p.kind == kParamScalar ? 1 : p.size;
}

// Must follow a change to the parameters. The king-safety table is computed from two of the
// vectors, and cached pawn records hold scores made with the old pawn values, so without this step
// both would go on using the old numbers.
void PersonalityParametersChanged() {
  BuildKingSafetyTable();
  InvalidatePawnRecords();
}

// Takes 64 bits so that a value too large for the result can still be compared. After the two
// tests the cast loses nothing.
int32_t ClampToParameterRange(const ParameterRange& range, int64_t v) {
  if (v < range.low) return range.low;
  if (v > range.high) return range.high;
  return static_cast<int32_t>(v);
}

// Returns the index of the first value that a refusing row does not accept, or -1 if there is
// none. Rows that clamp, headings, unused rows and numbers outside the table also give -1, so that
// answer alone does not mean the row can be stored.
int FirstRefusedParameterValue(int row, const int32_t* values, int count) {
  if (ParameterRowValueCount(row) == 0) return -1;
  const ParameterRange& range = PersonalityParameterTable[row].range;
  if (range.rule != RangeRule::kRefuse) return -1;
  for (int i = 0; i < count; i++)
    if (ClampToParameterRange(range, values[i]) != values[i]) return i;
  return -1;
}

// Returns -1 for a bad row or count and kParameterValueRefused for a refused value. Otherwise it
// returns how many values were clamped, so 0 means the row was stored exactly as given.
int StorePersonalityParameter(int row, const int32_t* values, int count) {
  const int expected = ParameterRowValueCount(row);
  // The zero test is needed as well as the comparison, since a heading with a count of 0 would
  // otherwise pass as a match.
  if (expected == 0 || count != expected) return -1;
  // The whole row is checked before the first write, so a refused row keeps all its old values.
  if (FirstRefusedParameterValue(row, values, count) >= 0) return kParameterValueRefused;
  const PersonalityParameter& p = PersonalityParameterTable[row];
  int clamped = 0;
  for (int i = 0; i < count; i++) {
    p.value[i] = ClampToParameterRange(p.range, values[i]);
    if (p.value[i] != values[i]) clamped++;
  }
  // Runs once after the loop, because a rebuild between writes would work from a half-changed
  // vector.
  PersonalityParametersChanged();
  return clamped;
}

namespace {

void PrintValues(const int32_t* values, int count) {
  for (int i = 0; i < count; i++) printf("%3d ", values[i]);
}

void PrintPhaseHeaders() {
  printf("    ----------- Middlegame -----------   ");
  printf("    ------------- Endgame -----------\n");
}

// Two boards side by side, rank 8 at the top.
void PrintTwoBoards(const int32_t* left, const int32_t* right) {
  PrintPhaseHeaders();
  for (int i = 0; i < 8; i++) {
    // Square 0 is a1, so the loop counts ranks down from index 7 to put rank 8 at the top.
    const int rank = 7 - i;
    printf("    ");
    PrintValues(left + rank * 8, 8);
    printf("  |  %d  |", rank + 1);
    printf("  ");
    PrintValues(right + rank * 8, 8);
    printf("\n");
  }
  printf("    ----------------------------------       ---------------------------------\n");
  printf("      a   b   c   d   e   f   g   h        ");
  printf("      a   b   c   d   e   f   g   h\n");
}

}  // namespace

void ListParamFour(const int32_t* values) {
  // Exactly four values are read, so the array passed in must hold at least that many.
  PrintValues(values, 4);
  printf("\n");
}

void ListParamMgEgEight(const int32_t* values) {
  PrintPhaseHeaders();
  printf("    ");
  PrintValues(values, 8);
  printf("  |     |");
  printf("  ");
  // One phase takes 2 sides * 8 ranks = 16 values, so this offset reaches the same side's endgame
  // half.
  PrintValues(values + 16, 8);
  printf("\n");
}

void ListParamMgEgBoard(const int32_t* values) { PrintTwoBoards(values, values + 64); }

// Offsets 64 and 192 pick White's boards out of the phase, side, square layout.
void ListParamMgEgBoardUpper(const int32_t* values) { PrintTwoBoards(values + 64, values + 192); }

void ListPersonalityParameters() {
  printf("\n");
  for (int row = 0; row < kParameterRows; row++) {
    const PersonalityParameter& p = PersonalityParameterTable[row];
    if (!p.description) continue;
    if (!p.value) {
      printf("==================================================\n");
      // The precision stops the text after 37 characters, which keeps the banner's right edge in
      // line.
      printf("=         %.*s  =\n", kDescriptionWidth, p.description);
      printf("==================================================\n");
      continue;
    }
    switch (p.kind) {
      case kParamScalar:
        printf("%3d  %s %7d\n", row, p.description, p.value[0]);
        break;
      case kParamPhasePair:
        printf("%3d  %s %7d (mg) %7d (eg)\n", row, p.description, p.value[0], p.value[1]);
        break;
      // The larger kinds share one title line, and the kind then selects the layout of the values
      // below it.
      default:
        printf("%3d  %s\n", row, p.description);
        if (p.kind == kParamArray) ListParamFour(p.value);
        if (p.kind == kParamRankTable) ListParamMgEgEight(p.value);
        if (p.kind == kParamSideSquare) ListParamMgEgBoard(p.value);
        if (p.kind == kParamPieceSquare) ListParamMgEgBoardUpper(p.value);
        break;
    }
  }
  printf("\n");
}
