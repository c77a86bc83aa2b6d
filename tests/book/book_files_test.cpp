// Opening the book files at start-up (the exact messages), and the start
// book a player's own book replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "book/book_files.h"
#include "book_test_support.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"

namespace {

// What a fresh engine prints before its banner, in a directory holding the
// files make() leaves there.
std::string StartupLines(const std::function<void(const std::string&)>& make) {
  const std::string dir = MakeTempDirectory();
  make(dir);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(30), 0);
  const std::string out = engine.Output();
  return out.substr(0, out.find("\nVorlan v"));
}

TEST(BookFiles, StartupMessages) {
  const auto book = [](const std::string& d, uint32_t version = kBookVersionWord) {
    WriteTestBook(d + "/book.bin", {{kStartFen, "e4", 1, 0}}, version);
  };
  EXPECT_EQ(StartupLines([&](const std::string& d) {
              book(d);
              WriteTestBook(d + "/books.bin", {});
              WriteTestBook(d + "/bookc.bin", {});
            }),
            "found computer opening book file [./bookc.bin].\n");
  EXPECT_EQ(StartupLines([&](const std::string& d) {
              book(d, 0x00140010);
              WriteTestBook(d + "/books.bin", {});
            }),
            "\nERROR!  book.bin not made by version 20.17 or later\n");
  if (geteuid() != 0) {  // the superuser writes to read-only files
    EXPECT_EQ(StartupLines([&](const std::string& d) {
                book(d);
                chmod((d + "/book.bin").c_str(), 0444);
              }),
              "unable to open book file [./book.bin] for \"write\".\nlearning is disabled\n"
              "unable to open book file [./books.bin].\n");
  }
}

std::string Le32(uint32_t value) {
  unsigned char bytes[4];
  EncodeLe32(value, bytes);
  return std::string(reinterpret_cast<char*>(bytes), 4);
}

// The bytes of a book of entries, with the 4 bytes at each offset of patches
// replaced by its word.
std::string BookBytes(const std::vector<BookEntry>& entries, const std::vector<std::pair<long, uint32_t>>& patches) {
  const std::string path = MakeTempDirectory() + "/made.bin";
  WriteTestBook(path, entries);
  std::string bytes = ReadTextFile(path);
  for (const auto& [at, word] : patches) bytes.replace(static_cast<size_t>(at), 4, Le32(word));
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// A book file whose index cannot be right is reported once at start-up,
// naming it; no book move comes from it and learning never writes it. Entries
// sharing one cluster are sound.
TEST(BookFiles, DamagedIndexesAreReportedAndNeverUsed) {
  // An index entry the start position does not use, and one that it does.
  const int spare = (BookIndexOf(PositionKey(kStartFen)) + 1) % kBookIndexEntries;
  const long start_entry = 4L * BookIndexOf(PositionKey(kStartFen));
  const std::vector<BookEntry> main = {{kStartFen, "e4", 10, kBookWhiteWon, 0.5f}};
  const std::vector<BookEntry> two = {{kStartFen, "e4", 10, kBookWhiteWon, 0.5f},
                                      {kStartFen, "d4", 10, kBookWhiteWon, 0.0f}};
  // Would make d4 the only choice, were the start book used.
  const std::vector<BookEntry> d4 = {{kStartFen, "d4", 100, 0}};
  const long first = kBookIndexBytes;
  const long main_size = first + 4 + kBookRecordBytes + 4;
  const bool d4_first = BookEntryKey(kStartFen, "d4") < BookEntryKey(kStartFen, "e4");
  const uint32_t d4_learn = static_cast<uint32_t>(first + 4 + (d4_first ? 0 : kBookRecordBytes) + 12);
  std::mt19937 random(12345);
  std::string noise(200000, 0);
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  while (text.size() < 200000) text += "1. e4 e5 2. Nf3 Nc6 {this is a game, not a book}\n";
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
    const char* commands;  // before go
    bool book_move;        // the first move comes from book.bin
  } cases[] = {
      {"an offset inside the index", "book.bin", BookBytes(main, {{4L * spare, 8}}), "", false},
      {"the last offset inside the index", "book.bin", BookBytes(main, {{4L * spare, first - 1}}), "", false},
      {"an offset past the end", "book.bin", BookBytes(main, {{4L * spare, main_size + 64}}), "", false},
      {"an offset at the version word", "book.bin", BookBytes(main, {{4L * spare, main_size - 4}}), "", false},
      {"a cluster longer than the file", "book.bin", BookBytes(main, {{first, 2}}), "", false},
      // The second cluster starts at the learn value (0.0, a count of 0) of d4's record.
      {"clusters overlapping", "book.bin", BookBytes(two, {{4L * spare, d4_learn}}), "", false},
      {"a start book with an offset past the end", "books.bin", BookBytes(d4, {{4L * spare, 0x7FFFFFF0}}), "", true},
      {"a start book of random bytes", "books.bin", noise, "", true},
      {"a computer book with an offset inside the index", "bookc.bin", BookBytes(d4, {{4L * spare, 4}}), "computer\n",
       true},
      {"a computer book holding text", "bookc.bin", text, "computer\n", true},
      {"a computer book holding a short text", "bookc.bin", "not a book\n", "computer\n", true},
  };
  for (const auto& c : cases) {
    const std::string dir = MakeTempDirectory();
    WriteTestBook(dir + "/book.bin", main);
    WriteTestBook(dir + "/books.bin", {});
    WriteBytes(dir + "/" + c.name, c.bytes);
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
    engine.Send(std::string("ponder off\nsd 2\n") + c.commands + "go\nlearn clear\nbook off\nbook on\nquit\n");
    ASSERT_EQ(engine.WaitExit(60), 0) << c.what << "\n" << engine.Output();
    const std::string out = engine.Output();
    const std::string message = std::string("ERROR!  book file [./") + c.name + "] is damaged, not used.\n";
    EXPECT_EQ(out.substr(0, out.find("\nVorlan v")), message) << c.what;
    EXPECT_EQ(out.find("               book moves {e4}\n") != std::string::npos, c.book_move) << c.what << "\n" << out;
    EXPECT_EQ(out.find("book moves {d4"), std::string::npos) << c.what;
    EXPECT_TRUE(ReadTextFile(dir + "/" + c.name) == c.bytes) << c.what << ": learn clear left it as it was";
  }
  // Entries sharing the start position's cluster: a sound book that plays
  // and learns as ever.
  const std::string dir = MakeTempDirectory();
  const std::string shared = BookBytes(two, {{4L * spare, static_cast<uint32_t>(first)}});
  ASSERT_EQ(shared.substr(static_cast<size_t>(start_entry), 4), Le32(static_cast<uint32_t>(first)));
  WriteBytes(dir + "/book.bin", shared);
  WriteTestBook(dir + "/books.bin", {});
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("ponder off\nsd 2\ngo\nlearn clear\nquit\n");
  ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
  EXPECT_EQ(engine.Output().find("damaged"), std::string::npos) << engine.Output();
  EXPECT_NE(engine.Output().find("               book moves {"), std::string::npos) << engine.Output();
  EXPECT_EQ(ReadTestBookRecord(dir + "/book.bin", BookEntryKey(kStartFen, "e4")).learn, 0.0f);
}

TEST(BookFiles, PlayersBookReplacesTheStartBookOnlyWhenItOpens) {
  const std::string dir = MakeTempDirectory();
  FILE* const saved = StartBookHandle;
  FILE* const books = BooksFileHandle;
  WriteTestBook(dir + "/player.bin", {{kStartFen, "e4", 1, 0}});
  WriteTestBook(dir + "/books.bin", {});
  BooksFileHandle = StartBookHandle = fopen((dir + "/books.bin").c_str(), "rb");
  StdoutCapture out;
  OpenPlayerStartBook((dir + "/missing.bin").c_str(), "someone");
  EXPECT_EQ(StartBookHandle, BooksFileHandle);
  OpenPlayerStartBook((dir + "/player.bin").c_str(), "someone");
  EXPECT_NE(StartBookHandle, BooksFileHandle);
  ASSERT_NE(StartBookHandle, nullptr);
  // A new game goes back to books.bin; the player's stream is closed then,
  // and books.bin is closed once, by whichever handle.
  UseStartBook(BooksFileHandle);
  EXPECT_EQ(StartBookHandle, BooksFileHandle);
  CloseBookStream(StartBookHandle);
  EXPECT_EQ(BooksFileHandle, nullptr);
  EXPECT_EQ(StartBookHandle, nullptr);
  const std::string text = out.Finish();
  EXPECT_NE(text.find("Error!  unable to open " + dir + "/missing.bin for player someone.\n"), std::string::npos)
      << text;
  StartBookHandle = saved;
  BooksFileHandle = books;
}

}  // namespace
