#!/usr/bin/env bash
# Installs what building and running Tarvik under Wine needs on Debian 12 (as root, or
# through sudo). Does nothing when everything is already there.
set -euo pipefail

packages=(wine wine32:i386 fonts-wine g++-mingw-w64-i686-posix cmake ninja-build
          googletest xvfb xauth fonts-wqy-microhei imagemagick xdotool locales)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" dpkg --add-architecture i386
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
