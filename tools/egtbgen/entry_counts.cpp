// Prints the entry-count table of every tablebase class side, derived by
// walking down from the top of each index space with the unranker.
#include <cstdio>

#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"
#include "egtb/egtb_unrank.h"

int main() {
  BuildEgtbEnumerationTables();
  printf("// Entries of every class side: 1 + the largest index of a legal position.\n");
  printf("// Written by tools/egtbgen/entry_counts.cpp; a slow test derives them again.\n");
  printf("#pragma once\n\n#include <cstdint>\n\n");
  printf("inline constexpr uint64_t kEgtbEntryCounts[%d][2] = {\n    {0, 0},\n", kEgtbClassCount + 1);
  for (int id = 1; id <= kEgtbClassCount; id++) {
    const uint64_t side0 = DeriveEntryCount(id, 0);
    const uint64_t side1 = (EgtbClassTable[id].flags & kEgtbSymmetric) ? side0 : DeriveEntryCount(id, 1);
    printf("    {%lluu, %lluu},  // %s\n", static_cast<unsigned long long>(side0),
           static_cast<unsigned long long>(side1), EgtbClassTable[id].name);
  }
  printf("};\n");
  return 0;
}
