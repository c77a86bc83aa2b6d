/*
 * Registers the tablebases on demand, owns the memory behind their block cache and prints a best
 * line by probing the position after each legal move. EgtbCommand and CacheCommand share
 * EgtbCacheBuffer and EgtbCacheSize: a size chosen before registration is kept and used by it, and
 * either command falls back to a small area when allocation fails. PrintEgtbLine plays its line on
 * the caller's search block, so it must undo every move before it returns.
 */
#include "control/egtb_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "control/game_state.h"
#include "control/hash_commands.h"
#include "control/input.h"
#include "control/integer_argument.h"
#include "control/output.h"
#include "egtb/block_cache.h"
#include "egtb/egtb.h"
#include "egtb/egtb_files.h"
#include "egtb/egtb_registry.h"
#include "search/search_globals.h"
#include "search/transposition.h"

namespace {

constexpr uint64_t kFallbackCacheBytes = 1048576;
constexpr int kLineSteps = 1023;
constexpr int kLineCutFirst = 64;
constexpr int kLineCutLast = 79;
constexpr int kLineCutHard = 80;
constexpr int kSearchPieceLimit = 5;
// The cache failure message's mask.
constexpr int kCacheErrorMask = 2095;

// A fresh cache area of bytes; null for no cache (0, or beyond this build's address space).
void* AllocateCacheArea(int64_t bytes) {
  // The range test comes before the cast: with a 32-bit size_t, a request of 4294967312 bytes
  // would otherwise shrink to 16 while the caller recorded the full size.
  if (bytes <= 0 || static_cast<uint64_t>(bytes) > SIZE_MAX) return nullptr;
  return malloc(static_cast<size_t>(bytes));
}

// Breaks at the first space 64 to 79 characters into the line, or after 80 characters when there
// is none. LineLength only decides whether the rest still needs breaking, not where. A space at
// the cut is dropped, and a cut at or past the end leaves the rest as the last line.
void PrintWrapped(const std::string& text) {
  size_t at = 0;
  while (text.size() - at > static_cast<size_t>(LineLength > 0 ? LineLength : 0)) {
    size_t cut = at + kLineCutHard;
    for (size_t i = at + kLineCutFirst; i <= at + kLineCutLast && i < text.size(); i++) {
      if (text[i] == ' ') {
        cut = i;
        break;
      }
    }
    if (cut >= text.size()) break;
    printf("%s\n", text.substr(at, cut - at).c_str());
    at = text[cut] == ' ' ? cut + 1 : cut;
  }
  printf("%s\n", text.substr(at).c_str());
  fflush(stdout);
}

// What is needed to take back one move of the line, recorded just before that move is played.
struct LineStep {
  MoveCode move;
  int side;
  uint64_t key;
  uint64_t pawnKey;
  PlyState state;
};

}  // namespace

void PrintEgtbLine(SearchBlock* tree, int wtm) {
  if (!EgtbEnabled) return;
  // The line is generated and played at ply 1, so the root state is copied there; start_state puts
  // that slot back at the end.
  tree->ply_state[1] = tree->ply_state[0];
  const PlyState start_state = tree->ply_state[1];
  // No line is shown while either side's castling state is nonzero.
  if (start_state.castle[0] != 0 || start_state.castle[1] != 0) return;
  int probed = 0;
  if (!ProbeEgtbScore(tree, 1, wtm, &probed)) return;

  std::string text;
  const bool numbers = (DisplayOptions & kShowMoveNumbers) != 0;
  int move_number = MoveNumber;
  char piece[32];
  if (numbers) {
    // With Black to move at move 40 the text starts "40. ...", and White's next move is then
    // preceded by " 41.".
    snprintf(piece, sizeof piece, "%d.%s", move_number, wtm ? "" : " ...");
    text = piece;
  }
  std::vector<LineStep> steps;
  std::vector<uint64_t> seen[2];
  int side = wtm;
  const int saved_rep_index[2] = {tree->rep_index[0], tree->rep_index[1]};
  for (int step = 1; step <= kLineSteps; step++) {
    const uint64_t key = tree->position.hash_key;
    // A repeated position still shows its move: the line ends after it.
    bool repeats = false;
    // Keys are kept per side to move, so a position counts as repeated only when the same side is
    // to move in it.
    for (uint64_t earlier : seen[side]) repeats = repeats || earlier == key;
    seen[side].push_back(key);

    MoveCode moves[256];
    MoveCode* end = GenCaptureMoves(tree, 1, side, moves);
    end = GenQuietMoves(tree, 1, side, end);
    int legal = 0, best_value = 0, best_count = 0;
    MoveCode best = 0;
    for (MoveCode* m = moves; m < end; m++) {
      PlayMove(tree, 1, *m, side);
      // The generators also give moves that leave the mover's own king attacked; these are dropped
      // after being played, and neither count as legal nor get probed.
      if (!IsSquareAttackedBy(tree, tree->position.king_square[side], 1 - side)) {
        legal++;
        int value = 0;
        bool known = true;
        // With two pieces left only the kings remain, so the value is the mover's draw score and
        // no probe is made.
        if (tree->position.TotalAllPieces == 2) {
          value = DrawScoreBySide[side];
        } else {
          int reply = 0;
          known = ProbeEgtbScore(tree, 2, 1 - side, &reply) != 0;
          // The probe scores the position for the opponent, who is now to move, so the sign is
          // turned: a reply of -500 is worth 500 to the mover.
          value = -reply;
        }
        if (known) {
          // The first move with a known value is taken whatever its value, so even a lost position
          // gets a move. Ties keep the earlier move and only raise best_count.
          if (!best || value > best_value)
            best = *m, best_value = value, best_count = 1;
          else if (value == best_value)
            best_count++;
        }
      }
      TakeBackMove(tree, 1, *m, side);
    }
    // Ends the line when there is no legal move or no legal move could be probed.
    if (!best) break;
    if (numbers && step > 1 && side) {
      snprintf(piece, sizeof piece, " %d.", move_number);
      text += piece;
    }
    text += " ";
    text += MoveToShortAlgebraic(tree, best, 1, side);
    // An exclamation mark goes to a move that alone has the best known value among several legal
    // ones. A forced move gets none, nor does a mating move, whose '#' is already in the text.
    if (text.find('#') == std::string::npos && legal > 1 && best_count == 1) text += "!";
    steps.push_back({best, side, tree->position.hash_key, tree->position.pawn_hash_key, tree->ply_state[1]});
    PlayMove(tree, 1, best, side);
    // The line is longer than the repetition list: keep its index where it was.
    tree->rep_index[side]--;
    // Moves the new state down to ply 1, so a line of up to 1023 moves needs only plies 1 and 2.
    // The price is that each step overwrites the last, hence the record in steps.
    tree->ply_state[1] = tree->ply_state[2];
    side = 1 - side;
    if (side) move_number++;
    if (repeats || text.find('#') != std::string::npos) break;
  }
  // Newest move first, since each move can be taken back only from the position it led to.
  for (size_t i = steps.size(); i-- > 0;) {
    const LineStep& s = steps[i];
    // The keys before the move, which later steps overwrote in ply 1's slots.
    tree->ply_state[1] = s.state;
    tree->save_hash_key[1] = s.key;
    tree->save_pawn_hash_key[1] = s.pawnKey;
    // Balances the decrement made after the move was played, so that TakeBackMove finds the index
    // as PlayMove left it.
    tree->rep_index[s.side]++;
    TakeBackMove(tree, 1, s.move, s.side);
  }
  tree->rep_index[0] = saved_rep_index[0];
  tree->rep_index[1] = saved_rep_index[1];
  tree->ply_state[1] = start_state;
  if (!steps.empty()) PrintWrapped(text);
}

CommandResult EgtbCommand(SearchBlock* tree) {
  if (!EgtbEnabled) {
    PrintMasked(kShowGeneral, "EGTB access enabled\n");
    PrintMasked(kShowGeneral, "using tbpath=%s\n", TablebaseDirectoryList);
    EgtbMaxPieces = InitEgtbFromPaths(TablebaseDirectoryList);
    PrintMasked(kShowGeneral, "%d piece tablebase files found\n", EgtbMaxPieces);
    // Rounded up to whole kilobytes: 1025 bytes print as 2kb.
    if (EgtbMemoryBytes != 0)
      PrintMasked(kShowGeneral, "%dkb of RAM used for TB indices and decompression tables\n",
                  static_cast<int>((EgtbMemoryBytes + 1023) / 1024));
    if (EgtbMaxPieces != 0) {
      // An area that CacheCommand has already allocated is used as it is.
      if (!EgtbCacheBuffer && EgtbCacheSize != 0) {
        EgtbCacheBuffer = AllocateCacheArea(static_cast<int64_t>(EgtbCacheSize));
        if (!EgtbCacheBuffer) {
          PrintMasked(kShowGeneral, "ERROR  EGTB cache malloc failed\n");
          // The fallback becomes the cache, so that probes can still be answered.
          EgtbCacheBuffer = AllocateCacheArea(kFallbackCacheBytes);
          EgtbCacheSize = EgtbCacheBuffer ? kFallbackCacheBytes : 0;
        }
      }
      ResizeEgtbCache(EgtbCacheBuffer, EgtbCacheBuffer ? EgtbCacheSize : 0);
      // Set only when tables were found; otherwise the next `egtb` command tries to register them
      // again.
      EgtbEnabled = 1;
    }
  }
  if (!EgtbEnabled) return kHandled;
  if (CommandWordCount == 1) {
    PrintEgtbLine(tree, GameWtm);
  } else if (CommandWordCount == 2) {
    const int limit = ReadIntegerArgument(CommandWords[1]);
    // At most 5 pieces: `egtb 6` sets 5, `egtb 3` sets 3.
    EgtbMaxPieces = limit < kSearchPieceLimit ? limit : kSearchPieceLimit;
  }
  return kHandled;
}

CommandResult CacheCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  cache <size>\n");
    fflush(stdout);
    return kHandled;
  }
  int64_t size = 0;
  if (!ReadSizeWithSuffix(CommandWords[1], &size)) return kHandled;
  // 0 means no cache; a size that holds no block would look like a cache and
  // answer no probe. A negative size cannot be allocated and takes the fallback.
  if (size > 0 && static_cast<uint64_t>(size) < kEgtbCacheBytesPerBlock) {
    printf("ERROR.  Minimum EGTB cache size is %llu bytes (one block).\n",
           static_cast<unsigned long long>(kEgtbCacheBytesPerBlock));
    fflush(stdout);
    return kHandled;
  }
  // Files are closed before the old area goes, and no block points into it afterwards.
  ResizeEgtbCache(nullptr, 0);
  free(EgtbCacheBuffer);
  EgtbCacheBuffer = nullptr;
  EgtbCacheSize = 0;
  if (size != 0) {
    EgtbCacheBuffer = AllocateCacheArea(size);
    // For a negative size this is a huge number, but the allocation has then failed and the
    // fallback below replaces it.
    EgtbCacheSize = static_cast<uint64_t>(size);
    if (!EgtbCacheBuffer) {
      PrintMasked(kCacheErrorMask, "ERROR:  unable to malloc specified cache size, using default\n");
      EgtbCacheBuffer = AllocateCacheArea(kFallbackCacheBytes);
      EgtbCacheSize = EgtbCacheBuffer ? kFallbackCacheBytes : 0;
    }
  }
  PrintMasked(kShowGeneral, "EGTB cache memory = %s bytes.\n", FormatSizeWithSuffix(EgtbCacheSize, 1));
  ResizeEgtbCache(EgtbCacheBuffer, EgtbCacheSize);
  return kHandled;
}
