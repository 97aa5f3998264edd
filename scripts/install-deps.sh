#!/usr/bin/env bash
# Installs what building, running and testing Bridgewick needs on Debian 12.
# Only installs what is missing, so a second run costs nothing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config git clang-format
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev libpcre2-dev duktape-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev
  xvfb xauth
  # the fuzz targets: clang and its libFuzzer runtime
  clang libclang-rt-14-dev
  # Android's shell, which runs every device-side script in the tests
  mksh
  # the Debian packages and their checks
  dpkg-dev desktop-file-utils appstream x11-utils lintian man-db file
  # the tools the program drives
  adb fastboot aapt aria2 7zip android-framework-res xdg-utils
  # the .apk association: MIME and desktop databases, and a session bus for its xdg-open test
  shared-mime-info desktop-file-utils dbus
  # Chinese texts
  fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
