// Opening the book files at start-up (the exact messages), and the start
// book a player's own book replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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
