#!/usr/bin/env bash
# The frame rate of the editor's window beside the player's window, on a
# virtual X display, at one picture size, at one show time, without music:
#   pelmar-show edit demo/show.json --size WxH --time T   (the show's picture is WxH)
#   pelmar --no-dialog --windowed --dev --size WxH --start T   (--dev puts the rate in the title)
# Each runs SECONDS seconds; the editor prints its rate once a second
# (PELMAR_EDIT_REPORT_FPS), the player's title shows it. The machine's load is
# printed first: the figures mean little on a busy machine.
#
# Usage: bench/editor_fps.sh [WxH] [T] [SECONDS]   (BUILD_DIR overrides ./build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build}
size=${1:-640x360}
time=${2:-40}
seconds=${3:-10}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps" >&2; exit 1; }
done
work=$(mktemp -d)
display=:$((90 + RANDOM % 500))
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY

echo "load: $(uptime)"
"$build/pelmar-show" build demo/show.json -o "$work/data.bin" >/dev/null

# The editor: the mean of the rates it prints after its first two seconds.
PELMAR_EDIT_REPORT_FPS=1 "$build/pelmar-show" edit demo/show.json --size "$size" --time "$time" >"$work/editor.log" 2>&1 &
app=$!
sleep "$seconds"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=
editor=$(awk '/^fps /{n++; if (n > 2) {s += $2; c++}} END {if (c) printf "%.1f", s / c; else print "none"}' "$work/editor.log")

# The player: its title read every second after its first two seconds.
(cd "$work" && exec "$build/pelmar" --no-dialog --windowed --dev --size "$size" --start "$time" --data data.bin \
  --music absent.mp3) >"$work/player.log" 2>&1 &
app=$!
sleep 2
rates=()
for ((i = 2; i < seconds; i++)); do
  sleep 1
  name=$(xdotool search --name '^Pelmar' getwindowname 2>/dev/null | head -1 || true)
  rate=$(sed -n 's/.* - \([0-9.]*\) fps.*/\1/p' <<<"$name")
  [ -n "$rate" ] && rates+=("$rate")
done
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=
player=$(printf '%s\n' "${rates[@]:-}" | awk 'NF {s += $1; c++} END {if (c) printf "%.1f", s / c; else print "none"}')

echo "size $size at $time s, ${seconds} s each"
echo "editor window (pelmar-show edit):   $editor fps"
echo "player window (pelmar --windowed):  $player fps"
