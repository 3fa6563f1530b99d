#!/usr/bin/env bash
# vornix-cli export against the shell tools a Linux user would pick for the same files, on one
# generated file in one run (all with LC_ALL=C):
#   export batches 5000   vs  split -l 5000
#   export repeat         vs  sort | uniq -c | sort -rn, then mawk writing one file per count
#   export prefix 7       vs  sort -s -k1.1,1.7 (stable by the prefix), then mawk writing one
#                             file per prefix under the export's names
# Prints the wall time of each, the ratio, and whether the files agree.
#
#   bench/export_compare.sh SIZE [PREFIX]   SIZE numbers (e.g. 10000000); PREFIX the prefix
#                                           length (7)
#
# The numbers are those of bench/compare.sh (the same generator and seed): 11-digit numbers
# drawn from 0.6 * SIZE distinct ones. vornix-cli comes from the release preset, built here
# first, and runs with --lf so that its files are byte for byte comparable. The files go to a
# folder under TMPDIR (default /tmp): the figures depend on that file system.
set -euo pipefail

size=${1:?usage: bench/export_compare.sh SIZE [PREFIX]}
prefix=${2:-7}
[[ $size =~ ^[1-9][0-9]*$ && $prefix =~ ^[1-9][0-9]?$ ]] || { echo "SIZE is a positive number, PREFIX 1 to 99" >&2; exit 2; }
command -v mawk >/dev/null || { echo "mawk is missing (Debian ships it; apt-get install mawk)" >&2; exit 1; }

. "$(dirname "$0")/common.sh"
build_cli
make_work export-compare
input="$work/input.txt"

generate_numbers "$size" "$input"

# timed NAME COMMAND...: runs it once; leaves the wall time (seconds) in $seconds.
timed() {
  local name=$1 start end; shift
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/stderr" || { echo "$name failed:" >&2; cat "$work/stderr" >&2; exit 1; }
  end=$EPOCHREALTIME
  seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
}

# Every file of a folder in name order, concatenated: two folders agree when these agree.
catAll() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 cat); }
same() { if "$@" >/dev/null 2>&1; then echo same; else echo DIFFERENT; fi; }

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
fs=$(df -T "$work" | awk 'NR == 2 { print $2 }')
echo "$size numbers ($(stat -c %s "$input") bytes); $(nproc) CPUs, $cpu; kernel $(uname -r); files on $fs ($work); one run each"
printf '%-13s %-31s %10s %10s %8s %8s %-12s %s\n' export anchor vornix-cli anchor ratio files target output
row() {  # EXPORT ANCHOR TARGET VORNIX-SECONDS ANCHOR-SECONDS FILES OUTPUT
  awk -v w="$1" -v l="$2" -v t="$3" -v v="$4" -v a="$5" -v f="$6" -v c="$7" 'BEGIN {
    printf "%-13s %-31s %9.2fs %9.2fs %7.2fx %8d %-12s %s\n", w, l, v, a, a / v, f, t, c
  }'
}

export LC_ALL=C
# mawk writing the export's files. A small group's lines are gathered and written under the
# export's name when it ends; a large one (the repeat count's) goes to a temporary file that is
# renamed then (gathering millions of lines in a string would take mawk quadratic time).
small_groups='function flush() { if (n) { f = dir "/list-" label "_" n "条.txt"; printf "%s", buf > f; close(f) } buf = ""; n = 0 }'
large_groups='function flush() { if (n) { close(tmp); system("mv \"" tmp "\" \"" dir "/list-" label "_" n "条.txt\"") } n = 0 }'

echo "batches..." >&2
mkdir "$work/vx_batches" "$work/split"
timed "vornix-cli export batches" "$cli" --lf export batches 5000 "$input" "$work/vx_batches/list.txt"
vx=$seconds files=$(find "$work/vx_batches" -type f | wc -l)
timed "split" split -l 5000 -a 5 "$input" "$work/split/x"
# Batch k of the export is the k-th piece of split.
check=$(same bash -c "[ \$(find '$work/split' -type f | wc -l) -eq $files ] && cmp -s <(for ((k = 1; k <= $files; k++)); do cat '$work/vx_batches'/list-\$k\\_*; done) '$input'")
row "batches 5000" "split -l 5000" "≤ 2× split" "$vx" "$seconds" "$files" "$check"
rm -rf "$work/vx_batches" "$work/split"

echo "repeat..." >&2
mkdir "$work/vx_repeat" "$work/cu_repeat"
timed "vornix-cli export repeat" "$cli" --lf export repeat "$input" "$work/vx_repeat/list.txt"
vx=$seconds files=$(find "$work/vx_repeat" -type f | wc -l)
timed "sort | uniq -c | sort -rn | mawk" bash -c "sort '$input' | uniq -c | sort -rn | mawk -v dir='$work/cu_repeat' '
  $large_groups BEGIN { tmp = dir \"/.group\" } { if (\$1 != count) { flush(); count = \$1; label = \"重复\" count \"次\" }
  print \$2 > tmp; n++ } END { flush() }'"
anchor=$seconds
timed "sort | uniq -c | sort -rn" bash -c "sort '$input' | uniq -c | sort -rn > '$work/counts'"
# The same files under the same names; the export orders each by value, the anchor descending.
check=$(same bash -c "cd '$work/vx_repeat' && for f in *; do cmp -s <(sort \"\$f\") <(sort '$work/cu_repeat'/\"\$f\") || exit 1; done && [ \$(ls | wc -l) -eq \$(ls '$work/cu_repeat' | wc -l) ]")
row "repeat" "sort|uniq -c|sort -rn + files" "≥ 5× faster" "$vx" "$anchor" "$files" "$check"
row "repeat" "sort|uniq -c|sort -rn alone" "" "$vx" "$seconds" "$files" "$check"
rm -rf "$work/vx_repeat" "$work/cu_repeat" "$work/counts"

echo "prefix $prefix (one file per prefix: this takes a while)..." >&2
mkdir "$work/vx_prefix" "$work/cu_prefix"
timed "vornix-cli export prefix" "$cli" --lf export prefix "$prefix" "$input" "$work/vx_prefix/list.txt"
vx=$seconds files=$(find "$work/vx_prefix" -type f | wc -l)
timed "sort -s | mawk" bash -c "sort -s -k1.1,1.$prefix '$input' | mawk -v dir='$work/cu_prefix' -v len=$prefix '
  $small_groups { p = substr(\$0, 1, len); if (p != label) { flush(); label = p } buf = buf \$0 \"\\n\"; n++ } END { flush() }'"
anchor=$seconds
check=$(same cmp -s <(catAll "$work/vx_prefix") <(catAll "$work/cu_prefix"))
[[ $check == same ]] && check=$(same diff <(ls "$work/vx_prefix") <(ls "$work/cu_prefix"))
row "prefix $prefix" "sort -s | mawk files" "≥ 5× faster" "$vx" "$anchor" "$files" "$check"
rm -rf "$work/vx_prefix" "$work/cu_prefix"

