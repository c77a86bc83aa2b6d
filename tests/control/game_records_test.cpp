// Saving games as PGN, reading them back, and the other game-record commands,
// driven through the program's standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "test_support.h"

namespace {

// pgn-extract's path, or "" when it is not installed (Debian keeps it in /usr/games).
std::string PgnExtractPath() {
  for (const char* dir : {"/usr/bin", "/usr/games", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/pgn-extract";
    // A file that exists but cannot be executed is passed over, and the search goes on in the next
    // directory.
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// The text of the last "setboard" line printed before "FEN save complete.".
std::string LastSavedPosition(const std::string& out) {
  // Both searches run backwards, so the last save counts when there are several. The match starts
  // at the line break, which keeps that break out of the returned text.
  const size_t end = out.rfind("\nFEN save complete.");
  if (end == std::string::npos) return "";
  const size_t start = out.rfind("setboard ", end);
  return start == std::string::npos ? "" : out.substr(start, end - start);
}

class GameRecords : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDirectory(); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// A round trip: the engine plays and saves a game, pgn-extract parses the file, and a second
// engine run reads it back. The position after reading must equal the one at the end of play.
TEST_F(GameRecords, ConsoleGamesSaveAsPgnThatAnotherToolAcceptsAndReadBack) {
  const std::string judge = PgnExtractPath();
  if (judge.empty()) GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
  struct Case {
    const char* name;
    const char* setup;
    bool every_move;  // every move played is in the movetext
  };
  const Case cases[] = {
      {"start", "", true},
      {"black", "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\n", true},
      // White's turn passed mid-game: the game is written from there.
      {"passed", "go\ngo\nblack\n", false},
  };
  for (const Case& c : cases) {
    const std::string pgn = Path(std::string(c.name) + ".pgn");
    std::string script = "ponder off\nsd 3\n" + std::string(c.setup);
    // Each "go" makes the engine play one half-move for the side to move, so the script plays both
    // colours.
    for (int i = 0; i < 12; i++) script += "go\n";
    script += "savegame " + pgn + "\nsavepos\nquit\n";
    const EngineRun played = RunEngine(script);
    ASSERT_NE(played.output.find("PGN save complete."), std::string::npos) << played.output;
    // The script's savepos comes after the last move, so this is the position the saved game must
    // lead to.
    const std::string final_position = LastSavedPosition(played.output);
    ASSERT_FALSE(final_position.empty()) << played.output;

    const std::string log = Path(std::string(c.name) + ".log"), out = Path(std::string(c.name) + ".out");
    const std::string command = judge + " -s -l" + log + " -o" + out + " " + pgn;
    ASSERT_EQ(system(command.c_str()), 0) << command;
    // With -s pgn-extract reports no game count, so anything in the log is a complaint about the
    // file. The exit status alone would not show it.
    EXPECT_EQ(ReadTextFile(log), "") << c.name << "\n" << ReadTextFile(pgn);
    const std::string judged = ReadTextFile(out);
    EXPECT_EQ(CountOccurrences(judged, "[Event "), 1) << judged;
    if (c.every_move) {
      // Twelve half-moves: the movetext counts to move 6, from Black's first to move 7.
      EXPECT_NE(judged.find(c.setup[0] ? "1... " : "1. "), std::string::npos) << judged;
      // From the start, 12 half-moves fill moves 1 to 6. With Black first, move 1 holds one
      // half-move and moves 2 to 6 hold ten, so the twelfth is White's seventh.
      EXPECT_NE(judged.find(c.setup[0] ? "7. " : "6. "), std::string::npos) << judged;
      EXPECT_EQ(judged.find(c.setup[0] ? "7... " : "7. "), std::string::npos) << judged;
      // A brace would mean that some moves were saved as a comment instead of as part of the game.
      EXPECT_EQ(judged.find("{"), std::string::npos) << judged;
    }

    const EngineRun read = RunEngine("read " + pgn + "\nsavepos\nquit\n");
    // The compared text includes side to move, castling rights and en passant square, so a lost or
    // extra half-move shows even where the pieces agree.
    EXPECT_EQ(LastSavedPosition(read.output), final_position) << c.name << "\n" << read.output;
  }
}

// EventDate, WhiteFideId and WhiteTitle begin with the names of stored tags and must not overwrite
// Event or White. The second game would change the tags and the position if reading went on past
// the first result.
TEST_F(GameRecords, ReadPlaysTheFirstGameOnlyAndShowsItsTags) {
  const std::string long_value(3000, 'v');
  WriteTextFile(
      Path("two.pgn"),
      "[Event \"" + long_value + "\"]\n[EventDate \"1999.01.01\"]\n[Site \"Here\"]\n[White \"" + long_value +
          "\"]\n[WhiteFideId \"4100\"]\n[WhiteTitle \"GM\"]\n[Black \"Second\"]\n[Result \"1-0\"]\n\n"
          "1. e4 e5 2. Nf3 {a note} Nc6 (2... d6) 3. Bb5 1-0\n\n"
          "[Event \"Other\"]\n[White \"Nobody\"]\n[Result \"0-1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n"
          "1. Kd2 Kd7 0-1\n");
  const EngineRun run = RunEngine("read " + Path("two.pgn") + "\ntags\nsavepos\nquit\n");
  EXPECT_NE(run.output.find("e4 e5 Nf3 Nc6 Bb5"), std::string::npos) << run.output;
  // The position after 3. Bb5. The d-pawn is still on its second rank, so the variation 2... d6
  // was skipped along with the note.
  EXPECT_EQ(LastSavedPosition(run.output), "setboard r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -");
  const std::string cut(127, 'v');
  EXPECT_NE(run.output.find("[Event \"" + cut + "\"]\n[Site \"Here\"]\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[White \"" + cut + "\"]\n"), std::string::npos);
  EXPECT_NE(run.output.find("[Black \"Second\"]\n"), std::string::npos);
  EXPECT_NE(run.output.find("[Result \"1-0\"]\n"), std::string::npos);
  // The 3000-character values are cut to 127 characters, so a run of 128 must not appear in the
  // output.
  EXPECT_EQ(run.output.find(cut + "v"), std::string::npos);
}

TEST_F(GameRecords, ReadFromStandardInputPlaysPipedMovesUntilExit) {
  // An old set-up does not become the start of the game read.
  const EngineRun run =
      RunEngine("setboard 4k3/8/8/8/8/8/8/4K3 w\nread\ne4\n12... e5 bogus\nNf3\nexit\nsavepos\nhistory\nquit\n");
  // One prompt for each word handled: e4 leads to Black(1) and e5 to White(2). "bogus" is no move,
  // so White(2) is asked again. The number "12..." has no effect, and e5 is still Black's first
  // move.
  EXPECT_NE(run.output.find("type \"exit\" to terminate.\nread.White(1): read.Black(1): read.White(2): "
                            "read.White(2): read.Black(2): NOTICE: 59 moves to next time control\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(LastSavedPosition(run.output), "setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
  EXPECT_NE(run.output.find("    white       black\n  1  e4          e5        \n  2  Nf3       "
                            "  ...\n"),
            std::string::npos)
      << run.output;
}

// "new" must bring the result back to "*". "pgn Site" without a value prints the usage line and
// leaves the tag at "?", and "pgn event x" leaves Event unchanged.
TEST_F(GameRecords, SavedResultTagsEscapesAndWriteErrors) {
  const std::string pgn = Path("r.pgn");
  const EngineRun run = RunEngine(
      "result 1-0\nnew\npgn Event The \"Big\" C:\\Open\npgn Round 3 4\npgn event x\n"
      "pgn Site\nsavegame " +
      pgn + "\nsavegame /dev/full\nsavepos /dev/full\nquit\n");
  EXPECT_NE(run.output.find("usage:  pgn <tag> <value>\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ERROR.  unable to write /dev/full\n"), std::string::npos) << run.output;
  // /dev/full can be opened but refuses the data, so the failure appears only when writing.
  // savegame and savepos must each report it and must not print their completion line.
  EXPECT_EQ(CountOccurrences(run.output, "ERROR.  unable to write /dev/full\n"), 2) << run.output;
  EXPECT_EQ(CountOccurrences(run.output, "PGN save complete."), 1) << run.output;
  EXPECT_EQ(run.output.find("FEN save complete."), std::string::npos) << run.output;
  const std::string saved = ReadTextFile(pgn);
  // A game without moves: the tags, an empty line, the result alone.
  const size_t tail = saved.find("[Result \"*\"]\n\n*\n");
  EXPECT_NE(tail, std::string::npos) << saved;
  // The match has to reach the end of the file: nothing may follow the lone result.
  EXPECT_EQ(tail + strlen("[Result \"*\"]\n\n*\n"), saved.size()) << saved;
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  // It stops after the opening of the Date tag, whose value is left unchecked.
  EXPECT_EQ(saved.rfind("[Event \"The \\\"Big\\\" C:\\\\Open \"]\n[Site \"?\"]\n[Date \"", 0), 0u) << saved;
  // Round keeps just the first word of "3 4", while Event above keeps all of its words.
  EXPECT_NE(saved.find("[Round \"3\"]\n"), std::string::npos) << saved;
}

}  // namespace
