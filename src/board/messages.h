// The masked print every subsystem writes its messages through, and the bits
// of the display mask. The print itself belongs to the control layer's
// output, which adds the log copy.
#pragma once

// Display-mask bits: a message is shown when its mask shares a bit with
// DisplayOptions. kShowAlways reaches the terminal and the log whatever the
// settings (the protocol lines).
enum DisplayMask : int {
  kShowTime = 0x001,
  kShowChanges = 0x002,
  kShowVariation = 0x004,
  kShowStats = 0x008,
  kShowExtStats = 0x010,
  kShowMoves = 0x020,
  kShowMoveNumbers = 0x040,
  kShowGeneral = 0x080,
  kShowNodes = 0x100,
  kShowPly1 = 0x200,
  kShowAlways = 0xFFF,
};

void PrintMasked(int mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
