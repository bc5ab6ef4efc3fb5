#!/usr/bin/env bash
# funsetup's first screen against the same screen in Qt 5 Widgets (bench/peer-qt/), interleaved
# over several rounds on private Xvfb servers; prints medians and ours/Qt. See bench/peer-qt/README.md.
#   bench/vs-qt.sh [--rounds N] [--idle SECONDS] [--clicks N] [--raw FILE]
set -euo pipefail

rounds=11 idle=5 clicks=21 raw=""
usage() { echo "usage: bench/vs-qt.sh [--rounds N (11)] [--idle SECONDS (5)] [--clicks N (21)] [--raw FILE]"; }
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=${2:?}; shift 2 ;;
    --idle) idle=${2:?}; shift 2 ;;
    --clicks) clicks=${2:?}; shift 2 ;;
    --raw) raw=${2:?}; shift 2 ;;
    --help|-h) usage; echo "Builds build/qtbench-release (Release) and needs qtbase5-dev, libxtst-dev and Xvfb."; exit 0 ;;
    --version) echo "vs-qt.sh $(sed -n 's/^project(funsetup VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")"; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
for n in "$rounds" "$clicks"; do [[ "$n" =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }; done
[[ "$idle" =~ ^[0-9]+([.][0-9]+)?$ ]] || { usage >&2; exit 2; }

src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/qtbench-release"
work=$(mktemp -d /tmp/vs-qt-XXXXXX)
raw=${raw:-$build/vs-qt-raw.txt}
xvfb_pids=()
cleanup() {
  for p in "${xvfb_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${xvfb_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The project's own packages, then what only this benchmark needs (never part of scripts/deps.sh).
"$src/scripts/deps.sh"
extra=()
for p in qtbase5-dev libxtst-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || extra+=("$p")
done
if [ ${#extra[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "vs-qt.sh needs: sudo apt-get update && sudo apt-get install -y ${extra[*]}" >&2
    exit 1
  fi
  echo "Installing: ${extra[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null
fi

# Release without -Werror: GCC 12 at -O3 gives false -Wrestrict warnings inside std::string's operator+.
if ! { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFUNSETUP_WERROR=OFF &&
       cmake --build "$build" -j4 --target funsetup qt-setup-peer frame-probe; } >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  echo "vs-qt.sh: the Release build failed (above)" >&2
  exit 1
fi
bin="$build/bin"
controls="$build/bench/peer-qt-controls"
for f in funsetup qt-setup-peer frame-probe; do
  [ -x "$bin/$f" ] || { echo "vs-qt.sh: $bin/$f was not built (is Qt 5 Widgets found? see $work/build.log)" >&2; exit 1; }
done

# Both sides alike: no session bus, a private runtime folder, nothing inherited that picks a platform.
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER QT_QPA_PLATFORM QT_XCB_GL_INTEGRATION SDL_VIDEODRIVER DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
root="$work/root"
mkdir -p "$root"

start_xvfb() {  # geometry variable: starts a server and sets the variable to its display
  local file="$work/display.$1"
  # Not in a command substitution: the pid must reach the cleanup of this shell.
  # -noreset: a round that connects just after the last one left must not find the server resetting.
  Xvfb -displayfd 9 -screen 0 "$1" -nolisten tcp -noreset 9>"$file" >/dev/null 2>&1 &
  xvfb_pids+=($!)
  for _ in $(seq 100); do
    if [ -s "$file" ]; then
      printf -v "$2" ':%s' "$(head -n1 "$file")"
      return
    fi
    sleep 0.05
  done
  echo "vs-qt.sh: Xvfb $1 did not start" >&2
  exit 1
}
start_xvfb 800x480x24 small
start_xvfb 1920x1080x24 large

# Rectangles from the control list: the first button and the first ticked box must show as in the
# program's own screenshot before a frame counts; clicks go to that box and its unticked neighbour.
rects() {  # json; prints "WATCH_BUTTON BOX NEIGHBOUR", each X,Y,W,H
  sed -nE 's/.*"kind": "([a-z]+)", "x": ([0-9]+), "y": ([0-9]+), "w": ([0-9]+), "h": ([0-9]+),.*"checked": ([a-z]+), "visible": true.*/\1 \2 \3 \4 \5 \6/p' "$1" |
    awk '$4 > 0 && $5 > 0 { ++m; k[m]=$1; x[m]=$2; y[m]=$3; w[m]=$4; h[m]=$5; c[m]=$6 }
         END {
           for (i = 1; i <= m; ++i) {
             if (k[i] == "button" && !b) b = i
             if (k[i] == "check" && c[i] == "true" && !a) a = i
           }
           for (i = 1; i <= m; ++i)
             if (a && k[i] == "check" && c[i] == "false" && y[i] == y[a] && (!n || (x[i]-x[a])^2 < (x[n]-x[a])^2)) n = i
           if (!a || !b || !n) exit 1
           printf "%d,%d,%d,%d %d,%d,%d,%d %d,%d,%d,%d\n", x[b],y[b],w[b],h[b], x[a],y[a],w[a],h[a], x[n],y[n],w[n],h[n]
         }'
}

run() {  # row side command...; appends the probe's figures to the raw file
  local row=$1 side=$2 out
  shift 2
  if ! out=$("$@" 2>"$work/probe.err"); then
    echo "vs-qt.sh: $row ($side) failed: $(cat "$work/probe.err")" >&2
    exit 1
  fi
  echo "round=$round row=$row side=$side $out" >>"$raw"
}

probe="$bin/frame-probe"
ours="$bin/funsetup"
qt="$bin/qt-setup-peer"
: >"$raw"

# Each program's own first frame at both sizes: the picture its frame on Xvfb must match. These runs
# also warm the file cache for both.
round=0
for size in 800x480 1920x1080; do
  run warmup ours "$probe" exit -- "$ours" --screenshot "$work/ours-$size.png" --screen "$size" --root "$root"
  run warmup qt "$probe" exit -- "$qt" --controls "$controls/controls-$size.json" --screenshot "$work/qt-$size.png" -platform offscreen
done
# The two must show the same screen: glyphs are drawn by different rasterisers, so pixels part at
# their edges, but a moved control, a missing tick or another font size changes whole 8 x 8 cells.
for size in 800x480 1920x1080; do
  cells=$("$bin/frame-probe" compare "$work/ours-$size.png" "$work/qt-$size.png" | sed -E 's/.*differing_cells=([0-9]+).*/\1/')
  if [ "$cells" -gt 5 ]; then
    cp "$work/ours-$size.png" "$build/vs-qt-ours-$size.png"
    cp "$work/qt-$size.png" "$build/vs-qt-qt-$size.png"
    echo "vs-qt.sh: the Qt peer's $size screen parts from ours in $cells cells; see $build/vs-qt-{ours,qt}-$size.png" >&2
    exit 1
  fi
done
read -r watch_s box_s click_b_s < <(rects "$controls/controls-800x480.json") || { echo "vs-qt.sh: no button or ticked box in the control list" >&2; exit 1; }
read -r watch_l box_l click_b_l < <(rects "$controls/controls-1920x1080.json") || { echo "vs-qt.sh: no button or ticked box in the control list" >&2; exit 1; }

screen_small() {  # row side idle-seconds expect-png command...
  local row=$1 side=$2 seconds=$3 png=$4
  shift 4
  DISPLAY=$small run "$row" "$side" "$probe" screen --expect "$png" --watch "$watch_s" --watch "$box_s" \
    --idle "$seconds" --clicks "$clicks" --click-a "$box_s" --click-b "$click_b_s" -- "$@"
}
screen_large() {
  local row=$1 side=$2 png=$3
  shift 3
  DISPLAY=$large run "$row" "$side" "$probe" screen --expect "$png" --watch "$watch_l" --watch "$box_l" \
    --idle 0 --clicks "$clicks" --click-a "$box_l" --click-b "$click_b_l" -- "$@"
}

one_round() {  # side: runs every row of one side
  case "$1" in
    ours)
      run headless ours "$probe" marker "m_hMcuWnd  =" -- "$ours" --headless --root "$root"
      run png ours "$probe" exit -- "$ours" --screenshot "$work/shot.png" --root "$root"
      screen_small x800 ours "$idle" "$work/ours-800x480.png" "$ours" --fullscreen --root "$root"
      screen_large x1920 ours "$work/ours-1920x1080.png" "$ours" --fullscreen --root "$root" ;;
    qt)
      run headless qt "$probe" marker "qt-setup-peer: initialised" -- "$qt" --headless -platform offscreen
      run png qt "$probe" exit -- "$qt" --screenshot "$work/shot.png" -platform offscreen
      screen_small x800 qtgl "$idle" "$work/qt-800x480.png" "$qt" -platform xcb
      QT_XCB_GL_INTEGRATION=none screen_small x800 qtnogl "$idle" "$work/qt-800x480.png" "$qt" -platform xcb
      screen_small x800 qtfull 0 "$work/qt-800x480.png" "$qt" --full-repaint -platform xcb
      screen_large x1920 qt "$work/qt-1920x1080.png" "$qt" --controls "$controls/controls-1920x1080.json" -platform xcb
      screen_large x1920 qtfull "$work/qt-1920x1080.png" "$qt" --controls "$controls/controls-1920x1080.json" \
        --full-repaint -platform xcb ;;
  esac
}

for round in $(seq "$rounds"); do
  # Turn about, so neither side always runs on the heels of the other.
  if [ $((round % 2)) -eq 1 ]; then one_round ours; one_round qt; else one_round qt; one_round ours; fi
done

median() {  # row side key
  awk -v row="row=$1" -v side="side=$2" -v key="$3" '
    $1 != "round=0" && $2 == row && $3 == side { for (i = 4; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == key) print kv[2] } }' "$raw" |
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
line() {  # label unit ours-row ours-side qt-row qt-side key [scale]
  local o q scale=${8:-1}
  o=$(median "$3" "$4" "$7")
  q=$(median "$5" "$6" "$7")
  awk -v label="$1" -v unit="$2" -v o="$o" -v q="$q" -v s="$scale" 'BEGIN {
    fmt = (unit == "ms" && o / s < 10 && q / s < 10) ? "%.2f" : "%.1f"
    os = (o == "-") ? "-" : sprintf(fmt, o / s); qs = (q == "-") ? "-" : sprintf(fmt, q / s)
    r = (o == "-" || q == "-" || q == 0) ? "-" : sprintf("%.2f", o / q)
    printf "| %-62s | %-4s | %9s | %9s | %7s |\n", label, unit, os, qs, r }'
}

echo "funsetup against Qt $(dpkg-query -W -f='${Version}' libqt5widgets5 2>/dev/null | cut -d+ -f1) Widgets, Release builds; medians of $rounds rounds"
printf "| %-62s | %-4s | %9s | %9s | %7s |\n" "row" "unit" "ours" "Qt" "ours/Qt"
printf "|%s|%s|%s|%s|%s|\n" "$(printf -- '-%.0s' $(seq 64))" "------" "-----------" "-----------" "---------"
line "headless start until the dialog is initialised" ms headless ours headless qt ms
line "first frame to a PNG, whole process" ms png ours png qt ms
line "first frame to a PNG, peak memory (VmHWM)" MiB png ours png qt hwm_kb 1024
line "first frame on Xvfb 800x480, Qt default GL integration" ms x800 ours x800 qtgl first_ms
line "first frame on Xvfb 800x480, Qt QT_XCB_GL_INTEGRATION=none" ms x800 ours x800 qtnogl first_ms
line "  of which window map to first content, Qt default GL" ms x800 ours x800 qtgl map_to_first_ms
line "first frame on Xvfb 1920x1080, Qt default GL integration" ms x1920 ours x1920 qt first_ms
line "peak memory on screen (VmHWM), Qt default GL integration" MiB x800 ours x800 qtgl hwm_kb 1024
line "peak memory on screen (VmHWM), Qt QT_XCB_GL_INTEGRATION=none" MiB x800 ours x800 qtnogl hwm_kb 1024
line "idle CPU with the dialog shown over $idle s, Qt default GL" ms x800 ours x800 qtgl idle_cpu_ms
line "idle wake-ups over $idle s, Qt default GL" n x800 ours x800 qtgl idle_wakeups
line "repaint after a click 800x480 (Qt: the box only)" ms x800 ours x800 qtgl click_ms
line "repaint after a click 800x480 (Qt: the whole window)" ms x800 ours x800 qtfull click_ms
line "repaint after a click 1920x1080 (Qt: the box only)" ms x1920 ours x1920 qt click_ms
line "repaint after a click 1920x1080 (Qt: the whole window)" ms x1920 ours x1920 qtfull click_ms
echo "Ours repaints only the areas a change touched; Qt's whole-window rows are a full-frame repaint. Raw figures: $raw"
