#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# egabrot for 64-bit Windows, built on Debian from Debian's own packages.
#
#   scripts/windows.sh         builds SDL2 (Debian's source package libsdl2) and
#                              GoogleTest (/usr/src/googletest) for MinGW-w64 into
#                              build-win/root, once; then egabrot into build-win/:
#                                egabrot.exe   the window (a GUI program)
#                                egabrotc.exe  the same for the command line
#                                egabrot-VERSION-win64.zip  both, README, licences
#                                egabrot-VERSION-win64.exe  the installer (NSIS)
#   scripts/windows.sh --test  that, then the test command's Windows job under
#                              wine: the suite, the views of tests/cross drawn byte
#                              for byte as build/egabrot draws them (build it
#                              first), the window under Xvfb
#                              (tests/desktop/wine_window_test.sh), and the
#                              installer installed and uninstalled silently.
#
# wine keeps its prefix in build-win/wine (not ~/.wine, nor links in $HOME).
# SDL2's source comes through a private apt source list of deb-src lines for
# the machine's own Debian mirror (build-win/apt), so the machine's own apt
# sources and lists stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
test=0
case "${1:-}" in
  "") ;;
  --test) test=1 ;;
  *) echo "usage: scripts/windows.sh [--test]" >&2; exit 2 ;;
esac
jobs=${EGABROT_WINDOWS_JOBS:-$(nproc)}
started=$SECONDS
scripts/deps.sh --windows

out=$repo/build-win
root=$out/root
# No menu entries or file types of wine's in the user's desktop (the
# installer's Start-menu entry would make one).
export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
# wine gives a Windows name its Unix name in the locale's character set: in
# the C locale (LANG unset, as a bare container runs) a name with a non-ASCII
# character has none. C.UTF-8 comes with every Debian C library.
export LC_ALL=C.UTF-8
cross=(-DCMAKE_TOOLCHAIN_FILE="$repo/cmake/windows/toolchain.cmake" -DEGABROT_WINDOWS_ROOT="$root"
  -DCMAKE_BUILD_TYPE=Release)
mkdir -p "$root"

# A step's output goes to its log, shown only when it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "FAIL: $* (see $log)" >&2; return 1; }
}

# SDL2, static: egabrot.exe then needs no DLL of its own.
build_sdl2() {
  [ -f "$root/.sdl2" ] && return 0
  local apt=$out/apt src=$out/src
  rm -rf "$apt" "$src"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$src"
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    sort -u | while read -r uri suite component; do
      echo "deb-src $uri $suite $component"
    done >"$apt/sources.list.d/egabrot.list"
  [ -s "$apt/sources.list.d/egabrot.list" ] ||
    { echo "FAIL: the machine's apt sources name no Debian mirror to take libsdl2's source from" >&2; return 1; }
  local opts=(-o Dir::Etc::SourceList="$apt/sources.list.d/egabrot.list"
    -o Dir::Etc::SourceParts="$apt/sources.list.d" -o Dir::State::Lists="$apt/lists"
    -o Dir::Cache="$apt/cache")
  quietly "$apt/update.log" apt-get "${opts[@]}" update
  # apt checked the files' sums against the signed source index; dpkg-source
  # need not look for the uploader's key.
  (cd "$src" && quietly "$apt/source.log" apt-get "${opts[@]}" source --download-only libsdl2)
  quietly "$src/unpack.log" dpkg-source --no-check -x "$src"/libsdl2_*.dsc "$src/sdl2"
  quietly "$src/sdl2-configure.log" cmake -S "$src/sdl2" -B "$src/sdl2-build" "${cross[@]}" \
    -DCMAKE_INSTALL_PREFIX="$root" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  quietly "$src/sdl2-build.log" cmake --build "$src/sdl2-build" -j "$jobs"
  quietly "$src/sdl2-install.log" cmake --install "$src/sdl2-build"
  touch "$root/.sdl2"
}

build_googletest() {
  [ -f "$root/.googletest" ] && return 0
  local build=$out/src/googletest-build
  mkdir -p "$out/src"
  quietly "$out/src/googletest-configure.log" cmake -S /usr/src/googletest -B "$build" "${cross[@]}" \
    -DCMAKE_INSTALL_PREFIX="$root"
  quietly "$out/src/googletest-build.log" cmake --build "$build" -j "$jobs"
  quietly "$out/src/googletest-install.log" cmake --install "$build"
  touch "$root/.googletest"
}

build_sdl2
build_googletest
cmake -S . -B "$out" "${cross[@]}" -DEGABROT_WERROR=ON -DEGABROT_BENCH=OFF >/dev/null
cmake --build "$out" -j "$jobs"
(cd "$out" && quietly "$out/cpack.log" cpack)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
zip=$out/egabrot-$version-win64.zip installer=$out/egabrot-$version-win64.exe
echo "windows: built $out/egabrot.exe, $zip and $installer"
[ "$test" -eq 1 ] || exit 0

# ---- The Windows job: everything below runs under wine ----
[ -x build/egabrot ] || { echo "FAIL: the views are compared with build/egabrot: build it first" >&2; exit 1; }
# The prefix is made once, before programs start side by side in it.
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  quietly "$out/wineboot.log" wineboot --init
  wineserver --wait
  # wine links the profile's Pictures, Documents and others to $HOME: made
  # folders of the prefix's own, so that nothing the tests write lands there.
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
  done
fi
# Nothing of wine's is left running after the job, pass or fail.
trap 'wineserver --kill 2>/dev/null || true' EXIT

# A test that hangs under wine fails in minutes, not at ctest's 25.
ctest --test-dir "$out" --output-on-failure -j "$jobs" --timeout 300

# The drawing under Windows' compiler and C library: byte for byte as Linux.
tests/cross/compare_views.sh windows "$out/views" build/egabrot wine "$out/egabrotc.exe"

# The window under Xvfb: a session, a zoom, Ctrl+F5, Back, --resume after a
# kill, closing.
status=0
tests/desktop/wine_window_test.sh "$out/egabrot.exe" "$out/egabrotc.exe" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit 1

# The GUI program still answers on its standard streams.
wine "$out/egabrot.exe" --version | grep -q '^egabrot ' ||
  { echo "FAIL: egabrot.exe --version printed nothing" >&2; exit 1; }
# The zip holds what the installer installs.
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$zip")
expected='LICENSE.txt
LICENSES/MinGW-w64.txt
LICENSES/OFL-1.1.txt
LICENSES/SDL2.txt
LICENSES/zlib.txt
README.md
egabrot.exe
egabrotc.exe'
[ "$listing" = "$expected" ] || { echo "FAIL: the zip holds:" >&2; echo "$listing" >&2; exit 1; }

# The installer, silently: Program Files\egabrot, the Start menu's entry,
# the uninstaller; then the uninstaller, silently, and nothing left.
drive=$WINEPREFIX/drive_c
place="$drive/Program Files/egabrot" menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/egabrot"
wine "$installer" /S
wineserver --wait
for file in "$place/egabrot.exe" "$place/egabrotc.exe" "$place/Uninstall.exe" "$place/LICENSES/SDL2.txt" \
  "$menu/egabrot.lnk"; do
  [ -f "$file" ] || { echo "FAIL: the installer left no ${file#"$drive/"}" >&2; exit 1; }
done
wine 'C:\Program Files\egabrot\egabrotc.exe' --version | grep -q '^egabrot ' ||
  { echo "FAIL: the installed egabrotc.exe does not run" >&2; exit 1; }
wine 'C:\Program Files\egabrot\Uninstall.exe' /S
wineserver --wait
for left in "$place" "$menu"; do
  [ ! -e "$left" ] || { echo "FAIL: the uninstaller left ${left#"$drive/"}" >&2; exit 1; }
done
echo "windows: the installer installs and uninstalls silently"
echo "windows: $((SECONDS - started)) s"
