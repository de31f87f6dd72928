#!/usr/bin/env bash
# The installed program, away from its build tree.
#
#   tests/ship/install_test.sh BUILD_DIR
#
# Installs the build into a temporary prefix that is neither the prefix the
# build was configured with nor the one the files are staged under
# (--prefix, then DESTDIR), checks the installed files (menu entry, icons,
# manual page, skin), then runs the staged lumo headless with private XDG
# folders: it must find its skin (no "missing" line in its log), and
# `lumo --log` must print that log while it runs. A copy of the executable
# alone, with no share folder beside it, is the control: it must not find a
# skin there, or the first check proves nothing.
set -euo pipefail

build="$(cd "$1" && pwd)"
# A cross build's programs run through the emulator named here (its words).
read -r -a runner <<<"${LUMO_TARGET_RUNNER:-}"
tmp="$(mktemp -d)"
pid=""
bus_pid=""
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [[ -n "$bus_pid" ]]; then kill -TERM "$bus_pid" 2>/dev/null || true; fi
  # LUMO_KEEP_TEST_DIR=1 keeps the stage and the runs' folders to look at.
  if [[ -n "${LUMO_KEEP_TEST_DIR:-}" ]]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix="/opt/lumo-install-test"
stage="$tmp/stage"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
}
root="$stage$prefix"

# Every file a user, a desktop and a reader of manuals look for.
for f in bin/lumo bin/lumo-probe bin/lumo-scan share/applications/lumo.desktop \
         share/icons/hicolor/scalable/apps/lumo.svg share/man/man1/lumo.1 share/man/man1/lumo-probe.1 \
         share/man/man1/lumo-scan.1; do
  [[ -f "$root/$f" ]] || fail "$f is not installed"
done
for f in bin/lumo bin/lumo-probe bin/lumo-scan; do
  [[ -x "$root/$f" ]] || fail "$f is not executable"
done
# Each icon PNG is square at its size: width and height are the big-endian
# words at bytes 16 and 20 of the PNG header.
for size in 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/lumo.png"
  if [[ ! -f "$png" ]]; then
    fail "the ${size}x${size} icon is not installed"
    continue
  fi
  dims="$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')"
  word="0 0 $((size >> 8)) $((size & 255))"
  [[ "$dims" == "$word $word" ]] || fail "the ${size}x${size} icon's header says $dims"
done
# The skin: every picture the build rendered, and lang.ini when the build
# has one beside the executable.
count_built=$(find "$build/app/gfx" -name '*.png' | wc -l)
count_installed=$(find "$root/share/lumo/gfx" -name '*.png' 2>/dev/null | wc -l)
((count_built > 0)) || fail "the build has no skin pictures in $build/app/gfx"
((count_installed == count_built)) || fail "$count_installed of $count_built skin pictures installed"
if [[ -f "$build/app/lang.ini" ]]; then
  cmp -s "$build/app/lang.ini" "$root/share/lumo/lang.ini" || fail "lang.ini is not installed"
fi

# The menu entry is valid and names what MPRIS reports as its DesktopEntry.
if ! command -v desktop-file-validate >/dev/null; then
  fail "desktop-file-validate is missing (Debian package desktop-file-utils)"
elif ! desktop-file-validate "$root/share/applications/lumo.desktop" >"$tmp/validate.log" 2>&1; then
  fail "desktop-file-validate: $(cat "$tmp/validate.log")"
fi
grep -qx 'Categories=AudioVideo;Audio;Player;' "$root/share/applications/lumo.desktop" ||
  fail "the menu entry's Categories"
grep -qx 'MimeType=audio/mpeg;audio/x-wav;audio/x-ms-wma;audio/flac;audio/ogg;audio/x-vorbis+ogg;audio/x-opus+ogg;audio/mp4;audio/x-m4a;inode/directory;' \
  "$root/share/applications/lumo.desktop" || fail "the menu entry's MimeType"

# The manual pages read cleanly, and the player's has its sections.
if ! command -v man >/dev/null; then
  fail "man is missing (Debian package man-db)"
else
  MANWIDTH=80 man --warnings -l "$root/share/man/man1/lumo.1" >"$tmp/man.txt" 2>"$tmp/man.err" ||
    fail "man -l failed: $(cat "$tmp/man.err")"
  [[ ! -s "$tmp/man.err" ]] || fail "man -l warns: $(cat "$tmp/man.err")"
  for section in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT EXAMPLES; do
    grep -q "^$section" "$tmp/man.txt" || fail "the manual page has no $section section"
  done
  for page in lumo-probe lumo-scan; do
    MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1" 2>&1 >"$tmp/$page.txt" | grep . &&
      fail "the manual page of $page warns"
    grep -q '^EXIT STATUS' "$tmp/$page.txt" || fail "the manual page of $page has no EXIT STATUS section"
  done
fi

# The build tree's own copy must not be what the staged program finds.
[[ "$root" != "$build"* ]] || fail "the stage lies inside the build tree"

# run_lumo EXE XDG_ROOT: starts lumo headless against private XDG folders,
# waits for its control socket (start-up done), reads its log with
# `lumo --log` while it runs, then ends it with SIGTERM. Sets $run_status.
run_lumo() {
  local exe="$1" xdg="$2"
  mkdir -p "$xdg/config" "$xdg/state" "$xdg/runtime" "$xdg/home/Music"
  chmod 700 "$xdg/runtime"
  export HOME="$xdg/home" XDG_CONFIG_HOME="$xdg/config" XDG_STATE_HOME="$xdg/state" \
         XDG_RUNTIME_DIR="$xdg/runtime" XDG_DATA_HOME="$xdg/data"
  unset DISPLAY WAYLAND_DISPLAY
  "${runner[@]}" "$exe" --display=headless --audio-output=null --snapshot="$xdg/shot.png" "$xdg/home/Music" \
    >"$xdg/stdout" 2>"$xdg/stderr" &
  pid=$!
  local i
  for ((i = 0; i < 500; i++)); do
    [[ -S "$xdg/runtime/lumo.sock" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  [[ -S "$xdg/runtime/lumo.sock" ]] || fail "$exe did not start: $(cat "$xdg/stderr")"
  desktop_entry=""
  if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    for ((i = 0; i < 100; i++)); do
      desktop_entry="$(dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.lumo \
        /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
        string:org.mpris.MediaPlayer2 string:DesktopEntry 2>/dev/null | awk '{print $NF}')" && break
      sleep 0.02
    done
  fi
  log_status=0
  "${runner[@]}" "$exe" --log >"$xdg/log.txt" 2>"$xdg/log.err" || log_status=$?
  kill -TERM "$pid" 2>/dev/null || true
  run_status=0
  wait "$pid" || run_status=$?
  pid=""
}

# A private session bus, so that the MPRIS service's DesktopEntry can be
# compared with the menu entry's file name.
if command -v dbus-daemon >/dev/null && command -v dbus-send >/dev/null; then
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$tmp/bus.address" 4>"$tmp/bus.pid"
  bus_pid="$(cat "$tmp/bus.pid")"
  export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$tmp/bus.address")"
else
  fail "dbus-daemon and dbus-send are missing (Debian package dbus)"
fi
staged="$tmp/staged-xdg"
run_lumo "$root/bin/lumo" "$staged"
[[ "$desktop_entry.desktop" == "$(basename "$root/share/applications/"*.desktop)" ]] ||
  fail "MPRIS reports DesktopEntry '$desktop_entry', the menu entry is $(ls "$root/share/applications")"
unset DBUS_SESSION_BUS_ADDRESS
((run_status == 0)) || fail "the installed lumo ended with $run_status: $(cat "$staged/stderr")"
[[ -s "$staged/shot.png" ]] || fail "the installed lumo wrote no snapshot"
((log_status == 0)) || fail "lumo --log ended with $log_status while lumo ran: $(cat "$staged/log.err")"
grep -q 'lumo v' "$staged/log.txt" || fail "lumo --log does not show the start-up line"
if grep -q $'\r' "$staged/log.txt"; then fail "lumo --log kept a carriage return"; fi
iconv -f UTF-8 -t UTF-8 "$staged/log.txt" >/dev/null 2>&1 || fail "lumo --log is not valid UTF-8"
if grep -i 'missing' "$staged/log.txt" >"$tmp/missing.txt"; then
  fail "the installed lumo misses files: $(cat "$tmp/missing.txt")"
fi

# The control: the executable alone. What the share folder fixed at
# configure time holds is beyond this test, so the control only counts
# when that folder has no skin.
configured_share="$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")/share/lumo"
if [[ ! -e "$configured_share/gfx" ]]; then
  mkdir -p "$tmp/bare/bin"
  cp "$root/bin/lumo" "$tmp/bare/bin/lumo"
  bare="$tmp/bare-xdg"
  run_lumo "$tmp/bare/bin/lumo" "$bare"
  grep -qi 'missing' "$bare/log.txt" ||
    fail "a lumo without a share folder logs no missing skin picture, so the check above proves nothing"
else
  echo "note: $configured_share holds a skin; the control run is left out"
fi

# With no log yet, --log says so and fails.
empty="$tmp/empty-xdg"
mkdir -p "$empty/state"
status=0
XDG_STATE_HOME="$empty/state" "${runner[@]}" "$root/bin/lumo" --log >"$empty/out" 2>"$empty/err" || status=$?
((status == 1)) || fail "lumo --log without a log ended with $status"
[[ -s "$empty/err" && ! -s "$empty/out" ]] || fail "lumo --log without a log: no line on stderr"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed under $prefix (staged in DESTDIR), runs from there and finds its files"
