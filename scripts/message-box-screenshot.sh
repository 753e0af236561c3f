#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Shows the window's "Finished!" box under Xvfb and openbox and takes a
# screenshot of the whole screen, to look at the box as a user sees it.
# Usage: scripts/message-box-screenshot.sh PROGRAM OUTPUT.png
# Needs xvfb, openbox, xdotool, x11-utils and imagemagick.
set -euo pipefail
program=$1
output=$2
display=:$((90 + RANDOM % 100))
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox &
pids+=($!)
sleep 1

"$program" &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Tavrix Event Statistics$' | head -1)
xdotool windowactivate --sync "$window"
# The focus starts on the button; Tab twice reaches the folder field.
xdotool key --window "$window" Tab Tab
xdotool type --window "$window" "$work"
xdotool key --window "$window" Tab space
box=$(xdotool search --sync --onlyvisible --name '^Tavrix_Statistics$' | head -1)
sleep 1
xwininfo -id "$box" | grep -E 'Width|Height'
xprop -id "$window" WM_CLASS
import -window root "$output"
