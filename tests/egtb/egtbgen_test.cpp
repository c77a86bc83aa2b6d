// The egtbgen tool driven as a program: entry counts, indexes of FEN lines,
// and plain tables checked move by move with the engine's own move generator.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "board/attacks.h"
#include "board/make_move.h"
#include "control/engine_process.h"
#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"
#include "egtb/egtb_file_support.h"
#include "egtb/egtb_unrank.h"
#include "test_support.h"

namespace {

// Runs the tool through the shell, so the arguments may hold a redirection such as "index < file".
// Gives back standard output alone; the exit status is dropped, and a pipe that cannot be opened
// gives an empty string, which the comparisons of the callers then reject.
std::string RunTool(const std::string& arguments) {
  std::string out;
  FILE* pipe = popen((std::string(VORLAN_EGTBGEN) + " " + arguments).c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Runs a shell command; what it printed on both streams, its exit status in *status.
std::string RunShell(const std::string& command, int* status) {
  std::string out;
  // In a command like "cd DIR && TOOL" the redirection binds to the last part, so error text of
  // the tool is caught but that of cd is not.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // *status is left as it was here, which is why callers set it to -1 first.
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose answers with a wait status, not an exit code; it has to be unpacked before it can be
  // compared with 0 or 1.
  const int wait_status = pclose(pipe);
  *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return out;
}

// "NAME ENTRIES entries" of each line, the seconds dropped.
std::string WithoutSeconds(const std::string& lines) {
  std::string out;
  // Goes from newline to newline, so a last line without one would be left out.
  for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = lines.substr(at, end - at);
    const size_t entries = line.find(" entries ");
    // Adding 8 keeps the space and the word "entries" and cuts what follows. A line without that
    // word is kept whole, so an unexpected message still shows up in the comparison.
    out += (entries == std::string::npos ? line : line.substr(0, entries + 8)) + "\n";
  }
  return out;
}

std::string TempDir() {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a literal. Failure gives an empty string, which callers test for.
  char name[] = "/tmp/vorlan_egtbgen_XXXXXX";
  return mkdtemp(name) ? name : "";
}

TEST(EgtbgenTest, CountsListsEveryClassInIdOrder) {
  const std::string out = RunTool("counts");
  // Three lines of 16 characters each, newline included, make the 48.
  EXPECT_EQ(out.substr(0, 48), "kpk 81664 84012\nknk 26282 28644\nkbk 27243 28644\n");
  // The newline in front ties the match to the start of a line, so the tail of a longer class name
  // cannot match.
  EXPECT_NE(out.find("\nkbnk 1550620 1747284\n"), std::string::npos);
  EXPECT_NE(out.find("\nkpppkq 1537640536 1733232160\n"), std::string::npos);
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 440u);
  // The search starts at size - 2 to step over the final newline; it finds the one before it, and
  // the last line begins a character later.
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1, 7), "kqqpkq ");
}

TEST(EgtbgenTest, IndexNumbersFenLinesOrAnswersNone) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string input = dir + "/positions.fen";
  FILE* f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(
      "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n"   // worked kpk, White to move
      "4k3/8/8/8/8/8/4P3/4K3 b - -\n"       // and Black to move
      "4k3/4p3/8/8/8/8/8/4K3 b - -\n"       // colours exchanged: Black's men first
      "k7/8/8/3pP3/8/8/8/6K1 w - d6 0 1\n"  // en passant
      "k7/8/8/3pP3/8/8/8/6K1 w - - 0 1\n"
      "6k1/8/8/8/2Pp4/7N/8/1K6 b - c3 0 1\n"  // knpkp, Black to move after c2-c4
      "7k/8/5K2/3N4/2B5/8/8/8 b - -\n"        // kbnk
      "5k2/8/6B1/6bn/4N3/5K2/8/8 w - -\n"     // kbnkbn, above 2^32
      "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1\n"    // kpk ignores the en-passant square
      "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1\n"
      "4k3/8/8/8/8/8/4P3/4K3 w - e6\n"  // no pawn has just passed e6
      "8/8/8/8/8/8/8/K1k5 w - -\n"      // kings alone: no class
      "4k3/4Q3/8/8/8/8/8/4K3 w - -\n"   // the side not to move in check
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
      "not a position\n",
      f);
  // The 600 characters must be answered by a single "none", so a long line may not be split into
  // several.
  fputs((std::string(600, '8') + "\n").c_str(), f);  // one line too long to be a FEN
  fclose(f);
  const std::string out = RunTool("index < " + input);
  // One answer for each of the 16 input lines, in order. The third line has the men of the first
  // with colours exchanged and Black to move, so Black is side A and the result is again side 0
  // with 10487.
  EXPECT_EQ(out,
            "kpk 0 10487\n"
            "kpk 1 10854\n"
            "kpk 0 10487\n"
            "kpkp 0 3839856\n"
            "kpkp 0 253122\n"
            "knpkp 1 231622743\n"
            "kbnk 1 47545\n"
            "kbnkbn 0 4295889832\n"
            "kpk 1 10838\n"
            "kpk 1 10838\n"
            "none\n"
            "none\n"
            "none\n"
            "none\n"
            "none\n"
            "none\n");
  std::remove(input.c_str());
  // std::remove deletes a directory only when it is empty, so the input file has to go first.
  std::remove(dir.c_str());
}

// The tablebase command of the README, for the 3-man classes: ./TB is made,
// one line per class, and the engine started beside it finds the files at its
// default path and plays out a KRK position from them.
TEST(EgtbgenTest, ReadmeCommandMakesTablesTheEngineFindsInTb) {
  ScratchDirectory dir;
  int status = -1;
  // The tool is started after the cd, so its path must not be a relative one, while TB is made
  // inside the scratch directory.
  const std::string made = RunShell("cd " + dir.File("") + " && " + VORLAN_EGTBGEN + " plain TB all3", &status);
  EXPECT_EQ(status, 0) << made;
  // Each number is the sum over both sides to move: knk has 26282 + 28644 = 54926. kpk comes last
  // because a promotion leads into the four classes before it.
  EXPECT_EQ(WithoutSeconds(made),
            "knk 54926 entries\n"
            "kbk 55887 entries\n"
            "krk 55674 entries\n"
            "kqk 54273 entries\n"
            "kpk 165676 entries\n")
      << made;
  // A plain table holds one byte per entry, so the file size equals the entry count for the second
  // side.
  EXPECT_EQ(ReadTextFile(dir.File("TB/krk.nbb")).size(), 28644u);

  // A path left in the environment of the test run must not stand in for the default one checked
  // here.
  unsetenv("VORLAN_TB_PATH");
  EngineProcess engine({}, {}, dir.File(""));
  engine.Send("egtb\nsetboard 8/8/8/8/4k3/8/8/KR6 w\negtb\nquit\n");
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(600), 0);
  const std::string out = engine.Output();
  EXPECT_NE(out.find("EGTB access enabled\nusing tbpath=./TB\n3 piece tablebase files found\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("White(1): 1. Re1+ Kd3 2. Kb2! Kd4! 3. Kc2! Kc4 4. Rd1! Kb4! 5. Rd4+ Kb5! 6.\n"),
            std::string::npos)
      << out;
}

// Names and directories egtbgen cannot use are refused before any table is
// solved, with a message and status 1.
TEST(EgtbgenTest, RefusesUnknownClassesAndUnwritableDirectories) {
  ScratchDirectory dir;
  // An ordinary file where a directory is needed fails for every user, root included, which taking
  // away write permission would not.
  FILE* file = fopen(dir.File("file").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  // In the first case the good name comes before the bad one: all names must be checked before kqk
  // is solved. The whole output is compared, so nothing but the message may be printed.
  struct Case {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"plain " + dir.File("TB") + " kqk kxk",
       "egtbgen: unknown class kxk (a class is named like kqkr; all3 and all4 name every 3-man or 4-man class)\n"},
      {"emd " + dir.File("TB") + " all5",
       "egtbgen: unknown class all5 (a class is named like kqkr; all3 and all4 "
       "name every 3-man or 4-man class)\n"},
      {"plain " + dir.File("TB") + " kqrkr",
       "egtbgen: kqrkr is a 5-man class; egtbgen makes 3-man and 4-man classes only\n"},
      {"plain " + dir.File("file/TB") + " kqk",
       "egtbgen: cannot make directory " + dir.File("file/TB") + ": Not a directory\n"},
      {"emd " + dir.File("file") + " kqk", "egtbgen: " + dir.File("file") + " is not a directory\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out = RunShell(std::string(VORLAN_EGTBGEN) + " " + c.arguments, &status);
    EXPECT_EQ(out, c.message) << c.arguments;
    EXPECT_EQ(status, 1) << c.arguments;
  }
  // Nothing was made: not even the directory of the first cases.
  EXPECT_TRUE(ReadTextFile(dir.File("TB/kqk.nbw")).empty());
  struct stat st;
  // stat has to fail, which shows that the directory does not exist.
  EXPECT_NE(stat(dir.File("TB").c_str(), &st), 0);
}

// Stored byte of a result: win in n 127 - n, loss after n n - 126 (-128 and -127 for 127 and 126), draw 0.
struct Result {
  int kind;  // 1 win, -1 loss, 0 draw
  // Counted in moves of the winning side: a loss after 0 is checkmate on the board, and the move
  // that gives it is a win in 1.
  int n;
};

// The two special bytes come first because the sign rule would misread them: -127 would become a
// loss after -1. They exist because 127 - 127 and 126 - 126 would both give 0, the byte of a draw.
// A win in 10 is stored as 117, a loss after 10 as -116.
Result Decode(int8_t b) {
  if (b == 0) return {0, 0};
  if (b == -128) return {1, 127};
  if (b == -127) return {-1, 126};
  return b > 0 ? Result{1, 127 - b} : Result{-1, b + 126};
}

// Inverse of Decode. The byte 127 would be a win in 0, which no position has, so the tables can
// use it to mark places without a legal position.
int8_t Encode(Result r) {
  if (r.kind == 0) return 0;
  if (r.kind > 0) return static_cast<int8_t>(r.n == 127 ? -128 : 127 - r.n);
  return static_cast<int8_t>(r.n == 126 ? -127 : r.n - 126);
}

// Appends men from queen down to pawn, the order used in class names: one queen and one pawn give
// "kqp". men[0] is not read.
std::string SideText(const int* men) {
  std::string n = "k";
  for (int type = 5; type >= 1; type--) n.append(men[type], "pnbrq"[type - 1]);
  return n;
}

char FenLetter(int piece) {
  const char c = " pnbrqk"[piece < 0 ? -piece : piece];
  return piece > 0 ? static_cast<char>(c - 'a' + 'A') : c;
}

// Writes ranks from the eighth down, as FEN wants, while the board array starts at a1. A run of
// empty squares is flushed before a piece and at the end of a rank, so a lone white king on e1
// gives "4K3". Castling is written as "-".
std::string FenOf(const int8_t* board, int white_to_move, int ep) {
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const int p = board[rank * 8 + file];
      if (!p) {
        empty++;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty), empty = 0;
      fen += FenLetter(p);
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  fen += white_to_move ? " w - " : " b - ";
  if (ep == kNoEnPassant) {
    fen += "-";
  } else {
    fen += static_cast<char>('a' + ep % 8);
    fen += static_cast<char>('1' + ep / 8);
  }
  return fen + " 0 1";
}

class PlainTables {
 public:
  explicit PlainTables(const std::string& dir) : dir_(dir) {}

  // The stored byte of a board for its side to move; false when the file is missing.
  bool Entry(const int8_t* board, int white_to_move, int ep, int8_t* out) {
    // First index 1 is White and 0 Black. Places 1 to 5 count men by type, and place 0 counts all
    // men but the king.
    int men[2][6] = {};
    int32_t lists[2][kSquareListSize] = {};
    for (int s = 0; s < 64; s++) {
      if (!board[s]) continue;
      const int white = board[s] > 0, type = white ? board[s] : -board[s];
      if (type == 6) {
        lists[white][kKingSlot] = s;
      } else {
        lists[white][SquareListSlot(type, men[white][type]++)] = s;
        men[white][0]++;
      }
    }
    // Two bare kings are a draw and have no table file, so a capture of the last man is answered
    // here.
    if (men[0][0] + men[1][0] == 0) {
      *out = 0;
      return true;
    }
    int invert = 0;
    // Tries White as side A first, then Black. After the second try invert is 1, and the lists,
    // the side number and the call of the index function all follow it.
    int id = FindEgtbClass((SideText(men[1]) + SideText(men[0])).c_str());
    if (!id) invert = 1, id = FindEgtbClass((SideText(men[0]) + SideText(men[1])).c_str());
    if (!id) return false;
    // Side 0 means that side A moves: White to move without invert, or Black to move with it.
    const int side = (white_to_move != 0) == (invert == 0) ? 0 : 1;
    const EgtbClassRecord& r = EgtbClassTable[id];
    const uint64_t index = r.indexFunction[side](lists[invert ? 0 : 1], lists[invert ? 1 : 0], ep, invert);
    // A symmetric class is read from the table of side 0 whichever side moves.
    const std::vector<int8_t>& table = Table(id, (r.flags & kEgtbSymmetric) ? 0 : side);
    // A missing file leaves an empty table, so any index ends here instead of reading past the
    // end.
    if (index >= table.size()) return false;
    *out = table[index];
    return true;
  }

  // Loads a file on first use and keeps it. The outer array has a fixed size, so a returned
  // reference stays valid while other tables are loaded. An empty result is not remembered: the
  // next call tries the file again.
  const std::vector<int8_t>& Table(int id, int side) {
    std::vector<int8_t>& t = loaded_[id][side];
    if (t.empty()) {
      const std::string path = dir_ + "/" + EgtbClassTable[id].name + (side ? ".nbb" : ".nbw");
      const std::string text = ReadTextFile(path);
      t.assign(text.begin(), text.end());
    }
    return t;
  }

 private:
  std::string dir_;
  std::vector<int8_t> loaded_[kEgtbClassCount + 1][2];
};

// Works out each entry afresh from the legal moves of its position and the stored results of the
// positions they lead to, then compares it with the stored byte. Class kbk and knk tables are made
// too because kpk promotes into them, though their own entries are not looped over.
TEST(EgtbgenTest, PlainTablesAgreeWithEveryMoveAndGiveTheLongestMatesSlow) {
  BuildEgtbEnumerationTables();
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  RunTool("plain " + dir + " kqk krk kbk knk kpk");
  PlainTables tables(dir);
  SearchBlock* tree = TestBlock();
  struct Case {
    const char* cls;
    int longestMate;
  } cases[] = {{"kqk", 10}, {"krk", 16}, {"kpk", 28}};
  for (const Case& c : cases) {
    const int id = FindEgtbClass(c.cls);
    const EgtbClassRecord& r = EgtbClassTable[id];
    int men[2][6];
    EgtbClassMen(id, men);
    int longest = 0, wrong = 0;
    for (int side = 0; side < 2; side++) {
      const std::vector<int8_t>& table = tables.Table(id, side);
      // A missing or short table must stop the test here: with nothing to loop over it would
      // otherwise look correct.
      ASSERT_EQ(table.size(), r.entryCount[side]) << c.cls;
      for (uint64_t i = 0; i < table.size(); i++) {
        EgtbUnrankedPosition p;
        ASSERT_TRUE(UnrankClassIndex(id, side, i, &p));
        // An index is skipped when its position is illegal or when that position ranks to another
        // index, so one position is judged in one place. Such places must hold 127.
        if (!EgtbPositionIsLegal(id, side, p.squaresA, p.squaresB, p.epSquare, p.invert) ||
            r.indexFunction[side](p.squaresA, p.squaresB, p.epSquare, p.invert) != i) {
          wrong += table[i] != 127;
          continue;
        }
        int8_t board[64] = {};
        for (int l = 0; l < 2; l++) {
          const int white = (l == 0) == (p.invert == 0);
          const int32_t* list = l == 0 ? p.squaresA : p.squaresB;
          board[list[kKingSlot]] = static_cast<int8_t>(white ? 6 : -6);
          for (int type = 1; type <= 5; type++)
            for (int n = 0; n < men[l][type]; n++)
              board[list[SquareListSlot(type, n)]] = static_cast<int8_t>(white ? type : -type);
        }
        // Side A moves on side 0, and A is White unless invert is set; equal truth values
        // therefore mean White to move.
        const int wtm = SetupFen(tree, FenOf(board, (side == 0) == (p.invert == 0), p.epSquare));
        MoveCode moves[256];
        const int count = GenerateLegalMoves(tree, 0, wtm, moves);
        Result best = {0, 0};
        if (count == 0) {
          // Without a legal move it is mate when the king of the side to move is attacked, else
          // stalemate.
          best = IsSquareAttackedBy(tree, tree->position.king_square[wtm], 1 - wtm) ? Result{-1, 0} : Result{0, 0};
        } else {
          int quickest_win = -1, slowest_loss = -1, draws = 0;
          for (int m = 0; m < count; m++) {
            PlayMove(tree, 0, moves[m], wtm);
            int8_t child = 127;
            // Ply 1 holds the state after the move. A target of 0 means that there is none and has
            // to be turned into the marker the index functions take, since 0 is also the number of
            // a1.
            const int ep = tree->ply_state[1].enpassant_target ? tree->ply_state[1].enpassant_target : kNoEnPassant;
            // The lookup reads the board of the tree, so it must come before the move is taken
            // back.
            const bool found = tables.Entry(tree->position.board, 1 - wtm, ep, &child);
            TakeBackMove(tree, 0, moves[m], wtm);
            ASSERT_TRUE(found && child != 127) << c.cls << " " << FenOf(board, wtm, p.epSquare);
            const Result cr = Decode(child);
            // The mover picks the quickest win: a child that is a loss after 0 gives a win in 1.
            if (cr.kind < 0 && (quickest_win < 0 || cr.n + 1 < quickest_win)) quickest_win = cr.n + 1;
            if (cr.kind == 0) draws++;
            // A child that wins in n is a loss after n for the mover, who holds out as long as
            // possible. This is used when no move wins or draws.
            if (cr.kind > 0 && cr.n > slowest_loss) slowest_loss = cr.n;
          }
          if (quickest_win > 0)
            best = {1, quickest_win};
          else if (draws)
            best = {0, 0};
          else
            best = {-1, slowest_loss};
        }
        // The counter rises on mismatches alone, and the first few of them are printed; the total
        // is judged after the loops.
        if (table[i] != Encode(best) && wrong++ < 5) ADD_FAILURE() << c.cls << " " << FenOf(board, wtm, p.epSquare);
        if (best.kind > 0 && best.n > longest) longest = best.n;
      }
    }
    EXPECT_EQ(wrong, 0) << c.cls;
    EXPECT_EQ(longest, c.longestMate) << c.cls;
  }
  for (const char* name : {"kqk", "krk", "kbk", "knk", "kpk"})
    for (const char* ext : {".nbw", ".nbb"}) std::remove((dir + "/" + name + ext).c_str());
  std::remove(dir.c_str());
}

}  // namespace
