#!/usr/bin/env bash
# The layers, held by the build: fails (naming file and line) when
#  - engine/ includes the game, the runner, tools, tests or benchmarks;
#  - game/ includes the runner, tools, tests or benchmarks;
#  - app/ includes tools, tests or benchmarks;
#  - a module's internal header is included outside its module: a header
#    named *_internal.h, or any engine header that includes a library its
#    module wraps (it would leak that library's types);
#  - game/ or app/ includes a library the engine wraps (SDL, GL, Bullet,
#    SQLite, curl, FFmpeg).
# Run by ctest (the Layers test), so scripts/test.sh and CI run it too.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

wrapped='SDL|epoxy/|GL/|bt[A-Z]|Bullet|LinearMath/|sqlite3|curl/|libav|libsw'

# Internal headers used across a module line, each with its reason.
allowed_internal=(
  # The vehicle controller drives Bullet's raycast vehicle on the physics
  # world's own bodies, so it shares the world's Bullet side.
  "engine/vehicle/vehicle_controller.cpp:engine/physics/bullet_internal.h"
)

fail=0
report() {
  echo "layers: $1"
  fail=1
}

includes() {  # folder, pattern: lines "file:line:text" of matching includes
  grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" || true
}

while IFS= read -r hit; do [ -n "$hit" ] && report "the engine knows nothing of the game: $hit"; done \
  < <(includes engine 'game/|app/|tools/|tests/|bench/')
while IFS= read -r hit; do [ -n "$hit" ] && report "the game does not reach into the runner, tools or tests: $hit"; done \
  < <(includes game 'app/|tools/|tests/|bench/')
while IFS= read -r hit; do [ -n "$hit" ] && report "the runner does not reach into tools or tests: $hit"; done \
  < <(includes app 'tools/|tests/|bench/')
for dir in game app; do
  while IFS= read -r hit; do [ -n "$hit" ] && report "only the engine wraps third-party libraries: $hit"; done \
    < <(includes "$dir" "$wrapped")
done

# Engine headers that carry a wrapped library's types stay in their module.
internal='[^"]*_internal\.h'
while IFS= read -r header; do
  [ -n "$header" ] && internal="$internal|$header"
done < <(grep -rlE --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($wrapped)" engine | sed 's/\./\\./g')

while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  file=${hit%%:*}
  header=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"${hit#*:*:}")
  case "$header" in */*) ;; *) header="$(dirname "$file")/$header" ;; esac
  module=$(dirname "$header")
  [[ "$file" == "$module"/* ]] && continue
  ok=0
  for a in "${allowed_internal[@]}"; do [ "$a" = "$file:$header" ] && ok=1; done
  [ "$ok" = 1 ] || report "$header is internal to $module: $hit"
done < <(for d in engine game app tools bench tests; do [ -d "$d" ] && includes "$d" "$internal"; done)

if [ "$fail" = 0 ]; then echo "layers: held"; fi
exit "$fail"
