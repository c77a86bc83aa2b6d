/*
 * Builds the class table at compile time and answers run-time queries by name. Expanding an index
 * sequence gives each id its own template instance, which is how a record can take the addresses
 * of that id's two index functions. The men of a class are not stored but read from its name on
 * request.
 */
#include "egtb/egtb_classes.h"

#include <cstddef>
#include <utility>

#include "egtb/egtb_entry_counts.h"

namespace {

template <int Id>
constexpr EgtbClassRecord MakeRecord() {
  EgtbClassRecord r{};
  r.classId = Id;
  r.flags = EgtbClassFlagsOf(Id);
  // Id 0 keeps the null pointers of the value-initialised record.
  if constexpr (Id > 0) {
    r.indexFunction[0] = &ClassIndexInstance<Id, 0>;
    r.indexFunction[1] = &ClassIndexInstance<Id, 1>;
  }
  const char* name = kEgtbClassNames[Id];
  for (int i = 0; name[i] && i < 7; i++) r.name[i] = name[i];
  r.entryCount[0] = kEgtbEntryCounts[Id][0];
  r.entryCount[1] = kEgtbEntryCounts[Id][1];
  return r;
}

template <std::size_t... I>
constexpr std::array<EgtbClassRecord, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
  return {MakeRecord<static_cast<int>(I)>()...};
}

}  // namespace

constinit std::array<EgtbClassRecord, kEgtbClassCount + 1> EgtbClassTable =
    MakeTable(std::make_index_sequence<kEgtbClassCount + 1>{});

int FindEgtbClass(const char* name) {
  for (int id = 1; id <= kEgtbClassCount; id++)
    if (strcmp(EgtbClassTable[id].name, name) == 0) return id;
  return 0;
}

void EgtbClassMen(int class_id, int men[2][6]) {
  for (int side = 0; side < 2; side++)
    for (int type = 0; type < 6; type++) men[side][type] = 0;
  const char* name = kEgtbClassNames[class_id];
  // Each k moves on to the next side, so kbpkn gives totals of 2 and 1; kings are not counted.
  int side = -1;
  for (const char* c = name; *c; c++) {
    if (*c == 'k') {
      side++;
      continue;
    }
    const int type = *c == 'p' ? 1 : *c == 'n' ? 2 : *c == 'b' ? 3 : *c == 'r' ? 4 : 5;
    men[side][type]++;
    men[side][0]++;
  }
}
