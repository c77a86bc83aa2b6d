#!/usr/bin/env bash
# Plays a short match in Debian's xboard, under a virtual X display, between
# the engine and another xboard engine, then checks the games and xboard's
# debug log: every game complete, no protocol error, no illegal move, no time
# forfeit, and nothing on the engine's output but protocol lines, thinking
# lines and its own documented messages.
#
# Installs nothing: needs xboard, xvfb (xvfb-run) and the opponent (phalanx
# unless OPPONENT names another). Exit status 77 when one of them is missing.
#
#   tests/gui/xboard_match.sh [engine]       (default build/vorlan)
#   GAMES=4 TC=0:30 INC=0 OPPONENT="gnuchess --xboard" tests/gui/xboard_match.sh
set -euo pipefail

engine=$(realpath "${1:-build/vorlan}")
opponent=${OPPONENT:-/usr/games/phalanx -l- -r0}
games=${GAMES:-2}
tc=${TC:-0:20}     # minutes:seconds for the whole game
inc=${INC:-0.2}    # seconds added per move
xboard=$(command -v xboard || echo /usr/games/xboard)

missing=()
[ -x "$xboard" ] || missing+=(xboard)
command -v xvfb-run >/dev/null || missing+=(xvfb-run)
opponent_program=${opponent%% *}
command -v "$opponent_program" >/dev/null || missing+=("$opponent_program")
[ -x "$engine" ] || { echo "xboard_match: no engine at $engine (build it first)"; exit 1; }
if [ ${#missing[@]} -gt 0 ]; then
  echo "xboard_match: skipped, not installed: ${missing[*]}"
  exit 77
fi

work=$(mktemp -d /tmp/vorlan_xboard_XXXXXX)
mkdir -p "$work/engine" "$work/opponent"
pgn=$work/games.pgn
debug=$work/xboard.debug
echo "xboard_match: $games games, $tc + $inc s, against '$opponent', files in $work"

status=0
timeout 1800 xvfb-run -a "$xboard" \
  -fcp "$engine" -fd "$work/engine" \
  -scp "$opponent" -sd "$work/opponent" \
  -matchGames "$games" -timeControl "$tc" -timeIncrement "$inc" \
  -ponderNextMove true -autoCallFlag true -testLegality true \
  -saveGameFile "$pgn" -debugMode true -nameOfDebugFile "$debug" \
  -popupExitMessage false -popupMoveErrors false -soundProgram true \
  >"$work/xboard.out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "xboard_match: xboard ended with status $status"; tail -20 "$work/xboard.out"; exit 1
fi

fail() { echo "xboard_match: FAIL: $*"; exit 1; }
[ -s "$pgn" ] || fail "no games were saved"

results=$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$pgn" || true)
[ "$results" -eq "$games" ] || fail "$results of $games games finished with a result"

# Game-ending reasons xboard wrote into the PGN: no game may be lost by the
# engine through a time forfeit, an illegal move, a false claim or an error.
# The opponent's own faults are reported but are not this engine's.
if ! awk '
  function judge() {
    if (text == "") return
    games++
    if (match(text, /\{[^}]*\} *(1-0|0-1|1\/2-1\/2) *$/)) {
      ending = substr(text, RSTART, RLENGTH)
      if (tolower(ending) ~ /on time|forfeit|illegal|false|error|disconnect|crash/) {
        lost = ending ~ /1-0 *$/ ? "black" : ending ~ /0-1 *$/ ? "white" : "both"
        ours = (lost == "white" && white) || (lost == "black" && black) || lost == "both"
        printf "xboard_match: game %d: %s%s\n", games, ending, ours ? "" : " (the opponent'"'"'s fault)"
        if (ours) bad = 1
      }
    }
    text = ""
  }
  /^\[Event / { judge() }
  /^\[White "/ { white = ($0 ~ /Vorlan/) }
  /^\[Black "/ { black = ($0 ~ /Vorlan/) }
  !/^\[/ { text = text " " $0 }
  END { judge(); exit bad }
' "$pgn"; then
  fail "the engine lost a game by forfeit, illegal move, false claim or error"
fi
# The engine's complaints about what xboard sent (the opponent's own quirks,
# such as refusing a command it does not know, are not this engine's
# concern; its illegal moves end the game above).
if grep -E '<first *: *(Illegal move|Error|ERROR|unrecognized|command not)' "$debug"; then
  fail "the engine reported a protocol error or an illegal move"
fi

# Every line the engine wrote after its handshake must be a protocol line, a
# thinking line or one of its documented messages.
unexpected=$(sed -n 's/^[0-9]* <first *: //p' "$debug" | sed '1,/^feature done=1/d' | grep -v -E \
  '^(	.*|move .+|pong [0-9]+|feature .*|Hint: .*|tellics.*|(1-0|0-1|1/2-1/2) \{.*\}|offer draw|command=\[.*\]|NOTICE: .*|stat01: .*|)$' || true)
if [ -n "$unexpected" ]; then
  echo "$unexpected" | sort | uniq -c | head -20
  fail "the engine wrote lines that are not part of the protocol"
fi

echo "xboard_match: $games games played cleanly"
grep '^\[Result' "$pgn"
