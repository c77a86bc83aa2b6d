#!/usr/bin/env bash
# Makes bitmaps/, the board images of the HTML annotation: one 40x40 GIF per
# square colour ("w" light, "b" dark) and piece ("wp".."wk", "bp".."bk") or
# empty square ("sq"), drawn from DejaVu Sans's chess glyphs with ImageMagick
# (Debian packages imagemagick and fonts-dejavu-core).
# Usage: tools/make_bitmaps.sh [directory]   (default bitmaps)
set -euo pipefail
out=${1:-bitmaps}
font=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
size=40
light='#f0d9b5'
dark='#b58863'
convert=$(command -v convert-im6.q16 || command -v convert)
[ -f "$font" ] || { echo "no font at $font" >&2; exit 1; }
mkdir -p "$out"

# Filled (black) and outline (white) glyphs, king to pawn.
declare -A filled=([k]=$'\u265a' [q]=$'\u265b' [r]=$'\u265c' [b]=$'\u265d' [n]=$'\u265e' [p]=$'\u265f')
declare -A outline=([k]=$'\u2654' [q]=$'\u2655' [r]=$'\u2656' [b]=$'\u2657' [n]=$'\u2658' [p]=$'\u2659')

for square in w b; do
  [ "$square" = w ] && bg=$light || bg=$dark
  "$convert" -size ${size}x${size} "xc:$bg" +dither -colors 16 "$out/${square}sq.gif"
  for piece in k q r b n p; do
    # White: the filled shape in white under the black outline; Black: the filled shape in black.
    "$convert" -size ${size}x${size} "xc:$bg" -font "$font" -pointsize 34 -gravity center \
      -fill white -annotate +0+1 "${filled[$piece]}" -fill black -annotate +0+1 "${outline[$piece]}" \
      +dither -colors 16 "$out/${square}w${piece}.gif"
    "$convert" -size ${size}x${size} "xc:$bg" -font "$font" -pointsize 34 -gravity center \
      -fill black -annotate +0+1 "${filled[$piece]}" +dither -colors 16 "$out/${square}b${piece}.gif"
  done
done
echo "$(ls "$out"/*.gif | wc -l) images in $out"
