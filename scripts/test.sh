#!/usr/bin/env bash
# Installs what is needed, builds Tarvik and its tests, and runs every test under Wine on
# a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/wine-env.sh
build=${TARVIK_BUILD_DIR:-build}
tarvik_build "$build"
trap wine_env_stop EXIT
wine_env_start_display
wine_env_start_server
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
