#!/usr/bin/env bash
# Prints the time and the peak memory that the fail-safe program takes at
# its start to report a PV_KFS.SET whose password hash asks for a raised
# yescrypt cost ("jFT" in place of the "j9T" the program writes: checked,
# it would take minutes and gigabytes).  The program is the real one, in a
# copy of its build folder, on a terminal of a tmux server of the script's
# own; the time runs from its start until the screen shows the report, and
# the memory is the process's peak resident size at that moment (VmHWM).
# Goal: the report within a second, under 100 MB.
#
#     scripts/settings-cost-check.sh [build folder]
#
# The build folder (default: build) must hold bin/zlkvg and
# tools/demosettings, as `make build` leaves them.  Two starts are
# measured: the first also builds the text indexes, the second finds them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for needed in "$build/bin/zlkvg" "$build/bin/libvgcomm.so" "$build/tools/demosettings"; do
  if [ ! -e "$needed" ]; then
    echo "settings-cost-check: $needed is missing; run 'make build' first" >&2
    exit 1
  fi
done
command -v tmux >/dev/null || { echo "settings-cost-check: tmux is missing" >&2; exit 1; }

work=$(mktemp -d /tmp/zlkvg-costXXXXXX)
socket="zlkvg-cost-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program folder: the program, its library and the run-time files of
# data/ (no index: the program makes them), and settings naming a copy of
# the demo project.
folder="$work/bin"
mkdir -p "$folder"
cp "$build/bin/zlkvg" "$build/bin/libvgcomm.so" "$folder/"
find "$root/data" -maxdepth 1 -type f ! -name '*.IND' -exec cp {} "$folder/" \;
"$build/tools/demosettings" "$folder" "$root/data/demo" "$work/demo" >/dev/null

# The hash field of the record (file offset 32 + 253) gets a hash of a
# raised cost; the rest of the file stays as the program wrote it.
hash='$y$jFT$Wgh.974qJv31FRj3mYYeS0$aEF9ajs3zO1W4mePtilqFRfKtonbg5shJOcLBvq8CkD'
printf '%s\0' "$hash" | dd of="$folder/PV_KFS.SET" bs=1 seek=285 conv=notrunc status=none
cp "$folder/PV_KFS.SET" "$work/damaged.SET"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# One start: the milliseconds until the report shows, and the peak memory.
measure() {
  local label=$1 started shown pid peak deadline screen
  cp "$work/damaged.SET" "$folder/PV_KFS.SET"
  started=$(now_ms)
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$folder" "exec ./zlkvg FS"
  deadline=$(( started + 60000 ))
  shown=""
  while [ "$(now_ms)" -lt "$deadline" ]; do
    screen=$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)
    if [[ "$screen" == *"is damaged"* ]]; then
      shown=$(now_ms)
      break
    fi
    sleep 0.01
  done
  pid=$(tmux -L "$socket" list-panes -F '#{pane_pid}' 2>/dev/null | head -n 1)
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  if [ -z "$shown" ]; then
    echo "$label: no report within 60 s; the screen shows:" >&2
    tmux -L "$socket" capture-pane -p >&2 || true
    exit 1
  fi
  printf '%-34s %6d ms  peak memory %6.1f MB\n' "$label" $(( shown - started )) \
    "$(awk -v kb="${peak:-0}" 'BEGIN { print kb / 1024 }')"
  echo "    $(tmux -L "$socket" capture-pane -p | grep 'is damaged' | sed 's/^ *//')"
  # Esc at the password prompt ends the program.
  tmux -L "$socket" send-keys Escape
  deadline=$(( $(now_ms) + 30000 ))
  while tmux -L "$socket" has-session 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do sleep 0.05; done
  tmux -L "$socket" kill-server 2>/dev/null || true
}

echo "Start-up check of PV_KFS.SET with a raised yescrypt cost (goal: under 1000 ms and 100 MB)"
measure "first start (text indexes built)"
measure "second start"
if cmp -s "$work/damaged.SET" "$folder/PV_KFS.SET.damaged"; then
  echo "The damaged file is kept as PV_KFS.SET.damaged."
else
  echo "settings-cost-check: PV_KFS.SET.damaged does not hold the damaged file" >&2
  exit 1
fi
