#!/usr/bin/env bash
# The headless demo as a newcomer runs it (scripts/play with no display): the
# autopilot gets from the start screen through the menus into Level_01, the
# chase is told line by line, the score table's figures are printed, the
# pictures and the replay are written, and the replay plays back to the state
# the demo ended in, to the byte.
#   demo_test.sh PURSUIT_SIM
set -euo pipefail
sim=${1:?usage: demo_test.sh PURSUIT_SIM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- the demo printed:"; cat "$work/out.txt"; exit 1; }

LP_NUM_THREADS=2 "$sim" --demo "$work/demo" --dump "$work/end.json" >"$work/out.txt" 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "the demo exited $?"; }

# The screens in the order a player meets them, then the level and its table.
screens=$(grep -o '^demo: screen .*' "$work/out.txt" | cut -d' ' -f3 | tr '\n' ' ')
[[ "$screens" == "Start MainMenu "*"Levels Loading Level_01 "* ]] || fail "screens: $screens"
grep -qE '^demo: Level_01 +0:[1-9]0  clock [0-9]{2}:[0-9]{2}s +[0-9]+ km/h  road +[0-9]+ m  SUSPECTS [0-9]  life [0-9]+%  score [0-9]+$' \
  "$work/out.txt" || fail "no line of the chase"
for row in SCORE 'SUSPECTS STOPPED' DISTANCE 'CLOSE CHASES' 'TIME LEFT' CASH; do
  grep -qE "^  $row +[0-9]" "$work/out.txt" || fail "the score table's $row"
done
# Each picture printed is a PNG of the screen.
pictures=$(grep -o '^demo: picture .*' "$work/out.txt" | cut -d' ' -f3)
[ "$(echo "$pictures" | wc -l)" -eq 3 ] || fail "pictures: $pictures"
for p in $pictures; do
  [ "$(head -c 8 "$p" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$p is not a PNG"
  [ "$(stat -c %s "$p")" -gt 20000 ] || fail "$p is nearly empty"
done
# The closing lines: the replay, and how to play for real.
tail -2 "$work/out.txt" | head -1 | grep -q "^demo: the run's replay: $work/demo/last-mission.replay" || fail "the replay line"
tail -1 "$work/out.txt" | grep -q 'scripts/web .*scripts/play' || fail "the last line"
"$sim" --replay "$work/demo/last-mission.replay" --dump "$work/replayed.json" --quiet || fail "the replay did not play"
cmp -s "$work/end.json" "$work/replayed.json" || fail "the replay ends in another state than the demo"

# Options still reach the simulator: another language, and what the demo refuses.
LP_NUM_THREADS=2 "$sim" --demo "$work/pt" --language pt >"$work/out.txt" 2>&1 || fail "--language pt: exit $?"
grep -qE '^  PONTOS +[0-9]' "$work/out.txt" || fail "--language pt: the table is not in Portuguese"
if "$sim" --demo "$work/x" --start Level_05 >"$work/out.txt" 2>&1; then fail "--demo with --start was taken"; fi
grep -q 'leave out --start' "$work/out.txt" || fail "--demo with --start: no reason given"
echo "demo: screens, chase, table, 3 pictures and a replay that plays back"
