#!/usr/bin/env bash
# The unity batches' own check: a small project of sources that clash (a
# helper of the same name in several of them, as test sources and new
# sources have) is built with the project's unity batches and launcher,
# and must build and give each source its own helper:
#
#     unity_check.sh <source folder> <C++ compiler> <generator>
#
# - two sources whose clash the batch dealer sees (a file-scope helper in
#   the first column) land in different batches;
# - two whose clash it cannot see (helpers indented) land in one batch,
#   which does not compile as one and is compiled source by source;
# - two sources with the same using-declaration land in one batch;
# - a source added later is dealt when the build runs again.
set -euo pipefail
source_dir="$1"
compiler="$2"
generator="$3"
work="$(mktemp -d /tmp/zlkvg-unity-check.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"

cat > "$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(unitycheck LANGUAGES CXX)
set(ZLKVG_UNITY_BUILD ON)
set(ZLKVG_UNITY_BATCH 8)
include($source_dir/scripts/unity-batches.cmake)
file(GLOB sources CONFIGURE_DEPENDS \${CMAKE_SOURCE_DIR}/*.cpp)
add_executable(unitycheck \${sources})
target_compile_options(unitycheck PRIVATE -Wall -Wextra -Werror)
zlkvg_unity_batches(unitycheck --open)
CMAKE

cat > "$work/src/main.cpp" <<'CPP'
#include <cstdio>
int fromA();
int fromB();
int fromC();
int fromD();
int fromE();
int main() {
    std::printf("%d %d %d %d %d\n", fromA(), fromB(), fromC(), fromD(), fromE());
}
CPP
cat > "$work/src/a.cpp" <<'CPP'
namespace {
struct Fixture { int value = 1; };
int helper() { return Fixture{}.value; }
}  // namespace
int fromA() { return helper(); }
CPP
cat > "$work/src/b.cpp" <<'CPP'
namespace {
struct Fixture { int value = 2; };
static int helper() { return Fixture{}.value; }
}  // namespace
int fromB() { return helper(); }
CPP
cat > "$work/src/c.cpp" <<'CPP'
namespace {
    constexpr int kWindow = 3;
    int hidden() { return kWindow; }
}  // namespace
int fromC() { return hidden(); }
CPP
cat > "$work/src/d.cpp" <<'CPP'
namespace {
    constexpr int kWindow = 4;
    int hidden() { return kWindow; }
}  // namespace
int fromD() { return hidden(); }
CPP
cat > "$work/src/e.cpp" <<'CPP'
int fromE() { return 0; }
CPP
cat > "$work/src/shared.h" <<'CPP'
#pragma once
namespace shared2 {
inline int twice(int v) { return 2 * v; }
}  // namespace shared2
CPP
for n in 1 2; do
  cat > "$work/src/u$n.cpp" <<CPP
#include "shared.h"
namespace {
using shared2::twice;
}  // namespace
int fromU$n() { return twice($n); }
CPP
done

launcher="bash;$source_dir/scripts/unity-compile.sh"
cmake -S "$work/src" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" > "$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
got="$("$work/build/unitycheck")"
if [ "$got" != "1 2 3 4 0" ]; then
  echo "each source's own helpers: expected 1 2 3 4 0, got $got"
  exit 1
fi
if ! grep -q "does not compile as one unit" "$work/build.log"; then
  echo "the batch of c.cpp and d.cpp should have been compiled source by source:"
  cat "$work/build.log"
  exit 1
fi
if ! grep -l 'u1\.cpp' "$work/build/unity/unitycheck/"batch_*.cpp | xargs -r grep -q 'u2\.cpp'; then
  echo "u1.cpp and u2.cpp share only a using-declaration and should share a batch:"
  cat "$work/build/unity/unitycheck/"batch_*.cpp
  exit 1
fi
batches="$(ls "$work/build/unity/unitycheck/"batch_*.cpp 2>/dev/null | wc -l)"
if [ "$batches" -lt 1 ]; then
  echo "no unity batch was made"
  exit 1
fi

# A new source with the same helpers, added after the first build.
cat > "$work/src/f.cpp" <<'CPP'
namespace {
struct Fixture { int value = 6; };
int helper() { return Fixture{}.value; }
}  // namespace
int fromE() { return helper(); }
CPP
rm "$work/src/e.cpp"
cmake --build "$work/build" > "$work/build2.log" 2>&1 || { cat "$work/build2.log"; exit 1; }
got="$("$work/build/unitycheck")"
if [ "$got" != "1 2 3 4 6" ]; then
  echo "after a source was added: expected 1 2 3 4 6, got $got"
  exit 1
fi
echo "unity batches: clashing sources built apart, a hidden clash compiled source by source"
