#include "control/annotate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "book/book_files.h"
#include "control/annotation_output.h"
#include "control/game_history.h"
#include "control/game_record.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/integer_argument.h"
#include "control/output.h"
#include "control/pgn_reader.h"
#include "control/pgn_tags.h"
#include "control/read_file.h"
#include "control/setup.h"
#include "control/time_commands.h"
#include "control/written_file.h"
#include "eval/parameters.h"
#include "search/iterate.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/transposition.h"

namespace {

constexpr int kMinArguments = 6;  // the command word and five arguments
constexpr int kMaxBestMoves = 100;
constexpr int kDefaultLastMove = 999;
constexpr int kLaterTimeFactor = 3;  // later searches of one move get this many times the limit
constexpr int kMinAnnotatedDepth = 2;
constexpr int kNoPlayedValue = -999999;
constexpr int kMaxMargin = 100000;  // centipawns, beyond any score
constexpr int kNameRoom = kWordSize + 8;
constexpr size_t kEscapedRoom = 2048;

enum SideChoice : int { kChooseBlack = 0, kChooseWhite = 1, kChooseBoth = 2, kChooseByName = 3, kChooseInvalid = 4 };
constexpr int kNoSide = -1;  // a game that does not involve the named player

// The value is seen from the mover's side, so larger is better for the mover.
struct SearchedLine {
  int value;
  VariationPath line;
};

// The settings of one command and the state of the game being annotated.
struct Annotation {
  AnnotationKind kind;
  const char* br;
  FILE* out;
  char player[kWordSize];
  SideChoice choice;
  int first_move, last_move;
  bool until_first_annotation;  // "n-b": from move n to the first annotated move
  int margin;
  int time;
  int best_count;  // 1..100
  bool early_stop;
  int user_depth;
  int annotated_games;
  // Per game.
  int annotate_side;  // 0, 1, 2 both, or kNoSide
  bool line_broken;
  bool game_done;  // "n-b" reached its annotated move
  int move_depth;  // depth of this move's first best-move search, 0 none
};

// Filled in search order; each search leaves out the root moves found by the earlier ones.
SearchedLine BestLines[kMaxBestMoves];
SearchedLine PlayedLine;

const char* Escaped(const Annotation& a, const char* text) {
  // Four buffers used in turn let one fprintf hold four escaped texts, as the LaTeX title line
  // does. A fifth call overwrites the first text.
  static char buffers[4][kEscapedRoom];
  static int next = 0;
  char* out = buffers[next];
  next = (next + 1) % 4;
  return EscapeAnnotationText(a.kind, text, out, kEscapedRoom);
}

// A move number of the range argument; out-of-range text saturates.
int ReadMoveNumber(const char* text) {
  const int value = ReadIntegerArgument(text);
  return value < 0 ? 0 : value > kDefaultLastMove ? kDefaultLastMove : value;
}

// "12" runs from move 12 to 999, "12-20" includes both ends, and "12-b" goes from 12 to the first
// annotated move.
void ReadRange(const char* text, Annotation& a) {
  a.first_move = ReadMoveNumber(text);
  a.last_move = kDefaultLastMove;
  a.until_first_annotation = false;
  const char* dash = strchr(text, '-');
  if (!dash) return;
  if (strchr(dash + 1, 'b'))
    a.until_first_annotation = true;
  else
    a.last_move = ReadMoveNumber(dash + 1);
}

// The limits are checked while the value is still a double, because converting one that doesn't
// fit an int is undefined. NaN would fail both comparisons, so it is handled first. Text without a
// number counts as 0; "1.5" with a scale of 100 gives 150.
int ClampedScaled(const char* text, double scale, int low, int high) {
  const double value = atof(text) * scale;
  if (std::isnan(value)) return low > 0 ? low : 0;
  if (value <= low) return low;
  if (value >= high) return high;
  return static_cast<int>(value);
}

// Length decides first: three or more characters are a player's name, so shorter text has to be
// one of the colour codes.
SideChoice ReadSideChoice(const char* text) {
  if (strlen(text) >= 3) return kChooseByName;
  if (!strcmp(text, "w")) return kChooseWhite;
  if (!strcmp(text, "b")) return kChooseBlack;
  if (!strcmp(text, "wb") || !strcmp(text, "bw")) return kChooseBoth;
  return kChooseInvalid;
}

// "annotating ..." for the header and the LaTeX close, or nullptr.
const char* SideChoiceText(const Annotation& a, char* out, size_t size) {
  if (a.choice == kChooseByName) {
    snprintf(out, size, "annotating for player %s", Escaped(a, a.player));
    return out;
  }
  if (a.choice == kChooseBoth) return "annotating both black and white moves.";
  if (a.choice == kChooseBlack) return "annotating only black moves.";
  if (a.choice == kChooseWhite) return "annotating only white moves.";
  return nullptr;
}

// The PGN tag writer gets the value as it is; for the other formats it is escaped here.
void WriteHeaderTag(const Annotation& a, const char* name, const char* value) {
  if (a.kind == kAnnotatePgn)
    WritePgnTagLine(a.out, name, value, "");
  else
    fprintf(a.out, "[%s \"%s\"]%s\n", name, Escaped(a, value), a.br);
}

void WriteGameHeader(Annotation& a) {
  FILE* out = a.out;
  if (a.kind == kAnnotateTex) {
    fprintf(out, "\\textbf{\\sc %s %s -- %s %s}%s\n", Escaped(a, PgnTags.white), Escaped(a, PgnTags.white_elo),
            Escaped(a, PgnTags.black), Escaped(a, PgnTags.black_elo), a.br);
    fprintf(out, "{\\em %s, %s}%s\n", Escaped(a, PgnTags.site), Escaped(a, PgnTags.date), a.br);
    fprintf(out, "{\\small %s, Round: %s}%s\n", Escaped(a, PgnTags.event), Escaped(a, PgnTags.round), a.br);
    fprintf(out, "\\begin{mainline}{%s}{Vorlan v%s}\n", Escaped(a, ResultText), VersionText);
    return;
  }
  const struct {
    const char* name;
    const char* value;
  } tags[] = {{"Event", PgnTags.event}, {"Site", PgnTags.site},          {"Date", PgnTags.date},
              {"Round", PgnTags.round}, {"White", PgnTags.white},        {"WhiteElo", PgnTags.white_elo},
              {"Black", PgnTags.black}, {"BlackElo", PgnTags.black_elo}, {"Result", ResultText}};
  for (const auto& tag : tags) WriteHeaderTag(a, tag.name, tag.value);
  // A game set up by its FEN tag is unreadable without the position.
  if (SetupText[0]) {
    char fen[sizeof(SetupText) + 32];
    snprintf(fen, sizeof(fen), "%s %d %d", SetupText, block0->ply_state[0].fifty_moves, MoveNumber);
    WriteHeaderTag(a, "FEN", fen);
    WriteHeaderTag(a, "SetUp", "1");
  }
  char version[64];
  snprintf(version, sizeof(version), "Vorlan v%s", VersionText);
  WriteHeaderTag(a, "Annotator", version);
  char choice[kEscapedRoom + 32];
  if (const char* text = SideChoiceText(a, choice, sizeof(choice))) fprintf(out, "{%s}%s\n", text, a.br);
  fprintf(out, "{using a scoring margin of %s pawns.}%s\n", FormatScorePawns(a.margin, 1), a.br);
  fprintf(out, "{search time limit is %s}%s\n%s\n", FormatClockCompact(static_cast<unsigned>(a.time)), a.br, a.br);
}

void WriteGameEnd(Annotation& a) {
  FILE* out = a.out;
  fprintf(out, "\n       %s %s\n", Escaped(a, ResultText), a.br);
  if (a.kind == kAnnotateHtml) fprintf(out, "%s\n", a.br);
  if (a.kind != kAnnotateTex) return;
  WriteTexBoardDiagram(block0, GameWtm, out);
  fputs("\\end{mainline}\n", out);
  fputs("\\begin{flushright}{\\small ", out);
  char choice[kEscapedRoom + 32];
  if (const char* text = SideChoiceText(a, choice, sizeof(choice))) fprintf(out, "%s%s\n", text, a.br);
  fprintf(out, "using a scoring margin of %s pawns.%s\n", FormatScorePawns(a.margin, 1), a.br);
  fprintf(out, "search time limit is %s%s\n", FormatClockCompact(static_cast<unsigned>(a.time)), a.br);
  fputs(" } \\end{flushright}\n", out);
}

// One search of block 0's position for mover that stands alone: no earlier
// line to start from and an empty transposition table.
int SearchAlone(int mover, int time, int depth_cap, int root_list_ready) {
  block0->ply_state[1] = block0->ply_state[0];
  SavedPrincipalVariation.length = 0;
  SavedPrincipalVariation.depth = 0;
  FixedMoveTime = time;
  IterationDepthCap = depth_cap;
  WipeHashTables();
  ThinkingFlag = 1;
  const int value = RunIterativeDeepening(mover, kTimeAnnotate, root_list_ready);
  ThinkingFlag = 0;
  return value;
}

// Closes the gap without changing the order, then clears what the last search left in the entries.
// The first remaining move leads the next search and the rest are marked late.
void RemoveRootMove(MoveCode move) {
  int kept = 0;
  for (int i = 0; i < RootMoveCount; i++)
    if (RootMoveTable[i].move != move) RootMoveTable[kept++] = RootMoveTable[i];
  RootMoveCount = kept;
  for (int i = 0; i < RootMoveCount; i++) {
    RootMoveTable[i].nodes = 0;
    RootMoveTable[i].status = i ? kRootLate : 0;
  }
}

// "{depth:score}" or "{suggested depth:score}", escaped so that a typeset
// page shows it as the PGN does (in the chess package ':' is active).
const char* ScoreComment(const Annotation& a, const char* label, int depth, int value, int mover) {
  char raw[64];
  snprintf(raw, sizeof(raw), "{%s%d:%s}", label, depth, FormatScorePawns(value, mover));
  return Escaped(a, raw);
}

void WriteSearchedLine(const Annotation& a, int mover, int depth, int value, const VariationPath& line) {
  const int html = a.kind == kAnnotateHtml;
  const char* moves = Escaped(a, RenderVariationText(block0, mover, line));
  if (a.kind == kAnnotateTex) {
    fprintf(a.out, "   \\begin{variation}%s", ScoreComment(a, "", depth, value, mover));
    fprintf(a.out, " %s", moves);
    fprintf(a.out, " %s\n   \\end{variation}\n", ScoreToAnnotationSymbol(value, mover, html, 1));
  } else {
    fprintf(a.out, "                (%s", ScoreComment(a, "", depth, value, mover));
    fprintf(a.out, " %s", moves);
    fprintf(a.out, " %s)%s\n", ScoreToAnnotationSymbol(value, mover, html, 0), a.br);
  }
}

// Searches the move played and the best moves of block 0's position; writes
// the lines when the played move falls short by more than the margin.
// Returns true when the move was annotated.
bool AnalyseMove(Annotation& a, int mover, MoveCode played) {
  block0->ply_state[1] = block0->ply_state[0];
  PrepareRootMoves(mover);
  int played_value = kNoPlayedValue;
  bool played_searched = false;
  int count = 0;
  const int time = a.time;
  for (int k = 0; k < a.best_count; k++) {
    PrintMasked(kShowAlways, "\n              Searching all legal moves.");
    PrintMasked(kShowAlways, "----------------------------------\n");
    // Later searches get more time but may go no deeper than the first one did, so that their
    // values can be compared with its value.
    const int later_time = k ? time * kLaterTimeFactor : time;
    const int depth_cap = k ? BestLines[0].line.depth : a.user_depth;
    BestLines[k].value = SearchAlone(mover, later_time, depth_cap, 1);
    BestLines[k].line = block0->pv[0];
    if (k == 0) a.move_depth = BestLines[0].line.depth;
    const VariationPath& line = BestLines[k].line;
    // A search stopped before its first iteration names no move.
    if (line.length < 1) break;
    // moves[1] is the line's first move, the one made at the root. If it is the played move, the
    // separate search further down isn't needed.
    if (line.moves[1] == played) {
      played_value = BestLines[k].value;
      PlayedLine = BestLines[k];
      played_searched = true;
    }
    // With this move gone, the next round finds the best of the rest.
    RemoveRootMove(line.moves[1]);
    if (RootMoveCount == 0) {
      count = k + 1;
      break;
    }
    // Stops when a line no longer beats the played move by at least the margin, and leaves that
    // line out. With margin 30 and values 80, 60 and 20, the last for the played move, 20 + 30 >
    // 20 ends the loop with two better lines.
    if (a.margin >= 0 && a.early_stop && played_searched && played_value + a.margin > BestLines[k].value) {
      count = k;
      break;
    }
    count = k + 1;
  }
  // Either the first search named no move or the played move was the best one. Only that search
  // has run, so the limits still hold the command's values.
  if (count == 0) return false;
  const int first_depth = BestLines[0].line.depth;
  if (!played_searched) {
    PrintMasked(kShowAlways, "\n              Searching only the move played in game.");
    PrintMasked(kShowAlways, "--------------------\n");
    // The table is cut down to the played move alone; SearchAlone is told that the list is ready.
    RootMoveTable[0] = RootMoveEntry{0, played, 0};
    RootMoveCount = 1;
    RootMoveRestriction = played;
    // If the first search got to the user's depth cap, the plain limit applies here too; otherwise
    // this move gets three times as long to reach first_depth.
    const int played_time = first_depth == a.user_depth ? time : time * kLaterTimeFactor;
    played_value = SearchAlone(mover, played_time, first_depth, 1);
    PlayedLine.value = played_value;
    PlayedLine.line = block0->pv[0];
    // Cleared at once, or the restriction would carry over into searches of later moves.
    RootMoveRestriction = 0;
  }
  FixedMoveTime = time;
  IterationDepthCap = a.user_depth;

  const VariationPath& line = PlayedLine.line;
  // With margin 30 and a best value of 80, a played move worth 50 stays without a note and one
  // worth 49 gets one. Lines shallower than two plies are not used as evidence.
  if (line.depth < kMinAnnotatedDepth || line.length < 1 || played_value + a.margin >= BestLines[0].value) return false;
  if (mover) {
    // White's move was printed without a line end, so the notes need a new line. The flag makes
    // Black's reply repeat the move number.
    a.line_broken = true;
    fprintf(a.out, "%s\n", a.br);
  }
  if (a.kind == kAnnotateHtml) WriteHtmlBoardTable(block0, mover, a.out);
  if (a.kind == kAnnotateTex) WriteTexBoardDiagram(block0, mover, a.out);
  WriteSearchedLine(a, mover, line.depth, played_value, line);
  // The played move's line is already written, so it is skipped among the best lines.
  for (int k = 0; k < count; k++)
    if (BestLines[k].line.moves[1] != played)
      WriteSearchedLine(a, mover, BestLines[k].line.depth, BestLines[k].value, BestLines[k].line);
  if (a.kind == kAnnotateHtml) fputs("<br>\n", a.out);
  return true;
}

// The moves named in the source's variations and comments after the game
// move, each searched alone. Returns the kind of the token that follows.
int SearchSuggestions(Annotation& a, FILE* in, int mover) {
  int kind = NextPgnTokenFromFile(in, kPgnSuggestMode);
  for (; kind == kPgnSuggestion; kind = NextPgnTokenFromFile(in, kPgnSuggestMode)) {
    char text[kInputBufferSize];
    snprintf(text, sizeof(text), "%s", CommandLineBuffer);
    const MoveCode suggested = ParseMoveText(block0, text, 0, mover, 1, 0);
    if (!suggested) continue;
    PrintMasked(kShowAlways, "\n              Searching only the move suggested.");
    PrintMasked(kShowAlways, "--------------------\n");
    RootMoveRestriction = suggested;
    // Bounded by this move's own first search; a move not analysed has no
    // such depth and keeps the user's limit.
    const int depth_cap = a.move_depth ? a.move_depth : a.user_depth;
    const int value = SearchAlone(mover, a.time * kLaterTimeFactor, depth_cap, 0);
    RootMoveRestriction = 0;
    FixedMoveTime = a.time;
    IterationDepthCap = a.user_depth;
    const VariationPath& line = block0->pv[0];
    if (line.depth < kMinAnnotatedDepth || line.length < 1) continue;
    if (mover && !a.line_broken) {
      a.line_broken = true;
      fprintf(a.out, "%s\n", a.br);
    }
    const int html = a.kind == kAnnotateHtml;
    const int tex = a.kind == kAnnotateTex;
    fprintf(a.out, "                (%s", ScoreComment(a, "suggested ", line.depth, value, mover));
    fprintf(a.out, "%s", Escaped(a, RenderVariationMoves(block0, mover, line)));
    fprintf(a.out, " %s)%s\n", ScoreToAnnotationSymbol(value, mover, html, tex), a.br);
  }
  return kind;
}

// Clean state for the next game: the standard position, unknown tags.
void PrepareGame() {
  ClearPrediction();
  block0->pv[0].length = 0;
  block0->pv[0].depth = 0;
  SetupText[0] = 0;
  ResetToStartPosition(block0);
  GameWtm = 1;
  MoveNumber = 1;
  block0->ply_state[1] = block0->ply_state[0];
  ResetPgnTagsToUnknown();
  PgnTagsTakeEffect = 1;
}

// The side to annotate in the game whose tags were just read, or kNoSide.
int ChosenSide(const Annotation& a) {
  if (a.choice != kChooseByName) return a.choice;
  if (strstr(PgnTags.white, a.player)) return 1;
  if (strstr(PgnTags.black, a.player)) return 0;
  return kNoSide;
}

// Writes the game move played by mover, analyses it when chosen and searches
// the suggestions after it. Returns the kind of the token that follows.
int AnnotateMove(Annotation& a, FILE* in, int mover, MoveCode move) {
  char san[64];
  snprintf(san, sizeof(san), "%s", MoveToShortAlgebraic(block0, move, 0, mover));
  if (GameHistoryFile) WriteGameHistoryRecord(2 * (MoveNumber - 1) + (mover ? 0 : 1), san);
  PrintMasked(kShowAlways, mover ? "White(%d): %s\n" : "Black(%d): %s\n", MoveNumber, san);
  const char* shown = Escaped(a, san);
  if (mover)
    fprintf(a.out, "%3d.%8s", MoveNumber, shown);
  else if (a.line_broken)
    fprintf(a.out, "%3d.%s%8s\n", MoveNumber, "     ...", shown);
  else
    fprintf(a.out, "%8s\n", shown);
  a.line_broken = false;
  a.move_depth = 0;
  const bool chosen = a.annotate_side == kChooseBoth || a.annotate_side == mover;
  if (!a.game_done && chosen && MoveNumber >= a.first_move && MoveNumber <= a.last_move) {
    if (AnalyseMove(a, mover, move) && a.until_first_annotation) a.game_done = true;
  }
  const int kind = SearchSuggestions(a, in, mover);
  if (a.line_broken && a.kind != kAnnotateTex) fprintf(a.out, "%s\n", a.br);
  return kind;
}

// The move loop of one game, from the token in CommandLineBuffer. Returns the
// kind of the token that ended it (a tag line of the next game or the end of
// the file); a result token or an illegal move reads on to the next tag line.
// A skipped game is only played through, so that it ends where it would have
// ended if it had been annotated.
int AnnotateMoves(Annotation& a, FILE* in, bool skipping) {
  for (;;) {
    fflush(a.out);
    const int mover = GameWtm;
    const MoveCode move = PgnTokenToMove(block0, CommandLineBuffer, 0, mover);
    if (move <= 0) {
      // After a result the next game may begin at once; whatever follows an
      // illegal move up to the next tags belongs to no game.
      const bool result = IsResultMoveToken(CommandLineBuffer);
      int kind;
      do kind = NextPgnTokenFromFile(in, kPgnSkipGroups);
      while (kind == kPgnMoveToken && !result);
      return kind;
    }
    const int kind = skipping ? NextPgnTokenFromFile(in, kPgnSkipGroups) : AnnotateMove(a, in, mover, move);
    PlayMoveAtRoot(block0, move, mover);
    GameWtm = !mover;
    if (!mover) MoveNumber++;
    if (kind != kPgnMoveToken) return kind;
  }
}

// Annotates every game of in that involves the chosen player.
void AnnotateGames(Annotation& a, FILE* in) {
  NextPgnTokenFromFile(nullptr, kPgnSkipGroups);
  PrepareGame();
  int kind = NextPgnTokenFromFile(in, kPgnSkipGroups);
  char held[kInputBufferSize] = "";
  for (;;) {
    if (held[0]) StorePgnTagLine(held);
    held[0] = 0;
    while (kind == kPgnTagLine) kind = NextPgnTokenFromFile(in, kPgnSkipGroups);
    if (kind == kPgnEndOfFile) break;
    // Moves may name tags again only in the next game.
    PgnTagsTakeEffect = 0;
    a.annotate_side = ChosenSide(a);
    const bool skipping = a.annotate_side == kNoSide;
    if (!skipping) {
      WriteGameHeader(a);
      a.annotated_games++;
    }
    a.line_broken = !GameWtm;  // Black's first move carries its number
    a.game_done = false;
    a.move_depth = 0;
    kind = AnnotateMoves(a, in, skipping);
    if (!skipping) WriteGameEnd(a);
    if (kind == kPgnTagLine) snprintf(held, sizeof(held), "%s", CommandLineBuffer);
    PrepareGame();
  }
  if (a.choice == kChooseByName && a.annotated_games == 0)
    PrintMasked(kShowAlways, "Player name doesn't match any PGN name tag, retry\n");
}

}  // namespace

CommandResult AnnotateGameFile(SearchBlock*) {
  Annotation a = {};
  a.kind = !strcmp(CommandWords[0], "annotateh")   ? kAnnotateHtml
           : !strcmp(CommandWords[0], "annotatet") ? kAnnotateTex
                                                   : kAnnotatePgn;
  static const char* const kLineBreaks[] = {"", "<br>", "\\\\"};
  a.br = kLineBreaks[a.kind];
  // File names may hold '/'.
  CommandWordCount = SplitLineIntoWords(CommandLineBuffer, CommandWords, " \t;");
  if (CommandWordCount < kMinArguments) {
    printf("usage: annotate <file> <color> <moves> <margin> <time> [nmoves]\n");
    fflush(stdout);
    return kHandled;
  }
  // The reader and the FEN set-up reuse the command buffers.
  char input_name[kWordSize], output_name[kNameRoom];
  snprintf(input_name, sizeof(input_name), "%s", CommandWords[1]);
  static const char* const kExtensions[] = {".can", ".html", ".tex"};
  snprintf(output_name, sizeof(output_name), "%s%s", input_name, kExtensions[a.kind]);
  snprintf(a.player, sizeof(a.player), "%s", CommandWords[2]);
  a.choice = ReadSideChoice(CommandWords[2]);
  // Known from the arguments alone: nothing is opened, no file is touched.
  if (a.choice == kChooseInvalid) {
    PrintMasked(kShowAlways, "invalid color specification, retry\n");
    return kHandled;
  }
  ReadRange(CommandWords[3], a);
  a.margin = ClampedScaled(CommandWords[4], PawnValue, -kMaxMargin, kMaxMargin);
  // At least 1 cs: 0 would mean no fixed time at all.
  a.time = ClampedScaled(CommandWords[5], 100.0, 1, kMaxCommandTime / kLaterTimeFactor);
  int best = 1;
  if (CommandWordCount > kMinArguments) {
    const int n = ReadIntegerArgument(CommandWords[6]);
    best = n < -kMaxBestMoves ? -kMaxBestMoves : n > kMaxBestMoves ? kMaxBestMoves : n;
  }
  a.early_stop = best >= 0;
  a.best_count = best < 0 ? -best : best;
  if (a.best_count < 1) a.best_count = 1;

  FILE* in = OpenFileForReading(input_name, "unable to open %s for input\n");
  if (!in) return kHandled;
  a.out = OpenWrittenFile(output_name, "unable to open %s for output\n");
  if (!a.out) {
    fclose(in);
    return kHandled;
  }
  if (a.kind == kAnnotateHtml) WriteHtmlHeader(output_name, a.out);
  if (a.kind == kAnnotateTex) WriteTexPreamble(output_name, a.out);

  const int saved_time = FixedMoveTime;
  const int saved_depth = IterationDepthCap;
  const int saved_swindle = SwindleMode;
  const int saved_ponder = PonderEnabled;
  const int32_t saved_restriction = RootMoveRestriction;
  const HiddenBookHandles hidden_books = HideBookHandles();
  a.user_depth = IterationDepthCap;
  AnnotatingFlag = 1;
  SwindleMode = 0;
  PonderEnabled = 0;

  AnnotateGames(a, in);
  if (a.kind == kAnnotateHtml) WriteHtmlFooter(a.out);
  if (a.kind == kAnnotateTex) WriteTexFooter(a.out);
  fclose(a.out);
  fclose(in);
  PgnTagsTakeEffect = 1;

  RestoreBookHandles(hidden_books);
  RootMoveRestriction = saved_restriction;
  PonderEnabled = saved_ponder;
  SwindleMode = saved_swindle;
  IterationDepthCap = saved_depth;
  FixedMoveTime = saved_time;
  AnnotatingFlag = 0;
  return kHandled;
}
