#!/usr/bin/env bash
# Installs what is missing, builds the game (release) and starts it.
# Extra arguments go to the game, e.g. ./scripts/play.sh --fullscreen
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target stuntline
exec ./build/release/stuntline "$@"
