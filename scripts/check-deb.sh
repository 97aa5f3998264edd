#!/usr/bin/env bash
# Builds the Release programs (tests and benchmarks off, Debian's hardening flags, a compiler cache when one is
# installed) in their own build folder, makes the Debian packages from them (cpack -G DEB: bridgewick and
# bridgewick-server), checks them with lintian (an error fails), installs them with apt-get, validates the
# desktop entry, the AppStream data and the man pages, starts the program from the entry's Exec line on a
# virtual X server until its main window shows, and removes the packages again.
# Usage: scripts/check-deb.sh [build folder]   (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/release}
app_id=io.github.bridgewick.Bridgewick
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

started=$(date +%s)
(
  cd "$root"  # dpkg-buildflags maps the source folder it runs in to "."
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DBW_BUILD_TESTS=OFF -DBW_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
)
dir=$(cd "$dir" && pwd)
echo "the Release build took $(($(date +%s) - started)) s"

rm -f "$dir"/bridgewick_*.deb "$dir"/bridgewick-server_*.deb
(cd "$dir" && cpack -G DEB)
deb=$(cd "$dir" && ls bridgewick_*.deb)
server_deb=$(cd "$dir" && ls bridgewick-server_*.deb)
for package in "$deb" "$server_deb"; do
  dpkg-deb --field "$dir/$package" Package Version Installed-Size Depends Recommends Suggests
done
# Lintian's errors fail the check; its warnings are shown.
lintian --fail-on error --info "$dir/$deb" "$dir/$server_deb"
# Only the server needs the HTTP library.
if dpkg-deb --field "$dir/$deb" Depends | grep -q httplib; then
  echo "bridgewick depends on the HTTP library the server alone uses" >&2
  exit 1
fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y bridgewick bridgewick-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$dir" && DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "./$deb" "./$server_deb")
for program in bridgewick bridgewick-cli bridgewick-server; do
  file -L "/usr/bin/$program" | grep -q ', stripped' || { echo "/usr/bin/$program is not stripped" >&2; exit 1; }
  man -w "$program" >/dev/null
  MANWIDTH=80 man --warnings -E UTF-8 -l "$(man -w "$program")" 2>&1 >/dev/null | (! grep .) ||
    { echo "the man page of $program has faults" >&2; exit 1; }
done
desktop=/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"
for size in 16 24 32 48 64 128 256 512; do
  test -f "/usr/share/icons/hicolor/${size}x${size}/apps/bridgewick.png"
done

# The launcher's road: the Exec line with its field code dropped (no file chosen).
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
read -r -a command <<<"${exec_line//%f/}"
echo "starting: ${command[*]}"
bindir=$(dirname "$(command -v "${command[0]}")")
before=$(ls -A "$bindir" | sort)

export XDG_DATA_HOME=$work/data HOME=$work/home ANDROID_ADB_SERVER_PORT=5199
mkdir -p "$HOME"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$@" &
  pid=$!
  for _ in $(seq 1 600); do
    if xwininfo -root -tree | grep -q "Bridgewick"; then
      echo "the main window is shown"
      kill "$pid"
      wait "$pid" || true
      exit 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before showing a window" >&2; exit 1; }
    sleep 0.2
  done
  echo "no window after two minutes" >&2
  kill -9 "$pid"
  exit 1
' check "${command[@]}"

test -f "$XDG_DATA_HOME/bridgewick/Data/Config/Option.ini"
test -L "$XDG_DATA_HOME/bridgewick/ADB/adb"
test "$(ls -A "$bindir" | sort)" = "$before"
echo "the package installs, validates and starts"
