/*
 * Start-up values of the output settings, shared as plain globals.
 */
#include "control/display_state.h"

int DisplayOptions = 0xcff;
FILE* MessageStream = stdout;
int AnsiOutput = 1;
int NoiseLevel = 200000;
int LineLength = 80;
int TraceLevel = 0;
char AlarmChar = 7;
char SpeechEnabled = 0;
