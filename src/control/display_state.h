// Display and output settings: the display bits, where masked messages go,
// terminal colours, line length, trace level and noise, alarm and speech.
#pragma once

#include <cstdio>

// Where masked messages go: tests replace the stream.
extern int DisplayOptions;
extern FILE* MessageStream;
extern int AnsiOutput;
extern int NoiseLevel;  // default 200000
extern int LineLength;  // default 80
extern int TraceLevel;
extern char AlarmChar;      // default 7; 0 silent
extern char SpeechEnabled;  // default 0
