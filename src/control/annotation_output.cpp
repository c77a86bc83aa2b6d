/*
 * Turns scores, lines of moves and boards into the text of an annotated game, as PGN, HTML or
 * LaTeX. A line of moves is rendered by playing it on the caller's tree and taking it back, so the
 * tree must hold the position the line starts from. Symbols and rendered lines are returned in
 * static buffers that a later call overwrites, while escaped text goes to a buffer of the
 * caller's. The page and board writers print straight to the open file, and each footer closes
 * what its header opened.
 */
#include "control/annotation_output.h"

#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/game_state.h"
#include "control/output.h"

namespace {

struct SymbolRow {
  int above;  // White's view strictly above this (or below, for the negative rows)
  const char* pgn;
  const char* html;
  const char* tex;
};
constexpr int kDecisive = 150, kUpperHand = 70, kBetter = 30;
// Ordered from the highest limit down, because the first row that matches wins. The limits are
// strict: 150 exactly still gives the $16 row.
const SymbolRow kWhiteRows[] = {
    {kDecisive, "$18", "+-", "\\wdecisive"},
    {kUpperHand, "$16", "+/-", "\\wupperhand"},
    {kBetter, "$14", "+=", "\\wbetter"},
};
// The same limits, compared with their sign reversed.
const SymbolRow kBlackRows[] = {
    {kDecisive, "$19", "-+", "\\bdecisive"},
    {kUpperHand, "$17", "-/+", "\\bupperhand"},
    {kBetter, "$15", "=+", "\\bbetter"},
};
const SymbolRow kEqualRow = {0, "$10", "=", "\\equal"};

constexpr size_t kVariationTextSize = 2048;

// Appends within size and cuts off what does not fit. The buffer must already hold a terminated
// string.
void AppendText(char* buffer, size_t size, const char* text) {
  const size_t used = strlen(buffer);
  snprintf(buffer + used, size - used, "%s", text);
}

// The two public renderers share this one buffer, so a result must be used or copied before either
// is called again. With numbers on, Black to move and MoveNumber 12, two moves give " 12. ... Nf6
// 13. e4". An empty variation gives just the opening number, or an empty string without numbers.
const char* RenderLine(SearchBlock* tree, int mover, const VariationPath& variation, bool numbers) {
  static char text[kVariationTextSize];
  text[0] = 0;
  char word[64];
  if (numbers) {
    snprintf(word, sizeof(word), " %d.", MoveNumber);
    AppendText(text, sizeof(text), word);
    if (!mover) AppendText(text, sizeof(text), " ...");
  }
  // The first move is played at ply 1, so the root state has to be there first.
  tree->ply_state[1] = tree->ply_state[0];
  int side = mover, number = MoveNumber;
  for (int ply = 1; ply <= variation.length; ply++) {
    // The number of the first move is already written, hence ply > 1.
    if (numbers && side && ply > 1) {
      snprintf(word, sizeof(word), " %d.", number);
      AppendText(text, sizeof(text), word);
    }
    snprintf(word, sizeof(word), " %s", MoveToShortAlgebraic(tree, variation.moves[ply], ply, side));
    AppendText(text, sizeof(text), word);
    PlayMove(tree, ply, variation.moves[ply], side);
    if (!side) number++;
    side = !side;
  }
  // Undone last move first, leaving the board as it was found. After the loop above, side is the
  // one to move next, so it is flipped before each take-back to name the side that made the move.
  for (int ply = variation.length; ply >= 1; ply--) {
    side = !side;
    TakeBackMove(tree, ply, variation.moves[ply], side);
  }
  return text;
}

}  // namespace

// The score is from mover's side and is turned to White's view first: 80 with Black as mover
// becomes -80, which passes the -70 limit but not -150 and gives $17. A tex value of 1 takes
// precedence over html.
const char* ScoreToAnnotationSymbol(int score, int mover, int html, int tex) {
  static char text[16];
  const int white_view = mover ? score : -score;
  // The equal row also means "nothing matched yet" in both loops, so a row once chosen is kept.
  const SymbolRow* row = &kEqualRow;
  for (const SymbolRow& r : kWhiteRows)
    if (row == &kEqualRow && white_view > r.above) row = &r;
  for (const SymbolRow& r : kBlackRows)
    if (row == &kEqualRow && white_view < -r.above) row = &r;
  snprintf(text, sizeof(text), "%s", tex == 1 ? row->tex : html ? row->html : row->pgn);
  return text;
}

const char* RenderVariationText(SearchBlock* tree, int mover, const VariationPath& variation) {
  return RenderLine(tree, mover, variation, (DisplayOptions & kShowMoveNumbers) != 0);
}

const char* RenderVariationMoves(SearchBlock* tree, int mover, const VariationPath& variation) {
  return RenderLine(tree, mover, variation, false);
}

// Returns out, so a call can stand as a printf argument; size must be at least 1. The source is
// read once, so the '&' of an inserted entity is not escaped again. PGN text is copied unchanged
// but is still cut to size.
const char* EscapeAnnotationText(AnnotationKind kind, const char* text, char* out, size_t size) {
  struct Escape {
    char c;
    const char* as;
  };
  static const Escape kHtml[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};
  static const Escape kTex[] = {
      {'\\', "\\textbackslash{}"},
      {'{', "\\{"},
      {'}', "\\}"},
      {'#', "\\#"},
      {'$', "\\$"},
      {'%', "\\%"},
      {'&', "\\&"},
      {'_', "\\_"},
      {'~', "\\textasciitilde{}"},
      {'^', "\\textasciicircum{}"},
      {'|', "\\textbar{}"},
      {'<', "\\textless{}"},
      {'>', "\\textgreater{}"},
      // Active in the chess package's move text (an ellipsis, a capture sign):
      // \string gives the plain character there and anywhere else.
      {':', "\\string:"},
      {'*', "\\string*"},
  };
  const Escape* table = kind == kAnnotateHtml ? kHtml : kTex;
  const size_t entries = kind == kAnnotateHtml ? sizeof(kHtml) / sizeof(kHtml[0]) : sizeof(kTex) / sizeof(kTex[0]);
  out[0] = 0;
  size_t used = 0;
  for (const char* c = text; *c; c++) {
    char single[2] = {*c, 0};
    const char* piece = single;
    if (kind != kAnnotatePgn)
      for (size_t i = 0; i < entries; i++)
        if (table[i].c == *c) piece = table[i].as;
    const size_t length = strlen(piece);
    // Whole escapes only: a cut one would leave a broken command or entity.
    if (used + length + 1 > size) break;
    // The extra byte is the terminator, which keeps out a valid string after every piece.
    memcpy(out + used, piece, length + 1);
    used += length;
  }
  return out;
}

void WriteHtmlHeader(const char* name, FILE* out) {
  char title[512];
  fputs(
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/REC-html40/loose.dtd\">\n",
      out);
  fputs("<HTML>\n", out);
  fprintf(out, "<HEAD><TITLE>%s</TITLE>\n", EscapeAnnotationText(kAnnotateHtml, name, title, sizeof(title)));
  fputs("</HEAD>\n", out);
  fputs("<BODY BGColor=\"#ffffff\" text=\"#000000\" link=\"#0000ee\" vlink=\"#551a8b\">\n", out);
}

void WriteHtmlFooter(FILE* out) { fputs("</BODY>\n</HTML>\n", out); }

// Pieces are positive for White and negative for Black, and the absolute value indexes the
// letters. Rank 7 is written first, so White sits at the bottom. A black knight on g8 gives "*N"
// and bitmaps/wbn.gif: 7 + 6 is odd, a light square. The image paths are relative to the page.
void WriteHtmlBoardTable(const SearchBlock* tree, int side, FILE* out) {
  static const char kLetters[] = " PNBRQK";
  static const char kCodes[] = " pnbrqk";
  fputs("<br>\n<TABLE Border=1 CellSpacing=0 CellPadding=0>\n\n", out);
  for (int rank = 7; rank >= 0; rank--) {
    fputs("<TR>\n", out);
    for (int file = 0; file < 8; file++) {
      const int piece = tree->position.board[rank * 8 + file];
      const int type = piece < 0 ? -piece : piece;
      char alt[4], source[32];
      const char square = (rank + file) % 2 ? 'w' : 'b';
      if (piece == 0) {
        snprintf(alt, sizeof(alt), " ");
        snprintf(source, sizeof(source), "bitmaps/%csq.gif", square);
      } else {
        snprintf(alt, sizeof(alt), "%s%c", piece < 0 ? "*" : "", kLetters[type]);
        snprintf(source, sizeof(source), "bitmaps/%c%c%c.gif", square, piece < 0 ? 'b' : 'w', kCodes[type]);
      }
      fprintf(out, "<TD><IMG ALT=\"%s\" SRC=\"%s\"></TD>\n", alt, source);
    }
    fputs("</TR>\n\n", out);
  }
  fputs("</TABLE>\n", out);
  fputs(side ? "<H2>White to move.</H2>\n" : "<H2>Black to move.</H2>\n", out);
  fputs("<BR>\n", out);
}

// Leaves the document environment open for WriteTexFooter. The mainline, variation and diagram
// environments that the game text relies on are defined here, so a change of their names or
// arguments must be made where they are used too.
void WriteTexPreamble(const char*, FILE* out) {
  fputs(
      "\\documentclass[12pt,twocolumn]{article}\n"
      "% This is a LaTeX file generated by Vorlan \n"
      "% You must have the \"chess12\" package to typeset this file.\n"
      "\n"
      "\\usepackage{times}\n"
      "\\usepackage{a4wide}\n"
      // chess.sty reads babel's english.sty unless babel is marked loaded,
      // and it ends on \resetat, which only some formats define.
      "\\makeatletter\\let\\babel@core@loaded\\relax\\makeatother\n"
      "\\providecommand{\\resetat}{}\n"
      "\\usepackage{chess}\n"
      "\\usepackage[T1]{fontenc}\n"
      "\n"
      "\\setlength{\\columnsep}{7mm}\n"
      "\\setlength{\\parindent}{0pt}\n"
      "\n"
      "% Macros for variations and diagrams:\n"
      "\\newenvironment{mainline}[2]{\\bf\\newcommand{\\result}{#1}%\n"
      "\\newcommand{\\commentator}{#2}\\begin{chess}}%\n"
      "{\\end{chess}\\finito{\\result}{\\commentator}}\n"
      "\\newenvironment{variation}{[\\begingroup\\rm\\ignorespaces}%\n"
      "{\\endgroup]\\ignorespaces\\newline}\n"
      "\\newcommand{\\finito}[2]{{\\bf\\hfill#1\\hfill[#2]\\par}}\n"
      "\\setlength{\\parindent}{0pt}\n"
      "\\newenvironment{diagram}{\\begin{nochess}}{$$\\showboard$$\\end{nochess}}\n"
      "\n\n\\begin{document}\n\n",
      out);
}

void WriteTexFooter(FILE* out) { fputs("\n\n\\end{document}\n", out); }

// White's pieces are upper case and Black's lower case; an empty dark square is '*' and an empty
// light one a blank. The diagram environment comes from the preamble.
void WriteTexBoardDiagram(const SearchBlock* tree, int side, FILE* out) {
  static const char kLetters[] = " PNBRQK";
  fputs("\\begin{diagram}\n\\board\n", out);
  for (int rank = 7; rank >= 0; rank--) {
    fputs("   {", out);
    for (int file = 0; file < 8; file++) {
      const int piece = tree->position.board[rank * 8 + file];
      if (piece > 0)
        fputc(kLetters[piece], out);
      else if (piece < 0)
        fputc(kLetters[-piece] - 'A' + 'a', out);
      else
        fputc((rank + file) % 2 ? ' ' : '*', out);
    }
    fputs("}\n", out);
  }
  fputs("\\end{diagram}\n", out);
  fputs("\\begin{center} \\begin{nochess}\n  {\\small ", out);
  fputs(side ? "White to move.\n" : "Black to move.\n", out);
  fputs("}\n \\end{nochess}\\end{center} \n\n", out);
  fputs("\n", out);
}
