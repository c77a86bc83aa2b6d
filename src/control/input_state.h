// Command input: the stream commands are read from, the console it falls
// back to, and the line and word buffers.
#pragma once

#include <cstdio>

extern FILE* InputStream;
extern FILE* ConsoleInput;  // standard input; tests may substitute a pipe
constexpr int kInputBufferSize = 4352;
constexpr int kMaxLineLength = 4095;
constexpr int kMaxWords = 512;
constexpr int kWordSize = 128;                 // 127 characters and the terminator
extern char RawInputBuffer[kInputBufferSize];  // console read-ahead
extern char CommandLineBuffer[kInputBufferSize];
extern char* CommandWords[kMaxWords];
extern int CommandWordCount;
