#!/bin/bash
# Runs catstamp on copies of the shipped catalogues as a person would after
# editing one: --check finds the stale stamp, a plain run writes the new
# stamp and changes nothing else, and a head comment of another form is
# refused without a write.
#
#   stamp_check.sh <catstamp> <data folder>
set -u
tool=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "stamp_check: $*" >&2; exit 1; }
expect() {  # expect <status> <catstamp arguments...>
    local wanted=$1
    shift
    "$tool" "$@" > /dev/null 2>&1
    local status=$?
    [ "$status" -eq "$wanted" ] || fail "catstamp $*: exit status $status, expected $wanted"
}

for name in JEBKF.TXT JEVKF.TXT; do
    copy=$work/$name
    # One more character in the last entry changes the check word.
    sed 's|^/\* end of catalogue \*/\r$|x\r\n&|' "$data/$name" > "$copy"
    cmp -s "$copy" "$data/$name" && fail "$name: the edit did not take"
    cp "$copy" "$work/edited"
    expect 1 --check "$copy"
    expect 0 "$copy"
    expect 0 --check "$copy"
    # Only the four digits of the stamp changed (cmp counts bytes from 1).
    stamp=$(head -n 1 "$copy" | grep -bo 'stamp [0-9A-F]\{4\} ====' | cut -d: -f1)
    [ -n "$stamp" ] || fail "$name: no stamp written"
    changed=$(cmp -l "$copy" "$work/edited" | awk '{print $1}')
    [ -n "$changed" ] || fail "$name: nothing changed"
    for at in $changed; do
        [ "$at" -ge $((stamp + 7)) ] && [ "$at" -le $((stamp + 10)) ] ||
            fail "$name: byte $at changed outside the stamp"
    done

    # Three '=' before the comment's end are not the form the program reads.
    sed '1s/====\*\//===*\//' "$work/edited" > "$copy"
    cp "$copy" "$work/broken"
    expect 2 "$copy"
    cmp -s "$copy" "$work/broken" || fail "$name: a refused text was written"
done
expect 2 "$work/OTHER.TXT"
exit 0
