/*
 * Carries out the words an xboard interface or console user sends, largely by setting mode flags
 * and game state and by printing protocol replies. The return value steers the caller: GoCommand
 * asks for a move with kThinkNow, ForceCommand in xboard mode gives up the search, and a few words
 * answer kNotACommand in the console. A ping received outside pondering and analysis leaves its
 * number in PendingPingId, and AnswerPendingPing prints the pong later. Draw and resignation
 * handlers also write ResultText when the game ends.
 */
#include "control/protocol_commands.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "board/game_side.h"
#include "board/score.h"
#include "book/book.h"
#include "control/display_state.h"
#include "control/draw_resign_state.h"
#include "control/game_commands.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "control/pgn_tags.h"
#include "control/takeback_commands.h"
#include "search/search_globals.h"

namespace {

// A resign threshold is in pawns. Beyond the mate score every threshold acts
// alike, and the resign test's centipawn product stays inside an int.
constexpr int kMaxResignPawns = kMateScore / 100 + 1;

// A MaxThreads of 0 is announced as one cpu.
int ThreadsForBanner() { return MaxThreads > 1 ? MaxThreads : 1; }

// Passes the turn only when the other side is to move, so naming the side already on turn leaves
// the position alone. Leaving force mode lets the engine play again.
CommandResult PlaySide(int side) {
  ClearPrediction();
  if (GameWtm != side) SwitchSideViaPass();
  ForceMode = 0;
  return kHandled;
}

void SetPondering(int on) {
  PonderEnabled = on;
  PrintMasked(kShowGeneral, on ? "pondering enabled.\n" : "pondering disabled.\n");
}

}  // namespace

CommandResult XboardCommand(SearchBlock*) {
  // A repeated word must not print the greeting again or undo display options changed since the
  // first one.
  if (XboardMode) return kHandled;
  // An interface may send SIGINT to get the engine's attention, and the default action would end
  // the process.
  signal(SIGINT, SIG_IGN);
  XboardMode = 1;
  // Of the display bits only the move numbers and the high bits stay.
  DisplayOptions &= kShowAlways & ~(kShowTime | kShowChanges | kShowVariation | kShowStats | kShowExtStats |
                                    kShowMoves | kShowGeneral);
  AnsiOutput = 0;
  printf("\n");
  printf("tellicsnoalias set 1 Vorlan v%s (%d cpus)\n", VersionText, ThreadsForBanner());
  printf("tellicsnoalias kibitz Hello from Vorlan v%s! (%d cpus)\n", VersionText, ThreadsForBanner());
  fflush(stdout);
  return kHandled;
}

CommandResult ProtoverCommand(SearchBlock*) {
  const int version = ReadIntegerArgument(CommandWords[1]);
  // Version 1 passes both tests without output: it is valid, but feature negotiation begins with
  // version 2.
  if (version <= 0 || version > 3) {
    PrintMasked(kShowAlways, "ERROR, bogus xboard protocol version received.\n");
  } else if (version >= 2) {
    PrintMasked(kShowAlways, "feature ping=1 setboard=1 san=1 time=1 draw=1\n");
    PrintMasked(kShowAlways, "feature sigint=0 sigterm=0 reuse=1 analyze=1\n");
    PrintMasked(kShowAlways, "feature myname=\"Vorlan-%s\" name=1\n", VersionText);
    PrintMasked(kShowAlways, "feature playother=1 colors=0\n");
    PrintMasked(kShowAlways, "feature variants=\"normal,nocastle\"\n");
    // Has to come last, because done=1 tells the interface that the feature list is complete.
    PrintMasked(kShowAlways, "feature done=1\n");
    FeaturesSent = 1;
  }
  return kHandled;
}

CommandResult RejectedCommand(SearchBlock*) {
  PrintMasked(kShowAlways, "ERROR.  feature %s rejected by xboard\n", CommandWords[1]);
  return kHandled;
}

CommandResult IcsCommand(SearchBlock*) {
  IcsMode = 1;
  // Bits outside kShowAlways are cleared as well, not just the move display.
  DisplayOptions &= kShowAlways & ~kShowMoves;
  return kHandled;
}

CommandResult PingCommand(SearchBlock*) {
  // In analysis no move is ever sent that the answer would have to follow,
  // and the game loop that answers later is not reached until `exit`.
  if (PonderingFlag || AnalyzeMode)
    PrintMasked(kShowAlways, "pong %s\n", CommandWords[1]);
  else
    PendingPingId = ReadIntegerArgument(CommandWords[1]);
  return kHandled;
}

void AnswerPendingPing() {
  // Zero means that no ping is waiting. Clearing the number after the pong makes a further call
  // print nothing.
  if (!PendingPingId) return;
  PrintMasked(kShowAlways, "pong %d\n", PendingPingId);
  PendingPingId = 0;
}

// The word has two meanings: in xboard mode it stops the engine from playing for either side, in
// the console it takes a move that replaces the last one played.
CommandResult ForceCommand(SearchBlock* tree) {
  if (XboardMode) {
    ForceMode = 1;
    return kAbandonSearch;
  }
  if (CommandWordCount < 2) {
    printf("usage:  force <move>\n");
    fflush(stdout);
    return kHandled;
  }
  ReplaceLastMove(tree, CommandWords[1]);
  return kHandled;
}

CommandResult GoCommand(SearchBlock*) {
  // The engine's name goes to the side it is to play.
  if (strncmp(GameWtm ? PgnTags.white : PgnTags.black, "Vorlan", 6) != 0) {
    // With White to move, white "Guest" and black "Vorlan 22.8 KT" trade places. A second go for
    // the same side finds the name where it belongs and swaps nothing. Whole arrays are copied,
    // terminators included.
    PgnTagTexts& t = PgnTags;
    char white[kPgnTagSize];
    memcpy(white, t.white, sizeof(white));
    memcpy(t.white, t.black, sizeof(white));
    memcpy(t.black, white, sizeof(white));
  }
  ForceMode = 0;
  return kThinkNow;
}

// Only leaves force mode. Unlike GoCommand it does not ask for a move, so the engine waits for the
// opponent's.
CommandResult PlayotherCommand(SearchBlock*) {
  ForceMode = 0;
  return kHandled;
}

CommandResult WhiteCommand(SearchBlock*) { return PlaySide(1); }
CommandResult BlackCommand(SearchBlock*) { return PlaySide(0); }

CommandResult PostCommand(SearchBlock*) {
  PostMode = 1;
  return kHandled;
}

CommandResult NopostCommand(SearchBlock*) {
  PostMode = 0;
  return kHandled;
}

CommandResult HintCommand(SearchBlock*) {
  if (HintText[0]) {
    printf("Hint: %s\n", HintText);
    fflush(stdout);
  }
  return kHandled;
}

// The book text is printed in both modes, but in the console the word still counts as no command.
CommandResult BkCommand(SearchBlock*) {
  printf("\t%s\n\n", BookMoveText);
  fflush(stdout);
  return XboardMode ? kHandled : kNotACommand;
}

CommandResult HardCommand(SearchBlock*) {
  SetPondering(1);
  return kHandled;
}

CommandResult EasyCommand(SearchBlock*) {
  SetPondering(0);
  return kHandled;
}

CommandResult DrawCommand(SearchBlock*) {
  if (CommandWordCount == 1) {
    // A bare "draw" is the opponent's offer. It is recorded even when nothing is agreed now; the
    // game is drawn here only if the engine's own offer already stands. The forms with a word set
    // the engine's draw policy instead.
    OpponentOfferedDraw = 1;
    if (EngineOfferedDraw) {
      PrintMasked(kShowAlways, "1/2-1/2 {Draw agreed}\n");
      snprintf(ResultText, sizeof(ResultText), "1/2-1/2");
    }
    return kHandled;
  }
  const char* word = CommandWords[1];
  if (strcmp(word, "accept") == 0) {
    AcceptDrawOffers = 1;
    PrintMasked(kShowGeneral, "accept draw offers\n");
  } else if (strcmp(word, "decline") == 0) {
    AcceptDrawOffers = 0;
    PrintMasked(kShowGeneral, "decline draw offers\n");
  } else if (strcmp(word, "offer") == 0) {
    OfferDraws = 1;
    PrintMasked(kShowGeneral, "offer draws\n");
  } else if (strcmp(word, "nooffer") == 0) {
    OfferDraws = 0;
    PrintMasked(kShowGeneral, "do not offer draws\n");
  } else {
    PrintMasked(kShowGeneral, "usage: draw accept|decline|offer|nooffer\n");
  }
  return kHandled;
}

CommandResult ResignCommand(SearchBlock*) {
  if (CommandWordCount == 1) {
    // The opponent resigns.
    PrintMasked(kShowAlways, EngineColor ? "result 1-0\n" : "result 0-1\n");
    // A nonzero EngineColor means the engine has White, so the opponent's resignation gives 1-0.
    snprintf(ResultText, sizeof(ResultText), EngineColor ? "1-0" : "0-1");
    return kHandled;
  }
  ResignThreshold = ClampToRange(ReadIntegerArgument(CommandWords[1]), -kMaxResignPawns, kMaxResignPawns);
  // With only a threshold given, the earlier count stays in force and is the one reported.
  if (CommandWordCount == 3) ResignCount = ReadIntegerArgument(CommandWords[2]);
  // After "resign 5 3" the message speaks of 3 consecutive moves with a score below -5. A
  // threshold of 0 turns resigning off.
  if (ResignThreshold)
    PrintMasked(kShowGeneral, "resign after %d consecutive moves with score < %d.\n", ResignCount, -ResignThreshold);
  else
    PrintMasked(kShowGeneral, "disabled resignations.\n");
  return kHandled;
}

CommandResult ResultCommand(SearchBlock*) {
  // "1/2-1/2" must stay one word: split again without '/' as a separator.
  ResplitCommandLineForPath();
  if (CommandWordCount < 2) return kHandled;
  const char* text = CommandWords[1];
  // The sign follows White: 300 for 1-0, -300 for 0-1 and 0 for a draw. Any other text returns
  // before ResultText or the book is touched.
  int learn;
  if (strcmp(text, "1-0") == 0)
    learn = 300;
  else if (strcmp(text, "0-1") == 0)
    learn = -300;
  else if (strcmp(text, "1/2-1/2") == 0)
    learn = 0;
  else
    return kHandled;
  snprintf(ResultText, sizeof(ResultText), "%s", text);
  LearnBook(learn, 0, 1, 2);
  return kHandled;
}

CommandResult WildCommand(SearchBlock* tree) {
  if (CommandWordCount < 2) {
    printf("usage:  wild <value>\n");
    fflush(stdout);
    return kHandled;
  }
  // The set-up is left to the setboard command by overwriting the input line and dispatching it
  // again, so the argument must be read before that.
  if (ReadIntegerArgument(CommandWords[1]) == 7) {
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "setboard 4k/5ppp/////PPP/3K/ w");
    DispatchCommandLine(tree);
  } else {
    printf("sorry, only wild7 implemented at present\n");
    fflush(stdout);
  }
  return kHandled;
}

CommandResult VariantCommand(SearchBlock*) {
  printf("command=[%s]\n", CommandLineBuffer);
  fflush(stdout);
  // The interface sends this word right after `new`, before any side is to
  // be played: thinking now would move out of turn. The advertised variants
  // play from positions the interface sets up itself, so nothing else is
  // needed.
  return kHandled;
}

CommandResult XboardOnlyWord(SearchBlock*) { return XboardMode ? kHandled : kNotACommand; }

CommandResult StatusCommand(SearchBlock*) {
  // In xboard mode the request gets a stat01 line even without a search to describe, hence the
  // zeros.
  if (!XboardMode) return kNotACommand;
  printf("stat01: 0 0 0 0 0\n");
  fflush(stdout);
  return kHandled;
}
