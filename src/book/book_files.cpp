/*
 * Keeps four global handles on the open opening-book streams and opens, replaces, hides and closes
 * them. One stream may serve several handles: start-up puts the same books.bin stream into
 * BooksFileHandle and StartBookHandle. Closing therefore goes through CloseBookStream, which
 * clears each listed handle that refers to the stream, so that none is left pointing at a closed
 * file. A null handle means that the role has no book. A stream refused for its index is closed at
 * once and comes back as null.
 */
#include "book/book_files.h"

#include <cstdlib>
#include <cstring>

#include "control/game_state.h"
#include "control/output.h"

FILE* BookFileHandle = nullptr;
FILE* BooksFileHandle = nullptr;
FILE* ComputerBookHandle = nullptr;
FILE* StartBookHandle = nullptr;
BookRecord BookClusterBuffer[kBookClusterRoom];
int ShowBookStatistics = 0;
int BookTrigger = 20;
int BookRandom = 1;
// Every bit except the two in BookRejectMask: 1 | 2 = 3, and the complement of 3 is 0xFFFFFFFC.
int BookAcceptMask = static_cast<int>(0xFFFFFFFCu);
int BookRejectMask = kBookMarkBlunder | kBookMarkDubious;

namespace {

// The 16 extra bytes hold the slash, the file name and the final zero: "/books.bin" needs 11.
constexpr size_t kBookPathSize = kDirectorySize + 16;

void BookPath(const char* name, char* path) { snprintf(path, kBookPathSize, "%s/%s", BookDirectory, name); }

FILE* OpenInBookDirectory(const char* name, const char* mode) {
  char path[kBookPathSize];
  BookPath(name, path);
  return fopen(path, mode);
}

void ReportDamagedBook(const char* path) {
  PrintMasked(kShowAlways, "ERROR!  book file [%s] is damaged, not used.\n", path);
}

// A book whose index cannot be right is reported and closed: no move comes
// from it and learning never writes into it. *damaged tells the caller.
FILE* RefuseDamagedBook(FILE* stream, const char* path, bool* damaged) {
  *damaged = stream && !BookIndexIsSound(stream);
  // A null stream also leaves here, with *damaged false, so a caller can tell a file that did not
  // open from one that was refused and print the right message.
  if (!*damaged) return stream;
  ReportDamagedBook(path);
  fclose(stream);
  return nullptr;
}

FILE* OpenSoundBookInDirectory(const char* name, const char* mode, bool* damaged) {
  char path[kBookPathSize];
  BookPath(name, path);
  return RefuseDamagedBook(fopen(path, mode), path, damaged);
}

// The roles that closing walks through. A handle missing from this list would keep pointing at its
// stream after the stream was closed.
FILE** const book_handles[] = {&BookFileHandle, &BooksFileHandle, &ComputerBookHandle, &StartBookHandle};

void ReportBookMissing() { PrintMasked(kShowGeneral, "unable to open book file [%s/book.bin].\n", BookDirectory); }

}  // namespace

void OpenBookFiles() {
  // Mode "rb+" needs an existing, writable file and does not create one, so a failure may only
  // mean write protection; the second attempt settles that.
  BookFileHandle = OpenInBookDirectory("book.bin", "rb+");
  if (!BookFileHandle) {
    BookFileHandle = OpenInBookDirectory("book.bin", "rb");
    if (BookFileHandle) {
      PrintMasked(kShowGeneral, "unable to open book file [%s/book.bin] for \"write\".\n", BookDirectory);
      PrintMasked(kShowGeneral, "learning is disabled\n");
    } else {
      ReportBookMissing();
      PrintMasked(kShowGeneral, "book is disabled\n");
    }
  }
  bool damaged;
  BooksFileHandle = StartBookHandle = OpenSoundBookInDirectory("books.bin", "rb", &damaged);
  if (!BooksFileHandle && !damaged)
    PrintMasked(kShowGeneral, "unable to open book file [%s/books.bin].\n", BookDirectory);
  ComputerBookHandle = OpenSoundBookInDirectory("bookc.bin", "rb", &damaged);
  if (ComputerBookHandle)
    PrintMasked(kShowGeneral, "found computer opening book file [%s/bookc.bin].\n", BookDirectory);
  // The version is checked before the index. A refused version takes books.bin out of use as well,
  // while bookc.bin stays open.
  if (BookFileHandle && !BookFilePassesVersionCheck(BookFileHandle)) {
    PrintMasked(kShowAlways, "\nERROR!  book.bin not made by version 20.17 or later\n");
    CloseBookStream(BookFileHandle);
    CloseBookStream(StartBookHandle);
    // When both handles held the same stream, the call before this one has already cleared this
    // handle, so the stream is not closed twice.
    CloseBookStream(BooksFileHandle);
  } else if (BookFileHandle) {
    char path[kBookPathSize];
    BookPath("book.bin", path);
    BookFileHandle = RefuseDamagedBook(BookFileHandle, path, &damaged);
  }
}

void CloseBookStream(FILE* stream) {
  if (!stream) return;
  fclose(stream);
  for (FILE** handle : book_handles)
    if (*handle == stream) *handle = nullptr;
}

// While the start book is books.bin, closing it clears BooksFileHandle too.
void CloseGameBookFiles() {
  CloseBookStream(BookFileHandle);
  CloseBookStream(StartBookHandle);
}

HiddenBookHandles HideBookHandles() {
  // Nothing is closed here. The returned struct carries the streams until RestoreBookHandles puts
  // them back.
  const HiddenBookHandles hidden = {BookFileHandle, StartBookHandle};
  BookFileHandle = StartBookHandle = nullptr;
  return hidden;
}

void RestoreBookHandles(const HiddenBookHandles& hidden) {
  BookFileHandle = hidden.book;
  StartBookHandle = hidden.start_book;
}

void UseStartBook(FILE* stream) {
  FILE* const previous = StartBookHandle;
  StartBookHandle = stream;
  // The old start book is closed only if no other handle uses it. Going from books.bin to a
  // player's book, for example, leaves books.bin open under BooksFileHandle.
  if (previous && previous != stream && previous != BookFileHandle && previous != BooksFileHandle &&
      previous != ComputerBookHandle)
    fclose(previous);
}

void OpenPlayerStartBook(const char* file_name, const char* player) {
  bool damaged;
  FILE* const stream = RefuseDamagedBook(fopen(file_name, "rb"), file_name, &damaged);
  if (!stream) {
    if (!damaged) PrintMasked(kShowAlways, "Error!  unable to open %s for player %s.\n", file_name, player);
    return;
  }
  UseStartBook(stream);
}

void UseBuiltBook(FILE* stream, bool start_book) {
  if (!start_book) {
    CloseBookStream(BookFileHandle);
    BookFileHandle = stream;
    return;
  }
  // A new start book replaces books.bin for the games to come too; the main
  // book stays as it was.
  CloseBookStream(BooksFileHandle);
  // If the start book in use was books.bin, the close above has already cleared it; if it was a
  // player's own book, this call closes it.
  UseStartBook(stream);
  BooksFileHandle = stream;
}

void CloseEveryBookFile() {
  // Each handle is read when its turn comes, so one that shared an already closed stream is null
  // by then and is skipped.
  for (FILE** handle : book_handles) CloseBookStream(*handle);
  PrintMasked(kShowAlways, "book file disabled.\n");
}

void ReopenBookFiles() {
  if (BookFileHandle) return;
  bool damaged, start_damaged;
  BookFileHandle = OpenSoundBookInDirectory("book.bin", "rb+", &damaged);
  // The start book is only ever read.
  FILE* const start = OpenSoundBookInDirectory("books.bin", "rb", &start_damaged);
  // If books.bin cannot be opened or is refused, the start book in use stays.
  if (start) UseStartBook(start);
  if (BookFileHandle)
    PrintMasked(kShowAlways, "book file enabled.\n");
  else if (!damaged)
    ReportBookMissing();
}
