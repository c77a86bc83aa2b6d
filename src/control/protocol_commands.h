// The commands of the xboard/winboard protocol and of who plays: protocol
// mode and feature negotiation, ping, force/go/playother/white/black, the
// thinking output switches, hints, pondering switches, draws, resignation,
// results, the variant words and the status request.
#pragma once

#include "control/interpreter.h"

CommandResult XboardCommand(SearchBlock* tree);  // also `winboard`
CommandResult ProtoverCommand(SearchBlock* tree);
CommandResult RejectedCommand(SearchBlock* tree);
CommandResult IcsCommand(SearchBlock* tree);
CommandResult PingCommand(SearchBlock* tree);
// The pong of a ping that waited for the move being computed, if any.
void AnswerPendingPing();

CommandResult ForceCommand(SearchBlock* tree);
CommandResult GoCommand(SearchBlock* tree);  // also `move`
CommandResult PlayotherCommand(SearchBlock* tree);
CommandResult WhiteCommand(SearchBlock* tree);
CommandResult BlackCommand(SearchBlock* tree);

CommandResult PostCommand(SearchBlock* tree);
CommandResult NopostCommand(SearchBlock* tree);
CommandResult HintCommand(SearchBlock* tree);
CommandResult BkCommand(SearchBlock* tree);
CommandResult HardCommand(SearchBlock* tree);
CommandResult EasyCommand(SearchBlock* tree);

CommandResult DrawCommand(SearchBlock* tree);
CommandResult ResignCommand(SearchBlock* tree);
CommandResult ResultCommand(SearchBlock* tree);

CommandResult WildCommand(SearchBlock* tree);
CommandResult VariantCommand(SearchBlock* tree);
// `beep`, `bogus`, `random`: nothing to do in xboard mode; in the console
// the word is read as a move.
CommandResult XboardOnlyWord(SearchBlock* tree);

// `.` while the engine is idle (during a search the in-search input handler
// answers it).
CommandResult StatusCommand(SearchBlock* tree);
