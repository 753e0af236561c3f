#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# A log scanned while its writer writes it: how often a scan counts a tag
# that the writer had not finished, for writers that write whole lines and
# for writers that flush 4 kB pieces cut anywhere, with pauses of 0.2, 2
# and 20 ms between pieces, on one thread and on four.
#   bench/live_logs.sh [TAVRIX-SCAN]
set -euo pipefail
scan=${1:-build/tavrix-scan}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cat > "$work/writer.py" <<'PY'
import os, random, sys, time
path, seconds, pause, whole = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4] == "lines"
fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
end, buf, r = time.time() + seconds, b"", random.Random(5)
while time.time() < end:
    while len(buf) < 4096:
        buf += b"2026-12-18 10:00:00 ab: Active 12:00:07 PUMP_%d\n" % r.randrange(10000, 100000)
    cut = buf.rindex(b"\n", 0, 4096) + 1 if whole else 4096
    os.write(fd, buf[:cut])
    buf = buf[cut:]
    time.sleep(pause)
PY
mkdir "$work/logs"
for writer in lines pieces; do
  for pause in 0.0002 0.002 0.02; do
    for jobs in 1 4; do
      rm -f "$work/logs/a.log"
      python3 "$work/writer.py" "$work/logs/a.log" 3 "$pause" "$writer" &
      sleep 0.2
      cut=0 scans=0
      while kill -0 $! 2>/dev/null; do
        # Every tag the writer finishes has five digits.
        if "$scan" --stdout -q -j "$jobs" "$work/logs" | grep -qv "^'PUMP_[0-9]\{5\};"; then cut=$((cut + 1)); fi
        scans=$((scans + 1))
        sleep 0.013
      done
      echo "$writer, pause $pause s, -j $jobs: $cut of $scans scans counted a tag its writer had not finished"
    done
  done
done
