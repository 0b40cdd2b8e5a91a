# The part every script shares (sourced, never run): where the checkout and the
# build trees are, whether this machine runs the shipped 32-bit programs, Wine
# prefixes, and headless X servers and Wine sessions that stop when the script
# ends, however it ends (done, failed, interrupted or terminated).
#
#   BUILD_DIR   the parent of the build trees i686 and x86_64 (default: build);
#               a relative path is taken from the checkout

agent_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
agent_build=${BUILD_DIR:-$agent_root/build}
case "$agent_build" in /*) ;; *) agent_build="$agent_root/$agent_build" ;; esac

# The headless X server: big enough for Wine's 800x600 virtual desktop.
agent_xvfb_args=(-screen 0 1024x768x24 -nolisten tcp)

# ---- clean-up at the end
# Steps run at exit, the last registered first, after the child of agent_run
# stopped; a step that fails does not stop the others.
agent_exit_steps=()
agent_on_exit() {
  agent_exit_steps=("$(printf '%q ' "$@")" "${agent_exit_steps[@]}")
}
agent_run_exit_steps() {
  local step
  agent_stop_child || true
  for step in "${agent_exit_steps[@]}"; do
    eval "$step" || true
  done
  agent_exit_steps=()
}
trap agent_run_exit_steps EXIT
# A signal ends the script through exit, so that the steps above run.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- the machine
# Exit code 0 when this machine runs the shipped 32-bit programs under 32-bit
# Wine (AGENT_WINE32=yes|no forces the first half of the answer).
agent_wine32() {
  "$agent_root/scripts/wine32-probe" && /usr/lib/wine/wine --version >/dev/null 2>&1
}

# ---- Wine
# Sets the Wine variables of a build tree (WINEPREFIX, WINESERVER, AGENT_WINE, ...).
agent_use_tree() {
  # shellcheck disable=SC1091
  . "$1/wine-env"
}

# Creates WINEPREFIX once, marked ready by .agent-ready: crash dialog off (a
# crash then ends the program instead of waiting for a click) and, with
# "desktop" (not "plain"), a virtual desktop, so that every process of the
# prefix shares one desktop with a taskbar and a notification area.
agent_make_prefix() {
  [ -f "$WINEPREFIX/.agent-ready" ] && return 0
  rm -rf "$WINEPREFIX"
  agent_on_exit agent_stop_wine "$WINEPREFIX" "$WINESERVER"
  "$AGENT_WINE" wineboot -i </dev/null >/dev/null 2>&1 || return 1
  agent_reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 || return 1
  if [ "$1" = desktop ]; then
    agent_reg 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default || return 1
    agent_reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 800x600 || return 1
  fi
  "$WINESERVER" -w
  touch "$WINEPREFIX/.agent-ready"
}

agent_reg() {
  "$AGENT_WINE" reg add "$@" /f </dev/null >/dev/null 2>&1 || {
    echo "cannot set $1 in $WINEPREFIX" >&2
    return 1
  }
}

# Copies a ready prefix (a second one costs 1-2 s this way instead of 10 s of
# wineboot); a copy older than its source is made again.
agent_copy_prefix() {
  local source=$1 copy=$2
  [ -f "$copy/.agent-ready" ] && [ ! "$source/.agent-ready" -nt "$copy/.agent-ready" ] && return 0
  rm -rf "$copy"
  cp -a "$source" "$copy"
  touch "$copy/.agent-ready"
}

# Starts the wineserver of WINEPREFIX and Wine's own background processes,
# detached from every output so that they never hold a test runner's pipe; exit
# code 0 when a program ran. At exit the server ends every process of the
# prefix and then itself.
agent_start_wine() {
  agent_on_exit agent_stop_wine "$WINEPREFIX" "$WINESERVER"
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  "$AGENT_WINE" cmd /c exit </dev/null >/dev/null 2>&1
}

agent_stop_wine() {
  WINEPREFIX=$1 "$2" -k </dev/null >/dev/null 2>&1
  WINEPREFIX=$1 "$2" -w </dev/null >/dev/null 2>&1
}

# Holds the virtual desktop of WINEPREFIX open while its session lasts (see
# tests/fixtures/desktopkeeper); it ends with the session's wineserver.
agent_keep_desktop() {
  [ -f "$1/bin/desktopkeeper.exe" ] || return 0
  "$AGENT_WINE" "$1/bin/desktopkeeper.exe" </dev/null >/dev/null 2>&1 &
}

# ---- X
# Starts a headless X server on a free display and sets DISPLAY to it; the
# server stops at exit.
agent_start_x() {
  local file fd pid number=""
  file=$(mktemp)
  exec {fd}>"$file"
  Xvfb -displayfd "$fd" "${agent_xvfb_args[@]}" </dev/null >/dev/null 2>&1 &
  pid=$!
  exec {fd}>&-
  agent_on_exit agent_stop_process "$pid"
  for _ in $(seq 1 100); do
    number=$(cat "$file")
    [ -n "$number" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$file"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
}

agent_stop_process() {
  kill "$1" 2>/dev/null || return 0
  wait "$1" 2>/dev/null || true
}

# Runs a command as a child that ends with the script: a signal to the script
# stops the wait at once instead of after the command (as a command in the
# foreground would have it). Returns the command's exit code.
agent_child=""
agent_run() {
  "$@" &
  agent_child=$!
  local status=0
  wait "$agent_child" || status=$?
  agent_child=""
  return $status
}
agent_stop_child() {
  [ -z "$agent_child" ] || agent_stop_process "$agent_child"
}

# ---- test sessions
# Makes the Wine prefixes of COUNT test sessions of a build tree (the tree's own
# and COUNT-1 copies) unless they are ready; sets the tree's Wine variables.
agent_make_session_prefixes() {
  local tree=$1 count=$2 n
  agent_use_tree "$tree"
  agent_make_prefix desktop || { echo "cannot create the Wine prefix $WINEPREFIX" >&2; return 1; }
  # Copied while no server of the source runs.
  for ((n = 1; n < count; n++)); do
    agent_copy_prefix "$WINEPREFIX" "$WINEPREFIX-$n"
  done
}

# Starts COUNT test sessions of a build tree, each with its own X server, Wine
# prefix and wineserver, so that tests in different sessions share nothing: not
# the spooler's printers and drivers, the registry, named objects, windows (the
# stand-in notification areas above all) nor the desktop. Session 0 runs in the
# tree's own prefix and stays set in this shell for what runs without a session
# (test discovery, programs run by hand); the others in copies of it. Each
# session's settings go into TREE/sessions/<n>.env, where wine-run finds a
# session that no other test holds (a lock beside each).
agent_start_sessions() {
  local tree=$1 count=$2 base n display0=""
  agent_make_session_prefixes "$tree" "$count" || return 1
  base=$WINEPREFIX
  rm -rf "$tree/sessions"
  mkdir -p "$tree/sessions"
  agent_on_exit rm -rf "$tree/sessions"
  for ((n = 0; n < count; n++)); do
    WINEPREFIX=$base
    [ "$n" -eq 0 ] || WINEPREFIX="$base-$n"
    agent_start_x
    agent_start_wine || { echo "Wine does not start in $WINEPREFIX" >&2; return 1; }
    agent_keep_desktop "$tree"
    printf "WINEPREFIX='%s'\nDISPLAY='%s'\n" "$WINEPREFIX" "$DISPLAY" >"$tree/sessions/$n.env"
    [ "$n" -eq 0 ] && display0=$DISPLAY
  done
  export WINEPREFIX=$base DISPLAY=$display0
  # The desktop keepers' windows are up before the first test.
  sleep 1
}
