#!/usr/bin/env bash
# Regenerates the README's screenshots (docs/*.png) from the game itself,
# offscreen, each from a fresh save.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target stuntline
run() {
  local scene=$1 script=$2 data
  data=$(mktemp -d)
  SDL_VIDEODRIVER=offscreen ./build/release/stuntline --data-dir "$data" --scene "$scene" --script "$script" >/dev/null
  rm -rf "$data"
}
run Garage scripts/shots/garage.script
run GamePlay scripts/shots/driving.script
run GamePlay scripts/shots/level_complete.script
echo "docs/garage.png docs/driving.png docs/level-complete.png"
