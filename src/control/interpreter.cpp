#include "control/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/perft.h"
#include "book/book.h"
#include "book/book_build.h"
#include "control/analysis.h"
#include "control/annotate.h"
#include "control/bench.h"
#include "control/egtb_commands.h"
#include "control/game_record_commands.h"
#include "control/game_state.h"
#include "control/hash_commands.h"
#include "control/help_command.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/log_commands.h"
#include "control/mode_state.h"
#include "control/opponent_commands.h"
#include "control/option_commands.h"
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
#include "control/startup.h"
#include "control/takeback_commands.h"
#include "control/test_suite.h"
#include "control/time_commands.h"
#include "eval/evaluate.h"
#include "search/transposition.h"

namespace {

const CommandEntry* current_entry = nullptr;

// Words the protocol sends that need no action here.
CommandResult IgnoredWord(SearchBlock*) { return kHandled; }

constexpr CommandMatch P = CommandMatch::kPrefix;
constexpr CommandMatch X = CommandMatch::kExact;

}  // namespace

// Fixed match order: an abbreviation selects the earliest row it begins.
const CommandEntry CommandTable[] = {
    {".", P, StatusCommand},
    {"accepted", P, IgnoredWord},
    {"adaptive", P, AdaptiveCommand},
    {"alarm", P, AlarmCommand},
    {"analyze", P, AnalyzeCommand},
    {"annotate", P, AnnotateGameFile},
    {"annotateh", P, AnnotateGameFile},
    {"annotatet", P, AnnotateGameFile},
    {"ansi", P, AnsiCommand},
    {"batch", P, BatchCommand},
    {"beep", P, XboardOnlyWord},
    {"bench", P, BenchCommand},
    {"bk", P, BkCommand},
    {"white", X, WhiteCommand},
    {"black", X, BlackCommand},
    {"bogus", P, XboardOnlyWord},
    {"bookw", X, BookwCommand},
    {"book", X, BookCommand},
    {"create", CommandMatch::kExactSecondWord, CreateCommand},
    {"channel", P, ChannelCommand},
    {"cache", P, CacheCommand},
    {"clock", P, ClockCommand},
    {"computer", P, ComputerCommand},
    {"display", P, DisplayCommand},
    {"debug", P, DebugCommand},
    {"depth", X, DepthCommand},
    {"draw", P, DrawCommand},
    {"easy", P, EasyCommand},
    {"echo", P, IgnoredWord},
    {"title", P, IgnoredWord},
    {"edit", CommandMatch::kPrefixNotEd, EditCommand},
    {"egtb", P, EgtbCommand},
    {"end", P, EndCommand},
    {"quit", P, EndCommand},
    {"eot", P, IgnoredWord},
    {"evtest", P, EvtestCommand},
    {"exit", P, ExitCommand},
    {"flag", X, FlagCommand},
    {"flip", P, FlipCommand},
    {"flop", P, FlopCommand},
    {"force", P, ForceCommand},
    {"go", P, GoCommand},
    {"move", P, GoCommand},
    {"history", P, HistoryCommand},
    {"hard", P, HardCommand},
    {"hash", P, HashCommand},
    {"hashp", P, HashpCommand},
    {"help", P, HelpCommand},
    {"hint", X, HintCommand},
    {"ics", P, IcsCommand},
    {"input", P, InputCommand},
    {"info", P, InfoCommand},
    {"kibitz", P, KibitzCommand},
    {"learn", P, LearnCommand},
    {"level", P, LevelCommand},
    {"linelength", P, LinelengthCommand},
    {"list", P, ListCommand},
    {"load", P, LoadCommand},
    {"log", P, LogCommand},
    {"smpgroup", P, SmpgroupCommand},
    {"smpmin", P, SmpminCommand},
    {"smpmt", P, SmpmtCommand},
    {"mt", P, SmpmtCommand},
    {"smpnice", P, SmpniceCommand},
    {"smproot", P, SmprootCommand},
    {"mn", P, MnCommand},
    {"mode", P, ModeCommand},
    {"name", P, NameCommand},
    {"new", P, NewCommand},
    {"noise", P, NoiseCommand},
    {"operator", P, OperatorCommand},
    {"otime", P, OtimeCommand},
    {"output", P, OutputCommand},
    {"personality", P, PersonalityCommand},
    {"logpath", P, LogpathCommand},
    {"bookpath", P, BookpathCommand},
    {"tbpath", P, TbpathCommand},
    {"perf", P, PerfCommand},
    {"perft", P, PerftCommand},
    {"pgn", P, PgnCommand},
    {"ping", X, PingCommand},
    {"playother", X, PlayotherCommand},
    {"ponder", P, PonderCommand},
    {"post", X, PostCommand},
    {"nopost", X, NopostCommand},
    {"protover", X, ProtoverCommand},
    {"random", P, XboardOnlyWord},
    {"rating", P, RatingCommand},
    {"remove", X, RemoveCommand},
    {"reset", P, ResetCommand},
    {"read", P, ReadCommand},
    {"reada", P, ReadCommand},
    {"rejected", P, RejectedCommand},
    {"resign", P, ResignCommand},
    {"result", P, ResultCommand},
    {"savegame", P, SavegameCommand},
    {"savepos", P, SavePositionCommand},
    {"scale", X, ScaleCommand},
    {"search", P, SearchMoveCommand},
    {"settc", P, SettcCommand},
    {"setboard", P, SetboardCommand},
    {nullptr, CommandMatch::kBareFen, BareFenCommand},
    {"score", P, ScoreCommand},
    {"sd", P, SdCommand},
    {"show", P, ShowCommand},
    {"sn", P, SnCommand},
    {"speech", P, SpeechCommand},
    {"st", X, StCommand},
    {"surplus", P, SurplusCommand},
    {"swindle", P, SwindleCommand},
    {"tags", P, TagsCommand},
    {"test", P, TestCommand},
    {"time", P, TimeCommand},
    {"timebook", P, TimebookCommand},
    {"timeleft", P, TimeleftCommand},
    {"trace", P, TraceCommand},
    {"tt", P, TtCommand},
    {"undo", X, UndoCommand},
    {"usage", P, UsageCommand},
    {"variant", P, VariantCommand},
    {"whisper", P, WhisperCommand},
    {"wild", P, WildCommand},
    {"white", P, WhiteCommand},  // only "whit" reaches this row
    {"xboard", P, XboardCommand},
    {"winboard", P, XboardCommand},
    {"?", P, IgnoredWord},
};
const int CommandTableEntries = sizeof(CommandTable) / sizeof(CommandTable[0]);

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
      case CommandMatch::kExactSecondWord:
        hit = strcmp(e.word, word1) == 0;
        break;
      case CommandMatch::kPrefixNotEd:
        hit = strcmp(word0, "ed") != 0 && KeywordAbbrevMatch(e.word, word0);
        break;
      case CommandMatch::kBareFen:
        hit = CountCharInText(word0, '/') > 3;
        break;
    }
    if (hit) return &e;
  }
  return nullptr;
}

CommandResult DispatchCommandLine(SearchBlock* tree) {
  const int from_console = TakeConsoleLineMark();
  // A position string keeps its slashes inside one word.
  const char* separators = CountCharInText(CommandLineBuffer, '/') >= 7 ? " \t;=" : " \t;=/";
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, separators);
  if (CommandWordCount == 0) return kHandled;
  if (CommandWords[0][0] == '#') return kHandled;
  if (CommandLineBuffer[0] == '!') {
    // Only a person at the console may run shell commands: never a file line.
    if (XboardMode || !from_console) return kHandled;
    fflush(stdout);
    if (system(CommandLineBuffer + 1) == -1) printf("unable to run the shell\n");
    return kHandled;
  }
  const CommandEntry* entry = FindCommandEntry(CommandWords[0], CommandWords[1]);
  if (!entry) return kNotACommand;
  const CommandEntry* outer = current_entry;
  current_entry = entry;
  const CommandResult result = entry->handler(tree);
  current_entry = outer;
  return result;
}

int ResplitCommandLineForPath() {
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;=");
  return CommandWordCount;
}

int ResplitCommandLineForFileList() {
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t=");
  return CommandWordCount;
}
