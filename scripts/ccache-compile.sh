#!/usr/bin/env bash
# The compiler launcher of the build when ccache is installed:
#
#     ccache-compile.sh <source folder> <compiler> <arguments>
#
# Runs the compile through ccache so that a new clone of the same sources
# finds what an earlier clone (at any path) compiled: paths under the
# source folder are hashed relative to it, the build folder's path is left
# out of the hash, and the compiles that use a precompiled header are
# cached too.  GCC's image of a precompiled header differs from one build
# to the next even for the same headers, so ccache hashes a checksum file
# beside it (<header>.gch.sum) instead of its bytes: when this launcher
# makes a precompiled header it writes that file from what the header is
# made of: the preprocessed headers and the compile options, with the
# source folder's path taken out.
set -u
source_dir="$1"
shift
export CCACHE_BASEDIR="$source_dir"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=1

output=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then output="$argument"; fi
  previous="$argument"
done

ccache "$@" || exit $?

if [[ "$output" == *.gch ]]; then
  # The same compile, preprocessed without line markers, instead of
  # compiled; the options that only name files of this compile go, and
  # so does -fpch-preprocess, which would name the header just made
  # instead of giving its text.
  preprocess=()
  skip=0
  for argument in "$@"; do
    if [ "$skip" -eq 1 ]; then skip=0; continue; fi
    case "$argument" in
      -o|-MF|-MT|-MQ) skip=1 ;;
      -MD|-MMD|-c|-fpch-preprocess) ;;
      *) preprocess+=("$argument") ;;
    esac
  done
  {
    printf '%s\n' "${preprocess[@]//"$source_dir"/}"
    "${preprocess[@]}" -E -P
  } | sha256sum > "$output.sum.new" && mv "$output.sum.new" "$output.sum" || exit 1
fi
