#!/usr/bin/env bash
# Runs a test program on a screen of its own, 800 x 480 like the Pi's 7-inch panel, under a
# small window manager (openbox) that keeps the top 36 pixels free as a desktop panel does.
#   small-screen.sh <program> [arguments]
# Exit code 77 (skipped) when openbox or Xvfb is missing.
set -u
for tool in openbox xvfb-run xprop; do
    command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>36</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
# Inside the new display: the window manager first (at most 5 s until it has taken the
# screen), then the program; the window manager ends with it.
xvfb-run -a -s "-screen 0 800x480x24" bash -c '
    rc="$1"; shift
    openbox --config-file "$rc" --sm-disable >/dev/null 2>&1 & wm=$!
    for attempt in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    "$@"; status=$?
    kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null
    exit "$status"' small-screen "$scratch/rc.xml" "$@"
