#!/usr/bin/env bash
# One run, every headline figure beside its goal or reference. Figures
# move with the machine's load: compare runs made at the same time (the
# report prints the load average), never against a figure from elsewhere.
#
#   ./scripts/bench.sh            build the release preset, then measure
#   STUNTLINE_BENCH_NOBUILD=1     use build/release as it is
#   STUNTLINE_BENCH_CORE=N        the core for the one-core figures (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
# Windows (the rendered frames, the idle menus) need a display.
if [[ -z "${DISPLAY:-}" && -z "${STUNTLINE_BENCH_XVFB:-}" ]] && command -v xvfb-run >/dev/null; then
  exec env STUNTLINE_BENCH_XVFB=1 xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
root=$(pwd)
rel="$root/build/release"
core=${STUNTLINE_BENCH_CORE:-3}

if [[ -z "${STUNTLINE_BENCH_NOBUILD:-}" ]]; then
  ./scripts/install-deps.sh >/dev/null
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" >/dev/null
fi
out=$(mktemp -d /tmp/stuntline-benchreport-XXXXXX)
cleanup() {
  [[ -n "${game_pid:-}" ]] && kill "$game_pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT

# bench NAME FILTER [command prefix...]: one Google Benchmark run as JSON,
# drawing offscreen as the frame figures always have.
bench() {
  local name=$1 filter=$2
  shift 2
  (cd "$rel" && SDL_VIDEODRIVER=offscreen "$@" ./stuntline_bench --benchmark_filter="$filter" --benchmark_format=json \
     >"$out/$name.json" 2>"$out/$name.err") || true
}
# num NAME FIELD [N]: the Nth value of a field in a JSON result ("-" if none).
num() {
  local v
  v=$(grep -o "\"$2\": [-0-9.e+]*" "$out/$1.json" 2>/dev/null | sed -n "${3:-1}p" | awk '{print $2}')
  [[ -n "$v" ]] && printf '%.4g' "$v" || printf -- '-'
}
row() { printf '%-44s %-30s %s\n' "$1" "$2" "$3"; }
# reference: ms of a fixed CPU-only loop on the one-core figures' core. It
# runs the system's awk, not our build, so between runs it moves with the
# machine alone: slower headless figures beside a slower reference are a
# slow phase of the machine, not a slower build.
reference() {
  local t0 t1
  t0=$(date +%s.%N)
  taskset -c "$core" awk 'BEGIN { for (i = 0; i < 3000000; i++) s += (i % 7) * 0.5; if (s < 0) print s }'
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1000 }'
}

echo "Stuntline bench report, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(one run; a busy machine slows every figure, the ratios against Mono less so)"
echo
row "figure" "ours" "goal / reference"
row "------" "----" "----------------"

# Headless: the autopilot plays all 30 levels in one process on one core.
ref0=$(reference)
bench levels 'BM_PlayAllThirtyLevels' taskset -c "$core"
row "headless, 30 levels, 1 core (sim/wall)" "$(num levels sim_x_real)x (cpu $(num levels sim_x_cpu)x, all threads $(num levels sim_x_process_cpu)x)" ">= 2000x"
row "  level start, median / worst / first" "$(num levels start_ms_median) / $(num levels start_ms_max) / $(num levels start_ms_first) ms" "< 30 ms every level"
# A whole process: start-up, scene build, 120 s of level 15, exit.
data="$out/level15"
mkdir -p "$data"
printf 'set int Level 15\nset int UnlockedLevel 30\nframes 7200\ndump active LevelComplete\n' >"$out/l15.txt"
t0=$(date +%s.%N)
done15=$(taskset -c "$core" "$rel/stuntline" --headless --autopilot --scene GamePlay --data-dir "$data" \
  --script "$out/l15.txt" 2>/dev/null | grep -c '"value":true' || true)
t1=$(date +%s.%N)
row "headless process, level 15 (sim/wall)" "$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.0fx", 120/(b-a)}')$([[ $done15 == 1 ]] || echo ' (not finished!)')" ">= 1000x"
row "  reference CPU loop, before / after" "$ref0 / $(reference) ms" "same core; compare between runs"

# Ghost files against Mono's BinaryFormatter, timed A B A B.
bench mono 'BM_MonoBinaryFormatter'
row "ghost write 100k frames, memory (vs Mono)" "$(num mono our_write_ms) ms, $(num mono write_x)x" ">= 100x"
row "ghost read, memory (vs Mono)" "$(num mono our_read_ms) ms, $(num mono read_x)x" "faster"
row "ghost write to a file, synced (vs Mono)" "$(num mono our_file_write_ms) ms, $(num mono file_write_x)x" ">= 50x"
row "ghost read from a file (vs Mono)" "$(num mono our_file_read_ms) ms, $(num mono file_read_x)x" "faster"
bench set 'BM_GhostWriteSet'
row "ghost set of a 1-minute run, synced" "$(num set real_time) ms" "off the main thread"

# The store.
bench store 'BM_ReadInt$|BM_CommitFrame20Keys$'
row "store read" "$(num store real_time 1) ns" "-"
row "store commit, 20 keys, back to back" "$(num store real_time 2) us, worst $(num store worst_us) us" "worst <= 2000 us"
row "  its worst on the main thread's CPU" "$(num store worst_cpu_us) us (over 2 ms: $(num store over_2ms))" "-"

# GamePlay frames of level 15 at 1280x720, LOW / MEDIUM / HIGH.
bench frame_all 'BM_GamePlayFrameLevel15'
bench frame_two 'BM_GamePlayFrameLevel15' env LP_NUM_THREADS=2 taskset -c 0,1
for q in 1 2 3; do
  name=$(echo "LOW MEDIUM HIGH" | cut -d' ' -f$q)
  row "GamePlay frame $name, all cores" "$(num frame_all median_ms $q) ms median, p99 $(num frame_all p99_ms $q)" "-"
done
row "GamePlay frame LOW, two cores" "$(num frame_two median_ms 1) ms median, p99 $(num frame_two p99_ms 1)" "< 14 ms median, p99 < 16.7"
row "GamePlay frame MEDIUM, two cores" "$(num frame_two median_ms 2) ms median, p99 $(num frame_two p99_ms 2)" "< 16.7 ms median"
row "GamePlay frame HIGH, two cores" "$(num frame_two median_ms 3) ms median, p99 $(num frame_two p99_ms 3)" "-"

bench startup 'BM_StartupToFirstFrame'
row "start-up to the first frame" "$(num startup real_time) ms" "-"

bench allocs 'BM_AllocationsPer'
row "allocations per headless driving frame" "$(num allocs allocs_per_frame 1)" "0"
row "allocations per rendered driving frame" "$(num allocs allocs_per_frame 2)" "0 (GL driver aside)"

# A player idling in a menu: the process's CPU over 10 s of real time, once
# the scene is built and settled. `idle NAME SCENE [SAVE [SCRIPT]]`: SAVE, a
# headless script, sets up the saved game first (a returning player); SCRIPT
# brings the game to the screen to idle on and ends by printing a line,
# after which the game loop rests as a player's would.
idle() {
  local name=$1 scene=$2 save=${3:-} script=${4:-} d="$out/idle-$1" a b i
  local args=(--scene "$scene" --data-dir "$d")
  mkdir -p "$d"
  [[ -n "$save" ]] && "$rel/stuntline" --headless --scene "$scene" --data-dir "$d" --script "$save" >/dev/null 2>&1
  [[ -n "$script" ]] && args+=(--script "$script" --frames 1000000000)
  "$rel/stuntline" "${args[@]}" >"$d/out.txt" 2>/dev/null &
  game_pid=$!
  if [[ -n "$script" ]]; then
    for ((i = 0; i < 120; ++i)); do grep -q '"kind"' "$d/out.txt" && break; sleep 0.5; done
  fi
  sleep 3  # built and settled
  a=$(awk '{print $14 + $15}' "/proc/$game_pid/stat" 2>/dev/null || echo 0)
  sleep 10
  b=$(awk '{print $14 + $15}' "/proc/$game_pid/stat" 2>/dev/null || echo 0)
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
  awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" 'BEGIN{printf "%.2f cores", (b-a)/hz/10}'
}
if [[ -n "${DISPLAY:-}" ]]; then
  # Every first-start dialog done and today's reward taken (the store's day
  # is the local one).
  zone=$(date +%z)
  today=$(( ($(date +%s) + ${zone:0:1}1 * (10#${zone:1:2} * 3600 + 10#${zone:3:2} * 60)) / 86400 ))
  printf 'set int PolicyTut 1\nset int FirstAttempt 1\nset int login 1\nset string playerName Pat\nset int isLanguageSelected 1\nset int DailyReward.LastDay %s\nframes 2\n' \
    "$today" >"$out/returning.txt"
  printf 'set int Level 3\nset int UnlockedLevel 30\nuntil active AllControls 30\nframes 60\npress pauseFunction\nframes 5\ndump active PauseDialoge\n' \
    >"$out/pause.txt"
  row "idle garage, fresh save (profile panel up)" "$(idle garage-fresh Garage)" "almost nothing"
  row "idle garage, showroom orbiting, 10 s" "$(idle garage Garage "$out/returning.txt")" "the orbit's frames"
  row "idle level list (tutorial hand), 10 s" "$(idle levels LevelSelection)" "almost nothing"
  row "idle pause menu, 10 s" "$(idle pause GamePlay "" "$out/pause.txt")" "almost nothing"
else
  row "idle menu CPU" "(needs a display or xvfb-run)" "-"
fi
