# Sourced by the run and test scripts: a private Wine prefix and, when asked, a private
# X display. Call wine_env_start; wine_env_stop runs on exit.
TARVIK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${TARVIK_WINEPREFIX:-$HOME/.cache/tarvik/wine}
# Wine takes the ANSI code page (936) from the Unix locale, and file names with GBK
# characters need that locale to exist: build it privately when the system lacks it.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  export LOCPATH=${TARVIK_LOCPATH:-$HOME/.cache/tarvik/locale}
  if [ ! -d "$LOCPATH/zh_CN.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" >/dev/null 2>&1 || true
  fi
fi
{ export LC_ALL=zh_CN.UTF-8; } 2>/dev/null

_tarvik_xvfb_pid=
_tarvik_started_server=

wine_env_start_display() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    _tarvik_xvfb_pid=$!
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$_tarvik_xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "no free X display for Xvfb" >&2
  return 1
}

wine_env_start_server() {
  local fresh=
  [ -f "$WINEPREFIX/system.reg" ] || fresh=1
  mkdir -p "$WINEPREFIX"
  # A detached server keeps Wine's service processes off our stdout, so ctest does not
  # wait on their pipes.
  wineserver -p </dev/null >/dev/null 2>&1 && _tarvik_started_server=1 || true
  wine wineboot -i </dev/null >/dev/null 2>&1 || true
  # Caption buttons are glyphs of Marlett; this Wine does not find it in its data folder.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d "$fonts" ] && [ ! -e "$fonts/marlett.ttf" ] && [ -e /usr/share/wine/fonts/marlett.ttf ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  fi
  if [ -n "$fresh" ] || ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    # Unmanaged windows: no 2 s wait on every hide without a window manager.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    # A crash must end the test, not open a dialog that waits for a time-out.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  fi
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$_tarvik_xvfb_pid" ]; then
    kill "$_tarvik_xvfb_pid" 2>/dev/null || true
    wait "$_tarvik_xvfb_pid" 2>/dev/null || true
  fi
}

tarvik_build() {
  local build=$1 type=${2:-Release}
  cmake -S "$TARVIK_ROOT" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TARVIK_ROOT/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE="$type" >/dev/null
  cmake --build "$build" -j "$(nproc)"
}
