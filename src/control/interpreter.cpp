/*
 * Turns the text in CommandLineBuffer into a handler call. DispatchCommandLine splits the line
 * into CommandWords, filters out empty lines, # lines and shell escapes, takes the first matching
 * row of CommandTable, asks BusyAnswer whether a running search allows it, and then calls the
 * row's handler. The helpers at the end are for file name arguments: they split the unchanged line
 * again with fewer separators or look at it directly. They depend on line_separators naming the
 * set that produced the present words.
 */
#include "control/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/perft.h"
#include "book/book.h"
#include "book/book_commands.h"
#include "control/analysis.h"
#include "control/annotate.h"
#include "control/bench.h"
#include "control/egtb_commands.h"
#include "control/file_state.h"
#include "control/game_record_commands.h"
#include "control/game_state.h"
#include "control/hash_commands.h"
#include "control/help_command.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/log_commands.h"
#include "control/mode_state.h"
#include "control/new_game.h"
#include "control/opponent_commands.h"
#include "control/option_commands.h"
#include "control/output.h"
#include "control/perft_commands.h"
#include "control/personality_commands.h"
#include "control/player_list.h"
#include "control/ponder_command.h"
#include "control/position_save.h"
#include "control/program_exit.h"
#include "control/protocol_commands.h"
#include "control/score_command.h"
#include "control/search_command.h"
#include "control/setup_commands.h"
#include "control/smp_commands.h"
#include "control/takeback_commands.h"
#include "control/test_suite.h"
#include "control/time_commands.h"
#include "eval/evaluate.h"
#include "search/transposition.h"

namespace {

// Words the protocol sends that need no action here.
CommandResult IgnoredWord(SearchBlock*) { return kHandled; }

constexpr BusyRule Run = BusyRule::kRuns;
constexpr BusyRule Refuse = BusyRule::kRefused;
constexpr BusyRule Abandon = BusyRule::kAbandons;
// P accepts any beginning of the row's word and X only the whole word: "has" runs `hash`, but
// "hin" does not reach `hint`.
constexpr CommandMatch P = CommandMatch::kPrefix;
constexpr CommandMatch X = CommandMatch::kExact;

// An ordinary line; a FEN or a file name keeps its '/'; a file list its ';'.
constexpr char kWordSeparators[] = " \t;=/";
constexpr char kPathSeparators[] = " \t;=";
constexpr char kFileListSeparators[] = " \t=";

// The separators of the last split, so that a word can be found on the line.
const char* line_separators = kWordSeparators;

// Splits of the command line have to go through here, so that line_separators keeps matching
// CommandWords; CommandWordOnLine would otherwise count words by other rules. The words are
// overwritten in place, so text left in CommandWords by an earlier split is gone afterwards.
int SplitCommandLine(const char* separators) {
  line_separators = separators;
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, separators);
  return CommandWordCount;
}

}  // namespace

// Fixed match order: an abbreviation selects the earliest row it begins. The
// last column is what the row does while a search runs.
const CommandEntry CommandTable[] = {
    {".", P, StatusCommand, Run},
    {"accepted", P, IgnoredWord, Run},
    {"adaptive", P, AdaptiveCommand, Run},
    {"alarm", P, AlarmCommand, Run},
    {"analyze", P, AnalyzeCommand, Refuse},
    {"annotate", P, AnnotateGameFile, Refuse},
    {"annotateh", P, AnnotateGameFile, Refuse},
    {"annotatet", P, AnnotateGameFile, Refuse},
    {"ansi", P, AnsiCommand, Run},
    {"batch", P, BatchCommand, Run},
    {"beep", P, XboardOnlyWord, Run},
    {"bench", P, BenchCommand, Refuse},
    {"bk", P, BkCommand, Run},
    {"white", X, WhiteCommand, Refuse},
    {"black", X, BlackCommand, Refuse},
    {"bogus", P, XboardOnlyWord, Run},
    {"bookw", X, BookwCommand, Run},
    {"book", X, BookCommand, Run},
    {"create", CommandMatch::kExactSecondWord, CreateCommand, Refuse},
    {"channel", P, ChannelCommand, Run},
    {"cache", P, CacheCommand, Refuse},
    {"clock", P, ClockCommand, Run},
    {"computer", P, ComputerCommand, Run},
    {"display", P, DisplayCommand, Run},
    {"debug", P, DebugCommand, Refuse},  // writes block 0's move list
    {"depth", X, DepthCommand, Run},
    {"draw", P, DrawCommand, Run},
    {"easy", P, EasyCommand, Refuse},
    {"echo", P, IgnoredWord, Run},
    {"title", P, IgnoredWord, Run},
    {"edit", CommandMatch::kPrefixNotEd, EditCommand, Refuse},
    {"egtb", P, EgtbCommand, Refuse},
    {"end", P, EndCommand, Run},
    {"quit", P, EndCommand, Run},
    {"eot", P, IgnoredWord, Run},
    {"evtest", P, EvtestCommand, Refuse},
    {"exit", P, ExitCommand, Run},
    {"flag", X, FlagCommand, Run},
    {"flip", P, FlipCommand, Refuse},
    {"flop", P, FlopCommand, Refuse},
    {"force", P, ForceCommand, Abandon},
    {"go", P, GoCommand, Refuse},
    {"move", P, GoCommand, Refuse},
    {"history", P, HistoryCommand, Run},
    {"hard", P, HardCommand, Run},
    {"hash", P, HashCommand, Refuse},
    {"hashp", P, HashpCommand, Refuse},
    {"help", P, HelpCommand, Run},
    {"hint", X, HintCommand, Run},
    {"ics", P, IcsCommand, Run},
    {"input", P, InputCommand, Refuse},
    {"info", P, InfoCommand, Run},
    {"kibitz", P, KibitzCommand, Run},
    {"learn", P, LearnCommand, Run},
    {"level", P, LevelCommand, Run},
    {"linelength", P, LinelengthCommand, Run},
    {"list", P, ListCommand, Run},
    {"load", P, LoadCommand, Refuse},
    {"log", P, LogCommand, Run},
    {"smpgroup", P, SmpgroupCommand, Run},
    {"smpmin", P, SmpminCommand, Run},
    {"smpmt", P, SmpmtCommand, BusyRule::kAbandonsWithArg},  // carried out after the search
    {"mt", P, SmpmtCommand, BusyRule::kAbandonsWithArg},
    {"smpnice", P, SmpniceCommand, Run},
    {"smproot", P, SmprootCommand, Run},
    {"mn", P, MnCommand, Run},
    {"mode", P, ModeCommand, Run},
    {"name", P, NameCommand, Run},
    {"new", P, NewCommand, Run},
    {"noise", P, NoiseCommand, Run},
    {"operator", P, OperatorCommand, Run},
    {"otime", P, OtimeCommand, Run},
    {"output", P, OutputCommand, Run},
    {"personality", P, PersonalityCommand, Run},
    {"logpath", P, LogpathCommand, Run},
    {"bookpath", P, BookpathCommand, Run},
    {"tbpath", P, TbpathCommand, Run},
    {"perf", P, PerfCommand, Refuse},
    {"perft", P, PerftCommand, Refuse},
    {"pgn", P, PgnCommand, Run},
    {"ping", X, PingCommand, Run},
    {"playother", X, PlayotherCommand, Run},
    {"ponder", P, PonderCommand, Refuse},
    {"post", X, PostCommand, Run},
    {"nopost", X, NopostCommand, Run},
    {"protover", X, ProtoverCommand, Run},
    {"random", P, XboardOnlyWord, Run},
    {"rating", P, RatingCommand, Run},
    {"remove", X, RemoveCommand, Refuse},
    {"reset", P, ResetCommand, BusyRule::kRefusedWithHistory},
    {"read", P, ReadCommand, Refuse},
    {"reada", P, ReadCommand, Refuse},
    {"rejected", P, RejectedCommand, Run},
    {"resign", P, ResignCommand, Run},
    {"result", P, ResultCommand, Run},
    {"savegame", P, SavegameCommand, Run},
    {"savepos", P, SavePositionCommand, Refuse},
    {"scale", X, ScaleCommand, Refuse},
    {"search", P, SearchMoveCommand, Refuse},
    {"settc", P, SettcCommand, Refuse},
    {"setboard", P, SetboardCommand, Refuse},
    {nullptr, CommandMatch::kBareFen, BareFenCommand, Refuse},
    {"score", P, ScoreCommand, Run},
    {"sd", P, SdCommand, Run},
    {"show", P, ShowCommand, Run},
    {"sn", P, SnCommand, Run},
    {"speech", P, SpeechCommand, Run},
    {"st", X, StCommand, Run},
    {"surplus", P, SurplusCommand, Run},
    {"swindle", P, SwindleCommand, Run},
    {"tags", P, TagsCommand, Run},
    {"test", P, TestCommand, Refuse},
    {"time", P, TimeCommand, BusyRule::kRefusedAtConsole},
    {"timebook", P, TimebookCommand, Run},
    {"timeleft", P, TimeleftCommand, Run},
    {"trace", P, TraceCommand, Run},
    {"tt", P, TtCommand, Run},
    {"undo", X, UndoCommand, Refuse},
    {"usage", P, UsageCommand, Run},
    {"variant", P, VariantCommand, Refuse},
    {"whisper", P, WhisperCommand, Run},
    {"wild", P, WildCommand, Run},
    {"white", P, WhiteCommand, Refuse},  // only "whit" reaches this row
    {"xboard", P, XboardCommand, Run},
    {"winboard", P, XboardCommand, Run},
    {"?", P, IgnoredWord, Run},
};
const int CommandTableEntries = sizeof(CommandTable) / sizeof(CommandTable[0]);

// kNotACommand here means that there is no objection and the handler may run; with no search
// running, each rule ends there. The line must be split already, as one rule counts its words.
CommandResult BusyAnswer(const CommandEntry& entry) {
  const bool busy = EngineIsBusy();
  switch (entry.busy) {
    case BusyRule::kRuns:
      break;
    case BusyRule::kRefused:
      if (busy) return kRefusedBusy;
      break;
    case BusyRule::kAbandons:
      if (busy) return kAbandonSearch;
      break;
    // During a search "mt 4" has two words and gives kAbandonSearch, while a bare "mt" goes
    // straight to its handler.
    case BusyRule::kAbandonsWithArg:
      if (busy && CommandWordCount >= 2) return kAbandonSearch;
      break;
    case BusyRule::kRefusedAtConsole:
      if (busy && !XboardMode && !IcsMode) return kRefusedBusy;
      break;
    case BusyRule::kRefusedWithHistory:
      if (busy && GameHistoryFile) return kRefusedBusy;
      break;
  }
  return kNotACommand;
}

// Stops at the first hit from the top, so a new row takes over the abbreviations it shares with
// rows below it. "t" lands on `title`, which comes before `time`; "hashp" passes `hash`, because
// the typed word is longer than that row's. word0 must not be empty: an empty word counts as a
// beginning of any keyword and would select the first row.
const CommandEntry* FindCommandEntry(const char* word0, const char* word1) {
  for (int i = 0; i < CommandTableEntries; i++) {
    const CommandEntry& e = CommandTable[i];
    bool hit = false;
    switch (e.match) {
      case CommandMatch::kPrefix:
        hit = KeywordAbbrevMatch(e.word, word0);
        break;
      case CommandMatch::kExact:
        hit = strcmp(e.word, word0) == 0;
        break;
      // The second word decides, and the first can be anything no earlier row claims: "games.pgn
      // create" arrives here, but "book create" stops at `book`.
      case CommandMatch::kExactSecondWord:
        hit = strcmp(e.word, word1) == 0;
        break;
      case CommandMatch::kPrefixNotEd:
        hit = strcmp(word0, "ed") != 0 && KeywordAbbrevMatch(e.word, word0);
        break;
      // This row's word is nullptr, so it must not reach the string compares above. Four slashes
      // in the first word are enough, but a line with fewer than seven was split at its slashes
      // and cannot show them here.
      case CommandMatch::kBareFen:
        hit = CountCharInText(word0, '/') > 3;
        break;
    }
    if (hit) return &e;
  }
  return nullptr;
}

CommandResult DispatchCommandLine(SearchBlock* tree) {
  // Taken before any return, so this line uses up the mark even if it is empty or a comment. A
  // line that a handler dispatches in turn then counts as not typed at the console, unless it was
  // freshly read there.
  const int from_console = TakeConsoleLineMark();
  // A position string keeps its slashes inside one word.
  const char* separators = CountCharInText(CommandLineBuffer, '/') >= 7 ? kPathSeparators : kWordSeparators;
  SplitCommandLine(separators);
  if (CommandWordCount == 0) return kHandled;
  if (CommandWords[0][0] == '#') return kHandled;
  if (CommandLineBuffer[0] == '!') {
    // Only a person at the console may run shell commands: never a file line.
    if (XboardMode || !from_console) return kHandled;
    // Output still buffered here could otherwise appear after the shell command's own.
    fflush(stdout);
    if (system(CommandLineBuffer + 1) == -1) printf("unable to run the shell\n");
    return kHandled;
  }
  // The split empties unused words, so CommandWords[1] is an empty string on a one-word line and
  // can be compared.
  const CommandEntry* entry = FindCommandEntry(CommandWords[0], CommandWords[1]);
  if (!entry) return kNotACommand;
  if (const CommandResult refusal = BusyAnswer(*entry)) return refusal;
  return entry->handler(tree);
}

// For arguments that are paths: "savegame games/a.pgn" is first split into three words and becomes
// two here, with "games/a.pgn" as word 1. It therefore has to run before the arguments or
// CommandWordCount are used.
int ResplitCommandLineForPath() { return SplitCommandLine(kPathSeparators); }

int ResplitCommandLineForFileList() { return SplitCommandLine(kFileListSeparators); }

// Finds a word on the line itself, where it is not cut to 127 characters as in CommandWords. The
// result points into CommandLineBuffer and runs on to the end of the line, not of the word; an
// index past the last word gives an empty string.
const char* CommandWordOnLine(int index) {
  const char* p = CommandLineBuffer + strspn(CommandLineBuffer, line_separators);
  for (int i = 0; i < index && *p; i++) {
    p += strcspn(p, line_separators);
    p += strspn(p, line_separators);
  }
  return p;
}

// Measured on the line, because the split shortens a long word silently. The strict comparison
// leaves room for the terminator: with size 128, 127 characters fit and 128 do not.
bool CommandWordFits(int index, size_t size) { return strcspn(CommandWordOnLine(index), line_separators) < size; }

// Checks that the word is uncut and the last on the line. With index 1, "savegame my game.pgn" has
// three words and is rejected with a message. A missing word passes, so a caller that needs one
// has to test CommandWordCount itself. The answer depends on the last split: under the ordinary
// separators "games/a.pgn" counts as two words.
bool IsWholeFileNameWord(int index) {
  if (!CommandWordFits(index, kWordSize)) {
    PrintMasked(kShowAlways, "ERROR.  file name longer than %d characters, nothing written\n", kWordSize - 1);
    return false;
  }
  if (CommandWordCount <= index + 1) return true;
  // Show what was typed from the name on, without the line's trailing blanks.
  const char* from = CommandWordOnLine(index);
  int length = static_cast<int>(strlen(from));
  while (length > 0 && strchr(" \t", from[length - 1])) length--;
  PrintMasked(kShowAlways, "ERROR.  \"%.*s\" is not one file name, nothing written\n", length, from);
  return false;
}
