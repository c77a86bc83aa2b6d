// Helpers of the tablebase registration and probe tests: tables solved by the
// egtbgen tool into a scratch directory, and a cache for in-process probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "egtb/block_cache.h"
#include "egtb/egtb.h"
#include "egtb/egtb_registry.h"

inline const char* const kThreeManClasses[] = {"kpk", "knk", "kbk", "krk", "kqk"};

// mode "plain" or "emd"; true when every class was written.
inline bool SolveTables(const std::string& dir, const char* mode, const std::string& classes) {
  const std::string command = std::string(VORLAN_EGTBGEN) + " " + mode + " " + dir + " " + classes;
  return system(command.c_str()) == 0;
}

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  int c;
  while ((c = fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  fclose(file);
  return bytes;
}

// Registers list and lays out a cache of blocks blocks; the piece count found.
class RegisteredTables {
 public:
  int Register(const std::string& list, uint64_t blocks) {
    const int found = InitEgtbFromPaths(list.c_str());
    const uint64_t bytes = blocks * (sizeof(CachedBlock) + kEgtbBlockBufferBytes);
    free(area_);
    area_ = malloc(bytes);
    ResizeEgtbCache(area_, bytes);
    return found;
  }
  ~RegisteredTables() {
    InitEgtbFromPaths(nullptr);
    ResizeEgtbCache(nullptr, 0);
    free(area_);
  }

 private:
  void* area_ = nullptr;
};
