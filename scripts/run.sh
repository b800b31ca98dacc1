#!/usr/bin/env bash
# Installs what is needed, builds Tarvik and starts it under Wine: on $DISPLAY when there
# is one, else on a private Xvfb display, where it leaves a screenshot (tarvik.png) and
# ends the program again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/wine-env.sh
build=${TARVIK_BUILD_DIR:-build}
tarvik_build "$build"
trap wine_env_stop EXIT
if [ -n "${DISPLAY:-}" ]; then
  wine_env_start_server
  wine "$build/bin/Tarvik.exe"
  exit 0
fi
wine_env_start_display
wine_env_start_server
wine "$build/bin/Tarvik.exe" </dev/null >/dev/null 2>&1 &
pid=$!
for i in $(seq 1 100); do
  xdotool search --name "Tarvik" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
import -window root tarvik.png
echo "screenshot: $(pwd)/tarvik.png"
xdotool search --name "Tarvik" key Escape >/dev/null 2>&1 || true
wait "$pid" || true
