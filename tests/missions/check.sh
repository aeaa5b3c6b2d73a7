#!/usr/bin/env bash
# Plays every mission of missions.txt with the simulator and compares the SHA-256
# of its dump (and, for a campaign, of its table) with expected.txt, where each
# hash stands beside the mission's outcome in words a reviewer can read: the
# scene it ended in, the clock, money, score, distance, suspects and the car's
# life (and a campaign's table), so a change of play shows what changed.
#   check.sh SIM            exit 1 naming each mission whose dump changed
#   check.sh SIM --update   write expected.txt from this build
set -euo pipefail
sim=${1:?usage: check.sh PURSUIT_SIM [--update]}
update=${2:-}
[[ "$sim" == /* ]] || sim="$PWD/$sim"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The outcome of a mission, from its dump (and a campaign's table), indented under its hash.
outcome() {
  grep -E '^ *"(scene|game_time|Controller\.(game_finished|money|level|level_mode_02)|Time_Controller\.(minutes|seconds)|Score_Controller\.score|Distance_Controller\.distance|SuspectsStopped_Controller\.suspects_stopped|Suspects_Controller\.suspects|LifeBar_Player\.life|Player\.crashed)": ' "$1" |
    sed -e 's/^ */  /' -e 's/,$//'
  sed -e 's/^/  | /' "$2"
}

got="$work/got.txt"
: >"$got"
while read -r name args; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  # shellcheck disable=SC2086  # the options are words
  if ! (cd "$here" && "$sim" $args --quiet --dump "$work/$name.json" >"$work/$name.out" 2>"$work/$name.err"); then
    echo "mission $name: the simulator failed:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
  echo "$name $(cat "$work/$name.json" "$work/$name.out" | sha256sum | cut -d' ' -f1)" >>"$got"
  outcome "$work/$name.json" "$work/$name.out" >>"$got"
done <"$here/missions.txt"

if [[ "$update" == "--update" ]]; then
  # What changed, as a reviewer reads it in the commit.
  diff -u "$here/expected.txt" "$got" || true
  cp "$got" "$here/expected.txt"
  echo "wrote $here/expected.txt"
  exit 0
fi
if ! diff -u "$here/expected.txt" "$got" >"$work/diff"; then
  echo "dumps changed (expected.txt, then this build's):" >&2
  cat "$work/diff" >&2
  echo "if the change of play is meant, run: $0 SIM --update" >&2
  exit 1
fi
echo "$(grep -c '^[^ ]' "$got") missions: dumps as expected"
