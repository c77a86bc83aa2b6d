/*
 * Edits and prints the player lists, which are heap copies of names in fixed slot arrays where a
 * null pointer marks an empty slot. ListCommand picks the list from its first argument, then works
 * through the remaining words from left to right. In the P list a book or personality item goes to
 * the entry last added by the same command. The two path arrays share the name's slot index, so a
 * slot is filled and freed as a unit.
 */
#include "control/player_list.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/game_state.h"
#include "control/output.h"

PlayerLists PlayerList = {};

namespace {

// Indexed by PlayerListKind, so the order must stay that of the enum.
const char* const kKindWords[] = {"AK", "B", "C", "GM", "IM", "P"};
constexpr int kMaxPathLength = 255;  // a longer path counts as a file that cannot be opened

void FreeText(char** text) {
  // free accepts null, so clearing a slot that is already empty does no harm.
  free(*text);
  *text = nullptr;
}

// Empties a slot; a special player's paths go with it.
void FreeSlot(int kind, int slot) {
  FreeText(&PlayerList.names[kind][slot]);
  if (kind == kListP) {
    FreeText(&PlayerList.book_path[slot]);
    FreeText(&PlayerList.personality_path[slot]);
  }
}

char* CopyText(const char* text) {
  const size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(size));
  if (copy) memcpy(copy, text, size);
  return copy;
}

bool Readable(const char* path) {
  if (strlen(path) > static_cast<size_t>(kMaxPathLength)) return false;
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

void ShowList(int kind) {
  PrintMasked(kShowGeneral, "%s List:\n", kKindWords[kind]);
  for (int slot = 0; slot < kPlayerListSlots; slot++) {
    const char* name = PlayerList.names[kind][slot];
    if (!name) continue;
    PrintMasked(kShowGeneral, "%s", name);
    if (kind == kListP && PlayerList.book_path[slot])
      PrintMasked(kShowGeneral, "  book=%s", PlayerList.book_path[slot]);
    if (kind == kListP && PlayerList.personality_path[slot])
      PrintMasked(kShowGeneral, "  personality=%s", PlayerList.personality_path[slot]);
    PrintMasked(kShowGeneral, "\n");
  }
}

// Adds name in the first empty slot; answers the slot, or -1 when full.
int AddPlayer(int kind, const char* name) {
  // A name already present only draws a warning and is still stored in a slot of its own;
  // FindPlayer then answers the lower of the two slots.
  if (FindPlayer(kind, name) >= 0)
    PrintMasked(kShowGeneral, "Warning: %s is already in %s list.\n", name, kKindWords[kind]);
  for (int slot = 0; slot < kPlayerListSlots; slot++) {
    if (PlayerList.names[kind][slot]) continue;
    PlayerList.names[kind][slot] = CopyText(name);
    if (!PlayerList.names[kind][slot]) break;
    PrintMasked(kShowGeneral, "%s added to %s list.\n", name, kKindWords[kind]);
    return slot;
  }
  PrintMasked(kShowGeneral, "ERROR!  %s list is full at %d entries\n", kKindWords[kind], kPlayerListSlots);
  return -1;
}

}  // namespace

int FindPlayer(int kind, const char* name) {
  // Servers and interfaces send a name in whatever case its owner chose.
  for (int slot = 0; slot < kPlayerListSlots; slot++)
    if (PlayerList.names[kind][slot] && strcasecmp(PlayerList.names[kind][slot], name) == 0) return slot;
  return -1;
}

CommandResult ListCommand(SearchBlock*) {
  // Book and personality file names may hold '/'.
  ResplitCommandLineForPath();
  int kind = 0;
  while (kind < kPlayerListKinds && strcmp(CommandWords[1], kKindWords[kind]) != 0) kind++;
  if (kind == kPlayerListKinds) {
    printf("usage:  list AK|B|C|GM|IM|P|SP +name1 -name2 etc\n");
    fflush(stdout);
    return kHandled;
  }
  if (CommandWordCount < 3) {
    ShowList(kind);
    return kHandled;
  }
  int current = -1;  // the P list entry that book and personality items belong to
  for (int i = 2; i < CommandWordCount; i++) {
    const char* item = CommandWords[i];
    const bool path_item = strcmp(item, "book") == 0 || strcmp(item, "personality") == 0;
    // The sign is tested before the words, so "+clear" adds a player called clear, while a bare
    // "clear" empties the list.
    if (item[0] == '-') {
      const int slot = FindPlayer(kind, item + 1);
      // A name that is not in the list is passed over without a message.
      if (slot < 0) continue;
      FreeSlot(kind, slot);
      // Without this, a following book item would attach its path to a slot that no longer has a
      // name.
      if (slot == current) current = -1;
      PrintMasked(kShowGeneral, "%s removed from %s list.\n", item + 1, kKindWords[kind]);
    } else if (item[0] == '+') {
      const int slot = AddPlayer(kind, item + 1);
      if (kind == kListP && slot >= 0) current = slot;
    } else if (strcmp(item, "clear") == 0) {
      for (int slot = 0; slot < kPlayerListSlots; slot++) FreeSlot(kind, slot);
      current = -1;
    } else if (path_item && kind == kListP && current >= 0) {
      const bool book = item[0] == 'b';
      const char* file = CommandWords[++i];
      char path[kInputBufferSize];
      // The extension is added only when missing: "start" becomes "start.bin" under BookDirectory,
      // and "start.bin" stays as typed. A personality path gets no directory in front.
      if (book)
        snprintf(path, sizeof(path), strstr(file, ".bin") ? "%s/%s" : "%s/%s.bin", BookDirectory, file);
      else
        snprintf(path, sizeof(path), strstr(file, ".cpf") ? "%s" : "%s.cpf", file);
      // Tested before the stored path is touched, so a file that cannot be opened leaves the
      // entry's earlier path in place. The words after it are then not processed.
      if (!Readable(path)) {
        PrintMasked(kShowAlways,
                    book ? "ERROR  book file %s can not be opened\n" : "ERROR  personality file %s can not be opened\n",
                    path);
        break;
      }
      char** stored = book ? &PlayerList.book_path[current] : &PlayerList.personality_path[current];
      // A second book or personality item for the same entry replaces the first, whose text must
      // be released before the pointer is overwritten.
      FreeText(stored);
      *stored = CopyText(path);
    } else {
      printf("error, name must be preceeded by +/- flag.\n");
      fflush(stdout);
    }
  }
  return kHandled;
}
