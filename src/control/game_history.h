// The game-history records in GameHistoryFile: one 10-byte record per
// half-move, the move's text right-aligned in nine characters.
#pragma once

#include <cstdint>

// Record index of the half-move the side to move is about to make.
int CurrentHistoryRecordIndex();

// Writes text right-aligned in nine characters as record index. A write that
// fails is reported (once, until one succeeds) and the record marked lost.
void WriteGameHistoryRecord(int index, const char* text);

// Whether a record of the game so far was lost: its last write failed.
bool GameHistoryRecordsLost();

// A new game: no record of it has been written, none lost.
void ForgetLostGameHistoryRecords();

// The text of record index into token (size bytes); false past the end of the
// file and for a record never written (a gap left by `mn`).
bool ReadGameHistoryRecord(int64_t index, char* token, int size);

// Whether record index holds a pass: a side switched without a move.
bool IsPassRecord(int64_t index);

// Number of records the game holds: the half-moves before the one the side to
// move is about to make.
int GameHistoryRecordCount();
