// Spoken moves and events: the external "./speak" program, started with the
// word as its argument and never waited for.
#pragma once

// Does nothing unless speech is enabled.
void SpeakWord(const char* word);
