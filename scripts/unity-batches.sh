#!/usr/bin/env bash
# Deals the sources of one target to unity batches (several sources
# compiled as one translation unit) so that no two sources of a batch
# declare the same name at file scope:
#
#     unity-batches.sh [--open] [--in-order] <largest batch> <source>...
#
# prints one line "<batch number> <source>" a source, in the order given.
# A source's own names are read from its lines that begin in the first
# column: the helpers of an anonymous namespace (such as `Fixture`,
# `makeProject` or `kF8`), static functions and variables, constants,
# types, aliases and macros (a using-declaration names what another
# namespace owns, and owns nothing).  A source that spells a name that another
# source owns goes to another batch than that source: in one batch the
# name would clash with its own, or be found where a header's was meant,
# or win an overload it does not win alone.  A source that defines an
# operator at file scope is a batch of its own.  A source with a file-scope `using namespace` of its own
# ends its batch, so that the directive reaches no source after it, unless
# --open is given (test code, whose sources share their directives).
# With --in-order a batch is a run of sources next to each other in the
# order given, so that the batches in their order keep the sources' order
# (a test program's cases stay in the order of its sources).
#
# The reading is a heuristic: a clash it misses makes the batch fail to
# compile, and scripts/unity-compile.sh then compiles the batch's sources
# one by one.
set -euo pipefail
open=0
inorder=0
while [ $# -gt 0 ]; do
  case "$1" in
    --open) open=1; shift ;;
    --in-order) inorder=1; shift ;;
    *) break ;;
  esac
done
largest="$1"
shift
[ $# -gt 0 ] || exit 0
awk -v largest="$largest" -v open="$open" -v inorder="$inorder" '
# The name a first-column line declares, or "".
function declared(line,    head, word, name) {
  if (line ~ /^#[ \t]*define[ \t]+[A-Za-z_]/) {
    sub(/^#[ \t]*define[ \t]+/, "", line)
    match(line, /^[A-Za-z_][A-Za-z0-9_]*/)
    return substr(line, 1, RLENGTH)
  }
  if (line ~ /^#/) return ""
  if (line ~ /^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE|TYPED_TEST_SUITE_P|INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P|REGISTER_TYPED_TEST_SUITE_P|namespace|public|private|protected)([^A-Za-z0-9_]|$)/) return ""
  if (line ~ /^extern[ \t]+"C"/) return ""
  if (line ~ /^using[ \t]+namespace[ \t]/) return ""
  # A using-declaration names what another namespace owns; the same one
  # in several sources of a batch is one declaration.
  if (line ~ /^using[ \t]+[A-Za-z0-9_:]*::[A-Za-z_][A-Za-z0-9_]*[ \t]*;/) return ""
  if (line ~ /^(template[ \t]*<.*>[ \t]*)?(enum[ \t]+class|enum[ \t]+struct|enum|struct|class|union)[ \t]+[A-Za-z_]/) {
    sub(/^(template[ \t]*<.*>[ \t]*)?(enum[ \t]+class|enum[ \t]+struct|enum|struct|class|union)[ \t]+/, "", line)
    match(line, /^[A-Za-z_][A-Za-z0-9_]*/)
    return substr(line, 1, RLENGTH)
  }
  if (line ~ /operator[ \t]*[^A-Za-z0-9_ \t]/) return "operator"
  head = line
  sub(/[(={\[;].*/, "", head)
  name = ""
  while (match(head, /[A-Za-z_][A-Za-z0-9_]*/)) {
    word = substr(head, RSTART, RLENGTH)
    head = substr(head, RSTART + RLENGTH)
    if (!(word in keyword)) name = word
  }
  return name
}
# Whether a first-column line declares a name of this file alone: in an
# anonymous namespace, static, a constant, a type, an alias or a macro.
# Functions and variables of named namespaces belong to the program
# (declared in its headers, defined once) and clash with nothing.
function internal(line) {
  if (anonymous > 0) return 1
  if (line ~ /^#/) return 1
  if (line ~ /^(static|const|constexpr|inline[ \t]+constexpr|typedef|using)[ \t]/) return 1
  if (line ~ /^(template[ \t]*<.*>[ \t]*)?(enum|struct|class|union)[ \t]/ && line !~ /;[ \t]*$/) return 1
  if (line ~ /operator[ \t]*[^A-Za-z0-9_ \t]/) return 1
  return 0
}
BEGIN {
  split("const constexpr constinit static inline struct class enum union using typedef auto void int bool char unsigned signed long short double float extern template typename std operator return namespace public private protected default case if for while else final override noexcept volatile mutable thread_local size_t uint8_t uint16_t uint32_t uint64_t int8_t int16_t int32_t int64_t string string_view vector array map set optional", words, " ")
  for (i in words) keyword[words[i]] = 1
  batches = 0
}
FNR == 1 {
  files[++count] = FILENAME
  depth = 0
  anonymous = 0
}
{
  # Every name the file spells, outside comments and strings.
  text = $0
  gsub(/"([^"\\]|\\.)*"/, "", text)
  sub(/\/\/.*/, "", text)
  while (match(text, /[A-Za-z_][A-Za-z0-9_]*/)) {
    uses[count, substr(text, RSTART, RLENGTH)] = 1
    text = substr(text, RSTART + RLENGTH)
  }
}
/^namespace([ \t]+[A-Za-z_:]+)?[ \t]*\{/ {
  stack[++depth] = ($0 ~ /^namespace[ \t]*\{/)
  if (stack[depth]) anonymous++
  next
}
/^\}[ \t]*\/\/[ \t]*(anonymous[ \t]+)?namespace/ {
  if (depth > 0) {
    if (stack[depth]) anonymous--
    depth--
  }
  next
}
/^[A-Za-z_#]/ {
  if (!open && $0 ~ /^using[ \t]+namespace[ \t]/) closes[count] = 1
  name = declared($0)
  if (name == "operator") { alone[count] = 1; next }
  if (name != "" && internal($0)) owns[count, name] = 1
}
END {
  for (f = 1; f <= count; f++) {
    chosen = 0
    for (b = (inorder ? batches : 1); b >= 1 && b <= batches && !chosen && !(f in alone); b++) {
      if (closed[b] || size[b] >= largest) continue
      clash = 0
      # A name of its own that a source of the batch spells, or a name of
      # a source of the batch that it spells.
      for (key in owns) {
        split(key, part, SUBSEP)
        if (part[1] == f && ((b, part[2]) in spelt)) { clash = 1; break }
      }
      if (!clash)
        for (key in uses) {
          split(key, part, SUBSEP)
          if (part[1] == f && ((b, part[2]) in owned)) { clash = 1; break }
        }
      if (!clash) chosen = b
    }
    if (!chosen) chosen = ++batches
    size[chosen]++
    for (key in owns) {
      split(key, part, SUBSEP)
      if (part[1] == f) owned[chosen, part[2]] = 1
    }
    for (key in uses) {
      split(key, part, SUBSEP)
      if (part[1] == f) spelt[chosen, part[2]] = 1
    }
    if (f in closes || f in alone) closed[chosen] = 1
    print chosen, files[f]
  }
}
' "$@"
