#!/usr/bin/env bash
# The kit's window under a real X server with a window manager (Xvfb and
# openbox), typed at with xdotool as a user types: keys into the completion
# list of Load Program and into the open list of the debugger panel's Follow
# box, and Esc in the panel, docked and floating. The kit's memory image,
# read once the window has closed, tells where the keys went.
# Usage: realwindow-keys.sh PATH-TO-TAVRO. Needs xvfb-run, openbox, xdotool;
# with TAVRO_REALWINDOW_SHOTS set to a folder, it keeps screenshots there
# (imagemagick's import).
set -euo pipefail
app=$(realpath "$1")
if [ -z "${TAVRO_REALWINDOW_INNER:-}" ]; then
  export TAVRO_REALWINDOW_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$app"
fi

work=$(mktemp -d)
pid='' wm=''
# Ends the kit as a logout does (TERM), or by force after 20 s; returns its
# status.
stop() {
  local status=0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  pid=''
  return "$status"
}
cleanup() {
  [ -z "$pid" ] || stop || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "realwindow-keys: $*" >&2
  exit 1
}
problems=()
shot() { [ -z "${TAVRO_REALWINDOW_SHOTS:-}" ] || import -window root "$TAVRO_REALWINDOW_SHOTS/$1.png"; }
keys() { xdotool key --delay 50 "$@"; }
# The kit's windows on the screen: its own, a floating panel, boxes, popups.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
waitwindows() {
  for _ in $(seq 100); do
    [ "$(windows)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
waitactive() {
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
alive() {
  kill -0 "$pid" 2>/dev/null && return 0
  local status=0
  wait "$pid" || status=$?
  pid=''
  fail "the window ended, with status $status, at: $1"
}

openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
  xdotool get_desktop >/dev/null 2>&1 && break
  sleep 0.1
done

# The kit's own image, settings (the panel docked) and program files.
mkdir -p "$work/tmp" "$work/config/tavro" "$work/files"
printf '[debugger]\nopen=true\nfloating=false\n' >"$work/config/tavro/tavro.conf"
printf ':01420000AB12\n:00000001FF\n' >"$work/files/add.hex"
printf ':01420100CDEF\n:00000001FF\n' >"$work/files/ab1.hex"
# In a sanitizer build, what the desktop's D-Bus library keeps to the end is
# no leak of the kit's.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp
cd "$work/files"
TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb "$app" &
pid=$!

title="Tavro - The 8085 Microprocessor Simulator"
win=$(timeout 60 xdotool search --sync --onlyvisible --name "$title" | head -1) || fail "no window"
xdotool windowactivate --sync "$win"
waitactive "$title" || fail "the window does not take the keyboard"
# Should a list still be open, a click on the kit's display closes it.
closelist() {
  xdotool mousemove --window "$win" 200 90 click 1
  waitwindows "$1" || fail "a list stayed open"
}

# The completion list of Load Program, with the kit waiting at 4020: "a"
# opens it, "b" and "1" go on with the name, Esc closes the list and not
# the box; then "add.hex" typed with the list open and Enter load add.hex
# (AB at 4200). None of these keys reaches the kit.
keys Escape s Return Return 4 0 2 0 Return ctrl+o
waitwindows 2 || fail "no Load Program box"
keys a
waitwindows 3 || fail "no completion list"
shot 1-completion
keys b 1 Escape
sleep 0.5
[ "$(windows)" = 2 ] || problems+=("Esc in the completion list left $(windows) windows, not the box alone")
[ "$(windows)" = 3 ] && closelist 2
keys ctrl+a a
waitwindows 3 || fail "no completion list the second time"
keys d d period h e x
shot 2-full-name
keys Return
if ! waitwindows 1; then
  problems+=("Enter in the completion list did not load add.hex")
  [ "$(windows)" = 3 ] && closelist 2
  keys Escape
  waitwindows 1 || fail "the Load Program box stayed open"
fi
alive "Load Program"
waitactive "$title" || fail "the window did not take the keyboard back"

# The open list of the Follow box (Alt+O, F4), with the kit at 4030: a
# digit and Enter stay in the list; then Esc gives the keys to the kit.
keys Escape s Return Return 4 0 3 0 Return alt+o F4
waitwindows 2 || fail "no list of the Follow box"
shot 3-follow-list
keys 1 Return
waitwindows 1 || { problems+=("Enter did not close the Follow box's list"); closelist 1; }
keys Escape
alive "the Follow box"

# Docked: a byte typed into the memory view (at 4100, Alt+G) and cancelled
# with Esc; the next Esc gives the keys back to the kit, which stores 5A at
# 4101.
keys alt+g 4 1 0 0 Return Tab Tab 7
shot 4-cell
keys Escape
alive "Esc in a memory cell"
keys Escape
sleep 0.3
alive "Esc in the docked panel"
keys Escape s Return Return 4 1 0 1 Return 5 a Return

# Floating (View > Floating Debugger): an address typed and cancelled, then
# the keys back to the kit, which stores 6B at 4102.
keys alt+v f
waitwindows 2 || fail "the panel does not float"
waitactive "Debugger" || fail "the floating panel does not take the keyboard"
keys alt+g 1 2
shot 5-floating
keys Escape Escape
alive "Esc in the floating panel"
waitactive "$title" || problems+=("Esc in the floating panel left the keyboard there")
keys Escape s Return Return 4 1 0 2 Return 6 b Return
shot 6-end

# Closed as on logout: the image is saved, the status is 0.
status=0
stop || status=$?
[ "$status" = 0 ] || fail "the window ended with status $status"

image="$work/tmp/Tavro.mem"
[ -f "$image" ] || fail "no memory image"
byte() { od -An -tx1 -j $(($1)) -N1 "$image" | tr -d ' \n'; }
for want in 0x4020:00 0x4200:ab 0x4201:00 0x4030:00 0x4100:00 0x4101:5a 0x4102:6b; do
  at=${want%%:*} expect=${want##*:}
  got=$(byte "$at")
  [ "$got" = "$expect" ] || problems+=("memory at ${at#0x} is $got, not $expect")
done
for p in "${problems[@]}"; do
  echo "realwindow-keys: $p" >&2
done
[ ${#problems[@]} = 0 ] || exit 1
echo "realwindow-keys: 1 passed, 0 failed"
