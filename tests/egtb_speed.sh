#!/usr/bin/env bash
# Tablebase probes per second, from the block cache and cold from files (a
# one-block cache and reads that leave the block every time), for plain and
# compressed tables solved by the egtbgen tool. Figures for judging only.
# Usage: tests/egtb_speed.sh [egtbgen] [class]
set -euo pipefail
tool=${1:-build/egtbgen}
class=${2:-kpk}
[ -x "$tool" ] || { echo "no egtbgen at $tool (run make first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/plain" "$work/emd"
"$tool" plain "$work/plain" "$class"
"$tool" emd "$work/emd" "$class"
echo "plain:"
"$tool" speed "$work/plain" "$class"
echo "compressed:"
"$tool" speed "$work/emd" "$class"
