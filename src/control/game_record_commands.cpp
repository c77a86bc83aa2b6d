/*
 * Turns the game into text and text back into a game. Writing goes from the history records to
 * PGN, and where a record holds no move the game is replayed on a scratch search record to obtain
 * a FEN to start from. Reading takes PGN tokens from a file or the console, plays each move on the
 * given record and writes it to the history as it goes. The commands share CommandLineBuffer and
 * CommandWords with the input code, so names needed later are copied out before anything splits
 * another line.
 */
#include "control/game_record_commands.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/game_history.h"
#include "control/game_record.h"
#include "control/game_replay.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/interpreter.h"
#include "control/output.h"
#include "control/pgn_reader.h"
#include "control/pgn_tags.h"
#include "control/position_save.h"
#include "control/read_file.h"
#include "control/setup.h"
#include "control/written_file.h"
#include "search/search_globals.h"

namespace {

constexpr int kRecordText = 32;
constexpr size_t kMovetextWidth = 60;  // a movetext line is written once it reaches this
constexpr int kEchoMovesPerLine = 8;   // `read` echoes this many moves a line

void PrintAndFlush(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

void WriteTagLine(FILE* out, const char* name, const char* value) { WritePgnTagLine(out, name, value, ""); }

void WriteTagLines(FILE* out) {
  // The date written is the local date at the time of writing, not a stored tag; tm_year counts
  // from 1900 and tm_mon from 0, hence the additions.
  const time_t now = time(nullptr);
  struct tm today;
  localtime_r(&now, &today);
  char date[32];
  snprintf(date, sizeof(date), "%4d.%02d.%02d", today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
  WriteTagLine(out, "Event", PgnTags.event);
  WriteTagLine(out, "Site", PgnTags.site);
  WriteTagLine(out, "Date", date);
  WriteTagLine(out, "Round", PgnTags.round);
  WriteTagLine(out, "White", PgnTags.white);
  WriteTagLine(out, "WhiteElo", PgnTags.white_elo);
  WriteTagLine(out, "Black", PgnTags.black);
  WriteTagLine(out, "BlackElo", PgnTags.black_elo);
  WriteTagLine(out, "Result", ResultText);
}

// Collects movetext words and writes a line whenever it has grown long enough.
class MovetextLines {
 public:
  explicit MovetextLines(FILE* out) : out_(out) {}
  void Append(const char* text) {
    // Fewer than 60 characters are pending on entry, since longer lines have been flushed, so a
    // word of up to 63 fits the 256-byte line easily.
    snprintf(line_ + length_, sizeof(line_) - length_, "%s", text);
    length_ = strlen(line_);
    if (length_ >= kMovetextWidth) Flush();
  }
  void Flush() {
    fprintf(out_, "%s\n", line_);
    line_[0] = 0;
    length_ = 0;
  }
  // The rest without a newline, so the result ends the last line.
  void Finish(const char* result) { fprintf(out_, "%s%s\n", line_, result); }

 private:
  FILE* out_;
  char line_[256] = "";
  size_t length_ = 0;
};

// A search record of its own for replaying the game while block 0 may be
// searching.
SearchBlock* ScratchRecord() {
  // Allocated and zeroed at the first call, then reused for the rest of the run; callers must not
  // free it. Returns null when memory is short.
  static SearchBlock* scratch = nullptr;
  if (!scratch) {
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 1000
    // bytes would become 1127 / 128 * 128 = 1024.
    const size_t size = (sizeof(SearchBlock) + 127) / 128 * 128;
    scratch = static_cast<SearchBlock*>(aligned_alloc(128, size));
    if (!scratch) return nullptr;
    memset(static_cast<void*>(scratch), 0, size);
    scratch->ply = 1;
  }
  // The move list ends are reset at each call, so a replay does not depend on what the previous
  // one left.
  scratch->last[0] = scratch->last[1] = scratch->move_list;
  return scratch;
}

bool ConsoleLineSource(char* out, int size) {
  static char line[kInputBufferSize];
  if (TakeConsoleLine(line) < 0) return false;
  snprintf(out, static_cast<size_t>(size), "%s", line);
  return true;
}

}  // namespace

void WriteGamePgn(FILE* out) {
  WriteTagLines(out);
  const int count = GameHistoryFile ? GameHistoryRecordCount() : 0;
  char token[kRecordText];
  // A game that began with Black (its first record a pass) is written from
  // a FEN with Black to move. Any later record without a move (a pass, a
  // gap left by `mn`) has no place in movetext: the game is then written
  // from the position after the last one.
  const bool black_began = count > 0 && IsPassRecord(0);
  // Becomes the index after the last record without a move, or stays 0 if there is none. With six
  // records and a pass at index 3 it ends as 4. An opening pass is not tested, since the
  // Black-to-move case handles it.
  int first = 0;
  for (int k = black_began ? 1 : 0; k < count; k++)
    if (!ReadGameHistoryRecord(k, token, sizeof(token)) || strcmp(token, "pass") == 0) first = k + 1;
  char fen[sizeof(SetupText) + 16] = "";
  // If no scratch record can be had, the game is written from its beginning like one without gaps.
  SearchBlock* scratch = first ? ScratchRecord() : nullptr;
  if (scratch) {
    int side, number;
    // Skipping a turn at each unwritten record keeps side and move number in step with the record
    // index.
    ReplayGameRecords(scratch, first, &side, &number, RecordGap::kSkipTurn);
    char placement[128];
    FormatPositionFen(scratch, side, placement, sizeof(placement));
    // Placement and side come from the replay, followed by its fifty-move count and its move
    // number.
    snprintf(fen, sizeof(fen), "%s %d %d", placement, scratch->ply_state[0].fifty_moves, number);
  } else {
    first = black_began ? 1 : 0;
    // A stored set-up has no move counters, so "0 1" is added. A plain game from the usual start
    // leaves fen empty and gets no FEN tag.
    if (SetupText[0])
      snprintf(fen, sizeof(fen), "%s 0 1", SetupText);
    else if (black_began)
      snprintf(fen, sizeof(fen), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  }
  if (fen[0]) {
    WriteTagLine(out, "FEN", fen);
    fputs("[SetUp \"1\"]\n", out);
  }
  fputs("\n", out);
  MovetextLines lines(out);
  char word[64];
  if (scratch) {
    // The moves before that position, kept as a comment.
    bool any = false;
    // With a pass at index 3 this gives, for example, "{1. e4 e5 2. Nf3 pass} ". Unwritten records
    // are left out, and the brace opens with the first record that can be read.
    for (int k = 0; k < first; k++) {
      if (!ReadGameHistoryRecord(k, token, sizeof(token))) continue;
      if (k % 2 == 0)
        snprintf(word, sizeof(word), "%s%d. %s", any ? " " : "{", k / 2 + 1, token);
      else
        snprintf(word, sizeof(word), "%s%s", any ? " " : "{", token);
      lines.Append(word);
      any = true;
    }
    if (any) lines.Append("} ");
  }
  // An odd index is a Black move, which needs its number with three dots when it comes first:
  // index 5 gives "3... ".
  if (first % 2) {
    snprintf(word, sizeof(word), "%d... ", first / 2 + 1);
    lines.Append(word);
  }
  for (int k = first; k < count; k++) {
    if (k % 2 == 0) {
      snprintf(word, sizeof(word), "%d. ", k / 2 + 1);
      lines.Append(word);
    }
    ReadGameHistoryRecord(k, token, sizeof(token));
    snprintf(word, sizeof(word), "%s ", token);
    lines.Append(word);
  }
  lines.Finish(ResultText);
}

CommandResult SavegameCommand(SearchBlock*) {
  // The line is split anew for a path, and the name is copied before it is checked and used.
  ResplitCommandLineForPath();
  char name[kWordSize];
  snprintf(name, sizeof(name), "%s", CommandWords[1]);
  if (!IsWholeFileNameWord(1)) return kHandled;
  // Moves that never reached the game-history file cannot be written.
  if (GameHistoryRecordsLost()) {
    PrintMasked(kShowAlways, "ERROR.  moves of this game could not be kept in %s, game not saved\n", GameFileName);
    return kHandled;
  }
  // Without a name the PGN goes to standard output, which must not be closed afterwards.
  FILE* out = stdout;
  if (name[0]) {
    out = OpenWrittenFile(name, "unable to open %s for write.\n");
    if (!out) return kHandled;
  }
  WriteGamePgn(out);
  // The completion message appears only when closing the file succeeds, as buffered text may fail
  // to reach the disk until then.
  if (out != stdout && !CloseWrittenFile(out, name)) return kHandled;
  PrintAndFlush("PGN save complete.\n");
  return kHandled;
}

CommandResult PgnCommand(SearchBlock*) {
  if (CommandWordCount < 3) {
    PrintAndFlush("usage:  pgn <tag> <value>\n");
    return kHandled;
  }
  const char* name = CommandWords[1];
  // Tag names must match exactly, including case; any other name is ignored without a message.
  // These four take all the remaining words, the others only the first one.
  const bool all_words =
      !strcmp(name, "Event") || !strcmp(name, "Site") || !strcmp(name, "White") || !strcmp(name, "Black");
  const bool one_word = !strcmp(name, "Round") || !strcmp(name, "WhiteElo") || !strcmp(name, "BlackElo");
  if (!all_words && !one_word) return kHandled;
  char value[kPgnTagSize] = "";
  if (one_word) {
    snprintf(value, sizeof(value), "%s", CommandWords[2]);
  } else {
    // Every word followed by one blank; what does not fit the tag is cut.
    size_t length = 0;
    // `pgn Event Club Open` stores "Club Open " with its trailing blank. The loop stops once the
    // value is full.
    for (int i = 2; i < CommandWordCount && length < sizeof(value) - 1; i++) {
      snprintf(value + length, sizeof(value) - length, "%s ", CommandWords[i]);
      length = strlen(value);
    }
  }
  StorePgnTagText(PgnTagTextByName(name), value);
  return kHandled;
}

CommandResult TagsCommand(SearchBlock*) {
  WriteTagLines(stdout);
  fflush(stdout);
  return kHandled;
}

CommandResult HistoryCommand(SearchBlock*) {
  if (!GameHistoryFile) return kHandled;
  printf("    white       black\n");
  const int count = GameHistoryRecordCount();
  for (int k = 0; k < count; k++) {
    char token[kRecordText];
    // A record that cannot be read leaves token empty, so its column is printed blank and the
    // later moves keep their places.
    ReadGameHistoryRecord(k, token, sizeof(token));
    if (k % 2 == 0) printf("%3d", k / 2 + 1);
    printf("  %-10s", token);
    if (k % 2) printf("\n");
  }
  // With Black to move the last row holds only White's move; the dots fill Black's column and end
  // the line.
  if (!GameWtm) printf("  ...\n");
  fflush(stdout);
  return kHandled;
}

CommandResult ReadCommand(SearchBlock* tree) {
  // `reada` keeps the current position, side and move number and adds the moves there; `read`
  // starts again from the initial position.
  const bool append = strcmp(CommandWords[0], "reada") == 0;
  ResplitCommandLineForFileList();
  // The reader reuses the command buffers: keep the name.
  char name[kWordSize];
  snprintf(name, sizeof(name), "%s", CommandWords[1]);
  ClearPrediction();
  FILE* file = nullptr;
  if (name[0]) {
    file = OpenFileForReading(name, "file %s does not exist.\n");
    if (!file) return kHandled;
  } else {
    PrintAndFlush("type \"exit\" to terminate.\n");
  }
  if (!append) {
    // An old set-up must not become the start of a game without a FEN tag.
    SetupText[0] = 0;
    ResetToStartPosition(tree);
    GameWtm = 1;
    MoveNumber = 1;
  }
  NextPgnTokenFromFile(nullptr, kPgnSkipGroups);
  PgnTagsTakeEffect = 1;
  bool any_token = false, any_move = false;
  for (;;) {
    if (!file) {
      printf("read.%s(%d): ", GameWtm ? "White" : "Black", MoveNumber);
      fflush(stdout);
    }
    const int kind =
        file ? NextPgnTokenFromFile(file, kPgnSkipGroups) : NextPgnTokenFromSource(ConsoleLineSource, kPgnSkipGroups);
    // The loop ends at the end of input, at a result token, at a negative move code, or at a tag
    // line once a move has been played. A zero move code only skips the token.
    if (kind == kPgnEndOfFile) break;
    // Only the first game is read: the next one's tags end it.
    if (kind == kPgnTagLine) {
      if (any_move) break;
      continue;
    }
    any_token = true;
    if (IsResultMoveToken(CommandLineBuffer)) break;
    const MoveCode move = PgnTokenToMove(tree, CommandLineBuffer, 0, GameWtm);
    if (move < 0) break;
    if (!move) continue;
    char san[kRecordText];
    // The text is made and recorded before the move is played, because both the notation and the
    // record index belong to the position before it.
    snprintf(san, sizeof(san), "%s", MoveToShortAlgebraic(tree, move, 0, GameWtm));
    if (file) {
      printf("%s ", san);
      if (!GameWtm && MoveNumber % kEchoMovesPerLine == 0) printf("\n");
    }
    WriteGameHistoryRecord(CurrentHistoryRecordIndex(), san);
    PlayMoveAtRoot(tree, move, GameWtm);
    GameWtm = !GameWtm;
    if (GameWtm) MoveNumber++;
    // Tags count only until the first move, so those of a following game cannot change this one;
    // the flag is set again after the loop.
    if (!any_move) PgnTagsTakeEffect = 0;
    any_move = true;
  }
  PgnTagsTakeEffect = 1;
  // Input without a single movetext token leaves the time control as it was.
  if (!any_token) {
    if (file) fclose(file);
    return kHandled;
  }
  ResetMovesToTimeControl();
  RootSideToMove = !GameWtm;
  if (file) {
    printf("\n");
    fclose(file);
  }
  fflush(stdout);
  return kHandled;
}

CommandResult LoadCommand(SearchBlock* tree) {
  ResplitCommandLineForFileList();
  if (CommandWordCount < 3) {
    PrintAndFlush("usage:  load <file> <title>\n");
    return kHandled;
  }
  // Both words are copied because the loop below splits each file line into the same CommandWords.
  char name[kWordSize], title[kWordSize];
  snprintf(name, sizeof(name), "%s", CommandWords[1]);
  snprintf(title, sizeof(title), "%s", CommandWords[2]);
  FILE* file = OpenFileForReading(name, "file does not exist.\n");
  if (!file) return kHandled;
  bool titled = false;
  char line[kWordSize];
  while (fgets(line, sizeof(line), file)) {
    line[strcspn(line, "\n")] = 0;
    for (char* c = line; *c; c++)
      if (*c == '\r') *c = ' ';
    // The line goes into CommandLineBuffer because that is where DispatchCommandLine finds the
    // command to run.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
    const int words = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;\n");
    if (!words) continue;
    if (!titled) {
      // The line must begin with the word title and contain the requested text anywhere, so part
      // of a title is enough. The first setboard line after it is executed and ends the search;
      // other lines are passed over.
      titled = strcmp(CommandWords[0], "title") == 0 && strstr(CommandLineBuffer, title);
      continue;
    }
    if (strcmp(CommandWords[0], "setboard") == 0) {
      DispatchCommandLine(tree);
      break;
    }
  }
  fclose(file);
  return kHandled;
}

CommandResult InputCommand(SearchBlock*) {
  ResplitCommandLineForFileList();
  if (CommandWordCount < 2) {
    PrintAndFlush("usage:  input <filename>\n");
    return kHandled;
  }
  bool is_directory = false;
  FILE* file = OpenFileForReading(CommandWords[1], "file does not exist.\n", &is_directory);
  // A directory changes nothing: the current input goes on.
  if (is_directory) return kHandled;
  // The stream stays open here, as later input is to be read from it.
  SwitchInputStream(file);
  return kHandled;
}
