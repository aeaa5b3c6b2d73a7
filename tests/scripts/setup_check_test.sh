#!/usr/bin/env bash
# scripts/setup-check must fail, naming the package, when a package the tests'
# programs come from is taken out of scripts/setup's list; and pass on the list
# as it is. The programs used here (cmake, ctest, xvfb-run) are installed by
# scripts/setup on any machine that runs these tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/scripts/setup" --list --test >"$work/all.txt"

status=0
# package taken out | what the message must say
while IFS='|' read -r package expect; do
  grep -v -x "$package" "$work/all.txt" >"$work/less.txt"
  if "$root/scripts/setup-check" --packages "$work/less.txt" >"$work/out.txt" 2>&1; then
    echo "FAIL: setup-check passed with $package taken out of the list"; status=1
  elif ! grep -q -- "$expect" "$work/out.txt"; then
    echo "FAIL: without $package, setup-check did not say '$expect':"; cat "$work/out.txt"; status=1
  fi
done <<'CASES'
cmake|ctest (called in scripts/test:[0-9]*) comes from the package cmake, which scripts/setup does not install: add cmake
xvfb|xvfb-run (called in tests/platform/desktop/desktop_smoke_test.cpp) comes from the package xvfb
CASES

if ! "$root/scripts/setup-check" --packages "$work/all.txt" >"$work/out.txt" 2>&1; then
  echo "FAIL: setup-check refused scripts/setup's own list:"; cat "$work/out.txt"; status=1
fi
[ "$status" -ne 0 ] || echo "setup-check: refuses a list without cmake or xvfb, passes the whole list"
exit "$status"
