// The command interpreter: splits CommandLineBuffer into CommandWords, matches
// word 0 against the command table in its fixed order and runs the handler.
#pragma once

#include <cstddef>

#include "control/mode_state.h"

struct SearchBlock;

// What a handler (and the interpreter) answers.
using CommandResult = int;
constexpr CommandResult kNotACommand = 0;
constexpr CommandResult kHandled = 1;
constexpr CommandResult kRefusedBusy = 2;
constexpr CommandResult kAbandonSearch = 3;
constexpr CommandResult kThinkNow = -1;

using CommandHandler = CommandResult (*)(SearchBlock* tree);

enum class CommandMatch {
  kPrefix,           // typed word equals the command word or begins it
  kExact,            // only the full word
  kExactSecondWord,  // word 1 must equal the command word ("create")
  kPrefixNotEd,      // prefix, but "ed" alone is not enough ("edit")
  kBareFen,          // no command word: word 0 holds more than three '/'
};

// What a row's command does while a search runs (ThinkingFlag or
// PonderingFlag set). A guarded line is answered without running its handler.
enum class BusyRule {
  kRuns,                // runs at once, inside the search
  kRefused,             // kRefusedBusy
  kAbandons,            // kAbandonSearch: the line waits for the search to end
  kAbandonsWithArg,     // as kAbandons; without an argument it runs (usage)
  kRefusedAtConsole,    // refused unless the interface sends it (xboard, ics)
  kRefusedWithHistory,  // refused while a game-history file is open
};

struct CommandEntry {
  const char* word;  // nullptr for the bare FEN test
  CommandMatch match;
  CommandHandler handler;
  BusyRule busy;
};

extern const CommandEntry CommandTable[];
extern const int CommandTableEntries;  // rows, the bare FEN test included

// The first table row that the words select, or nullptr.
const CommandEntry* FindCommandEntry(const char* word0, const char* word1);

CommandResult DispatchCommandLine(SearchBlock* tree);

// True while a search runs; guarded rows are then refused (BusyRule).
inline bool EngineIsBusy() { return ThinkingFlag || PonderingFlag; }

// What the row answers to its line now: kNotACommand when the handler is to
// run, else the result of its busy rule.
CommandResult BusyAnswer(const CommandEntry& entry);

// Splits CommandLineBuffer again for commands that take a file name or path:
// '/' stays inside words. Returns the new CommandWordCount.
int ResplitCommandLineForPath();

// As above with ';' kept inside words too: the file names and directory
// lists of read, load, input and the path commands.
int ResplitCommandLineForFileList();

// Where word index of the last split of CommandLineBuffer begins on the line
// itself (an index past the last word gives the line's end).
const char* CommandWordOnLine(int index);

// Whether word index as typed fits a text of size bytes: the word buffers
// keep only kWordSize - 1 characters, so a longer word is cut there.
bool CommandWordFits(int index, size_t size);

// Whether word index of the command line (split for a path) is a whole file
// name: it fits a word and no further word follows it. When not, prints one
// message and answers false: the command writes nothing.
bool IsWholeFileNameWord(int index);
