// The game's own record, the game-history file and the log, is written all
// game long: a write that fails is reported once rather than lost in silence.
#pragma once

// The game's record: after each write to the file, whether it reached the
// file. A failure is reported once, naming the file, until a write to it
// succeeds again or new numbered files are opened. Any thread may call it.
enum class GameRecordFile { kHistory, kLog };
void NoteGameRecordWrite(GameRecordFile file, bool written);
void RearmGameRecordReports();
