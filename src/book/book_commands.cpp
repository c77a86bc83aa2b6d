/*
 * Carries out the console commands that configure, open, close and build the opening book.
 * BookCommand and CreateCommand split the input line into the shared CommandWords themselves,
 * while ShowCommand reads words already split by its caller. Both ways of building end in
 * HandleBookCommand; the other options change global book settings or print usage.
 */
#include "book/book_commands.h"

#include <cstring>

#include "book/book_build.h"
#include "book/book_files.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/integer_argument.h"
#include "control/loop_state.h"
#include "control/output.h"

namespace {

// The given marks replace the chosen mask entirely and are removed from the opposite one, so no
// mark is both accepted and rejected. After accepting "!" and then rejecting "!", only the reject
// mask holds it.
void BookMask(char** words, int count) {
  const int accept = count >= 4 && !strcmp(words[2], "accept");
  const int reject = count >= 4 && !strcmp(words[2], "reject");
  if (!accept && !reject) {
    PrintMasked(kShowAlways, "usage:  book mask accept|reject value\n");
    return;
  }
  const int marks = ParseMoveAnnotationMarks(words[3]);
  if (accept) {
    BookAcceptMask = marks;
    BookRejectMask &= ~marks;
  } else {
    BookRejectMask = marks;
    BookAcceptMask &= ~marks;
  }
}

}  // namespace

CommandResult BookCommand(SearchBlock* tree) {
  char** const words = CommandWords;
  const int count = CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
  // A bare "book" yields the empty option, which matches nothing below and ends in the usage text.
  const char* option = count > 1 ? words[1] : "";
  if (!strcmp(option, "create")) {
    // Only the build waits for the search; the other forms run at once.
    if (EngineIsBusy()) return kRefusedBusy;
    // The word "book" itself is words[0] here, so "book create games.pgn 40" writes book.bin, a
    // main book.
    return HandleBookCommand(tree, count, words);
  } else if (!strcmp(option, "off")) {
    CloseEveryBookFile();
  } else if (!strcmp(option, "on")) {
    ReopenBookFiles();
  } else if (!strcmp(option, "mask")) {
    BookMask(words, count);
  } else if (!strcmp(option, "random")) {
    if (count < 3) {
      PrintMasked(kShowAlways, "usage:  book random <n>\n");
    } else {
      BookRandom = ReadIntegerArgument(words[2]);
      if (BookRandom == 0)
        PrintMasked(kShowAlways, "play best book line after search.\n");
      else if (BookRandom == 1)
        PrintMasked(kShowAlways, "choose from book moves randomly (using weights.)\n");
      else
        PrintMasked(kShowAlways, "valid options are 0-1.\n");
    }
  } else if (!strcmp(option, "trigger")) {
    if (count < 3) {
      PrintMasked(kShowAlways, "usage:  book trigger <n>\n");
    } else {
      BookTrigger = ReadIntegerArgument(words[2]);
      PrintMasked(kShowAlways, "search book moves if the most popular was not played\n");
      PrintMasked(kShowAlways, "at least %d times.\n", BookTrigger);
    }
  } else if (!strcmp(option, "width")) {
    if (count < 3) {
      PrintMasked(kShowAlways, "usage:  book width <n>\n");
    } else {
      BookWidth = ReadIntegerArgument(words[2]);
      PrintMasked(kShowAlways, "choose from %d best moves.\n", BookWidth);
    }
  } else {
    PrintMasked(kShowAlways, "usage:  book [option] [filename] [maxply] [minplay]\n");
  }
  return kHandled;
}

CommandResult ShowCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  show book\n");
    fflush(stdout);
    return kHandled;
  }
  // Each call flips the setting. Any other word is ignored without a message.
  if (KeywordAbbrevMatch("book", CommandWords[1])) {
    ShowBookStatistics = !ShowBookStatistics;
    PrintMasked(kShowGeneral, ShowBookStatistics ? "show book statistics\n" : "don't show book statistics\n");
  }
  return kHandled;
}

// Here the line starts with the output name, so "start create games.pgn 40" builds start.bin.
CommandResult CreateCommand(SearchBlock* tree) {
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
  return HandleBookCommand(tree, CommandWordCount, CommandWords);
}
