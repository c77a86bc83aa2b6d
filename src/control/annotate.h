// `annotate`, `annotateh` and `annotatet`: an annotated copy of a file of PGN
// games, as PGN with comments (.can), an HTML page (.html) or LaTeX (.tex).
#pragma once

#include "control/interpreter.h"

CommandResult AnnotateGameFile(SearchBlock* tree);
