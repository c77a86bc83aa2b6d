#include "control/personality_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "control/game_state.h"
#include "control/integer_argument.h"
#include "control/interpreter.h"
#include "control/output.h"
#include "control/personality_file.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"

namespace {

// The description without the blanks that pad it to its column.
int TrimmedDescriptionLength(const char* description) {
  int length = static_cast<int>(strlen(description));
  while (length > 0 && description[length - 1] == ' ') length--;
  return length;
}

// Refuses the values when the row does not take one of them: the search
// settings have ranges outside which the search would not end.
bool RefuseValuesOutsideRange(int row, const int32_t* values, int count) {
  const int refused = FirstRefusedParameterValue(row, values, count);
  if (refused < 0) return false;
  const PersonalityParameter& p = PersonalityParameterTable[row];
  PrintMasked(kShowAlways, "ERROR.  evaluation term %d (%.*s) takes values from %d to %d, not %d\n", row,
              TrimmedDescriptionLength(p.description), p.description, p.range.low, p.range.high, values[refused]);
  return true;
}

CommandResult SetPersonalityRow() {
  const int row = ReadIntegerArgument(CommandWords[1]);
  if (row < 0 || row >= kParameterRows || ParameterRowValueCount(row) == 0) {
    PrintMasked(kShowAlways, "ERROR.  evaluation term %d is not defined\n", row);
    return kHandled;
  }
  const PersonalityParameter& p = PersonalityParameterTable[row];
  const int size = ParameterRowValueCount(row);
  const int count = CommandWordCount - 2;
  if (p.kind == kParamScalar) {
    if (count != 1) {
      printf("this eval term requires exactly 1 value.\n");
      fflush(stdout);
      return kHandled;
    }
    const int32_t old_value = p.value[0];
    const int32_t value = ReadIntegerArgument(CommandWords[2]);
    if (RefuseValuesOutsideRange(row, &value, 1)) return kHandled;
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
  for (int i = 0; i < count; i++) values[i] = ReadIntegerArgument(CommandWords[i + 2]);
  if (RefuseValuesOutsideRange(row, values, count)) return kHandled;
  StorePersonalityParameter(row, values, count);
  return kHandled;
}

}  // namespace

CommandResult PersonalityCommand(SearchBlock*) {
  // File names may hold '/': split again before telling the forms apart.
  if (strcmp(CommandWords[1], "load") == 0 || strcmp(CommandWords[1], "save") == 0) ResplitCommandLineForPath();
  char name[kWordSize];
  snprintf(name, sizeof(name), "%s", CommandWords[2]);
  const PersonalityForm form = ClassifyPersonalityWords();
  if (form == PersonalityForm::kList) {
    ListPersonalityParameters();
    return kHandled;
  }
  if (form == PersonalityForm::kSave) {
    if (IsWholeFileNameWord(2)) SavePersonalityFile(name);
    return kHandled;
  }
  // Only the forms that change the table wait for the search.
  if (EngineIsBusy()) return kRefusedBusy;
  if (form == PersonalityForm::kLoad) {
    LoadPersonalityFile(name);
    return kHandled;
  }
  return SetPersonalityRow();
}

CommandResult ScaleCommand(SearchBlock*) {
  const int64_t percent = ReadIntegerArgument(CommandWords[1]);
  for (auto& rank : MaterialImbalanceTable)
    for (int32_t& entry : rank)
      // A wide product, kept inside the range of the evaluation's values.
      entry = ClampToParameterRange(kEvaluationValueRange, static_cast<int64_t>(entry) * percent / 100);
  return kHandled;
}
