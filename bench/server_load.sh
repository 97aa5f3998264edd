#!/usr/bin/env bash
# Requests per second and latency of bridgewick-server on loopback: wrk with 200 connections (Debian: wrk).
# Usage: bench/server_load.sh BUILD/server/bridgewick-server [seconds] [path]
set -euo pipefail
server=$1
seconds=${2:-10}
path=${3:-/update.json}
root=$(mktemp -d)
out=$(mktemp)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$root" "$out"
}
trap cleanup EXIT
printf '{"Latest":"241028","showLatest":"2.4.1","Changelog":"fixes","url":"http://127.0.0.1/u.7z"}' >"$root/update.json"
mkdir -p "$root/store"
printf '{"apps":[{"appid":1,"name":"One","package":"packages/one.apk"}],"banners":[]}' >"$root/store/catalogue.json"
"$server" --root "$root" --port 0 >"$out" &
pid=$!
for _ in $(seq 100); do grep -q listening "$out" && break; sleep 0.05; done
url=$(sed -n 's/^listening on \(http:[^ ]*\)\/$/\1/p' "$out")
[ -n "$url" ] || { echo "the server did not start" >&2; exit 1; }
wrk -t2 -c200 -d"${seconds}s" --latency "$url$path" | tee "$out.wrk"
awk '/Requests\/sec/ {rps=$2} / 50% / {p50=$2} / 99% / {p99=$2} /Socket errors/ {errors=$0}
     END {printf "req/s %s  p50 %s  p99 %s  %s\n", rps, p50, p99, errors}' "$out.wrk"
rm -f "$out.wrk"
