#!/usr/bin/env bash
# Speed figures for judging (never asserted): time to a fixed depth on middle
# games and endgames with 1, 2, 4 and 8 threads, the benchmark's speed, and
# perft 6 against stockfish's when it is installed. Run it on an idle machine.
# Usage: tools/speed.sh [engine]   (THREADS="1 2 4 8", HASH=256M, DEPTH_DELTA=0,
# REPEAT=3: a parallel search's tree varies from run to run and a shared
# machine's speed from minute to minute, so every search runs REPEAT times and
# counts with the geometric means of its times and node counts)
set -euo pipefail
engine=${1:-build/vorlan}
[ -x "$engine" ] || { echo "no engine at $engine (run make first)" >&2; exit 1; }
engine=$(realpath "$engine")
threads=${THREADS:-1 2 4 8}
hash=${HASH:-256M}
delta=${DEPTH_DELTA:-0}
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FEN|depth|name: 15-25 s each on one thread on an idle machine; DEPTH_DELTA
# moves every depth up or down.
positions=(
  "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9|16|sicilian"
  "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4|16|italian"
  "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10|15|queens-gambit"
  "8/5pk1/6p1/7p/R6P/6P1/r4PK1/8 w - - 0 40|20|rook-ending"
  "2r3k1/5pp1/p3p2p/1p1b4/3P4/P3BP2/1P3KPP/2R5 w - - 0 30|19|minor-ending"
  "8/pp3kpp/2p5/8/2PP4/6P1/PP4KP/8 w - - 0 30|19|pawn-ending"
)

# Seconds of a "time=" text: s.cc, m:ss or h:mm:ss.
seconds_of() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$1"; }

search() {  # threads fen depth -> "seconds nodes"
  local out
  out=$(cd "$work" && printf 'smpmt %s\nhash %s\nsetboard %s\nsd %s\nst 100000\ngo\nquit\n' "$1" "$hash" "$2" \
    "$(($3 + delta))" | "$engine" 2>&1 || true)
  local t n
  t=$(sed -n 's/.*time=\([0-9.:]*\)  mat=.*/\1/p' <<<"$out" | tail -1)
  n=$(sed -n 's/.* n=\([0-9]*\) .*/\1/p' <<<"$out" | tail -1)
  echo "$(seconds_of "${t:-0}") ${n:-0}"
}

declare -A secs nodes
printf '%-15s' position
for t in $threads; do printf '%22s' "$t thread(s)"; done
echo
for p in "${positions[@]}"; do
  IFS='|' read -r fen depth name <<<"$p"
  printf '%-15s' "$name"
  for t in $threads; do
    all=""
    for ((r = 0; r < repeat; r++)); do all+="$(search "$t" "$fen" "$depth") "; done
    read -r s n < <(awk -v a="$all" 'BEGIN {
      k = split(a, v, " "); c = 0; ls = 0; ln = 0
      for (i = 1; i + 1 <= k; i += 2) if (v[i] > 0 && v[i + 1] > 0) { c++; ls += log(v[i]); ln += log(v[i + 1]) }
      if (c) printf "%.2f %.0f\n", exp(ls / c), exp(ln / c); else print "0 0"
    }')
    secs[$name,$t]=$s
    nodes[$name,$t]=$n
    printf '%9.2f s %10s n' "$s" "$n"
  done
  echo
done

first=${threads%% *}
for t in $threads; do
  [ "$t" = "$first" ] && continue
  args=""
  for p in "${positions[@]}"; do
    IFS='|' read -r _ _ name <<<"$p"
    args+="${secs[$name,$first]} ${secs[$name,$t]} ${nodes[$name,$first]} ${nodes[$name,$t]} "
  done
  awk -v t="$t" -v f="$first" -v a="$args" 'BEGIN {
    n = split(a, v, " "); k = 0; ls = 0; ln = 0; lr = 0
    for (i = 1; i + 3 <= n; i += 4) {
      if (v[i + 1] <= 0 || v[i] <= 0 || v[i + 2] <= 0 || v[i + 3] <= 0) continue
      k++; ls += log(v[i] / v[i + 1]); ln += log(v[i + 3] / v[i + 2])
      lr += log((v[i + 3] / v[i + 1]) / (v[i + 2] / v[i]))
    }
    if (k) printf "%d threads against %d (geometric means): time-to-depth speed-up %.2fx, nodes %.2fx, nodes per second %.2fx\n", t, f, exp(ls / k), exp(ln / k), exp(lr / k)
  }'
done

bench=$(cd "$work" && printf 'bench\nquit\n' | "$engine" 2>&1 || true)
bn=$(sed -n 's/^Total nodes: \([0-9]*\).*/\1/p' <<<"$bench")
bt=$(sed -n 's/^Total elapsed time: \([0-9.]*\).*/\1/p' <<<"$bench")
awk -v n="$bn" -v t="$bt" 'BEGIN { if (t > 0) printf "bench: %d nodes in %.2f s, %.0f nodes per second\n", n, t, n / t }'

perft=$(cd "$work" && printf 'perft 6\nquit\n' | "$engine" 2>&1 | sed -n 's/.*total moves=\([0-9]*\)  time=\([0-9.]*\).*/\1 \2/p')
echo "perft 6: ${perft% *} paths in ${perft#* } s (processor time)"
sf=$(command -v stockfish || ls /usr/games/stockfish 2>/dev/null || true)
if [ -n "$sf" ]; then
  start=$(date +%s.%N)
  printf 'position startpos\ngo perft 6\nquit\n' | "$sf" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="${perft#* }" -v s="$start" -v e="$end" 'BEGIN { printf "stockfish go perft 6: %.2f s; vorlan takes %.2fx its time\n", e - s, a / (e - s) }'
else
  echo "stockfish is not installed (Debian package stockfish): no perft comparison"
fi
