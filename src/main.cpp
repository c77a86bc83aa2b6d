// Vorlan: a chess engine for the console and xboard interfaces.
#include "control/startup.h"

int main(int argc, char** argv) { RunProgram(argc, argv); }
