// Test suites and the evaluation symmetry test: `test` runs a file of
// positions with their solutions (command format or EPD) and counts how many
// the search solves; `evtest` checks that the evaluation of every position of
// a file is unchanged by mirroring it.
#pragma once

#include <cstdio>

#include "control/interpreter.h"

struct SearchBlock;

// Reads one line of a test file into buffer (room for kInputBufferSize):
// newline cut, carriage returns turned into blanks, the part of an overlong
// line beyond kMaxLineLength dropped. 0 at the end of the file.
int ReadTestFileLine(FILE* file, char* buffer);

void RunTestSuiteCommand(const char* file_name);
void RunEpdTestSuite(const char* file_name);
void RunEvalSymmetryTest(const char* file_name);

CommandResult TestCommand(SearchBlock* tree);
CommandResult EvtestCommand(SearchBlock* tree);
