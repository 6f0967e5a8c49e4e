#!/usr/bin/env bash
# One line per level: a hash of the ghost files the autopilot's run leaves,
# the earnings and the split times. Two builds that print the same lines
# play every level the same to the bit; compare before and after a change
# that must not alter the driving:
#
#   ./scripts/autopilot-digest.sh build/release/stuntline > before.txt
#   ./scripts/autopilot-digest.sh /other/build/stuntline > after.txt && diff before.txt after.txt
set -euo pipefail
bin=${1:-build/release/stuntline}
work=$(mktemp -d /tmp/stuntline-digest-XXXXXX)
trap 'rm -rf "$work"' EXIT
for level in $(seq 1 30); do
  d="$work/$level"
  mkdir -p "$d"
  printf 'set int Level %d\nset int UnlockedLevel 30\nuntil active LevelComplete 100\nframes 300\ndump pref Earning\n' \
    "$level" >"$d/script.txt"
  earning=$("$bin" --headless --autopilot --scene GamePlay --data-dir "$d/data" --script "$d/script.txt" 2>"$d/log")
  splits=$(grep -E '^Split' "$d/log" | tr '\n' ' ' || true)
  # The ghost set's index carries the time it was saved; the files themselves do not.
  ghosts=$(cd "$d/data" && find . -maxdepth 1 -name 'Ghost*' ! -name '*.set' | sort | xargs cat | md5sum | cut -c1-12)
  echo "level $level $ghosts $earning $splits"
done
