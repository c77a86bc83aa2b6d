// Test tool for the tablebase numbering: entry counts, indexes of FEN
// positions, and small plain tables solved by retrograde analysis.
//   egtbgen counts            "name entryCount0 entryCount1" per class
//   egtbgen index < fens      "name side index" per FEN line, or "none"
//   egtbgen plain DIR CLASS.. DIR/CLASS.nbw and .nbb, one line per class made
//   egtbgen emd DIR CLASS..   the same tables compressed: DIR/CLASS.nbw.emd and .nbb.emd
//   (CLASS all3 or all4: every 3-man or 4-man class; DIR is made when missing)
//   egtbgen speed DIR CLASS   probes per second of the registered tables, from the cache and from files
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board_class.h"
#include "egtb/block_cache.h"
#include "egtb/egtb.h"
#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"
#include "egtb/egtb_registry.h"
#include "egtb/egtb_unrank.h"
#include "solver.h"
#include "tools/emd_writer.h"

namespace {

struct FenPosition {
  int8_t board[64];
  int whiteToMove;
  int32_t epSquare;
};

bool ParseFen(const char* line, FenPosition* p) {
  memset(p, 0, sizeof(*p));
  int kings[2] = {0, 0};
  int rank = 7, file = 0;
  const char* c = line;
  while (*c == ' ') c++;
  for (; *c && *c != ' '; c++) {
    if (*c == '/') {
      if (file != 8 || rank == 0) return false;
      rank--, file = 0;
    } else if (*c >= '1' && *c <= '8') {
      file += *c - '0';
    } else {
      const int white = *c >= 'A' && *c <= 'Z';
      const char* letters = "pnbrqk";
      const char* at = strchr(letters, white ? *c - 'A' + 'a' : *c);
      if (!at || file > 7) return false;
      const int type = static_cast<int>(at - letters) + 1;
      if (type == kBoardKing && kings[white]++) return false;
      p->board[rank * 8 + file] = static_cast<int8_t>(white ? type : -type);
      file++;
    }
    if (file > 8) return false;
  }
  if (rank != 0 || file != 8 || kings[0] != 1 || kings[1] != 1) return false;
  char side[8] = "", castle[8] = "", ep[8] = "";
  if (sscanf(c, "%7s %7s %7s", side, castle, ep) < 1) return false;
  if (strcmp(side, "w") && strcmp(side, "b")) return false;
  p->whiteToMove = side[0] == 'w';
  p->epSquare = kNoEnPassant;
  if (ep[0] && strcmp(ep, "-")) {
    if (ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8' || ep[2]) return false;
    p->epSquare = (ep[0] - 'a') + 8 * (ep[1] - '1');
  }
  return true;
}

int Counts() {
  for (int id = 1; id <= kEgtbClassCount; id++) {
    const EgtbClassRecord& r = EgtbClassTable[id];
    printf("%s %llu %llu\n", r.name, static_cast<unsigned long long>(r.entryCount[0]),
           static_cast<unsigned long long>(r.entryCount[1]));
  }
  return 0;
}

int Index() {
  char line[512];
  while (fgets(line, sizeof line, stdin)) {
    if (!strchr(line, '\n') && !feof(stdin)) {
      // Too long for a FEN: one answer for the whole line.
      int ch;
      while ((ch = getchar()) != EOF && ch != '\n') {
      }
      line[0] = 0;
    }
    line[strcspn(line, "\r\n")] = 0;
    FenPosition p;
    BoardClass c;
    if (ParseFen(line, &p)) ClassOfBoard(p.board, p.whiteToMove, &c);
    // Only legal positions are numbered: the kernels trust their caller.
    if (!ParseFen(line, &p) || !c.classId ||
        !EgtbPositionIsLegal(c.classId, c.side, c.squaresA, c.squaresB, p.epSquare, c.invert)) {
      printf("none\n");
      continue;
    }
    const uint64_t index =
        EgtbClassTable[c.classId].indexFunction[c.side](c.squaresA, c.squaresB, p.epSquare, c.invert);
    printf("%s %d %llu\n", EgtbClassTable[c.classId].name, c.side, static_cast<unsigned long long>(index));
  }
  return 0;
}
// Solves the class into plain files, then replaces each by its compressed form.
bool SolveCompressedClass(const std::string& dir, const char* name) {
  if (!SolvePlainClass(dir, name)) return false;
  for (const char* extension : {".nbw", ".nbb"}) {
    const std::string plain = dir + "/" + name + extension;
    FILE* file = fopen(plain.c_str(), "rb");
    if (!file) continue;  // a symmetric class has no .nbb
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + got);
    fclose(file);
    if (data.empty() || !WriteEmdFile(plain + ".emd", data.data(), data.size())) {
      fprintf(stderr, "egtbgen: cannot write %s.emd\n", plain.c_str());
      return false;
    }
    remove(plain.c_str());
  }
  return true;
}

int MenOf(int id) {
  int men[2][6];
  EgtbClassMen(id, men);
  constexpr int kKings = 2;
  return men[0][0] + men[1][0] + kKings;
}

int PawnsOf(int id) {
  int men[2][6];
  EgtbClassMen(id, men);
  return men[0][1] + men[1][1];
}

// The classes named, all3 and all4 expanded; false with a message at the first name it cannot make.
bool ClassList(int count, char** names, std::vector<int>* ids) {
  for (int i = 0; i < count; i++) {
    const char* name = names[i];
    if (!strcmp(name, "all3") || !strcmp(name, "all4")) {
      const int men = name[3] - '0';
      std::vector<int> group;
      for (int id = 1; id <= kEgtbClassCount; id++)
        if (MenOf(id) == men) group.push_back(id);
      // Fewer pawns first: promotions then find their classes solved, and each line times its own class.
      std::stable_sort(group.begin(), group.end(), [](int a, int b) { return PawnsOf(a) < PawnsOf(b); });
      ids->insert(ids->end(), group.begin(), group.end());
      continue;
    }
    const int id = FindEgtbClass(name);
    if (!id) {
      fprintf(stderr,
              "egtbgen: unknown class %s (a class is named like kqkr; all3 and all4 name every 3-man or 4-man class)\n",
              name);
      return false;
    }
    if (!SolvableClassId(name)) {
      fprintf(stderr, "egtbgen: %s is a %d-man class; egtbgen makes 3-man and 4-man classes only\n", name, MenOf(id));
      return false;
    }
    ids->push_back(id);
  }
  return true;
}

// Makes dir when it is missing; false with a message when the tables cannot be written there.
bool PrepareDirectory(const char* dir) {
  constexpr mode_t kDirectoryMode = 0755;
  struct stat st;
  if (stat(dir, &st) != 0 && mkdir(dir, kDirectoryMode) != 0) {
    fprintf(stderr, "egtbgen: cannot make directory %s: %s\n", dir, strerror(errno));
    return false;
  }
  if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
    fprintf(stderr, "egtbgen: %s is not a directory\n", dir);
    return false;
  }
  if (access(dir, W_OK) != 0) {
    fprintf(stderr, "egtbgen: cannot write in directory %s: %s\n", dir, strerror(errno));
    return false;
  }
  return true;
}

// Solves the classes of argv[3..] into argv[2]: "NAME ENTRIES entries SECONDS s" as each is written.
int MakeTables(int argc, char** argv, bool compressed) {
  std::vector<int> ids;
  if (!ClassList(argc - 3, argv + 3, &ids) || !PrepareDirectory(argv[2])) return 1;
  for (const int id : ids) {
    const EgtbClassRecord& r = EgtbClassTable[id];
    const auto start = std::chrono::steady_clock::now();
    if (!(compressed ? SolveCompressedClass(argv[2], r.name) : SolvePlainClass(argv[2], r.name))) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t entries = r.entryCount[0] + ((r.flags & kEgtbSymmetric) ? 0 : r.entryCount[1]);
    printf("%s %llu entries %.1f s\n", r.name, static_cast<unsigned long long>(entries), seconds);
    fflush(stdout);
  }
  return 0;
}

// Reads of every entry of both sides of the class; the rate in reads per second.
double ReadRate(int id, uint64_t stride, int* sink) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t reads = 0;
  for (int side = 0; side < 2; side++) {
    const uint64_t n = EgtbClassTable[id].entryCount[side];
    // A stride coprime to n visits every entry; a large one leaves the block at every read.
    for (uint64_t k = 0, i = 0; k < n; k++, i = (i + stride) % n, reads++) *sink += ReadEgtbEntryValue(id, side, i);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds > 0 ? static_cast<double>(reads) / seconds : 0;
}

int Speed(const char* dir, const char* name) {
  const int id = FindEgtbClass(name);
  if (!id || !InitEgtbFromPaths(dir) || !EgtbClassSideAvailable(id, 0)) {
    fprintf(stderr, "egtbgen: no %s tables in %s\n", name, dir);
    return 1;
  }
  const uint64_t per_block = sizeof(CachedBlock) + kEgtbBlockBufferBytes;
  const uint64_t big = (EgtbClassTable[id].entryCount[0] + EgtbClassTable[id].entryCount[1]) / 4096 + 8;
  void* area = malloc(big * per_block);
  int sink = 0;
  ResizeEgtbCache(area, big * per_block);
  ReadRate(id, 1, &sink);  // fill the cache
  const double cached = ReadRate(id, 1, &sink);
  ResizeEgtbCache(area, per_block);
  const double cold = ReadRate(id, 8191 * 2 + 1, &sink);
  printf("%s from the cache: %.0f probes/s\n%s from files: %.0f probes/s\n", name, cached, name, cold);
  return 0;
}

int Usage() {
  fprintf(stderr,
          "usage: egtbgen counts | index | plain DIR CLASS... | emd DIR CLASS... | speed DIR CLASS\n"
          "  CLASS: a 3-man or 4-man class such as kqkr, or all3 / all4 for every one\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  BuildEgtbEnumerationTables();
  if (!strcmp(argv[1], "counts")) return Counts();
  if (!strcmp(argv[1], "index")) return Index();
  if (!strcmp(argv[1], "plain") && argc >= 4) return MakeTables(argc, argv, false);
  if (!strcmp(argv[1], "emd") && argc >= 4) return MakeTables(argc, argv, true);
  if (!strcmp(argv[1], "speed") && argc == 4) return Speed(argv[2], argv[3]);
  return Usage();
}
