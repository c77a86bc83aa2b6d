#!/usr/bin/env bash
# Time to the benchmark's fixed depths on its positions with one thread and
# with more (default 8), and the speed-up. The figure is for judging: the
# parallel search does not visit the same nodes, so nothing is asserted.
# Usage: tests/smp_speedup.sh [engine] [threads]
set -euo pipefail
engine=${1:-build/vorlan}
threads=${2:-8}
[ -x "$engine" ] || { echo "no engine at $engine (run make first)" >&2; exit 1; }
engine=$(realpath "$engine")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  (cd "$work" && printf 'smpmt %s\nbench\nquit\n' "$1" | "$engine" 2>&1 || true) |
    sed -n 's/^Total elapsed time: \([0-9.]*\).*/\1/p;s/^Total nodes: \([0-9]*\).*/nodes \1/p'
}

one=$(run 1)
many=$(run "$threads")
t1=$(echo "$one" | grep -v nodes | tail -1)
tn=$(echo "$many" | grep -v nodes | tail -1)
n1=$(echo "$one" | sed -n 's/^nodes //p')
nn=$(echo "$many" | sed -n 's/^nodes //p')
printf '1 thread:   %8.2f s  %12s nodes\n' "$t1" "$n1"
printf '%d threads: %8.2f s  %12s nodes\n' "$threads" "$tn" "$nn"
awk -v a="$t1" -v b="$tn" -v n="$threads" 'BEGIN { if (b > 0) printf "speed-up:   %8.2f x on %d threads\n", a / b, n }'
