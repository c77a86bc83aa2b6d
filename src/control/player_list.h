// The player lists that `name` looks the opponent up in (auto-kibitz,
// computers, titled and special players) and the `list` command that edits
// them. Special players carry a start book and a personality file.
#pragma once

#include "control/interpreter.h"

enum PlayerListKind : int { kListAK, kListB, kListC, kListGM, kListIM, kListP, kPlayerListKinds };
constexpr int kPlayerListSlots = 128;

struct PlayerLists {
  char* names[kPlayerListKinds][kPlayerListSlots];  // allocated texts, null when empty
  char* book_path[kPlayerListSlots];                // the P list's start books
  char* personality_path[kPlayerListSlots];         // the P list's personality files
};
extern PlayerLists PlayerList;

// Slot of the first entry equal to name whatever the case of its letters, or -1.
int FindPlayer(int kind, const char* name);

CommandResult ListCommand(SearchBlock* tree);
