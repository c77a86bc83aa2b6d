#!/usr/bin/env bash
# Book-building speed for judging (never asserted): the time of `book create`
# divided by the time of `polyglot make-book` on one PGN (goal: at most 1.0).
# The PGN is the engine's own: GAMES self-play games (openings of 3-8 plies
# drawn with a fixed seed among stockfish's best four moves at depth 6, then
# `sd 4` for both sides), repeated REPEAT times. Needs Debian's polyglot and
# stockfish packages and python3; installs nothing. Run it on an idle machine.
# Usage: tools/book_speed.sh [engine]   (GAMES=400 REPEAT=80 MAXPLY=300 PLIES=200 SEED=13)
set -euo pipefail
engine=${1:-build/vorlan}
[ -x "$engine" ] || { echo "no engine at $engine (run make first)" >&2; exit 1; }
engine=$(realpath "$engine")
for tool in polyglot stockfish python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
games=${GAMES:-400}
repeat=${REPEAT:-80}
maxply=${MAXPLY:-300}
plies=${PLIES:-200}
seed=${SEED:-13}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The self-play games, one engine process each, saved by the engine itself.
python3 - "$engine" "$work" "$games" "$plies" "$seed" <<'EOF'
import os, random, subprocess, sys
engine, work, games, plies, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
rng = random.Random(seed)
sf = subprocess.Popen(["stockfish"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
def tell(line):
    sf.stdin.write(line + "\n")
    sf.stdin.flush()
def best_four(moves):
    tell("position startpos moves " + " ".join(moves))
    tell("go depth 6")
    found = {}
    for line in sf.stdout:
        words = line.split()
        if words[:1] == ["bestmove"]:
            break
        if "multipv" in words and "pv" in words and words[words.index("depth") + 1] == "6":
            found[int(words[words.index("multipv") + 1])] = words[words.index("pv") + 1]
    return [found[k] for k in sorted(found)]
tell("uci")
tell("setoption name MultiPV value 4")
tell("setoption name Threads value 1")
with open(f"{work}/games.pgn", "w") as out:
    for g in range(games):
        moves = []
        for _ in range(rng.randint(3, 8)):
            choices = best_four(moves)
            if not choices:
                break
            moves.append(rng.choice(choices))
        script = "ponder off\nsd 4\n" + "".join(m + "\n" for m in moves) + "go\n" * (plies - len(moves))
        script += "savegame game.pgn\nquit\n"
        if os.path.exists(f"{work}/game.pgn"):
            os.remove(f"{work}/game.pgn")
        subprocess.run([engine], input=script, text=True, cwd=work, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
        with open(f"{work}/game.pgn") as g_in:
            out.write(g_in.read().rstrip("\n") + "\n\n")
tell("quit")
EOF
for _ in $(seq "$repeat"); do cat "$work/games.pgn"; done >"$work/big.pgn"
echo "PGN: $(grep -c '^\[Site ' "$work/big.pgn") games, $(du -h "$work/big.pgn" | cut -f1)"

now() { date +%s.%N; }
start=$(now)
(cd "$work" && printf 'book create big.pgn %s\nquit\n' "$maxply" | "$engine" >create.out 2>&1)
ours=$(echo "$(now) - $start" | bc -l)
start=$(now)
(cd "$work" && polyglot make-book -pgn big.pgn -bin polyglot.bin -max-ply "$maxply" >polyglot.out 2>&1)
theirs=$(echo "$(now) - $start" | bc -l)
grep -E 'parsed|unique positions' "$work/create.out" || true
printf 'create %.2f s, polyglot make-book %.2f s, ratio %.2f\n' "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
