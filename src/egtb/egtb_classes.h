// The table of the 440 tablebase classes: ids, names, flags, index functions
// and entry counts.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "egtb/egtb_index.h"

// Highest class id. Arrays indexed by class id have one element more, so an id is used as the
// index directly and 0 stays free to mean that no class was found. The position of a name in
// kEgtbClassNames is its id, and BuildShape tests for the ids 201 to 265, kppkpp to kqqkqp, so
// moving names around would change how positions are numbered.
constexpr int kEgtbClassCount = 440;

// The values are separate bits, so a class can carry several: kqpkqp is in all three name lists
// below and gets 1 + 2 + 4 = 7, while kpk is in none and gets 0.
enum EgtbClassFlag : uint32_t { kEgtbSymmetric = 1, kEgtbWideEntries = 2, kEgtbSplitFiles = 4 };

// The two-element arrays are indexed by the side to move: 0 when the men named first are to move,
// 1 when those named second are.
struct EgtbClassRecord {
  int32_t classId;
  // Computed by EgtbClassFlagsOf from the name lists. ComputeClassIndex reads the symmetric bit
  // from here to decide whether side 1 can be handled as side 0 with the lists swapped.
  uint32_t flags;
  // Both are null for id 0, so a 0 returned by FindEgtbClass has to be ruled out before calling
  // through the record.
  ClassIndexFunction indexFunction[2];
  // The longest names have six letters, which leaves room for the terminator that strcmp in
  // FindEgtbClass relies on.
  char name[8];
  uint64_t entryCount[2];
};

// Constant-initialised, so start-up code in other source files can read it whatever the order of
// dynamic initialisation.
extern std::array<EgtbClassRecord, kEgtbClassCount + 1> EgtbClassTable;

// Class names by id; id 0 is the unused placeholder "kk".
inline constexpr const char* kEgtbClassNames[kEgtbClassCount + 1] = {
    "kk",     "kpk",    "knk",    "kbk",    "krk",    "kqk",    "kpkp",   "knkp",   "knkn",   "kbkp",   "kbkn",
    "kbkb",   "krkp",   "krkn",   "krkb",   "krkr",   "kqkp",   "kqkn",   "kqkb",   "kqkr",   "kqkq",   "kppk",
    "knpk",   "knnk",   "kbpk",   "kbnk",   "kbbk",   "krpk",   "krnk",   "krbk",   "krrk",   "kqpk",   "kqnk",
    "kqbk",   "kqrk",   "kqqk",   "kppkp",  "kppkn",  "kppkb",  "kppkr",  "kppkq",  "knpkp",  "knpkn",  "knpkb",
    "knpkr",  "knpkq",  "knnkp",  "knnkn",  "knnkb",  "knnkr",  "knnkq",  "kbpkp",  "kbpkn",  "kbpkb",  "kbpkr",
    "kbpkq",  "kbnkp",  "kbnkn",  "kbnkb",  "kbnkr",  "kbnkq",  "kbbkp",  "kbbkn",  "kbbkb",  "kbbkr",  "kbbkq",
    "krpkp",  "krpkn",  "krpkb",  "krpkr",  "krpkq",  "krnkp",  "krnkn",  "krnkb",  "krnkr",  "krnkq",  "krbkp",
    "krbkn",  "krbkb",  "krbkr",  "krbkq",  "krrkp",  "krrkn",  "krrkb",  "krrkr",  "krrkq",  "kqpkp",  "kqpkn",
    "kqpkb",  "kqpkr",  "kqpkq",  "kqnkp",  "kqnkn",  "kqnkb",  "kqnkr",  "kqnkq",  "kqbkp",  "kqbkn",  "kqbkb",
    "kqbkr",  "kqbkq",  "kqrkp",  "kqrkn",  "kqrkb",  "kqrkr",  "kqrkq",  "kqqkp",  "kqqkn",  "kqqkb",  "kqqkr",
    "kqqkq",  "kpppk",  "knppk",  "knnpk",  "knnnk",  "kbppk",  "kbnpk",  "kbnnk",  "kbbpk",  "kbbnk",  "kbbbk",
    "krppk",  "krnpk",  "krnnk",  "krbpk",  "krbnk",  "krbbk",  "krrpk",  "krrnk",  "krrbk",  "krrrk",  "kqppk",
    "kqnpk",  "kqnnk",  "kqbpk",  "kqbnk",  "kqbbk",  "kqrpk",  "kqrnk",  "kqrbk",  "kqrrk",  "kqqpk",  "kqqnk",
    "kqqbk",  "kqqrk",  "kqqqk",  "knnknn", "kbnknn", "kbbknn", "kbbkbn", "kbbkbb", "krnknn", "krnkbb", "krbknn",
    "krbkbb", "krrknn", "krrkbn", "krrkbb", "krrkrn", "krrkrb", "krrkrr", "kqnknn", "kqnkbb", "kqnkrr", "kqbknn",
    "kqbkbb", "kqbkrr", "kqrknn", "kqrkbb", "kqrkrr", "kqqknn", "kqqkbn", "kqqkbb", "kqqkrn", "kqqkrb", "kqqkrr",
    "kqqkqn", "kqqkqb", "kqqkqr", "kqqkqq", "kbnkbn", "krnkrn", "krbkrb", "kqnkqn", "kqbkqb", "kqrkqr", "krnkbn",
    "krbkbn", "krbkrn", "kqnkbn", "kqnkrn", "kqnkrb", "kqbkbn", "kqbkrn", "kqbkrb", "kqbkqn", "kqrkbn", "kqrkrn",
    "kqrkrb", "kqrkqn", "kqrkqb", "kppkpp", "knpkpp", "knpknp", "knnkpp", "knnknp", "kbpkpp", "kbpknp", "kbpknn",
    "kbpkbp", "kbnkpp", "kbnknp", "kbnkbp", "kbbkpp", "kbbknp", "kbbkbp", "krpkpp", "krpknp", "krpknn", "krpkbp",
    "krpkbn", "krpkbb", "krpkrp", "krnkpp", "krnknp", "krnkbp", "krnkrp", "krbkpp", "krbknp", "krbkbp", "krbkrp",
    "krrkpp", "krrknp", "krrkbp", "krrkrp", "kqpkpp", "kqpknp", "kqpknn", "kqpkbp", "kqpkbn", "kqpkbb", "kqpkrp",
    "kqpkrn", "kqpkrb", "kqpkrr", "kqpkqp", "kqnkpp", "kqnknp", "kqnkbp", "kqnkrp", "kqnkqp", "kqbkpp", "kqbknp",
    "kqbkbp", "kqbkrp", "kqbkqp", "kqrkpp", "kqrknp", "kqrkbp", "kqrkrp", "kqrkqp", "kqqkpp", "kqqknp", "kqqkbp",
    "kqqkrp", "kqqkqp", "knnnkn", "kbnnkn", "kbbnkn", "kbbbkn", "krnnkn", "krbbkn", "krrnkn", "krrbkn", "krrrkn",
    "kqnnkn", "kqbbkn", "kqrrkn", "kqqnkn", "kqqbkn", "kqqrkn", "kqqqkn", "knnnkb", "kbnnkb", "kbbnkb", "kbbbkb",
    "krnnkb", "krbbkb", "krrnkb", "krrbkb", "krrrkb", "kqnnkb", "kqbbkb", "kqrrkb", "kqqnkb", "kqqbkb", "kqqrkb",
    "kqqqkb", "knnnkr", "kbnnkr", "kbbnkr", "kbbbkr", "krnnkr", "krbbkr", "krrnkr", "krrbkr", "krrrkr", "kqnnkr",
    "kqbbkr", "kqrrkr", "kqqnkr", "kqqbkr", "kqqrkr", "kqqqkr", "knnnkq", "kbnnkq", "kbbnkq", "kbbbkq", "krnnkq",
    "krbbkq", "krrnkq", "krrbkq", "krrrkq", "kqnnkq", "kqbbkq", "kqrrkq", "kqqnkq", "kqqbkq", "kqqrkq", "kqqqkq",
    "krbnkn", "kqbnkn", "kqrnkn", "kqrbkn", "krbnkb", "kqbnkb", "kqrnkb", "kqrbkb", "krbnkr", "kqbnkr", "kqrnkr",
    "kqrbkr", "krbnkq", "kqbnkq", "kqrnkq", "kqrbkq", "kpppkp", "knppkp", "knnpkp", "knnnkp", "kbppkp", "kbnpkp",
    "kbnnkp", "kbbpkp", "kbbnkp", "kbbbkp", "krppkp", "krnpkp", "krnnkp", "krbpkp", "krbnkp", "krbbkp", "krrpkp",
    "krrnkp", "krrbkp", "krrrkp", "kqppkp", "kqnpkp", "kqnnkp", "kqbpkp", "kqbnkp", "kqbbkp", "kqrpkp", "kqrnkp",
    "kqrbkp", "kqrrkp", "kqqpkp", "kqqnkp", "kqqbkp", "kqqrkp", "kqqqkp", "kpppkn", "knppkn", "knnpkn", "kbppkn",
    "kbnpkn", "kbbpkn", "krppkn", "krnpkn", "krbpkn", "krrpkn", "kqppkn", "kqnpkn", "kqbpkn", "kqrpkn", "kqqpkn",
    "kpppkb", "knppkb", "knnpkb", "kbppkb", "kbnpkb", "kbbpkb", "krppkb", "krnpkb", "krbpkb", "krrpkb", "kqppkb",
    "kqnpkb", "kqbpkb", "kqrpkb", "kqqpkb", "kpppkr", "knppkr", "knnpkr", "kbppkr", "kbnpkr", "kbbpkr", "krppkr",
    "krnpkr", "krbpkr", "krrpkr", "kqppkr", "kqnpkr", "kqbpkr", "kqrpkr", "kqqpkr", "kpppkq", "knppkq", "knnpkq",
    "kbppkq", "kbnpkq", "kbbpkq", "krppkq", "krnpkq", "krbpkq", "krrpkq", "kqppkq", "kqnpkq", "kqbpkq", "kqrpkq",
    "kqqpkq",
};
// Both sides of these classes have the same men, so side 1 to move is side 0 with the two lists
// exchanged, and one shape serves both. The men of kpkp are equal too, but it is not listed, so
// BuildShape works out each of its sides separately.
inline constexpr const char* kEgtbSymmetricNames[] = {
    "knkn",   "kbkb",   "krkr",   "kqkq",   "knnknn", "kbbkbb", "krrkrr", "kqqkqq", "kbnkbn", "krnkrn",
    "krbkrb", "kqnkqn", "kqbkqb", "kqrkqr", "kppkpp", "knpknp", "kbpkbp", "krpkrp", "kqpkqp",
};
// Order does not matter here, but the spelling has to match kEgtbClassNames exactly: a name that
// matches no class is ignored without an error. All entries have six letters, so the flag is only
// set for classes of six men, kings included.
inline constexpr const char* kEgtbWideEntriesNames[] = {
    "krnknn", "krnkbb", "krbknn", "kqnkrr", "krnkbn", "kppkpp", "knpkpp", "knnkpp", "knnknp", "kbpkpp", "kbpknp",
    "kbpknn", "kbnkpp", "kbnknp", "kbbknp", "krpkpp", "krpknp", "krpknn", "krpkbp", "krpkbn", "krpkbb", "krnkpp",
    "krnknp", "krnkbp", "krbkpp", "krbknp", "krrkpp", "krrknp", "kqpkpp", "kqpkrb", "kqpkrr", "kqpkqp", "kqnkpp",
    "kqnkqp", "kqbkqp", "kqrkqp", "kpppkp", "knppkp", "kbppkp", "kbnpkp", "kbbpkp", "krppkp", "krnpkp", "krbpkp",
    "krrpkp", "kqppkp", "kqnpkp", "kqbpkp", "kbppkr", "kbnpkr", "kbbpkr", "kpppkq", "knppkq", "kbppkq", "kbnpkq",
    "kbbpkq", "krppkq", "krnpkq", "krbpkq", "krrpkq", "kqppkq", "kqnpkq", "kqbpkq", "kqrpkq",
};
// Independent of the list above, though many names are in both: knpkpp is in both, kppkpp only in
// the one above and krbkbn only in this one. These are six-man classes as well.
inline constexpr const char* kEgtbSplitFilesNames[] = {
    "krnkbn", "krbkbn", "kqnkrn", "kqnkrb", "kqbkrn", "kqbkrb", "knpkpp", "knpknp", "knnknp", "kbpkpp", "kbpknp",
    "kbpknn", "kbpkbp", "kbnkpp", "kbnknp", "kbnkbp", "kbbknp", "kbbkbp", "krpkpp", "krpknp", "krpknn", "krpkbp",
    "krpkbn", "krpkbb", "krpkrp", "krnkpp", "krnknp", "krnkbp", "krnkrp", "krbkpp", "krbknp", "krbkbp", "krbkrp",
    "krrknp", "krrkbp", "krrkrp", "kqpkpp", "kqpknp", "kqpknn", "kqpkbp", "kqpkbn", "kqpkbb", "kqpkrp", "kqpkrn",
    "kqpkrb", "kqpkrr", "kqpkqp", "kqnkpp", "kqnknp", "kqnkbp", "kqnkrp", "kqnkqp", "kqbkpp", "kqbknp", "kqbkbp",
    "kqbkrp", "kqbkqp", "kqrkpp", "kqrknp", "kqrkbp", "kqrkrp", "kqrkqp", "kqqknp", "kqqkbp", "kqqkrp", "kqqkqp",
    "kqbnkq", "knppkp", "knnpkp", "kbppkp", "kbnpkp", "kbnnkp", "kbbpkp", "kbbnkp", "krppkp", "krnpkp", "krnnkp",
    "krbpkp", "krbnkp", "krbbkp", "krrpkp", "krrnkp", "krrbkp", "kqppkp", "kqnpkp", "kqnnkp", "kqbpkp", "kqbnkp",
    "kqbbkp", "kqrpkp", "kqrnkp", "kqrbkp", "kqrrkp", "kqqpkp", "kqqnkp", "kqqbkp", "kqqrkp", "knppkn", "knnpkn",
    "kbppkn", "kbnpkn", "kbbpkn", "krppkn", "krnpkn", "krbpkn", "krrpkn", "kqppkn", "kqnpkn", "kqbpkn", "kqrpkn",
    "kqqpkn", "knppkb", "knnpkb", "kbppkb", "kbnpkb", "kbbpkb", "krppkb", "krnpkb", "krbpkb", "krrpkb", "kqppkb",
    "kqnpkb", "kqbpkb", "kqrpkb", "kqqpkb", "knppkr", "knnpkr", "kbppkr", "kbnpkr", "kbbpkr", "krppkr", "krnpkr",
    "krbpkr", "krrpkr", "kqppkr", "kqnpkr", "kqbpkr", "kqrpkr", "kqqpkr", "knppkq", "knnpkq", "kbppkq", "kbnpkq",
    "kbbpkq", "krppkq", "krnpkq", "krbpkq", "krrpkq", "kqppkq", "kqnpkq", "kqbpkq", "kqrpkq", "kqqpkq",
};

// A string comparison that can run in constant expressions, as MakeRecord needs. Neither pointer
// may be null.
constexpr bool EgtbNameEquals(const char* a, const char* b) {
  while (*a && *a == *b) a++, b++;
  // The loop stops at the first difference or at the end of a, so the characters are equal here
  // only if both strings ended together. For kpk and kpkp it compares the terminator with p and
  // gives false.
  return *a == *b;
}

// The array is taken by reference so that its length N is deduced, and a list can grow without a
// count to keep in step.
template <int N>
constexpr bool EgtbNameListed(const char* const (&list)[N], const char* name) {
  for (const char* listed : list)
    if (EgtbNameEquals(listed, name)) return true;
  return false;
}

// Evaluated at compile time for the class table and again at run time by BuildClassIndexShapes,
// which doesn't go through the table. The id must lie in 0 to kEgtbClassCount, as it indexes the
// names unchecked.
constexpr uint32_t EgtbClassFlagsOf(int class_id) {
  const char* name = kEgtbClassNames[class_id];
  // The placeholder kk is in no list, so its flag is given here directly.
  if (class_id == 0) return kEgtbSymmetric;
  return (EgtbNameListed(kEgtbSymmetricNames, name) ? kEgtbSymmetric : 0u) |
         (EgtbNameListed(kEgtbWideEntriesNames, name) ? kEgtbWideEntries : 0u) |
         (EgtbNameListed(kEgtbSplitFilesNames, name) ? kEgtbSplitFiles : 0u);
}

// Class id of a name, or 0.
int FindEgtbClass(const char* name);
// Men per piece type (1 pawn .. 5 queen) of each side from a class name; [0][0] and [1][0] hold the totals.
void EgtbClassMen(int class_id, int men[2][6]);
