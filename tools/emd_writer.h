// Writer of block-compressed tablebase files (.emd), the format the engine's
// reader reads: Huffman-coded literals and copies over 24 fixed distances,
// raw blocks where coding does not pay, both checksums per block. Used by the
// table generator and by the tests, which also build damaged files from its parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "egtb/emd_reader.h"

using EmdDistances = std::array<uint32_t, kEmdDistanceCount>;

// Bits written most significant first.
class EmdBitWriter {
 public:
  void Put(uint64_t value, int bits);
  // Pads with 0 bits to a whole byte and hands the bytes over.
  std::vector<uint8_t> Finish();

 private:
  std::vector<uint8_t> bytes_;
  uint32_t partial_ = 0;
  int partial_bits_ = 0;
};

// One element of a block stream: a literal byte, or a copy of length bytes from
// distances[slot] bytes back.
struct EmdToken {
  bool copy;
  uint8_t literal;
  int slot;
  int length;
};

// A prefix code as the reader builds it: canonical codes from lengths.
struct EmdCode {
  std::vector<uint8_t> lengths;
  std::vector<uint32_t> codes;
  // Exactly one used symbol: it is written with no bits.
  bool single = false;
};

EmdCode MakeEmdCode(const std::vector<uint8_t>& lengths);
// Lengths of a Huffman code for the frequencies, none above max_length; an
// unused symbol gets 0, a lone used symbol 1.
std::vector<uint8_t> ChooseEmdCodeLengths(const std::vector<uint64_t>& frequencies, int max_length);
int EmdTokenSymbol(const EmdToken& token);
void PutEmdSymbol(EmdBitWriter* writer, const EmdCode& code, int symbol);
void PutEmdToken(EmdBitWriter* writer, const EmdCode& code, const EmdToken& token);
// The code-length stream for 1024 (or up to 128) symbols.
void PutEmdCodeLengths(EmdBitWriter* writer, const std::vector<uint8_t>& lengths);

// Everything a file holds; BuildEmdFileImage lays it out with its checksums.
struct EmdFileLayout {
  int blockBits = 13;
  EmdDistances distances{};
  std::vector<uint8_t> lengthStream;
  std::vector<std::vector<uint8_t>> storedBlocks;
  std::vector<uint32_t> decodedChecksums;
  uint32_t lastBlockDecodedSize = 0;
};

std::vector<uint8_t> BuildEmdFileImage(const EmdFileLayout& layout);
// Stores value big-endian at bytes at .. at + 3 of out.
void PutBigEndian32(std::vector<uint8_t>* out, size_t at, uint32_t value);
// Writes the header checksum again after header bytes were changed.
void SealEmdHeader(std::vector<uint8_t>* image);

EmdDistances DefaultEmdDistances();
// The stream of one block: greedy longest copies over the distances.
std::vector<EmdToken> TokenizeEmdBlock(const uint8_t* block, size_t size, const EmdDistances& distances);
// The layout of data (at least one byte) cut into blocks of 2^block_bits bytes.
EmdFileLayout EncodeEmdLayout(const uint8_t* data, size_t size, const EmdDistances& distances, int block_bits);
std::vector<uint8_t> EncodeEmdFile(const uint8_t* data, size_t size);
// The whole file at path; false when it cannot be written.
bool WriteEmdFile(const std::string& path, const uint8_t* data, size_t size);
