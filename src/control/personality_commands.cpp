/*
 * Handles `personality` in its four forms and `scale`, both of which change the evaluation's
 * numbers. Listing and saving are allowed at any time, but whatever alters a parameter is refused
 * while the engine is busy. Loading a file comes back through PersonalityCommand for its rows,
 * with PersonalityLoading set to keep them quiet.
 */
#include "control/personality_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/game_state.h"
#include "control/output.h"
#include "control/personality_file.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"

namespace {

CommandResult SetPersonalityRow() {
  const int row = atoi(CommandWords[1]);
  if (row < 0 || row >= kParameterRows || ParameterRowValueCount(row) == 0) {
    PrintMasked(kShowAlways, "ERROR.  evaluation term %d is not defined\n", row);
    return kHandled;
  }
  const PersonalityParameter& p = PersonalityParameterTable[row];
  const int size = ParameterRowValueCount(row);
  // Word 0 is the command and word 1 the row, so the rest are values: `personality 23 5` has three
  // words and one value.
  const int count = CommandWordCount - 2;
  if (p.kind == kParamScalar) {
    if (count != 1) {
      printf("this eval term requires exactly 1 value.\n");
      fflush(stdout);
      return kHandled;
    }
    // Read before the store, which overwrites it. The new value printed below is likewise read
    // back from the table, so it shows what was really stored.
    const int32_t old_value = p.value[0];
    const int32_t value = atoi(CommandWords[2]);
    StorePersonalityParameter(row, &value, 1);
    if (!PersonalityLoading) PrintMasked(kShowGeneral, "%s old:%d  new:%d\n", p.description, old_value, p.value[0]);
    return kHandled;
  }
  if (count != size) {
    printf("this eval term (%s [%d]) requires exactly %d values, found %d.\n", p.description, row, size, count);
    fflush(stdout);
    return kHandled;
  }
  int32_t values[kMaxWords];
  for (int i = 0; i < count; i++) values[i] = atoi(CommandWords[i + 2]);
  StorePersonalityParameter(row, values, count);
  return kHandled;
}

}  // namespace

CommandResult PersonalityCommand(SearchBlock*) {
  // File names may hold '/': split again before telling the forms apart.
  if (strcmp(CommandWords[1], "load") == 0 || strcmp(CommandWords[1], "save") == 0) ResplitCommandLineForPath();
  // Loading refills CommandWords for each line of the file, so the name is kept in a copy of its
  // own.
  char name[kWordSize];
  snprintf(name, sizeof(name), "%s", CommandWords[2]);
  switch (ClassifyPersonalityWords()) {
    case PersonalityForm::kList:
      ListPersonalityParameters();
      return kHandled;
    case PersonalityForm::kSave:
      SavePersonalityFile(name);
      return kHandled;
    case PersonalityForm::kLoad:
      if (EngineIsBusy()) return kRefusedBusy;
      LoadPersonalityFile(name);
      return kHandled;
    case PersonalityForm::kSetRow:
      break;
  }
  if (EngineIsBusy()) return kRefusedBusy;
  return SetPersonalityRow();
}

CommandResult ScaleCommand(SearchBlock*) {
  if (EngineIsBusy()) return kRefusedBusy;
  // Works on the current entries, so calls add up: 100 changes nothing, and 50 given twice leaves
  // about a quarter. The division cuts toward zero, turning 35 at 50 percent into 17 and -35 into
  // -17, so a later 200 does not restore the old values.
  const int64_t percent = atoi(CommandWords[1]);
  for (auto& rank : MaterialImbalanceTable)
    for (int32_t& entry : rank) {
      // A wide product, kept inside the range every parameter keeps to.
      int64_t v = static_cast<int64_t>(entry) * percent / 100;
      if (v > kParameterValueLimit) v = kParameterValueLimit;
      if (v < -kParameterValueLimit) v = -kParameterValueLimit;
      entry = static_cast<int32_t>(v);
    }
  return kHandled;
}
