/*
 * Runs the position set-up commands (setboard, a bare FEN line, edit, flip, flop) and checks the
 * text they print, the board, the castling rights and the stored set-up text. Most tests share a
 * fixture that calls the interpreter in-process; since the commands work on global state, it
 * resets that state before a test and releases its streams afterwards. The last test instead talks
 * to an engine through EngineProcess, then checks the engine's move against a board set up in the
 * test itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/notation.h"
#include "board/perft.h"
#include "control/consistency.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/interpreter.h"
#include "control/setup.h"
#include "control/setup_commands.h"
#include "test_support.h"

namespace {

// White men stand between dashes, black men between angle brackets, and a dot marks an empty dark
// square. The leading newline and the closing blank line belong to the expected output.
const char kStartDiagram[] =
    "\n       +---+---+---+---+---+---+---+---+\n"
    "    8  |<R>|<N>|<B>|<Q>|<K>|<B>|<N>|<R>|\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "    7  |<P>|<P>|<P>|<P>|<P>|<P>|<P>|<P>|\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "    6  |   | . |   | . |   | . |   | . |\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "    5  | . |   | . |   | . |   | . |   |\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "    4  |   | . |   | . |   | . |   | . |\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "    3  | . |   | . |   | . |   | . |   |\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "    2  |-P-|-P-|-P-|-P-|-P-|-P-|-P-|-P-|\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "    1  |-R-|-N-|-B-|-Q-|-K-|-B-|-N-|-R-|\n"
    "       +---+---+---+---+---+---+---+---+\n"
    "         a   b   c   d   e   f   g   h\n\n";

// Closes the output of a refused position, after the messages that say what was wrong.
const char kFallback[] = "Illegal position, using normal initial chess position\n";

class SetupCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = TestBlock();
    // Must come before the reset: ResetToStartPosition sets up the position stored in SetupText,
    // so text left by an earlier test would replace the normal start.
    SetupText[0] = 0;
    ResetToStartPosition(tree_);
    MoveNumber = 1;
    // A temporary file lets a test read back what a command records; it disappears when closed.
    history_ = tmpfile();
    GameHistoryFile = history_;
  }
  void TearDown() override {
    // Cleared before the close so that the global never points to a closed stream.
    GameHistoryFile = nullptr;
    fclose(history_);
    SetupText[0] = 0;
    RestoreConsole();
  }
  // Runs a command line; returns what it printed.
  std::string Run(const std::string& line, int* result = nullptr) { return DispatchCaptured(tree_, line, result); }
  // Runs the board editor on lines read from a file stream (no prompts).
  std::string Edit(const std::string& lines) {
    // The switch comes first because the editor takes its lines from the current input, while
    // "edit" itself is passed directly to the interpreter.
    SwitchInputStream(StreamWithText(lines));
    return Run("edit");
  }
  // Checks only the start of the printed line and takes the count from the global PerftLeafCount,
  // which describes the latest run.
  uint64_t Perft(int depth) {
    const std::string out = Run("perft " + std::to_string(depth));
    EXPECT_EQ(out.rfind("total moves=", 0), 0u) << out;
    return PerftLeafCount;
  }
  void ExpectConsistent() { CheckPositionConsistency(tree_, 0, 0, "test"); }
  SearchBlock* tree_ = nullptr;
  FILE* history_ = nullptr;
};

TEST_F(SetupCommands, SetboardMessagesAndFallback) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  const struct {
    std::string fen, output;
  } cases[] = {
      {"8/8/8/8/8/8/8/K6k w - -", ""},
      {"4k3/8/8/8/8/8/PPPPPPPP/QQK5 w - -", ""},  // eight pawns and two queens pass
      {"4k3/8/8/8/8/8/8/4K3p w",
       std::string("more than 8 squares on one rank\nbad string = \"4k3/8/8/8/8/8/8/4K3p\"\n") + kFallback},
      // The legality test still runs on what the placement left.
      {"", std::string("side to move is bad\nillegal position, no white king\nillegal position, no black king\n"
                       "bad string = \"\"\n") +
               kFallback},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w KQkq -",
       std::string("ERROR-- castling status does not match board position\n"
                   "bad string = \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR\"\n") +
           kFallback},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e4",
       std::string("enpassant status is bad (must be on 3rd/6th rank only.\nbad string = \"4k3/8/8/8/4P3/8/8/4K3\"\n") +
           kFallback},
      {"4k3/8/8/8/8/8/PPPPPPPP/QQQK4 w - -",
       std::string("illegal position, too many white queens\nbad string = \"4k3/8/8/8/8/8/PPPPPPPP/QQQK4\"\n") +
           kFallback},
      {"4k3/8/8/8/8/8/8/K3K3 w - -",
       std::string("illegal position, too many white kings\nbad string = \"4k3/8/8/8/8/8/8/K3K3\"\n") + kFallback},
      {"4k3/8/8/8/8/8/8/4K2R w KQkq -",  // one line per right without its rook
       std::string() + "ERROR-- castling status does not match board position\n" +
           "ERROR-- castling status does not match board position\n" +
           "ERROR-- castling status does not match board position\n" + "bad string = \"4k3/8/8/8/8/8/8/4K2R\"\n" +
           kFallback},
  };
  // The cases run in sequence without a reset, so each starts from what the one before left
  // behind.
  for (const auto& c : cases) {
    int result = 0;
    EXPECT_EQ(Run("setboard " + c.fen, &result), c.output) << c.fen;
    // The result is 1 for a refused position as well as an accepted one; only the output tells
    // them apart.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(MoveNumber, 1);
    ExpectConsistent();
    // Output means refusal here. The stored text must then be the normal start, not the last
    // accepted position: the third case follows an accepted one and must not leave that one in
    // SetupText.
    if (!c.output.empty()) {
      EXPECT_STREQ(SetupText, start.c_str()) << c.fen;
    }
  }
}

TEST_F(SetupCommands, BlackToMoveRecordsAPassAndTheSetupIsStored) {
  EXPECT_EQ(Run("setboard 8/8/8/8/8/8/8/K6k b"), "");
  EXPECT_EQ(GameWtm, 0);
  EXPECT_EQ(MoveNumber, 1);
  char record[16] = "";
  // The stream was just written, so it has to be repositioned before reading. The record is 10
  // bytes (five spaces, "pass" and a newline), and the zeroed 16-byte buffer keeps it terminated.
  rewind(history_);
  ASSERT_EQ(fread(record, 1, 10, history_), 10u);
  EXPECT_STREQ(record, "     pass\n");
  EXPECT_STREQ(SetupText, "8/8/8/8/8/8/8/K6k b - -");
  // A repeated castling letter grants the right once; a king off its home
  // square keeps no right at all.
  Run("setboard r3k2r/8/8/8/8/8/8/R3K2R w KKkq -");
  // Bit 1 is the king's side and bit 2 the queen's side, 3 being both. Adding the right twice for
  // "KK" would give 2, the wrong side.
  EXPECT_EQ(tree_->ply_state[0].castle[kWhite], 1);
  EXPECT_EQ(tree_->ply_state[0].castle[kBlack], 3);
  Run("setboard r3k2r/8/8/8/8/8/8/R4K1R w KQ -");
  EXPECT_EQ(tree_->ply_state[0].castle[kWhite], 0);
  Run("8/8/8/8/8/8/8/K6k w");   // the bare FEN line
  ResetToStartPosition(tree_);  // the game's initial position is the stored one
  // Squares count from a1 = 0 along the rank, so this is the king of "K6k"; in the normal start
  // the white king is on 4.
  EXPECT_EQ(tree_->position.board[0], kKing);
}

TEST_F(SetupCommands, EditorLinesAndMessages) {
  std::string out = Edit("d\nwhite\nKz9\nzz\nZd4\ntoolong\nend\n");
  // "Zd4" has a valid square but an unknown piece letter, and it draws no message, unlike the
  // other three bad lines.
  EXPECT_EQ(out, std::string(kStartDiagram) +
                     "unrecognized square Kz9\nunrecognized square zz\nunrecognized piece toolong\n");
  EXPECT_EQ(tree_->ply_state[0].castle[kWhite], 3);  // the standard arrangement keeps its rights

  // "#" empties the board, a bare square places a pawn, "c" changes the colour and "x" clears a
  // square. Rights follow from kings and rooks at home: White has both rooks and gets 3, Black has
  // only h8 and gets 1.
  EXPECT_EQ(Edit("#\nKe1\nRa1\nRh1\nb2\nblack\nKe8\nRh8\nb7\nc\nxb2\n.\n"), "");
  EXPECT_EQ(tree_->position.board[SquareAt(1, 1)], 0);
  EXPECT_EQ(tree_->position.board[SquareAt(1, 6)], -kPawn);
  EXPECT_EQ(tree_->ply_state[0].castle[kWhite], 3);
  EXPECT_EQ(tree_->ply_state[0].castle[kBlack], 1);
  ExpectConsistent();

  // The previous edit stored its own position, so the text is emptied again to get the normal
  // start back.
  SetupText[0] = 0;
  ResetToStartPosition(tree_);
  Edit("Bb1\nNc1\nend\n");  // full back ranks, not the standard ones: no rights
  EXPECT_EQ(tree_->ply_state[0].castle[kWhite], 0);
  EXPECT_EQ(tree_->ply_state[0].castle[kBlack], 0);

  out = Edit("#\nend\n");
  EXPECT_NE(out.find("illegal position, no white king\n"), std::string::npos);
  EXPECT_NE(out.find(kFallback), std::string::npos);
  EXPECT_EQ(tree_->position.board[4], kKing);
}

TEST_F(SetupCommands, EndOfInputFinishesTheEdit) {
  Edit("#\nKe1\nblack\nKe8");  // no "end": the file simply stops
  EXPECT_EQ(tree_->position.TotalAllPieces, 2);
  // Square 60 is e8: 7 * 8 + 4.
  EXPECT_EQ(tree_->position.king_square[kBlack], 60);
  ExpectConsistent();
  EXPECT_STREQ(SetupText, "4k3/8/8/8/8/8/8/4K3 w - -");
}

TEST_F(SetupCommands, ConsoleEditorPrompts) {
  // Console input makes the editor prompt with the colour being placed; Edit's file stream gives
  // the same command no prompts.
  UseConsoleText("c\nend\n");
  EXPECT_EQ(Run("edit"), "edit(white): edit(black): ");
}

TEST_F(SetupCommands, FlipAndFlopMirrorThePosition) {
  EXPECT_EQ(Run("flop"), "");
  // Flop mirrors the files: e1 (4) becomes d1 (3) and e8 (60) becomes d8 (59). Both kings leave
  // their home squares, so castling rights are lost.
  EXPECT_EQ(tree_->position.king_square[kWhite], 3);
  EXPECT_EQ(tree_->position.king_square[kBlack], 59);
  EXPECT_EQ(tree_->ply_state[0].castle[kWhite], 0);
  ExpectConsistent();

  Run("setboard r3k2r/8/8/8/8/8/8/4K2R w Kq -");
  Run("flip");
  EXPECT_EQ(GameWtm, 0);
  // Flip swaps the colours, so White takes over Black's queen-side right (2) and Black takes
  // White's king-side right (1).
  EXPECT_EQ(tree_->ply_state[0].castle[kWhite], 2);
  EXPECT_EQ(tree_->ply_state[0].castle[kBlack], 1);
  ExpectConsistent();

  // Mirrors count the same move paths; the en-passant target moves with them.
  const struct {
    const char* fen;
    const char* mirror;
    // Zero can mean no target because square 0 is a1, which is never an en-passant square.
    int target;  // expected en-passant square after the mirror
  } cases[] = {
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "flip", SquareAt(4, 5)},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", "flop", SquareAt(3, 2)},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "flip", 0},
  };
  // The flop case has no castling rights, since flop drops them and the move counts could then
  // differ. Flip keeps them, so its cases may include castling.
  for (const auto& c : cases) {
    Run(std::string("setboard ") + c.fen);
    const uint64_t before = Perft(3);
    Run(c.mirror);
    EXPECT_EQ(tree_->ply_state[0].enpassant_target, c.target) << c.fen;
    ExpectConsistent();
    EXPECT_EQ(Perft(3), before) << c.fen << " " << c.mirror;
  }
}

// The variant the engine announces: xboard sends its positions without a
// castling field. The engine sets the position up and plays from it.
TEST(XboardSetup, NocastlePositionIsSetUpAndPlayedFrom) {
  const std::string fen = "qrknnrbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNNRBB w - 0 1";
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  // savepos prints the position as the engine understood it, and the pong shows that the commands
  // before it have been handled.
  engine.Send("xboard\nprotover 2\nnew\nvariant nocastle\nforce\nsetboard " + fen + "\nsavepos\nping 1\n");
  ASSERT_TRUE(engine.WaitForText("pong 1\n", 30)) << engine.Output();
  const std::string& out = engine.Output();
  // One unbroken match: any message from force or setboard between these lines would fail it. The
  // saved text has "-" for both castling and en passant.
  EXPECT_NE(out.find("command=[variant nocastle]\n"
                     "setboard qrknnrbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNNRBB w - -\nFEN save complete.\npong 1\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("bad"), std::string::npos) << out;
  engine.Mark();
  engine.Send("sd 3\ngo\n");
  const size_t from = engine.MarkPosition();
  const auto move_line = [from](const std::string& t) {
    const size_t at = t.find("move ", from);
    // Output can arrive in pieces, so the wait also requires the newline; otherwise the move could
    // be cut short.
    return at != std::string::npos && t.find('\n', at) != std::string::npos;
  };
  ASSERT_TRUE(engine.WaitFor(move_line, 120)) << engine.Output();
  const std::string& played = engine.Output();
  // Skips the five characters of "move ".
  const size_t at = played.find("move ", from) + 5;
  std::string move = played.substr(at, played.find('\n', at) - at);
  SearchBlock* tree = TestBlock();
  // The move is parsed on the same position set up here, so it has to be a move there and not
  // merely well-formed text.
  SetupFen(tree, fen);
  EXPECT_NE(ParseMoveText(tree, move.data(), 0, 1, 1, 0), 0) << move << " is no move of " << fen;
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(30), 0);
}

}  // namespace
