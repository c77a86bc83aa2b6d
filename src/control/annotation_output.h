// What the annotator writes: the evaluation symbols, a searched line as move
// text, the HTML page and LaTeX document frames with their board diagrams,
// and the escaping of outside text for each output kind.
#pragma once

#include <cstddef>
#include <cstdio>

#include "board/types.h"

struct SearchBlock;

enum AnnotationKind : int { kAnnotatePgn = 0, kAnnotateHtml = 1, kAnnotateTex = 2 };

// The symbol of score (the mover's view) judged from White's side: a PGN NAG,
// or the HTML or LaTeX form (tex wins over html). Static buffer.
const char* ScoreToAnnotationSymbol(int score, int mover, int html, int tex);

// " m1 m2 ..." in short algebraic form from the position at ply 0 of tree,
// with move numbers when the movenum display bit is on. Static buffer.
const char* RenderVariationText(SearchBlock* tree, int mover, const VariationPath& variation);
// The same moves without any move numbers (a suggested line).
const char* RenderVariationMoves(SearchBlock* tree, int mover, const VariationPath& variation);

// Copies text into out (size bytes) with the characters that mean something
// to the output kind escaped; PGN text is copied as it is.
const char* EscapeAnnotationText(AnnotationKind kind, const char* text, char* out, size_t size);

void WriteHtmlHeader(const char* name, FILE* out);
void WriteHtmlFooter(FILE* out);
void WriteHtmlBoardTable(const SearchBlock* tree, int side, FILE* out);
void WriteTexPreamble(const char* name, FILE* out);
void WriteTexFooter(FILE* out);
void WriteTexBoardDiagram(const SearchBlock* tree, int side, FILE* out);
