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
if [ -t 0 ]; then
  set -m
fi
# A job ended by Ctrl+C (the program leaves that way while no break key
# is in use, as at the password prompt) would end this script with it;
# the trap keeps the script going, and the program starts with the
# default action, since a trap is not inherited.
trap ':' INT
./zlkvg "$@"
exit 0
