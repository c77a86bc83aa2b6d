// The tunable evaluation and search parameters: the live variables that the
// evaluation and the search read, the row table that names them for the
// personality command and files, and the listing of that table.
#pragma once

#include <cstdint>

// Row kinds.
enum ParameterKind : int32_t {
  kParamHeading = 0,
  kParamScalar = 1,
  kParamPhasePair = 2,
  kParamPieceSquare = 3,
  kParamSideSquare = 4,
  kParamRankTable = 6,
  kParamArray = 8,
};

// What a row does with a value outside its range.
enum class RangeRule : uint8_t {
  kClamp,   // evaluation rows: kept inside the overflow limit
  kRefuse,  // search settings: a value outside would break the search
};

struct ParameterRange {
  int32_t low;
  int32_t high;
  RangeRule rule;
};

struct PersonalityParameter {
  const char* description;  // 37 characters, or null for an empty slot
  int32_t kind;
  int32_t size;    // number of values; 0 for scalars and headings
  int32_t* value;  // the live values; null for headings
  ParameterRange range;
};

constexpr int kParameterRows = 256;
extern PersonalityParameter PersonalityParameterTable[kParameterRows];

// Kind 3: [phase][side][square], phase 0 middle game, 1 end game.
struct PhaseSideSquareTable {
  int32_t v[2][2][64];
};
// Kind 4: [side][square].
struct SideSquareTable {
  int32_t v[2][64];
};
// Kind 6: [phase][side][absolute rank].
struct PhaseSideRankTable {
  int32_t v[2][2][8];
};

// Raw piece values (rows 12-15 and 21 are kept for the listing only).
extern int32_t PawnValue;      // row 11
extern int32_t KnightValue;    // row 12
extern int32_t BishopValue;    // row 13
extern int32_t RookValue;      // row 14
extern int32_t QueenValue;     // row 15
extern int32_t BadTradeBonus;  // row 21
extern int32_t WtmBonus[2];    // row 22
extern int32_t DrawScore;      // row 23

// Pawns.
extern PhaseSideSquareTable PawnSquares;        // row 31
extern int32_t ConnectedPassedPawn[2];          // row 32
extern PhaseSideRankTable PassedPawnRank;       // row 33
extern PhaseSideRankTable BlockadedPassedPawn;  // row 34
extern int32_t PawnDuo[2];                      // row 35
extern int32_t PawnIsolated[2];                 // row 36
extern int32_t PawnWeak[2];                     // row 37
extern int32_t PawnCanPromote;                  // row 38
extern int32_t OutsidePassedPawn[2];            // row 39
extern int32_t HiddenPassedPawn[2];             // row 40
extern int32_t DoubledPawn[2];                  // row 41

// Knights.
extern PhaseSideSquareTable KnightSquares;  // row 51
extern SideSquareTable KnightOutpost;       // row 52
extern int32_t KnightKingTropism[8];        // row 53
extern int32_t KnightMobility[4];           // row 54

// Bishops.
extern PhaseSideSquareTable BishopSquares;  // row 61
extern int32_t BishopKingTropism[8];        // row 62
extern int32_t BishopMobility[4];           // rows 63 and 64
extern int32_t BishopWingPawns[2];          // row 65
extern int32_t BishopTrapped;               // row 66

// Rooks.
extern int32_t RookOpenFile[2];          // row 71
extern int32_t RookKingTropism[8];       // row 72
extern int32_t RookMobility[4];          // row 73
extern int32_t RookHalfOpenFile[2];      // row 74
extern int32_t RookOnSeventh[2];         // row 75
extern int32_t RookBehindPassedPawn[2];  // row 76
extern int32_t RookTrapped;              // row 77

// Queens.
extern PhaseSideSquareTable QueenSquares;  // row 81
extern int32_t QueenKingTropism[8];        // row 82

// Kings.
extern SideSquareTable KingSquaresNormal;     // row 91
extern SideSquareTable KingSquaresKingSide;   // row 92
extern SideSquareTable KingSquaresQueenSide;  // row 93
extern int32_t KingSafetyShieldVector[16];    // row 94
extern int32_t KingSafetyTropismVector[16];   // row 95
extern int32_t KingSafeOpenFile[8];           // row 96
extern int32_t KingSafeHalfOpenFile[8];       // row 97
extern int32_t KingKingTropism;               // row 98
extern int32_t KingTrojanThreat;              // row 99

// Development.
extern int32_t DevelopmentThematic;      // row 111
extern int32_t DevelopmentLosingCastle;  // row 112
extern int32_t DevelopmentNotCastled;    // row 113

// Every evaluation value is kept inside this range, so that no product the
// evaluation forms with it can overflow 32 bits.
constexpr int32_t kParameterValueLimit = 10000;
constexpr ParameterRange kEvaluationValueRange = {-kParameterValueLimit, kParameterValueLimit, RangeRule::kClamp};

// Number of values a row holds (1 for a scalar, 0 for a heading or empty slot).
int ParameterRowValueCount(int row);

// The nearest value to v inside the range.
int32_t ClampToParameterRange(const ParameterRange& range, int64_t v);

// Index of the first of count values that the row refuses (outside a range
// whose rule is kRefuse), or -1 when it takes them all.
int FirstRefusedParameterValue(int row, const int32_t* values, int count);

// StorePersonalityParameter's answer when the row refuses a value.
constexpr int kParameterValueRefused = -2;

// Stores count values into a row. Returns the number of values that had to be
// clamped into the row's range; -1 (nothing stored) when the row holds no
// values or count differs from its value count; kParameterValueRefused
// (nothing stored) when the row refuses one of them. After a store the
// king-safety table is rebuilt and every cached pawn record is void.
int StorePersonalityParameter(int row, const int32_t* values, int count);

// Called after any change of the parameter values made outside
// StorePersonalityParameter.
void PersonalityParametersChanged();

// The listing printed by "personality list".
void ListParamFour(const int32_t* values);
void ListParamMgEgEight(const int32_t* values);
void ListParamMgEgBoard(const int32_t* values);
void ListParamMgEgBoardUpper(const int32_t* values);
void ListPersonalityParameters();
