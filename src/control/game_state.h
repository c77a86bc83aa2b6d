// The game's shared state, by concern: each header below declares one
// concern's globals and has its own definitions file. Include the ones a file
// needs; this header gathers them all.
#pragma once

#include "board/game_side.h"
#include "control/clock_state.h"
#include "control/display_state.h"
#include "control/draw_resign_state.h"
#include "control/file_state.h"
#include "control/game_record.h"
#include "control/input_state.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/opponent_state.h"
#include "control/search_limits.h"
