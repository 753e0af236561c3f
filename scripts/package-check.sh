#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Builds the two Debian packages from the release build (the window,
# tavrix-statistics, and the command line, tavrix-statistics-cli), checks
# them and their files with Debian's linters, installs the command line's
# package alone with apt and runs it (no Qt library may be loaded), then
# installs both and runs the window, and removes them again, checking that
# nothing of them is left behind.
# Runs as root (apt); CI calls it on a fresh machine after ./test.sh, with
# the packages of scripts/install-deps.sh all.
# Usage: scripts/package-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build  # the release preset's folder
window_package=tavrix-statistics
cli_package=tavrix-statistics-cli

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'package-check: %s\n' "$*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

step "Release build and cpack -G DEB"
scripts/build.sh release
rm -f "$build"/${window_package}_*.deb "$build"/${cli_package}_*.deb
(cd "$build" && cpack -G DEB)
window_debs=("$build"/${window_package}_*.deb)
cli_debs=("$build"/${cli_package}_*.deb)
[ -f "${window_debs[0]}" ] || fail "cpack wrote no ${window_package}_*.deb into $build"
[ -f "${cli_debs[0]}" ] || fail "cpack wrote no ${cli_package}_*.deb into $build"
window_deb=$(realpath "${window_debs[0]}")
cli_deb=$(realpath "${cli_debs[0]}")
dpkg-deb --info "$window_deb"
dpkg-deb --info "$cli_deb"
# The window's package needs nothing of the command line's, and the command
# line's needs no Qt library.
window_depends=$(dpkg-deb -f "$window_deb" Depends)
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
[[ $window_depends != *$cli_package* ]] || fail "$window_package depends on $cli_package: $window_depends"
[[ ${cli_depends,,} != *qt* ]] || fail "$cli_package depends on Qt: $cli_depends"
# Its completion files work through bash-completion, which it recommends.
cli_recommends=$(dpkg-deb -f "$cli_deb" Recommends)
[[ $cli_recommends == bash-completion ]] || fail "$cli_package does not recommend bash-completion: '$cli_recommends'"

step "lintian (fails on any error or warning; informational tags are listed)"
lintian --info --display-info --pedantic --fail-on error,warning "$window_deb" "$cli_deb"

step "appstreamcli, desktop-file-validate, mandoc, bash -n"
appstreamcli validate --no-net "$build"/org.tavrix.EventStatistics.metainfo.xml
desktop-file-validate src/window/tavrix-statistics.desktop
mandoc -T lint -W warning man/*.1
for completion in completion/*; do bash -n "$completion"; done

work=$(mktemp -d)
window_pid=
xvfb_pid=
cleanup() {
  [ -z "$window_pid" ] || kill "$window_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Every file of each package, as dpkg lists it, must be there.
check_files() {
  local package=$1
  shift
  dpkg-query -L "$package" > "$work/files-$package"
  for file in "$@"; do
    grep -qxF "$file" "$work/files-$package" || fail "the package $package does not hold $file"
    [ -e "$file" ] || fail "$file is not installed"
  done
}

step "apt-get install of $cli_package alone"
for package in "$window_package" "$cli_package"; do
  if installed "$package"; then DEBIAN_FRONTEND=noninteractive apt-get purge -y "$package"; fi
done
DEBIAN_FRONTEND=noninteractive apt-get install -y "$cli_deb"
installed "$window_package" && fail "installing $cli_package installed $window_package too"
[ ! -e /usr/bin/Tavrix_Statistics ] || fail "/usr/bin/Tavrix_Statistics is there without $window_package"
check_files "$cli_package" /usr/bin/tavrix-scan /usr/bin/tavrix-report /usr/share/doc/$cli_package/copyright \
  /usr/share/man/man1/tavrix-scan.1.gz /usr/share/man/man1/tavrix-report.1.gz \
  /usr/share/bash-completion/completions/tavrix-scan /usr/share/bash-completion/completions/tavrix-report
for program in tavrix-scan tavrix-report; do
  complete=$(bash --norc -c "source /usr/share/bash-completion/completions/$program && complete -p $program")
  [[ $complete == "complete -F "*" $program" ]] || fail "no bash completion for $program: $complete"
done
# apt brought bash-completion along, which the package recommends, and its
# loader finds the completion by the program's name, as on a Tab (the loader
# returns 124, which tells readline to try again with what it loaded).
installed bash-completion || fail "installing $cli_package did not install bash-completion, which it recommends"
for program in tavrix-scan tavrix-report; do
  complete=$(bash --norc -c ". /usr/share/bash-completion/bash_completion; _completion_loader $program;
                             complete -p $program")
  [[ $complete == "complete -F "*" $program" ]] || fail "bash-completion does not load $program's: $complete"
done

step "The installed command-line programs load no Qt library, the window's package not installed"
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

step "apt-get install of both packages, as the README says"
# The README's two lines, run as they stand: here from a root shell, where
# $sudo must come out empty; for anyone else it must be sudo.
readme_steps=$(sed -n '/^### The Debian packages/,/^### /p' README.md | grep -E '^    (sudo=|\$sudo apt-get install )')
(($(wc -l <<< "$readme_steps") == 2)) || fail "README: no install steps under \"The Debian packages\""
echo "$readme_steps"
# apt asks before it installs more than it was told; here it may not ask.
printf 'APT::Get::Assume-Yes "true";\n' > "$work/apt.conf"
APT_CONFIG=$work/apt.conf DEBIAN_FRONTEND=noninteractive bash -euc "$readme_steps" < /dev/null
set_sudo=$(head -1 <<< "$readme_steps")
[ "$(setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c "$set_sudo"' && echo "$sudo"')" = sudo ] ||
  fail "README: \$sudo is not sudo for a user other than root"
check_files "$window_package" /usr/bin/Tavrix_Statistics /usr/share/doc/$window_package/copyright \
  /usr/share/man/man1/Tavrix_Statistics.1.gz /usr/share/applications/tavrix-statistics.desktop \
  /usr/share/metainfo/org.tavrix.EventStatistics.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/tavrix-statistics.svg
appstreamcli validate --no-net /usr/share/metainfo/org.tavrix.EventStatistics.metainfo.xml
desktop-file-validate /usr/share/applications/tavrix-statistics.desktop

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
DEBIAN_FRONTEND=noninteractive apt-get purge -y "$window_package" "$cli_package"
left=0
for package in "$window_package" "$cli_package"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
    fail "$package is still installed"
  fi
  while read -r file; do
    # Folders such as /usr/bin are shared with other packages; files must go.
    if [ -e "$file" ] && [ ! -d "$file" ]; then echo "left behind: $file" >&2; left=1; fi
  done < "$work/files-$package"
  [ ! -e /usr/share/doc/$package ] || fail "/usr/share/doc/$package is left after its removal"
done
((left == 0)) || fail "files of the packages are left after their removal"

step "package-check: all passed"
