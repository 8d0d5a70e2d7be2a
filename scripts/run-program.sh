#!/usr/bin/env bash
# Starts the program for `make run`:  run-program.sh <program folder> <args>
#
# In a terminal the program runs as a job of its own (a process group that
# the terminal's keys reach), so that Ctrl+C goes to the program alone,
# which takes it as its break key; make, which would otherwise take the
# same interrupt and end with "*** Interrupt", never sees it.  When the
# program ends the terminal goes back to make.  The program always ends
# with exit status 1, which is not a failure here.
set -u
cd "$1" || exit 1
shift

# The program draws its screen of 80 columns and the most of 50, 43 and 25
# lines that fit, in the top left corner of a larger terminal; a terminal
# narrower than 80 columns or lower than 25 lines it refuses at once with
# its one-line text.  Say first, only then, which sizes it takes and how to
# get one.
size_ok=1
if [ -t 0 ] && size=$(stty size 2>/dev/null); then
  rows=${size% *}
  cols=${size#* }
  if [ "$cols" -lt 80 ] || [ "$rows" -lt 25 ]; then
    size_ok=0
    cat >&2 <<NOTE
This terminal has $cols columns and $rows lines. The program needs at least
80 columns and 25 lines: in an xterm type \`resize -s 25 80\` first, or resize
the window; in tmux, use a window of that size, for example
\`tmux new-session -x 80 -y 25\`. Then start \`make run\` again.
NOTE
  fi
fi

if [ -t 0 ]; then
  set -m
fi
# A job ended by Ctrl+C (the program leaves that way while no break key
# is in use, as at the password prompt) would end this script with it;
# the trap keeps the script going, and the program starts with the
# default action, since a trap is not inherited.
trap ':' INT
./zlkvg "$@"
# The refusal of the terminal's size ends without a new line; give the
# shell's prompt a line of its own.
if [ "$size_ok" = 0 ]; then
  echo
fi
exit 0
