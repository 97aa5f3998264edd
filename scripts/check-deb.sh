#!/usr/bin/env bash
# Builds the Debian package from a build folder the way CI does (cpack -G DEB), installs it with apt-get,
# validates the desktop entry and the AppStream data, starts the program from the entry's Exec line on a
# virtual X server until its main window shows, and removes the package again.
# Usage: scripts/check-deb.sh [build folder]   (default: build/debug, which scripts/test.sh builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-$root/build/debug}" && pwd)
app_id=io.github.bridgewick.Bridgewick
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

rm -f "$dir"/bridgewick_*.deb
(cd "$dir" && cpack -G DEB)
deb=$(cd "$dir" && ls bridgewick_*.deb)
dpkg-deb --field "$dir/$deb" Package Version Depends Recommends

work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y bridgewick >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$dir" && DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "./$deb")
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
