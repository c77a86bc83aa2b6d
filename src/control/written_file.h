// The files the engine writes: those a command is told to write, and the
// game's own record (the game-history file and the log) that it keeps writing.
#pragma once

#include <cstdio>

// Whether word index of the command line (split for a path) is a whole file
// name: it fits a word and no further word follows it. When not, prints one
// message and answers false: the command writes nothing.
bool IsWholeFileNameWord(int index);

// Opens path for a command to write (created, or emptied once the checks
// pass). Refused with one message naming it when path is this game's open
// game-history or log file, whatever name it goes by: writing it would destroy
// the record. When path cannot be opened prints unable, a format that may use
// shown (path when null) once as %s. nullptr in both cases.
FILE* OpenWrittenFile(const char* path, const char* unable, const char* shown = nullptr);

// Closes file; when a write or the close failed prints "ERROR.  unable to
// write <name>" and answers false, so the command does not report success.
bool CloseWrittenFile(FILE* file, const char* name);

// The game's record: after each write to the file, whether it reached the
// file. A failure is reported once, naming the file, until a write to it
// succeeds again or new numbered files are opened. Any thread may call it.
enum class GameRecordFile { kHistory, kLog };
void NoteGameRecordWrite(GameRecordFile file, bool written);
void RearmGameRecordReports();
