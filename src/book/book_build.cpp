/*
 * Turns a PGN collection into a book file by external sorting, so the moves need not fit in memory
 * together. HandleBookCommand reads the settings and runs the stages in order: ParseGames replays
 * the games and hands full buffers to WriteSortedRun, and MergeRuns draws the entries back in key
 * order through MergeNextSortedRecord, folding equal keys into one record. The stages share a
 * BookSortRuns, which owns the temporary run files, and a BuildStatistics, which gathers the
 * closing figures. The book grows under a temporary name and takes the target's name only after a
 * complete merge, so a failed build leaves an existing book as it was.
 */
#include "book/book_build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/board.h"
#include "board/make_move.h"
#include "book/book_files.h"
#include "book/book_format.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/integer_argument.h"
#include "control/output.h"
#include "control/pgn_reader.h"
#include "control/program_exit.h"
#include "control/read_file.h"
#include "control/setup.h"
#include "search/time_control.h"

namespace {

// A mark every 100,000 moves and a line break every 6,000,000 give 60 marks to a line.
constexpr int kProgressMarkMoves = 100000;
constexpr int kProgressLineMoves = 6000000;
// Runs merged at once; more are first merged in groups of this many.
constexpr size_t kMaxOpenRuns = 64;
constexpr int64_t kBookOffsetLimit = INT64_C(0x80000000);  // offsets are signed 32-bit
constexpr long kFirstClusterOffset = kBookIndexBytes;
constexpr mode_t kCreateMode = 0666;

// Game result codes of the replay.
enum GameResultCode : int { kResultDrawn = 0, kResultBlackWon = 1, kResultWhiteWon = 2, kResultNone = 3 };

// Move numbers ("12.") and results ("1-0", "1/2-1/2") consist of these characters alone. So does
// castling written with zeros, which ParseGames has to test for separately.
const char kSkippedTokenChars[] = "0123456789/-.*";

void WriteFailedMessage() { PrintMasked(kShowAlways, "ERROR!  write failed, disk probably full.\n"); }

// A new empty file from a mkstemp template, opened for reading and writing.
FILE* CreateUniqueFile(std::string* name) {
  // mkstemp overwrites the X's in its argument, so it needs a writable, zero-terminated copy of
  // the name.
  std::vector<char> path(name->begin(), name->end());
  path.push_back(0);
  const int fd = mkstemp(path.data());
  if (fd < 0) return nullptr;
  *name = path.data();
  FILE* stream = fdopen(fd, "w+b");
  if (!stream) {
    // Without a stream nobody else would own the descriptor or the file just created, so both go
    // here.
    close(fd);
    unlink(name->c_str());
  }
  return stream;
}

// A new run file "sort.XXXXXX" in the working directory; *name gets its name.
// Null, with the message, when it cannot be made.
FILE* CreateSortRunFile(std::string* name) {
  *name = "sort.XXXXXX";
  FILE* out = CreateUniqueFile(name);
  if (!out) {
    printf("ERROR.  unable to open sort output file\n");
    fflush(stdout);
  }
  return out;
}

bool EntryKeyLess(const BookSortEntry& a, const BookSortEntry& b) { return a.key < b.key; }

// Refills the buffer from the run's stream. At end of file both used and filled are 0, so the run
// still looks used up and NextMergedEntry passes over it.
size_t FillRunBuffer(BookSortRuns::Run* run) {
  run->used = 0;
  run->filled = fread(run->buffer.data(), sizeof(BookSortEntry), run->buffer.size(), run->stream);
  return run->filled;
}

// Opens runs [from, to) and fills each buffer once. On failure the runs opened so far stay in the
// list; CloseRuns, called by MergeNextSortedRecord or the destructor, closes them.
bool OpenRuns(BookSortRuns* runs, size_t from, size_t to) {
  runs->runs.clear();
  runs->runs.resize(to - from);
  for (size_t i = from; i < to; i++) {
    BookSortRuns::Run& run = runs->runs[i - from];
    run.stream = fopen(runs->names[i].c_str(), "rb");
    if (!run.stream) {
      printf("unable to open %s file, may be too many files open.\n", runs->names[i].c_str());
      fflush(stdout);
      return false;
    }
    run.buffer.resize(kBookMergeBufferEntries);
    FillRunBuffer(&run);
  }
  return true;
}

void CloseRuns(BookSortRuns* runs) {
  for (BookSortRuns::Run& run : runs->runs)
    if (run.stream) fclose(run.stream);
  runs->runs.clear();
}

// Takes the smallest head entry by a linear scan, which the limit of 64 open runs keeps short. The
// strict comparison lets the earlier run win a tie. A run is refilled only when its buffer is
// spent, so memory stays at 1,000 entries per run.
bool NextMergedEntry(BookSortRuns* runs, BookSortEntry* entry) {
  BookSortRuns::Run* best = nullptr;
  for (BookSortRuns::Run& run : runs->runs) {
    if (run.used == run.filled && (!run.stream || !FillRunBuffer(&run))) continue;
    if (!best || run.buffer[run.used].key < best->buffer[best->used].key) best = &run;
  }
  if (!best) return false;
  *entry = best->buffer[best->used++];
  return true;
}

// Merges groups of runs into single runs until few enough remain to be read
// at once; the earlier runs' entries keep coming first among equal keys.
bool ReduceRunCount(BookSortRuns* runs) {
  // Each pass replaces 64 runs by one: 130 runs become 67, then 4, and the loop ends. The merged
  // run goes to the front of the list because it holds the earliest entries; appending it would
  // change the order among equal keys.
  while (runs->names.size() > kMaxOpenRuns) {
    std::string name;
    FILE* out = CreateSortRunFile(&name);
    if (!out) return false;
    if (!OpenRuns(runs, 0, kMaxOpenRuns)) {
      fclose(out);
      unlink(name.c_str());
      return false;
    }
    BookSortEntry entry;
    bool written = true;
    while (NextMergedEntry(runs, &entry)) written = written && fwrite(&entry, sizeof(entry), 1, out) == 1;
    CloseRuns(runs);
    // fclose comes first in the expression so that it runs even after a failed fwrite. It can also
    // be the first to report a full disk, when it flushes the last buffered entries.
    written = fclose(out) == 0 && written;
    for (size_t i = 0; i < kMaxOpenRuns; i++) unlink(runs->names[i].c_str());
    runs->names.erase(runs->names.begin(), runs->names.begin() + kMaxOpenRuns);
    // The name is listed before the result is checked, so the destructor removes this file too if
    // its writing failed.
    runs->names.insert(runs->names.begin(), name);
    if (!written) {
      WriteFailedMessage();
      return false;
    }
  }
  return true;
}

// The range 0 to 100 fits in seven bits, which keeps the percentage out of bit 7, where mover_play
// holds the side that moved.
int ClampPlay(int play) { return play < 0 ? 0 : play > kBookPlayLimit ? kBookPlayLimit : play; }

void PrintProgress(int64_t done, const char* mark) {
  if (done % kProgressMarkMoves) return;
  printf("%s", mark);
  if (done % kProgressLineMoves == 0) printf(" (%dk)\n", static_cast<int>(done / 1000));
  fflush(stdout);
}

// The book file being written: a unique file beside the target, renamed over
// the target only when it is complete.
struct BookOutput {
  std::string target, name;
  FILE* stream = nullptr;
  // A stream still set here means the book was not handed over, so the unfinished file is deleted.
  // The successful path clears the pointer first, which keeps the renamed file.
  ~BookOutput() {
    if (stream) {
      fclose(stream);
      unlink(name.c_str());
    }
  }
};

bool OpenBookOutput(BookOutput* out) {
  // The temporary name extends the target's own path, so both lie in the same directory; rename
  // cannot move a file across file systems.
  out->name = out->target + ".XXXXXX";
  out->stream = CreateUniqueFile(&out->name);
  if (!out->stream) return false;
  // mkstemp makes the file private; a book gets the usual mode.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so this second call puts the old value back. With a mask
  // of 022 the book gets mode 0644.
  umask(mask);
  fchmod(fileno(out->stream), kCreateMode & ~mask);
  return true;
}

// The merge's current record: its key, status, count and the games its
// mover won and lost.
struct PendingRecord {
  uint64_t key = 0;
  uint32_t status = 0;
  uint32_t count = 0;
  int64_t wins = 0, losses = 0;
};

// Counts from the mover's point of view: a game White won is a win for White's moves and a loss
// for Black's. A draw sets neither bit and adds nothing. An unknown result carries both bits, so
// it adds one win and one loss.
void TallyEntry(PendingRecord* r, const BookSortEntry& e) {
  const bool white = e.mover_play & kBookMoverWhite;
  if ((e.flags & kBookWhiteWon && white) || (e.flags & kBookBlackWon && !white)) r->wins++;
  if ((e.flags & kBookBlackWon && white) || (e.flags & kBookWhiteWon && !white)) r->losses++;
}

// The flags go above kBookFlagShift. The low bits carry the play percentage in a start book and
// stay zero in a main book, where MergeRuns later adds the play count.
uint32_t EntryStatus(const BookSortEntry& e, bool start_book) {
  return (static_cast<uint32_t>(e.flags) << kBookFlagShift) | (start_book ? (e.mover_play & kBookPlayMask) : 0u);
}

struct BuildStatistics {
  int64_t parsed = 0, games = 0, errors = 0, by_maxply = 0, by_minplay = 0, by_ratio = 0, unique = 0;
  int deepest = 0, longest_cluster = 0;
};

// ratio is a fraction, not a percentage: 50 on the command line arrives here as 0.5. With the
// defaults of 0 for minplay and ratio, neither filter drops a record.
struct BuildSettings {
  int maxply = 0, minplay = 0;
  double ratio = 0;
  bool start_book = false;
};

// Parses the games of pgn into sorted runs; false when a run could not be written.
bool ParseGames(FILE* pgn, const BuildSettings& settings, BookSortRuns* runs, BuildStatistics* stats) {
  // The nothrow form returns null instead of throwing, which is what makes the test below work.
  // The buffer takes 4,000,000 entries of 10 bytes, or 40 MB.
  std::unique_ptr<BookSortEntry[]> buffer(new (std::nothrow) BookSortEntry[kBookSortBufferEntries]);
  if (!buffer) {
    PrintMasked(kShowAlways, "Unable to malloc() sort buffer, aborting\n");
    return false;
  }
  SearchBlock* const tree = block0;
  int buffered = 0;
  const char* mark = ".";
  int code = kResultNone;
  int ply = 0, move_number = 1, mover = 1;
  bool seen_tag = false, in_moves = false, skipping = false;
  for (;;) {
    const int kind = NextPgnTokenFromFile(pgn, kPgnSkipGroups);
    if (kind == kPgnEndOfFile) {
      if (!seen_tag) {
        printf("end-of-file reached\n");
        printf("end-of-file reached\n");
      } else if (skipping) {
        printf("end-of-file reached\n");
      }
      fflush(stdout);
      break;
    }
    if (kind == kPgnTagLine) {
      seen_tag = true;
      // A tag line ends the game before it. Clearing in_moves makes the next move token set up a
      // fresh board, and clearing skipping resumes reading after a game dropped for an illegal
      // move.
      in_moves = skipping = false;
      if (strstr(CommandLineBuffer, "Site")) {
        // The Site tag is what counts a game and forgets the previous result, so a result is kept
        // only if its tag follows Site.
        stats->games++;
        code = kResultNone;
      } else if (strstr(CommandLineBuffer, "esult")) {
        if (strstr(CommandLineBuffer, "1-0"))
          code = kResultWhiteWon;
        else if (strstr(CommandLineBuffer, "0-1"))
          code = kResultBlackWon;
        else if (strstr(CommandLineBuffer, "1/2-1/2"))
          code = kResultDrawn;
        else if (strstr(CommandLineBuffer, "*"))
          code = kResultNone;
      }
      continue;
    }
    if (kind != kPgnMoveToken) continue;
    char token[sizeof(CommandLineBuffer)];
    snprintf(token, sizeof(token), "%s", CommandLineBuffer);
    // These end the input wherever they stand, even in a skipped game.
    if (strcmp(token, "end") == 0 || strcmp(token, "exit") == 0) break;
    // Text before the first tag belongs to no game, and a skipped game stays skipped until the
    // next tag line.
    if (!seen_tag || skipping) continue;
    if (!in_moves) {
      in_moves = true;
      ResetToStartPosition(tree);
      // A FEN tag sets up its own game only; its side to move moves first.
      mover = GameWtm;
      SetupText[0] = 0;
      ply = 0;
      move_number = 1;
    }
    // Marks are cut off before the move is read: "Nf3!?" leaves "Nf3" as the token and "!?" as its
    // marks.
    int marks = 0;
    if (char* at = strpbrk(token, "?!")) {
      marks = ParseMoveAnnotationMarks(at);
      *at = 0;
    }
    if (strpbrk(token, "$*")) continue;
    // The test for zero castling keeps "0-0" from passing as a number, since it is made of the
    // same characters as "1-0".
    const bool number_or_result =
        token[0] && strspn(token, kSkippedTokenChars) == strlen(token) && !IsZeroCastling(token);
    // ply counts the moves already played, so maxply 40 admits plies 1 to 40. Later moves are
    // counted as discarded without being checked for legality, and numbers and results are left
    // out of that count.
    if (ply >= settings.maxply) {
      if (!number_or_result) stats->by_maxply++;
      continue;
    }
    const MoveCode move = PgnTokenToMove(tree, token, 0, mover);
    // This ends the reading altogether, not just the game; the entries buffered so far are still
    // written below.
    if (move == -1) break;
    if (move > 0) {
      ply++;
      stats->deepest = std::max(stats->deepest, ply);
      stats->parsed++;
      // The record key is built from the positions before and after the move, so the parent's key
      // must be saved before the board changes.
      const uint64_t parent = tree->position.hash_key;
      PlayMoveAtRoot(tree, move, mover);
      BookSortEntry& e = buffer[buffered++];
      e.key = BookRecordKey(parent, tree->position.hash_key, mover);
      // The result code is read as two bits: 1 sets the Black-won flag, 2 the White-won flag, and
      // 3, no result, sets both. A draw is 0 and gets a flag of its own.
      e.flags = static_cast<uint8_t>(marks | (code & 1 ? kBookBlackWon : 0) | (code & 2 ? kBookWhiteWon : 0) |
                                     (code == kResultDrawn ? kBookDrawn : 0));
      e.mover_play = static_cast<uint8_t>((mover ? kBookMoverWhite : 0) | ClampPlay(PgnPlayCount));
      if (buffered == kBookSortBufferEntries) {
        if (!WriteSortedRun(buffer.get(), buffered, runs)) return false;
        buffered = 0;
        mark = "S";
      }
      // PrintProgress makes the same test, but it is needed here as well: mark may go back to "."
      // only once it was printed, or the "S" for a written run would be lost.
      if (stats->parsed % kProgressMarkMoves == 0) {
        PrintProgress(stats->parsed, mark);
        mark = ".";
      }
      mover = !mover;
      // mover has just been flipped, so it is White's turn exactly when Black has completed a move
      // pair.
      if (mover) move_number++;
      continue;
    }
    // Only tokens that gave no move get here, so move numbers and results pass quietly and
    // anything else is reported as illegal.
    if (number_or_result) continue;
    stats->errors++;
    PrintMasked(kShowAlways, "ERROR!  move %d: %s is illegal (line %d)\n", move_number, token,
                NextPgnTokenFromFile(pgn, kPgnLineNumber));
    NextPgnTokenFromFile(pgn, kPgnDropLine);
    PrintBoardDiagram(stdout, tree->position);
    // The rest of the game cannot be replayed from a wrong position. Its moves before the error
    // remain in the buffer and go into the book.
    skipping = true;
  }
  // An empty buffer writes no run, which keeps the rule that each run holds at least one entry;
  // MergeRuns relies on it to recognise a failed open.
  if (buffered && !WriteSortedRun(buffer.get(), buffered, runs)) return false;
  return true;
}

// Writes the cluster count of the cluster starting at offset, and returns to
// the end of what was written.
bool FinishCluster(FILE* out, int64_t offset, uint32_t count, int64_t end) {
  // A cluster's size is known only once its last record has passed the filters, so its four-byte
  // count is left open at first and filled in here.
  unsigned char bytes[4];
  EncodeLe32(count, bytes);
  return fseek(out, static_cast<long>(offset), SEEK_SET) == 0 && fwrite(bytes, 1, 4, out) == 4 &&
         fseek(out, static_cast<long>(end), SEEK_SET) == 0;
}

enum class MergeOutcome { kDone, kWriteFailed, kTooLarge, kRunsFailed };

// Merges the runs into clusters, the index and the version word of out.
MergeOutcome MergeRuns(FILE* out, BookSortRuns* runs, const BuildSettings& settings, BuildStatistics* stats) {
  printf("merging sorted files (%d) (100k/dot)\n", static_cast<int>(runs->names.size()));
  fflush(stdout);
  // Index values that no move falls under keep kBookNoCluster.
  std::vector<uint32_t> index(kBookIndexEntries, kBookNoCluster);
  BookSortEntry entry;
  // Every run holds entries, so an initial merge with none means a run failed to open.
  if (!MergeNextSortedRecord(runs, 1, &entry)) return MergeOutcome::kRunsFailed;
  // Leaves room for the index and the first cluster's count, both of which are written later.
  bool write_ok = fseek(out, kFirstClusterOffset + 4, SEEK_SET) == 0;
  int64_t cluster_at = kFirstClusterOffset, at = kFirstClusterOffset + 4;
  uint32_t cluster_count = 0;
  // Keys arrive in ascending order and a cluster ends when its index value changes. This needs all
  // keys with one index value to be adjacent in that order.
  int cluster_index = BookIndexOf(entry.key);
  index[cluster_index] = static_cast<uint32_t>(cluster_at);
  PendingRecord current;
  current.key = entry.key;
  current.status = EntryStatus(entry, settings.start_book);
  current.count = 1;
  TallyEntry(&current, entry);
  int64_t merged = 1;
  for (;;) {
    const bool more = MergeNextSortedRecord(runs, 0, &entry);
    if (more) {
      merged++;
      PrintProgress(merged, ".");
      if (entry.key == current.key) {
        // Equal keys are the same move from the same position, so flags from all its games are
        // united and the games are counted.
        current.status |= EntryStatus(entry, settings.start_book);
        current.count++;
        TallyEntry(&current, entry);
        continue;
      }
    }
    // The finished record now passes two filters. With minplay 3, a move played twice is dropped.
    // With ratio 0.5, a move with 3 wins and 10 losses is dropped because 3 is below 5, while 5
    // wins would keep it.
    if (static_cast<int>(current.count) < settings.minplay) {
      stats->by_minplay++;
    } else if (static_cast<double>(current.wins) < static_cast<double>(current.losses) * settings.ratio) {
      stats->by_ratio++;
    } else {
      // The extra 4 bytes are for what must follow the record: the next cluster's count or the
      // closing version word. No message is printed here; the caller does that for this outcome.
      if (at + kBookRecordBytes + 4 > kBookOffsetLimit) return MergeOutcome::kTooLarge;
      uint32_t status = current.status;
      if (!settings.start_book) status += std::min<uint32_t>(current.count, kBookCountLimit);
      const BookRecord record{current.key, status, 0.0f};
      // After the first failed write nothing more is written, but the merge runs on to its end,
      // where the single message is given.
      write_ok = write_ok && WriteBookRecords(out, 1, &record);
      at += kBookRecordBytes;
      stats->unique++;
      cluster_count++;
      stats->longest_cluster = std::max(stats->longest_cluster, static_cast<int>(cluster_count));
    }
    // A cluster whose records were all filtered out is still finished, with a count of 0, and its
    // index entry still points to it.
    if (!more || BookIndexOf(entry.key) != cluster_index) {
      write_ok = write_ok && FinishCluster(out, cluster_at, cluster_count, at);
      if (!more) break;
      cluster_at = at;
      at += 4;
      if (write_ok && fseek(out, static_cast<long>(at), SEEK_SET) != 0) write_ok = false;
      cluster_index = BookIndexOf(entry.key);
      index[cluster_index] = static_cast<uint32_t>(cluster_at);
      cluster_count = 0;
    }
    // The entry just read opens the next record. This has to follow the cluster change above,
    // because the record belongs to the new cluster.
    current = PendingRecord();
    current.key = entry.key;
    current.status = EntryStatus(entry, settings.start_book);
    current.count = 1;
    TallyEntry(&current, entry);
  }
  std::vector<unsigned char> bytes(kBookIndexBytes);
  for (int i = 0; i < kBookIndexEntries; i++) EncodeLe32(index[i], &bytes[4 * static_cast<size_t>(i)]);
  unsigned char version[4];
  EncodeLe32(kBookVersionWord, version);
  // The index goes in last because the cluster offsets are known only now. The flush brings out
  // any delayed write error here, since the stream stays open for use as the book and is not
  // checked by an fclose.
  write_ok = write_ok && fseek(out, 0, SEEK_SET) == 0 && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
             fseek(out, static_cast<long>(at), SEEK_SET) == 0 && fwrite(version, 1, 4, out) == 4 && fflush(out) == 0;
  // One message for the whole file, wherever its writing first failed.
  if (!write_ok) {
    WriteFailedMessage();
    return MergeOutcome::kWriteFailed;
  }
  return MergeOutcome::kDone;
}

}  // namespace

// Runs on every way out of a build, so the temporary files go after success and failure alike.
// Names of runs already merged away have left the list.
BookSortRuns::~BookSortRuns() {
  CloseRuns(this);
  for (const std::string& name : names) unlink(name.c_str());
}

bool WriteSortedRun(BookSortEntry* buffer, int n, BookSortRuns* runs) {
  // std::sort may reorder equal keys within a run. The merged record does not depend on that
  // order, since it only unites flags and adds up counts.
  std::sort(buffer, buffer + n, EntryKeyLess);
  std::string name;
  FILE* out = CreateSortRunFile(&name);
  if (!out) return false;
  // Registered before the write, so that a partly written run is removed with the others.
  runs->names.push_back(name);
  const bool written = fwrite(buffer, sizeof(BookSortEntry), static_cast<size_t>(n), out) == static_cast<size_t>(n);
  if (fclose(out) != 0 || !written) {
    WriteFailedMessage();
    return false;
  }
  return true;
}

// The first call passes a nonzero initialise, later ones 0. The streams are closed as soon as the
// entries run out, and a further call with 0 finds no runs and again returns false.
bool MergeNextSortedRecord(BookSortRuns* runs, int initialise, BookSortEntry* entry) {
  if (initialise && (!ReduceRunCount(runs) || !OpenRuns(runs, 0, runs->names.size()))) {
    CloseRuns(runs);
    return false;
  }
  if (NextMergedEntry(runs, entry)) return true;
  CloseRuns(runs);
  return false;
}

CommandResult HandleBookCommand(SearchBlock* tree, int count, char** words) {
  if (count < 4) {
    PrintMasked(kShowAlways, "usage:  <binfile> create <pgn-filename> ");
    PrintMasked(kShowAlways, "maxply [minplay] [win/lose %%]\n");
    return kHandled;
  }
  // The FEN tags of the games run `setboard`, which reuses the command words.
  BookOutput out;
  // The words are copied into strings and settings before any game is read, because replaying may
  // overwrite them.
  out.target = words[0];
  if (!strstr(out.target.c_str(), ".bin")) out.target += ".bin";
  const std::string pgn_name = words[2];
  BuildSettings settings;
  settings.maxply = ReadIntegerArgument(words[3]);
  if (count > 4) settings.minplay = ReadIntegerArgument(words[4]);
  if (count > 5) settings.ratio = atof(words[5]) / 100;
  // Any target containing "book.bin" builds a main book, so "mybook.bin" does too; "start.bin"
  // builds a start book.
  settings.start_book = !strstr(out.target.c_str(), "book.bin");
  FILE* pgn = OpenFileForReading(pgn_name.c_str(), "file %s does not exist.\n");
  if (!pgn) return kHandled;
  NextPgnTokenFromFile(nullptr, kPgnSkipGroups);
  printf("parsing pgn move file (100k moves/dot)\n");
  fflush(stdout);
  const uint32_t start = WallClockCentiseconds();
  BuildStatistics stats;
  {
    BookSortRuns runs;
    // The output is opened before parsing, so a directory that cannot be written is reported
    // before the long work starts.
    bool built = OpenBookOutput(&out);
    if (!built) PrintMasked(kShowAlways, "ERROR.  unable to open book file %s\n", out.target.c_str());
    // The games are replayed from their own tags, never from the game's set-up.
    SetupText[0] = 0;
    const bool parsed = built && ParseGames(pgn, settings, &runs, &stats);
    fclose(pgn);
    if (built && !parsed) {
      built = false;
    } else if (built) {
      printf("S  <done>\n");
      fflush(stdout);
      if (stats.parsed == 0) {
        PrintMasked(kShowAlways, "ERROR - empty input PGN file\n");
        built = false;
      }
    }
    if (built) {
      const MergeOutcome outcome = MergeRuns(out.stream, &runs, settings, &stats);
      if (outcome == MergeOutcome::kTooLarge)
        PrintMasked(kShowAlways, "ERROR!  book file would reach 2 GiB, build stopped.\n");
      built = outcome == MergeOutcome::kDone;
    }
    // The stream stays open across the rename and goes on referring to the same file. If the
    // rename fails, the destructor of out deletes the temporary file.
    if (built && rename(out.name.c_str(), out.target.c_str()) != 0) {
      PrintMasked(kShowAlways, "ERROR!  unable to rename %s to %s.\n", out.name.c_str(), out.target.c_str());
      built = false;
    }
    // A failed build has said why; its figures would describe no book.
    if (built) {
      UseBuiltBook(out.stream, settings.start_book);
      // UseBuiltBook has the stream now; leaving it set would make the destructor close it and
      // unlink the temporary name.
      out.stream = nullptr;
      PrintMasked(kShowAlways, "\n\nparsed %lld moves (%lld games).\n", static_cast<long long>(stats.parsed),
                  static_cast<long long>(stats.games));
      PrintMasked(kShowAlways, "found %lld errors during parsing.\n", static_cast<long long>(stats.errors));
      PrintMasked(kShowAlways, "discarded %lld moves (maxply=%d).\n", static_cast<long long>(stats.by_maxply),
                  settings.maxply);
      PrintMasked(kShowAlways, "discarded %lld moves (minplayed=%d).\n", static_cast<long long>(stats.by_minplay),
                  settings.minplay);
      PrintMasked(kShowAlways, "discarded %lld moves (win/lose=%.1f%%).\n", static_cast<long long>(stats.by_ratio),
                  settings.ratio * 100);
      PrintMasked(kShowAlways, "book contains %lld unique positions.\n", static_cast<long long>(stats.unique));
      PrintMasked(kShowAlways, "deepest book line was %d plies.\n", stats.deepest);
      PrintMasked(kShowAlways, "longest cluster of moves was %d.\n", stats.longest_cluster);
      PrintMasked(kShowAlways, "time used:  %s elapsed.\n", FormatClockPadded(WallClockCentiseconds() - start));
    }
  }
  // The replay ran on the engine's own board and the last game may have left a set-up behind, so
  // both are reset, even after a failed build. The early returns above leave the current game
  // alone.
  SetupText[0] = 0;
  ResetToStartPosition(tree);
  return kHandled;
}
