#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Builds the Debian package from the release build, checks it and its files
# with Debian's linters, installs it with apt, runs both installed programs,
# and removes it again, checking that nothing of it is left behind.
# Runs as root (apt); CI calls it on a fresh machine after ./test.sh, with
# the packages of scripts/install-deps.sh all.
# Usage: scripts/package-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build  # the release preset's folder
package=tavrix-statistics

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'package-check: %s\n' "$*" >&2; exit 1; }

step "Release build and cpack -G DEB"
scripts/build.sh release
rm -f "$build"/${package}_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/${package}_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no ${package}_*.deb into $build"
deb=$(realpath "${debs[0]}")
dpkg-deb --info "$deb"

step "lintian (fails on any error or warning; informational tags are listed)"
lintian --info --display-info --pedantic --fail-on error,warning "$deb"

step "appstreamcli, desktop-file-validate, mandoc"
appstreamcli validate --no-net "$build"/org.tavrix.EventStatistics.metainfo.xml
desktop-file-validate src/window/tavrix-statistics.desktop
mandoc -T lint -W warning man/*.1

work=$(mktemp -d)
window_pid=
xvfb_pid=
cleanup() {
  [ -z "$window_pid" ] || kill "$window_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

step "apt-get install"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
  DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package"
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
dpkg-query -L "$package" > "$work/files"
for file in /usr/bin/tavrix-scan /usr/bin/tavrix-report /usr/bin/Tavrix_Statistics \
            /usr/share/doc/$package/copyright /usr/share/man/man1/tavrix-scan.1.gz \
            /usr/share/man/man1/tavrix-report.1.gz /usr/share/man/man1/Tavrix_Statistics.1.gz \
            /usr/share/applications/tavrix-statistics.desktop \
            /usr/share/metainfo/org.tavrix.EventStatistics.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/tavrix-statistics.svg; do
  grep -qxF "$file" "$work/files" || fail "the package does not hold $file"
  [ -e "$file" ] || fail "$file is not installed"
done
appstreamcli validate --no-net /usr/share/metainfo/org.tavrix.EventStatistics.metainfo.xml
desktop-file-validate /usr/share/applications/tavrix-statistics.desktop

step "The installed command-line programs load no Qt library"
for program in /usr/bin/tavrix-scan /usr/bin/tavrix-report; do
  ldd "$program" > "$work/libraries"
  grep -q 'libc\.so' "$work/libraries" || fail "ldd lists no C library for $program: $(cat "$work/libraries")"
  if grep 'libQt' "$work/libraries"; then fail "$program loads Qt"; fi
done
echo "tavrix-scan and tavrix-report load no Qt library"

step "The installed tavrix-scan on a copy of examples/plant"
cp -r examples/plant "$work/installed"
cp -r examples/plant "$work/built"
rm -f "$work"/installed/Result.skv "$work"/built/Result.skv
/usr/bin/tavrix-scan --version
/usr/bin/tavrix-scan --verbose "$work/installed" 2> "$work/closing"
cat "$work/closing"
grep -q "^$work/installed/: 3 files, " "$work/closing" || fail "no closing line from the installed tavrix-scan"
"$build/tavrix-scan" --quiet "$work/built"
cmp "$work/installed/Result.skv" "$work/built/Result.skv" || fail "the installed tavrix-scan wrote another result"
[ -s "$work/installed/Result.skv" ] || fail "the installed tavrix-scan wrote an empty Result.skv"
# Without a terminal and without --verbose, a scan that succeeds says nothing.
/usr/bin/tavrix-scan "$work/installed" 2> "$work/silent" < /dev/null
[ ! -s "$work/silent" ] || fail "tavrix-scan printed without a terminal: $(cat "$work/silent")"

step "The installed tavrix-report on that result and on the folder"
/usr/bin/tavrix-report --version
/usr/bin/tavrix-report --format skv "$work/installed/Result.skv" > "$work/report.skv"
cmp "$work/report.skv" "$work/installed/Result.skv" || fail "tavrix-report changed a single result"
/usr/bin/tavrix-report -o "$work/report.html" "$work/built"
grep -q '</html>' "$work/report.html" || fail "the installed tavrix-report wrote no page"

step "The installed window on the offscreen platform"
QT_QPA_PLATFORM=offscreen /usr/bin/Tavrix_Statistics > "$work/window.log" 2>&1 &
window_pid=$!
sleep 2
kill -0 "$window_pid" 2>/dev/null || { cat "$work/window.log"; fail "the installed window did not start"; }
kill "$window_pid"
status=0
wait "$window_pid" || status=$?
window_pid=
((status == 143)) || fail "the installed window ended with status $status before it was stopped"
cat "$work/window.log"

# Under X, the window's WM_CLASS must be the desktop file's StartupWMClass,
# so that docks match the window to its launcher.
if command -v Xvfb > /dev/null && command -v xprop > /dev/null && command -v xdotool > /dev/null; then
  step "WM_CLASS of the installed window under Xvfb"
  display=:$((150 + RANDOM % 100))
  Xvfb "$display" -screen 0 800x600x24 -nolisten tcp &
  xvfb_pid=$!
  for _ in $(seq 50); do DISPLAY=$display xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=$display /usr/bin/Tavrix_Statistics > "$work/window.log" 2>&1 &
  window_pid=$!
  window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name '^Tavrix Event Statistics$' | head -1)
  [ -n "$window" ] || fail "the installed window did not show under Xvfb"
  wm_class=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
  echo "$wm_class"
  startup=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/tavrix-statistics.desktop)
  [[ $wm_class == *", \"$startup\"" ]] || fail "WM_CLASS does not end in the desktop file's StartupWMClass $startup"
  kill "$window_pid"; wait "$window_pid" || true; window_pid=
  kill "$xvfb_pid"; wait "$xvfb_pid" || true; xvfb_pid=
else
  echo "package-check: no Xvfb, xprop or xdotool: WM_CLASS not checked" >&2
fi

step "apt-get purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
  fail "$package is still installed"
fi
left=0
while read -r file; do
  # Folders such as /usr/bin are shared with other packages; files must go.
  if [ -e "$file" ] && [ ! -d "$file" ]; then echo "left behind: $file" >&2; left=1; fi
done < "$work/files"
((left == 0)) || fail "files of the package are left after its removal"
[ ! -e /usr/share/doc/$package ] || fail "/usr/share/doc/$package is left after its removal"

step "package-check: all passed"
