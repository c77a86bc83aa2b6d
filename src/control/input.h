// Console input: lines from the current input stream (standard input, the
// start-up file or an `input` file), the cheap pending-input test of the
// search, splitting lines into words and matching abbreviated command words.
#pragma once

#include <cstdio>

struct SearchBlock;

// Reads once from InputStream into its read-ahead; 1 when bytes were added,
// 0 at the end of the stream (a file stream is then closed and input returns
// to the console).
int FillInputBuffer();

// Moves the next complete line into out (at least kInputBufferSize bytes).
// With wait set it reads InputStream until a line is complete: 1 with a line,
// -1 when the stream ended. With wait 0 it only looks at the console: 1 with
// a line, 0 when none is complete. A last line without a newline still counts
// as a line; a line longer than kMaxLineLength is cut and its rest dropped.
int TakeInputLine(int wait, char* out);

// Waits for the next line of standard input whatever the current stream is
// (a question put to the operator): 1 with a line, -1 at the end of input.
int TakeConsoleLine(char* out);

// 1 when a console line is buffered or standard input is readable. Never blocks.
int InputIsPending();

// Drops the console text read ahead and not yet taken.
void DiscardPendingInput();

// Set once standard input has reached its end.
extern int ConsoleInputEnded;

// Replaces the current input stream (nullptr = the console). The previous
// stream is closed unless it is the console, and its read-ahead is dropped.
void SwitchInputStream(FILE* stream);

// 1 when the line taken last came from the console and no command line has
// been dispatched since; the interpreter consumes the mark (the shell escape
// is only honoured for such lines).
int TakeConsoleLineMark();

int SplitLineIntoWords(const char* text, char** words, const char* separators);
int CountCharInText(const char* text, char ch);
int KeywordAbbrevMatch(const char* keyword, const char* typed);

int ExitCommand(SearchBlock* tree);
