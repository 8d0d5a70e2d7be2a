#!/usr/bin/env bash
# The compiler launcher of a build with unity batches:
#
#     unity-compile.sh <compile command>
#
# Runs the compile command as it stands (the compiler, or another launcher
# such as scripts/ccache-compile.sh, and its arguments).  When it fails on
# a unity batch (a source that scripts/unity-batches.cmake writes under
# unity/<target>/ of the build folder, which includes the batch's
# sources), two sources of the batch may clash: a helper of the same name
# in each, which a compile of their own keeps apart.  The batch's sources
# are then compiled one by one with the same command, their objects are
# joined into the batch's object (`ld -r`), and their dependency files
# into its dependency file.  Only when a source fails on its own does the
# build fail, with that source's messages.
set -u

output=""
source=""
depfile=""
previous=""
for argument in "$@"; do
  case "$previous" in
    -o) output="$argument" ;;
    -c) source="$argument" ;;
    -MF) depfile="$argument" ;;
  esac
  previous="$argument"
done

if [[ "$source" != */unity/*/batch_*.cpp ]] || [ -z "$output" ]; then
  exec "$@"
fi

messages="$(mktemp)"
trap 'rm -f "$messages"' EXIT
if "$@" 2> "$messages"; then
  cat "$messages" >&2
  exit 0
fi

# The batch as one translation unit failed: its sources one by one.
mapfile -t members < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$source")
if [ ${#members[@]} -eq 0 ]; then
  cat "$messages" >&2
  exit 1
fi
echo "note: unity/${source#*/unity/} does not compile as one unit; its ${#members[@]} sources are compiled apart" >&2

pieces="$(mktemp -d "${output}.pieces.XXXXXX")"
trap 'rm -f "$messages"; rm -rf "$pieces"' EXIT
objects=()
status=0
index=0
for member in "${members[@]}"; do
  index=$((index + 1))
  object="$pieces/$index.o"
  command=()
  previous=""
  for argument in "$@"; do
    case "$previous" in
      -o) argument="$object" ;;
      -c) argument="$member" ;;
      -MF) argument="$pieces/$index.d" ;;
    esac
    command+=("$argument")
    previous="$argument"
  done
  if ! "${command[@]}"; then
    status=1
    continue
  fi
  objects+=("$object")
done
if [ "$status" -ne 0 ]; then
  exit 1
fi

ld -r -o "$output.joined" "${objects[@]}" || exit 1
mv -f "$output.joined" "$output"
if [ -n "$depfile" ]; then
  # Every piece's rule names the batch's object as its target.
  cat "$pieces"/*.d > "$depfile.joined" && mv -f "$depfile.joined" "$depfile" || exit 1
fi
exit 0
