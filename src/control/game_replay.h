// Replaying the game-history records onto a search record: taking moves back
// replays block 0, a PGN save replays a scratch record of its own.
#pragma once

#include <cstdint>

struct SearchBlock;

// What a record never written (a gap left by `mn`) does to a replay.
enum class RecordGap { kStop, kSkipTurn };

// Sets tree up at the game's start position and plays records 0 to count - 1
// onto it; *side and *move_number start at White, move 1 and follow the
// records ("pass" switches the side without a move). The game's side to move
// is left alone unless side points at it. Returns the records replayed; an
// illegal record stops the replay with a message.
int64_t ReplayGameRecords(SearchBlock* tree, int64_t count, int* side, int* move_number, RecordGap gap);

// After a game was replayed or read: the engine's moves to the next time
// control from the move number, announced with a NOTICE line.
void ResetMovesToTimeControl();
