// The engine's modes and busy flags: protocol dialects, analysis and
// batch runs, thinking, pondering, force mode.
#pragma once

extern int XboardMode;
extern int IcsMode;
extern int AnalyzeMode;
extern int BatchMode;  // nothing is ever reported as pending input
// The engine is busy while either is set; guarded commands then refuse.
extern int ThinkingFlag;
extern int PonderingFlag;
extern int PuzzlingFlag;   // the short search for a move to ponder on runs
extern int PonderEnabled;  // default 1
extern int AnnotatingFlag;
extern int PostMode;
extern int TournamentMode;
extern int ForceMode;
