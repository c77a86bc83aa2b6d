// Helpers of the tablebase file tests: byte patterns, files in a scratch
// directory and whole-block reads through the compressed-file reader.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "egtb/emd_reader.h"

inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  // The seed alone fixes the output, since the standard specifies this generator exactly, so a
  // failing case repeats on the next run.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Structured like a table: runs, short repeats and a few changes.
inline std::vector<uint8_t> TableLikeBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  uint8_t value = 0;
  for (size_t i = 0; i < size; i++) {
    // Values 0 to 5 choose a new run value below 40, 6 to 8 take up the byte 64 places back, and
    // the others continue the run. For 0 and 1 the stored byte is random but value is not, so that
    // noise lasts for a single byte.
    uint32_t r = random() % 100;
    if (r < 6)
      value = static_cast<uint8_t>(random() % 40);
    else if (r < 9 && i >= 64)
      value = bytes[i - 64];
    bytes[i] = r < 2 ? static_cast<uint8_t>(random()) : value;
  }
  return bytes;
}

inline FILE* StreamOfBytes(const std::vector<uint8_t>& bytes) {
  FILE* stream = tmpfile();
  if (!stream) return nullptr;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), stream);
  rewind(stream);
  return stream;
}

inline bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is called before ok is looked at, so the file is closed after a short write too. Its
  // result counts because buffered bytes may fail to reach the disk only then.
  return fclose(file) == 0 && ok;
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/vorlan_egtb_XXXXXX";
    // mkdtemp writes the chosen name into the array itself. On failure the path stays empty, and
    // the destructor then removes nothing.
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Opens a file image; the tables, or null with the error in *error.
inline EmdFileTables* OpenEmdImage(const std::vector<uint8_t>& image, int* error) {
  FILE* stream = StreamOfBytes(image);
  EmdFileTables* tables = nullptr;
  *error = OpenEmdFile(&tables, stream);
  // The stream is closed before the tables are handed over; the caller owns them and releases them
  // with free.
  if (stream) fclose(stream);
  return tables;
}

// Every block of the image decoded in turn; the first error in *error.
inline std::vector<uint8_t> DecodeEmdImage(const std::vector<uint8_t>& image, int* error) {
  std::vector<uint8_t> decoded;
  EmdFileTables* tables = OpenEmdImage(image, error);
  if (!tables) return decoded;
  FILE* stream = StreamOfBytes(image);
  EmdBlockWorkspace* workspace = nullptr;
  *error = AllocEmdBlockWorkspace(&workspace, kEmdBlockBytes);
  std::vector<uint8_t> buffer(kEmdBlockBytes + kEmdOutputSpare);
  for (uint32_t i = 0; i < tables->blockCount && !*error; i++) {
    *error = PrepareEmdWorkspace(workspace, kEmdBlockBytes, buffer.data());
    // Loading needs the output buffer set by the prepare step, and expectedSize is read only after
    // the load. An error in one step skips the rest and ends the loop.
    if (!*error) *error = LoadEmdBlockInput(workspace, tables, stream, i);
    if (!*error) *error = ExpandEmdBlock(workspace, tables, workspace->expectedSize);
    // Taking only expectedSize bytes keeps leftovers of earlier blocks out of a short last block.
    if (!*error) decoded.insert(decoded.end(), buffer.begin(), buffer.begin() + workspace->expectedSize);
  }
  free(workspace);
  free(tables);
  fclose(stream);
  return decoded;
}
