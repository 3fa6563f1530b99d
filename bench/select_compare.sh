#!/usr/bin/env bash
# vornix-cli select against the scan floor and the usual scripts, on one generated file in one
# run (all with LC_ALL=C): `select pattern tail AAAA` and `select mask 38......6` against
# `grep -E` writing only the matches and `mawk` writing matches and rest to two files, and
# `select pattern run 3` against `grep -P '([0-9])\1{2}'`. Prints the median wall time of each,
# the ratios, and whether the outputs agree (vornix-cli runs with --lf; cmp on every file).
#
#   bench/select_compare.sh SIZE [RUNS]     SIZE numbers in the input (e.g. 10000000), RUNS runs (3)
#
# The input is bench/compare.sh's: SIZE 11-digit numbers from the same fixed-seed generator.
set -euo pipefail

size=${1:?usage: bench/select_compare.sh SIZE [RUNS]}
runs=${2:-3}
[[ $size =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "SIZE and RUNS are positive numbers" >&2; exit 2; }

. "$(dirname "$0")/common.sh"
build_cli
make_work select
input="$work/input.txt"
export LC_ALL=C

generate_numbers "$size" "$input"

# seconds COMMAND: the median wall time of RUNS runs of a shell command.
seconds() {
  local times=() start end
  for ((r = 0; r < runs; r++)); do
    start=$EPOCHREALTIME
    bash -c "$1" 2>"$work/stderr" || { echo "failed: $1" >&2; cat "$work/stderr" >&2; exit 1; }
    end=$EPOCHREALTIME
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v m=$(((runs + 1) / 2)) 'NR == m'
}

agree() {  # FILE FILE...: "same" when every pair (first, other) is byte for byte equal
  local first=$1 f; shift
  for f in "$@"; do cmp -s "$first" "$f" || { echo "DIFFERENT ($f)"; return; }; done
  echo same
}

tail4='(0000|1111|2222|3333|4444|5555|6666|7777|8888|9999)$'
mask='^.38......6'
rows=()

# NAME FORM ERE: vornix-cli against grep -E (matches) and mawk (matches and rest).
against_grep_and_mawk() {
  local name=$1 form=$2 ere=$3
  local vx grep_t mawk_t
  vx=$(seconds "'$cli' --lf select $form '$input' '$work/vm' '$work/vr'")
  grep_t=$(seconds "grep -E '$ere' '$input' > '$work/gm'")
  mawk_t=$(seconds "mawk '{ if (\$0 ~ /$ere/) print > \"$work/mm\"; else print > \"$work/mr\" }' '$input'")
  rows+=("$name|$vx|grep -E|$grep_t|$(agree "$work/vm" "$work/gm" "$work/mm") + rest $(agree "$work/vr" "$work/mr")")
  rows+=("$name|$vx|mawk|$mawk_t|")
}

echo "timing, $runs runs each..." >&2
against_grep_and_mawk "tail AAAA" "pattern tail AAAA" "$tail4"
against_grep_and_mawk "mask" "mask 38......6" "$mask"
vx=$(seconds "'$cli' --lf select pattern run 3 '$input' '$work/vm' '$work/vr'")
grep_t=$(seconds "grep -P '([0-9])\\1{2}' '$input' > '$work/pm'")
rows+=("run 3|$vx|grep -P|$grep_t|$(agree "$work/vm" "$work/pm")")

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "$size numbers ($(stat -c %s "$input") bytes); $(nproc) CPUs, $cpu; median of $runs runs"
echo "vornix-cli: $cli; matches: tail AAAA $(wc -l < "$work/gm"), run 3 $(wc -l < "$work/pm")"
printf '%-10s %11s  %-7s %9s %8s  %s\n' select vornix-cli anchor time "speed-up" "outputs (matches, rest)"
for row in "${rows[@]}"; do
  IFS='|' read -r name vx label anchor_t outputs <<<"$row"
  awk -v n="$name" -v v="$vx" -v l="$label" -v a="$anchor_t" -v o="$outputs" \
    'BEGIN { printf "%-10s %10.2fs  %-7s %8.2fs %7.2fx  %s\n", n, v, l, a, a / v, o }'
done
