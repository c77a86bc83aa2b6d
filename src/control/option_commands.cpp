/*
 * Handles the commands that change or report engine options. Each handler reads the words already
 * split from the command line, writes a global setting and answers kHandled, even when it prints a
 * usage line instead. Plain switches and numeric levels go through two shared helpers, while
 * commands with their own rules for missing or unknown words are written out. The rating command
 * also turns the two ratings into a draw score, and the display command is driven by tables of
 * words and bits.
 */
#include "control/option_commands.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/notation.h"
#include "book/book.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/integer_argument.h"
#include "control/output.h"
#include "egtb/egtb.h"
#include "eval/parameters.h"
#include "eval/pawn_hash.h"
#include "search/search_globals.h"

namespace {

constexpr char kAlarmBell = 7;
constexpr int kWhisperOffset = 16;  // a whisper level is a kibitz level plus this
constexpr int kDrawScoreRow = 23;
constexpr int kDefaultEngineRating = 2500;
constexpr int kDefaultOpponentRating = 2300;
constexpr int kTranspositionBucketBytes = 48;
constexpr int kPawnHashEntryBytes = 32;
constexpr int kDisplayBitsMask = 0xfff;

void PrintAndFlush(const char* text) {
  // Output to a pipe is normally held in a buffer, so the flush is what lets an interface see the
  // text at once.
  fputs(text, stdout);
  fflush(stdout);
}

// Word 1 as an option: 1 "on", 0 "off", -1 anything else.
int OnOffWord() {
  if (strcmp(CommandWords[1], "on") == 0) return 1;
  if (strcmp(CommandWords[1], "off") == 0) return 0;
  return -1;
}

// The plain on/off settings: anything else prints the usage line.
template <typename T>
CommandResult SetOnOff(T* setting, T on_value, const char* usage) {
  // T is deduced from both the setting and on_value, so the two must have the same type: char for
  // the alarm, int for batch and swindle. An unknown word leaves the setting unchanged.
  const int word = OnOffWord();
  if (word < 0)
    PrintAndFlush(usage);
  else
    *setting = word ? on_value : 0;
  return kHandled;
}

// The integer settings that take one number.
CommandResult SetLevel(int* setting, int offset, const char* usage) {
  // The sum is formed in 64 bits and then clamped. With an offset of 16, a typed 2 is stored as
  // 18, and 2147483647 stays 2147483647 instead of wrapping to a negative level.
  if (CommandWordCount < 2) {
    PrintAndFlush(usage);
    return kHandled;
  }
  // The offset must not carry the largest level past the int range.
  *setting = ClampToRange(int64_t{ReadIntegerArgument(CommandWords[1])} + offset, INT_MIN, INT_MAX);
  return kHandled;
}

void AnnounceOutputForm() {
  PrintMasked(kShowGeneral, LongAlgebraicOutput ? "output moves in long algebraic format\n"
                                                : "output moves in short algebraic format\n");
}

// The draw score the ratings call for against the opponent.
int DrawScoreForRatings() {
  // A computer opponent gets 1 whatever the ratings are. Otherwise the score falls as the engine's
  // lead grows: ratings of 2500 and 2300 give d = 200 and so -20. Each limit belongs to the next
  // step, so d = 100 already gives -20 and d = 500 gives -50.
  if (ComputerOpponent) return 1;
  const int d = RatingDifference();
  if (d < 0) return 20;
  if (d < 100) return 1;
  if (d < 300) return -20;
  if (d < 500) return -30;
  return -50;
}

// One word of the display command: set tells whether the word switches its bit on or off, so an
// option takes two rows that share a bit.
struct DisplayOption {
  const char* word;
  int bit;
  bool set;
  const char* announcement;
};
// Searched from the top, and the first row that accepts the typed word wins. An abbreviation
// accepted for both "movenum" and "moves" therefore selects "movenum", and moving rows can change
// what a short form means.
const DisplayOption kDisplayOptions[] = {
    {"time", kShowTime, true, "display time for moves played in game.\n"},
    {"notime", kShowTime, false, "don't display time for moves played in game.\n"},
    {"changes", kShowChanges, true, "display PV each time it changes.\n"},
    {"nochanges", kShowChanges, false, "don't display PV each time it changes.\n"},
    {"variation", kShowVariation, true, "display PV at end of each iteration.\n"},
    {"novariation", kShowVariation, false, "don't display PV at end of each iteration.\n"},
    {"stats", kShowStats, true, "display statistics at end of each search.\n"},
    {"nostats", kShowStats, false, "don't display statistics at end of each search.\n"},
    {"extstats", kShowExtStats, true, "display extended statistics at end of each search.\n"},
    {"noextstats", kShowExtStats, false, "don't display extended statistics at end of each search.\n"},
    {"movenum", kShowMoveNumbers, true, "display move numbers in variations.\n"},
    {"nomovenum", kShowMoveNumbers, false, "don't display move numbers in variations.\n"},
    {"moves", kShowMoves, true, "display ply-1 moves as they are searched.\n"},
    {"nomoves", kShowMoves, false, "don't display ply-1 moves as they are searched.\n"},
    {"general", kShowGeneral, true, "display informational messages.\n"},
    {"nogeneral", kShowGeneral, false, "don't display informational messages.\n"},
    {"nodes", kShowNodes, true, "display ply-1 node counts after each iteration.\n"},
    {"nonodes", kShowNodes, false, "don't display ply-1 node counts after each iteration.\n"},
    {"ply1", kShowPly1, true, "display ply-1 moves/evaluations.\n"},
    {"noply1", kShowPly1, false, "don't display ply-1 moves/evaluations.\n"},
};

// The lines shown by "display *", in this order. A new display bit needs a row here as well as its
// pair above, or the listing will not mention it.
const struct {
  int bit;
  const char* text;
} kDisplayListing[] = {
    {kShowTime, "display time for moves\n"},
    {kShowChanges, "display variation when it changes.\n"},
    {kShowVariation, "display variation at end of iteration.\n"},
    {kShowStats, "display basic search stats.\n"},
    {kShowExtStats, "display extended search stats.\n"},
    {kShowMoves, "display ply-1 moves as they are searched.\n"},
    {kShowMoveNumbers, "display move numbers in variations.\n"},
    {kShowGeneral, "display general messages.\n"},
    {kShowNodes, "display ply-1 node counts every iteration.\n"},
    {kShowPly1, "display ply-1 moves and evaluations.\n"},
};

}  // namespace

// AlarmChar holds the character itself rather than a flag: 7 when on, 0 when off.
CommandResult AlarmCommand(SearchBlock*) { return SetOnOff(&AlarmChar, kAlarmBell, "usage:  alarm on|off\n"); }

CommandResult SpeechCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  speech on|off\n");
    return kHandled;
  }
  const int word = OnOffWord();
  // An unknown word changes nothing, and the line below then reports the setting as it stands.
  if (word >= 0) SpeechEnabled = static_cast<char>(word);
  PrintMasked(kShowAlways, SpeechEnabled ? "Audio output enabled\n" : "Audio output disabled\n");
  return kHandled;
}

CommandResult AnsiCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  ansi on|off\n");
    return kHandled;
  }
  const int word = OnOffWord();
  // Any word other than on or off is ignored without a message.
  if (word >= 0) AnsiOutput = word;
  return kHandled;
}

CommandResult BatchCommand(SearchBlock*) { return SetOnOff(&BatchMode, 1, "usage:  batch on|off\n"); }

CommandResult OutputCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  output long|short\n");
    return kHandled;
  }
  if (strcmp(CommandWords[1], "long") == 0)
    LongAlgebraicOutput = 1;
  else if (strcmp(CommandWords[1], "short") == 0)
    LongAlgebraicOutput = 0;
  else
    PrintAndFlush("usage:  output long|short\n");
  // Runs after a usage line too, and then reports the unchanged format.
  AnnounceOutputForm();
  return kHandled;
}

CommandResult LinelengthCommand(SearchBlock*) {
  if (CommandWordCount > 2) {
    PrintAndFlush("usage:  linelength <n>\n");
    return kHandled;
  }
  // Without a number the command only reports the current length.
  if (CommandWordCount == 2) LineLength = ReadIntegerArgument(CommandWords[1]);
  printf("line length set to %d.\n", LineLength);
  fflush(stdout);
  return kHandled;
}

CommandResult NoiseCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  noise <n>\n");
    return kHandled;
  }
  NoiseLevel = ReadIntegerArgument(CommandWords[1]);
  PrintMasked(kShowGeneral, "noise level set to %d.\n", NoiseLevel);
  return kHandled;
}

CommandResult TraceCommand(SearchBlock*) {
  PrintAndFlush("Sorry, but I can't display traces unless compiled with -DTRACE\n");
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  trace <depth>\n");
    return kHandled;
  }
  // The level is stored and echoed even though the notice above has been printed.
  TraceLevel = ReadIntegerArgument(CommandWords[1]);
  printf("trace=%d\n", TraceLevel);
  fflush(stdout);
  return kHandled;
}

CommandResult KibitzCommand(SearchBlock*) { return SetLevel(&KibitzLevel, 0, "usage:  kibitz <level>\n"); }

// Shares KibitzLevel with the kibitz command, so whichever was given last replaces the other.
// "whisper 3" stores 19, and the offset is what tells the two apart.
CommandResult WhisperCommand(SearchBlock*) {
  return SetLevel(&KibitzLevel, kWhisperOffset, "usage:  whisper <level>\n");
}

CommandResult ChannelCommand(SearchBlock*) {
  // The title may hold '/' and '='.
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  channel <n> [title]\n");
    return kHandled;
  }
  // A channel of 0 keeps the previous channel, while the title below is still replaced.
  if (const int channel = ReadIntegerArgument(CommandWords[1])) ServerChannel = channel;
  size_t n = 0;
  // Copies at most 31 characters, which leaves room for the closing zero, and drops each '*':
  // "*12*" becomes "12". Dropped characters do not count towards the limit.
  for (const char* c = CommandWords[2]; *c && n < sizeof(ServerChannelTitle) - 1; c++)
    if (*c != '*') ServerChannelTitle[n++] = *c;
  ServerChannelTitle[n] = 0;
  return kHandled;
}

CommandResult SwindleCommand(SearchBlock*) { return SetOnOff(&SwindleMode, 1, "usage:  swindle on|off\n"); }

CommandResult FlagCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  flag on|off\n");
    return kHandled;
  }
  const int word = OnOffWord();
  if (word >= 0) EndOnTimeForfeit = word;
  PrintMasked(kShowGeneral, EndOnTimeForfeit ? "end game on time forfeits\n" : "ignore time forfeits\n");
  return kHandled;
}

CommandResult RatingCommand(SearchBlock*) {
  if (CommandWordCount < 3) {
    PrintAndFlush("usage:  rating <Vorlan> <opponent>\n");
    return kHandled;
  }
  EngineRating = ReadIntegerArgument(CommandWords[1]);
  OpponentRating = ReadIntegerArgument(CommandWords[2]);
  // The defaults apply only when both ratings are 0, giving 2500 and 2300; a single 0 is kept as
  // typed.
  if (EngineRating == 0 && OpponentRating == 0) {
    EngineRating = kDefaultEngineRating;
    OpponentRating = kDefaultOpponentRating;
  }
  // Must follow the default ratings, since the helper reads the globals. It also uses
  // ComputerOpponent as it is now, so a change to that flag later does not update the stored score
  // by itself.
  const int32_t draw_score = DrawScoreForRatings();
  StorePersonalityParameter(kDrawScoreRow, &draw_score, 1);
  WriteLog("Vorlan's rating: %d.\nopponent's rating: %d.\n", EngineRating, OpponentRating);
  return kHandled;
}

CommandResult ModeCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    if (TournamentMode == 1) PrintAndFlush("tournament mode.\n");
    if (TournamentMode == 0) PrintAndFlush("normal mode.\n");
    return kHandled;
  }
  const char* word = CommandWords[1];
  // Tournament mode leaves the book weights as they were. The value 1 also makes the name command
  // skip its player lists.
  if (strcmp(word, "tournament") == 0) {
    TournamentMode = 1;
    PrintAndFlush("use 'settc' command if a game is restarted after Vorlan\n");
    PrintAndFlush("has been terminated for any reason.\n");
    PrintAndFlush("tournament mode.\n");
    return kHandled;
  }
  // A match is not a mode of its own: TournamentMode becomes 0 as for normal, and only the
  // frequency and evaluation weights differ, 0.2 and 0.1 against 1.0 and 0.5. A later "mode"
  // without a word therefore answers "normal mode."
  const bool match = strcmp(word, "match") == 0;
  if (!match && strcmp(word, "normal") != 0) PrintAndFlush("usage:  mode normal|tournament|match\n");
  TournamentMode = 0;
  BookWeightLearn = 1.0f;
  BookWeightFreq = match ? 0.2f : 1.0f;
  BookWeightEval = match ? 0.1f : 0.5f;
  PrintAndFlush("normal mode.\n");
  return kHandled;
}

CommandResult InfoCommand(SearchBlock*) {
  PrintMasked(kShowGeneral, "Vorlan version %s\n", VersionText);
  // The count is widened before the multiplication, because a large table passes 32 bits:
  // 134217728 buckets of 48 bytes are 6442450944 bytes.
  PrintMasked(kShowGeneral, "hash table memory =      %s bytes.\n",
              FormatSizeWithSuffix(static_cast<uint64_t>(TranspositionBucketCount) * kTranspositionBucketBytes, 1));
  PrintMasked(kShowGeneral, "pawn hash table memory = %s bytes.\n",
              FormatSizeWithSuffix(static_cast<uint64_t>(PawnHashEntryCount) * kPawnHashEntryBytes, 1));
  PrintMasked(kShowGeneral, "EGTB cache memory =      %s bytes.\n", FormatSizeWithSuffix(EgtbCacheSize, 1));
  // Times are in hundredths of a second, so 6000 make a minute: 9050 prints as 1 minute 30
  // seconds. State 0 has a move count in both controls, 1 is a single control for the whole game,
  // and any other value is a move-counted control followed by one for the rest of the game.
  if (SuddenDeathState == 0) {
    PrintMasked(kShowGeneral, "%d moves/%d minutes %d seconds primary time control\n", PrimaryControlMoves,
                PrimaryControlTime / 6000, (PrimaryControlTime / 100) % 60);
    PrintMasked(kShowGeneral, "%d moves/%d minutes %d seconds secondary time control\n", SecondaryControlMoves,
                SecondaryControlTime / 6000, (SecondaryControlTime / 100) % 60);
  } else if (SuddenDeathState == 1) {
    PrintMasked(kShowGeneral, " game/%d minutes primary time control\n", PrimaryControlTime / 6000);
  } else {
    PrintMasked(kShowGeneral, "%d moves/%d minutes primary time control\n", PrimaryControlMoves,
                PrimaryControlTime / 6000);
    PrintMasked(kShowGeneral, "game/%d minutes secondary time control\n", SecondaryControlTime / 6000);
  }
  // Whole seconds only: an increment of 250 prints as 2.
  if (TimeIncrement) PrintMasked(kShowGeneral, "increment %d seconds.\n", TimeIncrement / 100);
  PrintMasked(kShowGeneral, "frequency (freq)..............%4.2f\n", static_cast<double>(BookWeightFreq));
  PrintMasked(kShowGeneral, "static evaluation (eval)......%4.2f\n", static_cast<double>(BookWeightEval));
  PrintMasked(kShowGeneral, "learning (learn)..............%4.2f\n", static_cast<double>(BookWeightLearn));
  return kHandled;
}

CommandResult DisplayCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    // Without a word the command draws the board from DisplayBoardCopy and leaves the options
    // alone.
    PrintBoardDiagram(stdout, DisplayBoardCopy);
    fflush(stdout);
    return kHandled;
  }
  const char* word = CommandWords[1];
  if (strcmp(word, "*") == 0) {
    for (const auto& entry : kDisplayListing)
      if (DisplayOptions & entry.bit) fputs(entry.text, stdout);
    fflush(stdout);
    return kHandled;
  }
  for (const DisplayOption& option : kDisplayOptions) {
    if (!KeywordAbbrevMatch(option.word, word)) continue;
    // Setting adds one bit. Clearing removes it and also drops anything above the low twelve bits:
    // for a bit of 0x004, 0x10ff becomes 0x0fb.
    if (option.set)
      DisplayOptions |= option.bit;
    else
      DisplayOptions &= kDisplayBitsMask & ~option.bit;
    PrintMasked(kShowGeneral, "%s", option.announcement);
    return kHandled;
  }
  // A word that matches no row changes nothing and prints nothing, yet still counts as handled.
  return kHandled;
}
