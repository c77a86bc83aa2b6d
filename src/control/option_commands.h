// The simple option commands: sound, terminal, input and output options,
// search-output levels, chess-server reports, the opponent's rating and the
// playing mode, the time-forfeit claim, the settings summary and `display`.
#pragma once

#include "control/interpreter.h"

CommandResult AlarmCommand(SearchBlock* tree);
CommandResult SpeechCommand(SearchBlock* tree);
CommandResult AnsiCommand(SearchBlock* tree);
CommandResult BatchCommand(SearchBlock* tree);
CommandResult OutputCommand(SearchBlock* tree);
CommandResult LinelengthCommand(SearchBlock* tree);
CommandResult NoiseCommand(SearchBlock* tree);
CommandResult TraceCommand(SearchBlock* tree);
CommandResult KibitzCommand(SearchBlock* tree);
CommandResult WhisperCommand(SearchBlock* tree);
CommandResult ChannelCommand(SearchBlock* tree);
CommandResult SwindleCommand(SearchBlock* tree);
CommandResult FlagCommand(SearchBlock* tree);
CommandResult RatingCommand(SearchBlock* tree);
CommandResult ModeCommand(SearchBlock* tree);
CommandResult InfoCommand(SearchBlock* tree);
CommandResult DisplayCommand(SearchBlock* tree);
