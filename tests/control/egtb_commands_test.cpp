// The tablebase commands driven through the program's standard input:
// registration messages and fatal file errors, the best line of `egtb`, the
// cache sizes, and the search announcing the longest 3-man mates.
#include "control/egtb_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/setup.h"
#include "egtb/block_cache.h"
#include "egtb/egtb.h"
#include "egtb/egtb_file_support.h"
#include "egtb/egtb_tables_support.h"
#include "test_support.h"
#include "tools/emd_writer.h"

namespace {

const char kAllThreeMan[] = "kpk knk kbk krk kqk";

// Runs the engine on input (quit is added) with the tablebase path; its output and exit status.
std::string RunEngine(const std::string& tb_path, const std::string& input, int* status = nullptr) {
  // All input is sent at once and then closed, so the engine runs as a batch. WaitExit keeps
  // reading output while it waits, which stops a long run from blocking on a full pipe; it gives
  // -1 if the engine is still running after 600 seconds.
  EngineProcess engine({}, {"VORLAN_TB_PATH=" + tb_path}, "/tmp");
  engine.Send(input + "quit\n");
  engine.CloseInput();
  const int code = engine.WaitExit(600);
  if (status) *status = code;
  return engine.Output();
}

TEST(EgtbCommandTest, RegistrationReportsThePiecesFound) {
  ScratchDirectory plain, compressed, empty;
  ASSERT_TRUE(SolveTables(plain.File(""), "plain", kAllThreeMan));
  ASSERT_TRUE(SolveTables(compressed.File(""), "emd", "kqk krk"));
  // This run passes the path without its last character and the later ones pass it whole, so both
  // spellings must register. The engine is expected to echo the path exactly as given.
  const std::string plain_dir = plain.File("").substr(0, plain.File("").size() - 1);
  const std::string found = RunEngine(plain_dir, "egtb\n");
  EXPECT_NE(found.find("EGTB access enabled\nusing tbpath=" + plain_dir + "\n3 piece tablebase files found\n"),
            std::string::npos)
      << found;
  // The RAM line belongs to compressed tables: it must be absent for plain files and present for
  // the emd files below.
  EXPECT_EQ(found.find("kb of RAM"), std::string::npos);

  const std::string packed = RunEngine(compressed.File(""), "egtb\n");
  EXPECT_NE(packed.find("3 piece tablebase files found\n"), std::string::npos) << packed;
  EXPECT_NE(packed.find("kb of RAM used for TB indices and decompression tables\n"), std::string::npos) << packed;

  // Nothing found: access stays off and the next egtb looks again.
  const std::string none = RunEngine(empty.File(""), "egtb\negtb\n");
  size_t first = none.find("0 piece tablebase files found\n");
  ASSERT_NE(first, std::string::npos) << none;
  EXPECT_NE(none.find("0 piece tablebase files found\n", first + 1), std::string::npos) << none;
}

enum class Damage { kShortByOne, kSignature, kHeaderChecksum, kBlockSize4096, kHeaderTooShort };

TEST(EgtbCommandTest, BrokenFilesEndTheProgramWithTheirMessage) {
  // 25629 is the size the engine expects for kqk.nbw, as the first message shows: one byte less
  // gives 25628. The filler bytes are no real table, which is enough because each case is meant to
  // fail on size or header.
  std::vector<uint8_t> table(25629);
  for (size_t i = 0; i < table.size(); i++) table[i] = static_cast<uint8_t>(i % 7);
  struct Case {
    Damage damage;
    const char* file;
    const char* before;  // the message around the path
    const char* after;
  } cases[] = {
      {Damage::kShortByOne, "kqk.nbw", "*** ", " corrupted 25629 25629 25628\n"},
      {Damage::kSignature, "kqk.nbw.emd", "*** Unable to read ", " - read error\n"},
      {Damage::kHeaderChecksum, "kqk.nbw.emd", "*** Unable to read ", " - file broken\n"},
      {Damage::kBlockSize4096, "kqk.nbw.emd", "*** ", ": Unsupported block size 4096\n"},
      {Damage::kHeaderTooShort, "kqk.nbw.emd", "*** Unable to read ", " - file broken\n"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps an earlier broken file from causing the failure.
    ScratchDirectory dir;
    std::vector<uint8_t> bytes;
    if (c.damage == Damage::kShortByOne) {
      bytes.assign(table.begin(), table.end() - 1);
    } else if (c.damage == Damage::kBlockSize4096) {
      // The last argument is the base-2 logarithm of the block size: 2^12 = 4096, the number in
      // the expected message.
      bytes = BuildEmdFileImage(EncodeEmdLayout(table.data(), table.size(), DefaultEmdDistances(), 12));
    } else {
      bytes = EncodeEmdFile(table.data(), table.size());
      if (c.damage == Damage::kSignature) bytes[3] ^= 1;
      if (c.damage == Damage::kHeaderChecksum) bytes[76] ^= 0x40;
      if (c.damage == Damage::kHeaderTooShort) {
        PutBigEndian32(&bytes, 64, kEmdMinHeaderBytes);
        // The header is sealed again after the edit. Otherwise this case could merely repeat the
        // checksum case, which ends with the same message.
        SealEmdHeader(&bytes);
      }
    }
    ASSERT_TRUE(WriteBytesFile(dir.File(c.file), bytes));
    // Starts at 0 so that the 1 checked below must come from the engine. Each run also sends quit,
    // but the fatal error has to end the program with status 1.
    int status = 0;
    const std::string out = RunEngine(dir.File(""), "egtb\n", &status);
    EXPECT_EQ(status, 1) << c.file << out;
    EXPECT_NE(out.find(c.before + dir.File(c.file) + c.after), std::string::npos) << static_cast<int>(c.damage) << out;
  }
}

// The best line to mate; "!" marks the moves that alone keep the best value.
TEST(EgtbCommandTest, BestLinePlaysToMateInExactlyTheDistance) {
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "plain", "krk"));
  // The line breaks are part of the expected text. Lines are cut at any blank, even between a move
  // number and its move, as after "6." here.
  const std::string line =
      "1. Re1+ Kd3 2. Kb2! Kd4! 3. Kc2! Kc4 4. Rd1! Kb4! 5. Rd4+ Kb5! 6.\n"
      "Kd3 Kc5! 7. Kc3! Kb5 8. Rc4! Ka5! 9. Rb4! Ka6 10. Rb3 Ka5 11. Kc4!\n"
      "Ka6! 12. Kc5! Ka7! 13. Kc6! Ka8! 14. Kc7! Ka7 15. Ra3#\n";
  // The line must not depend on the cache size, so the default and two small caches have to give
  // identical text. The first egtb registers the tables, and the second, after setboard, prints
  // the line.
  for (const char* cache : {"", "cache 9000\n", "cache 16k\n"}) {
    const std::string out =
        RunEngine(dir.File(""), std::string(cache) + "egtb\nsetboard 8/8/8/8/4k3/8/8/KR6 w\negtb\n");
    EXPECT_NE(out.find(line), std::string::npos) << cache << out;
  }
  // No cache: nothing can be read, so no line.
  const std::string none = RunEngine(dir.File(""), "cache 0\negtb\nsetboard 8/8/8/8/4k3/8/8/KR6 w\negtb\n");
  EXPECT_EQ(none.find("Re1+"), std::string::npos) << none;
}

// A drawn line ends when a position comes back: the move made from the
// repeated position is still shown, and is the last.
TEST(EgtbCommandTest, DrawnLineEndsWithTheMoveFromTheRepeatedPosition) {
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "plain", "knk kbk"));
  const struct {
    const char* fen;
    const char* line;  // after the prompt
  } cases[] = {
      // Back after 13. Kg8 to the position of 11. Kg8, Black to move.
      {"8/8/8/4k3/8/8/8/KN6 w",
       "1. Nc3 Kd4 2. Nd5 Kxd5 3. Kb2 Kc4 4. Ka3 Kc3 5. Ka4 Kb2 6. Kb5 Ka1\n"
       "7. Kc6 Kb1 8. Kd7 Ka1 9. Ke8 Kb1 10. Kf8 Ka1 11. Kg8 Kb1 12. Kh8 Ka1 13. Kg8 Kb1\n"},
      // Back after 6... Kc1 to the position of 4... Kc1, White to move.
      {"8/8/8/4k3/8/8/8/KB6 w", "1. Bh7 Kd4 2. Bg8 Kc3 3. Bh7 Kd2 4. Bg8 Kc1 5. Bh7 Kd1 6. Bg8 Kc1 7. Bh7\n"},
      {"k7/8/1K6/8/8/8/8/2B5 b", "1. ... Kb8 2. Bh6 Ka8 3. Bf8 Kb8 4. Bg7 Ka8 5. Bh8 Kb8 6. Bg7 Ka8\n"},
  };
  for (const auto& c : cases) {
    const std::string out = RunEngine(dir.File(""), std::string("egtb\nsetboard ") + c.fen + "\negtb\n");
    const std::string prompt = c.fen[strlen(c.fen) - 1] == 'w' ? "White(1): " : "Black(1): ";
    EXPECT_NE(out.find(prompt + c.line), std::string::npos) << c.fen << "\n" << out;
  }
}

TEST(EgtbCommandTest, CacheSizesAndTheirFailurePath) {
  // No tables are needed, since the cache command reports by itself. The negative size takes the
  // failure path and falls back to 1M, the same default that the in-process test below reads as
  // 1048576 bytes.
  const std::string out = RunEngine("/nonexistent", "cache 2M\ncache 512k\ncache 0\ncache -5\n");
  EXPECT_NE(out.find("EGTB cache memory =    2M bytes.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("EGTB cache memory =  512K bytes.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("EGTB cache memory =     0 bytes.\n"), std::string::npos) << out;
  EXPECT_NE(
      out.find("ERROR:  unable to malloc specified cache size, using default\nEGTB cache memory =    1M bytes.\n"),
      std::string::npos)
      << out;
}

// Every cache size either holds a block or is refused with nothing changed; 0
// (and a word that reads as 0) is no cache. Then `egtb` shows the krk line
// exactly when a cache is left.
TEST(EgtbCommandTest, CacheSizesThatHoldNoBlockAreRefused) {
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "plain", "krk"));
  const std::string least = std::to_string(kEgtbCacheBytesPerBlock);
  const std::string refused = "ERROR.  Minimum EGTB cache size is " + least + " bytes (one block).\n";
  const std::string none = "EGTB cache memory =     0 bytes.\n";
  const struct {
    std::string line;
    std::string answer;  // all the command prints
    bool cache_left;
  } cases[] = {
      {"cache", "usage:  cache <size>\n", true},
      {"cache 2", refused, true},
      {"cache 8K", refused, true},
      {"cache " + std::to_string(kEgtbCacheBytesPerBlock - 1), refused, true},
      {"cache " + least, "EGTB cache memory =    8K bytes.\n", true},
      {"cache 0", none, false},
      {"cache abc", none, false},
      {"cache 99999999999", "ERROR.  Size 99999999999 is out of range.\n", true},
      {"cache 2147483648k", "ERROR.  Size 2147483648k is out of range.\n", true},
  };
  for (const auto& c : cases) {
    const std::string out = RunEngine(dir.File(""), c.line + "\negtb\nsetboard 8/8/8/8/4k3/8/8/KR6 w\negtb\n");
    const size_t first = out.find("White(1): ");
    ASSERT_NE(first, std::string::npos) << out;
    const size_t answer = first + strlen("White(1): ");
    EXPECT_EQ(out.substr(answer, out.find("White(1): ", answer) - answer), c.answer) << c.line << "\n" << out;
    EXPECT_EQ(out.find("1. Re1+ Kd3 2. Kb2! ") != std::string::npos, c.cache_left) << c.line << "\n" << out;
  }
}

// A block of kqk.nbw.emd changed so that it no longer decodes: the first
// probe that reads it says so, naming the file, and never again.
TEST(EgtbCommandTest, UndecodableBlockIsReportedOnceByName) {
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "emd", "kqk"));
  const std::string path = dir.File("kqk.nbw.emd");
  std::vector<uint8_t> bytes = ReadWholeFile(path);
  constexpr size_t kChangedByte = 1404;
  ASSERT_GT(bytes.size(), kChangedByte);
  ASSERT_EQ(bytes[kChangedByte], 0x24) << "the tables came out different: pick another byte";
  bytes[kChangedByte] = 0x26;
  ASSERT_TRUE(WriteBytesFile(path, bytes));
  const std::string message = "ERROR.  tablebase file " + path + " is broken, no longer used.\n";
  const std::string out = RunEngine(
      dir.File(""), "egtb\nsetboard 8/8/8/5k2/8/8/1Q6/K7 w\negtb\negtb\nmt 4\nponder off\nsd 6\ngo\nsd 4\ngo\n");
  EXPECT_NE(out.find("3 piece tablebase files found\n"), std::string::npos) << out;
  // The line itself has nothing to show once White's side is gone.
  const size_t at = out.find("White(1): " + message + "White(1): White(1): ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(message, at + 1 + message.size()), std::string::npos) << out;
}

// The longest mates of kqk, krk and kpk, found by the search through the tables.
TEST(EgtbCommandTest, SearchAnnouncesTheLongestThreeManMatesSlow) {
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "plain", kAllThreeMan));
  struct Case {
    const char* fen;
    const char* announcement;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "mate in 10 moves.\n"},
      {"8/8/8/8/8/2k5/1R6/K7 w - - 0 1", "mate in 16 moves.\n"},
      {"8/8/8/1k6/8/8/K5P1/8 w - - 0 1", "mate in 28 moves.\n"},
  };
  // With sd 4 the search is far too shallow to see mates 10, 16 or 28 moves away, so these
  // distances must come from the tables. The pawn ending also relies on the tables of the pieces
  // it can promote to. Both thread counts must agree.
  for (const char* threads : {"mt 1\n", "mt 8\n"}) {
    for (const Case& c : cases) {
      const std::string out =
          RunEngine(dir.File(""), std::string("egtb\n") + threads + "ponder off\nsetboard " + c.fen + "\nsd 4\ngo\n");
      EXPECT_NE(out.find(c.announcement), std::string::npos) << threads << c.fen << out;
    }
  }
}

// In process: the busy guard, and the piece limit of `egtb N`.
TEST(EgtbCommandTest, BusyRefusalAndThePieceLimit) {
  EnsureBoardTables();
  SearchBlock* tree = TestBlock();
  ResetToStartPosition(tree);
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "plain", "kqk"));
  snprintf(TablebaseDirectoryList, sizeof(TablebaseDirectoryList), "%s", dir.File("").c_str());
  std::string last_output;
  // Output is captured only around the dispatch and standard output is restored before returning,
  // so test failure messages still reach the terminal. The text stays in last_output for the
  // wrapping checks further down.
  auto run = [&](const char* line) {
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
    StdoutCapture capture;
    const int result = DispatchCommandLine(tree);
    last_output = capture.Finish();
    return result;
  };
  // A refused command must change nothing: after both refusals access is still off and the cache
  // is still 1048576 bytes, not the 2M asked for.
  ThinkingFlag = 1;
  EXPECT_EQ(run("egtb"), kRefusedBusy);
  EXPECT_EQ(run("cache 2M"), kRefusedBusy);
  ThinkingFlag = 0;
  EXPECT_EQ(EgtbEnabled, 0);
  EXPECT_EQ(EgtbCacheSize, 1048576u);
  EXPECT_EQ(run("egtb"), kHandled);
  EXPECT_EQ(EgtbEnabled, 1);
  EXPECT_EQ(EgtbMaxPieces, 3);
  const struct {
    const char* line;
    // The order matters, because the limit persists between commands. 6 is capped to 5, "egtb 4 5"
    // leaves the 3 set just before it, and 5 is accepted although only 3-piece tables are
    // registered. The final 0 is in force when the loop below starts.
    int limit;
  } cases[] = {{"egtb 6", 5}, {"egtb 3", 3}, {"egtb 4 5", 3}, {"egtb 5", 5}, {"egtb 0", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.line), kHandled);
    EXPECT_EQ(EgtbMaxPieces, c.limit) << c.line;
  }

  // Whatever the line length, the line is cut at blanks and nothing is lost.
  GameWtm = SetupFen(tree, "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
  // LineLength is global, so it is restored after the loop for later tests in this process.
  const int saved_length = LineLength;
  std::vector<std::string> texts;
  // Covers a usual width, one shorter than many tokens, zero, a negative value and one beyond 80.
  // Only the last may produce lines longer than 80 characters.
  for (int length : {80, 5, 0, -3, 1000}) {
    LineLength = length;
    const BoardState before = tree->position;
    EXPECT_EQ(run("egtb"), kHandled);
    EXPECT_TRUE(SamePosition(before, tree->position)) << "the line's moves are all taken back";
    std::string joined;
    for (size_t at = 0, end; (end = last_output.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string piece = last_output.substr(at, end - at);
      if (length <= 80) {
        EXPECT_LE(piece.size(), 80u) << length;
      }
      // Joining the pieces with one blank undoes the wrapping. If a cut dropped or split a token,
      // the joined text would differ from that of the other widths.
      joined += (joined.empty() ? "" : " ") + piece;
    }
    texts.push_back(joined);
  }
  LineLength = saved_length;
  // This is the queen ending announced as mate in 10 above, so the line must open with move 1 and
  // end with mate on move 10.
  EXPECT_EQ(texts[0].substr(0, 7), "1. Qh8 ") << texts[0];
  EXPECT_EQ(texts[0].substr(texts[0].size() - 9), " 10. Qg2#") << texts[0];
  for (const std::string& text : texts) EXPECT_EQ(text, texts[0]);
  // Registration is process-wide, so it is redone without a path to keep later tests from using
  // tables in this scratch directory.
  InitEgtbFromPaths(nullptr);
}

}  // namespace
