#!/usr/bin/env bash
# vornix-cli against the tools a Linux user would pick for the same jobs, on the same generated
# files in one run: dedup vs `sort -u`, sort vs `sort -n`, shuffle vs `shuf`, filter vs the
# faster of `grep -vxFf` and a mawk hash join (all with LC_ALL=C), and generate --segments vs a
# mawk loop that prints the same numbers. For every size it times each pair on all cores and
# with program and anchor limited to two cores (`taskset -c 0,1`), and vornix-cli once more on
# one thread (`--threads 1`) against the all-core anchor, so that a regression of the
# single-thread path shows. Prints the median wall time of each, the ratio, and the peak memory
# of vornix-cli and its multiple of the input file.
#
#   bench/compare.sh [SIZES] [RUNS]  SIZES numbers in the input, a comma-separated list
#                                    (default 2000000,10000000), RUNS runs each (3); generate
#                                    writes SIZE numbers too (SIZE / 10000 segments)
#
# vornix-cli comes from the release preset (build/release/src/cli/vornix-cli), built here
# first. It runs with --lf so that its output is byte for byte comparable.
set -euo pipefail

sizes=${1:-2000000,10000000}
runs=${2:-3}
[[ $sizes =~ ^[1-9][0-9]*(,[1-9][0-9]*)*$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "SIZES and RUNS are positive numbers" >&2; exit 2; }

command -v mawk >/dev/null || { echo "mawk is missing (Debian ships it; apt-get install mawk)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset is missing (util-linux)" >&2; exit 1; }

. "$(dirname "$0")/common.sh"
build_cli
make_work compare
input="$work/input.txt"
filter="$work/filter.txt"
segments="$work/segments.txt"
mkdir "$work/app"
printf '[config]\r\nhm=13\r\nydhm=134;135;136;137;138;139\r\nlthm=130;131;132\r\ndxhm=133\r\n' > "$work/app/pas.dt"
results=()

compare_size() {  # SIZE
local size=$1

# Reproducible data, the same on every machine (a Lehmer generator in exact integer arithmetic):
# each line draws one of 0.6 * SIZE distinct 11-digit numbers (so about half the lines repeat
# an earlier one, in random order); every 20th line also goes into the filter file, together
# with a number that is in no line, so the filter holds SIZE / 10 lines, half of them present.
echo "generating $size numbers in $work..." >&2
awk -v n="$size" -v filter="$filter" 'BEGIN {
  x = 20240607; pool = int(n * 3 / 5); if (pool < 1) pool = 1
  for (i = 0; i < n; i++) {
    x = (x * 48271) % 2147483647
    v = 13000000000 + ((x % pool) * 7919 + 12345) % 5000000000
    printf "%.0f\n", v
    if (i % 20 == 0) {
      x = (x * 48271) % 2147483647
      printf "%.0f\n%.0f\n", v, 18000000000 + x % 2000000000 > filter
    }
  }
}' > "$input"
input_bytes=$(stat -c %s "$input")

# generate's segments: SIZE / 10000 random seven-digit mobile segments (repeats possible, kept in
# file order) whose first three digits the installation's pas.dt knows; pas.dt is all that
# generate --segments reads of it.
awk -v n=$((size / 10000 > 0 ? size / 10000 : 1)) 'BEGIN {
  x = 19491001
  for (i = 0; i < n; i++) { x = (x * 48271) % 2147483647; printf "13%05d\n", x % 100000 }
}' > "$segments"

# time_runs NAME COMMAND...: runs it RUNS times; leaves the median wall time (seconds) in
# $median and the largest peak resident size (KiB) in $peak.
time_runs() {
  local name=$1; shift
  local times=() rss start end
  peak=0
  for ((r = 0; r < runs; r++)); do
    start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/stderr" || { echo "$name failed:" >&2; cat "$work/stderr" >&2; exit 1; }
    end=$EPOCHREALTIME
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
    rss=$(tail -n 1 "$work/rss")
    ((rss > peak)) && peak=$rss
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk -v m=$(((runs + 1) / 2)) 'NR == m')
}

check() {  # COMMAND...: "same" when it succeeds
  if "$@" >/dev/null 2>&1; then echo same; else echo DIFFERENT; fi
}

cat "$input" "$filter" "$segments" >/dev/null  # all start from the page cache

# run_pair COMMAND LABEL BASE-BYTES  VORNIX-ARGS...  --  ANCHOR-COMMAND...: on all cores, on two
# (program and anchors under taskset -c 0,1) and vornix-cli on one thread against the all-core
# anchor. With several anchor commands the fastest counts (its label is shown).
run_pair() {
  local command=$1 labels=$2 base=$3; shift 3
  local vx=() anchors=() cores
  while [[ $1 != -- ]]; do vx+=("$1"); shift; done
  shift
  anchors=("$@")
  local -A anchor_at
  for cores in all 2; do
    local pin=()
    [[ $cores == 2 ]] && pin=(taskset -c 0,1)
    time_runs "vornix-cli $command" "${pin[@]}" "$cli" --lf "${vx[@]}"
    local vx_time=$median vx_peak=$peak best="" best_label="" k
    for k in "${!anchors[@]}"; do
      time_runs "${labels%%/*}" "${pin[@]}" bash -c "${anchors[$k]}"
      if [[ -z $best ]] || awk -v a="$median" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$median
        best_label=$(cut -d/ -f$((k + 1)) <<<"$labels")
      fi
    done
    anchor_at[$cores]="$best|$best_label"
    results+=("$size|$cores|$command|$best_label|$vx_time|$best|$vx_peak|$base")
  done
  time_runs "vornix-cli $command" "$cli" --threads 1 --lf "${vx[@]}"
  results+=("$size|1 thread|$command|${anchor_at[all]#*|}|$median|${anchor_at[all]%%|*}|$peak|$base")
}

echo "timing $size numbers, $runs runs each..." >&2
run_pair dedup "sort -u" "$input_bytes" dedup "$input" "$work/vx_dedup" -- "LC_ALL=C sort -u '$input' -o '$work/cu_dedup'"
run_pair sort "sort -n" "$input_bytes" sort "$input" "$work/vx_sort" -- "LC_ALL=C sort -n '$input' -o '$work/cu_sort'"
run_pair shuffle "shuf" "$input_bytes" shuffle "$input" "$work/vx_shuffle" -- "shuf '$input' -o '$work/cu_shuffle'"
run_pair filter "grep -vxFf/mawk join" "$input_bytes" filter "$input" "$filter" "$work/vx_filter" -- \
  "LC_ALL=C grep -vxFf '$filter' '$input' > '$work/cu_filter'" \
  "LC_ALL=C mawk 'NR == FNR { leave[\$0]; next } !(\$0 in leave)' '$filter' '$input' > '$work/cu_join'"
# The peak of generate is no multiple of its input: it stays flat whatever the output's size.
run_pair generate "mawk printf" "" --appdir "$work/app" --segments "$segments" generate "$work/vx_generate" -- \
  "mawk '{for(i=0;i<10000;i++) printf \"%s%04d\\n\", \$1, i}' '$segments' > '$work/cu_generate'"

# The outputs: dedup keeps the same set of lines (in its own order), sort and filter the same
# bytes, shuffle the same lines.
local -A same
same[dedup]=$(check bash -c "LC_ALL=C sort -u '$work/vx_dedup' | cmp -s - '$work/cu_dedup'")
same[sort]=$(check cmp -s "$work/vx_sort" "$work/cu_sort")
same[shuffle]=$(check bash -c "[ \$(wc -l < '$work/vx_shuffle') -eq \$(wc -l < '$input') ] && [ \$(LC_ALL=C sort -u '$work/vx_shuffle' | wc -l) -eq \$(wc -l < '$work/cu_dedup') ]")
same[filter]=$(check bash -c "cmp -s '$work/vx_filter' '$work/cu_filter' && cmp -s '$work/vx_filter' '$work/cu_join'")
same[generate]=$(check cmp -s "$work/vx_generate" "$work/cu_generate")

for k in "${!results[@]}"; do
  [[ ${results[$k]} == "$size|"* && ${results[$k]} != *"|same" && ${results[$k]} != *"|DIFFERENT" ]] &&
    results[$k]+="|${same[$(cut -d'|' -f3 <<<"${results[$k]}")]}"
done
echo "$size numbers: $input_bytes bytes, filter of $(wc -l < "$filter") lines, $(wc -l < "$segments") segments ($(stat -c %s "$work/cu_generate") bytes generated)" >> "$work/sizes"
rm -f "$work"/vx_* "$work"/cu_* "$input" "$filter" "$segments"
}

IFS=, read -r -a size_list <<<"$sizes"
for size in "${size_list[@]}"; do compare_size "$size"; done

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
cat "$work/sizes"
echo "$(nproc) CPUs, $cpu; median of $runs runs; vornix-cli: $cli"
printf '%-9s %-8s %-8s %-12s %10s %10s %8s %16s %8s\n' size cores command anchor vornix-cli anchor ratio "vornix-cli peak" output
for row in "${results[@]}"; do
  IFS='|' read -r size cores command label vx_time anchor_time vx_peak base same <<<"$row"
  awk -v s="$size" -v k="$cores" -v c="$command" -v l="$label" -v v="$vx_time" -v a="$anchor_time" -v p="$vx_peak" \
    -v b="$base" -v o="$same" 'BEGIN {
      m = b == "" ? "    -" : sprintf("%4.2fx", p * 1024 / b)
      printf "%-9s %-8s %-8s %-12s %9.3fs %9.3fs %7.1fx %7d MiB %s %s\n", s, k, c, l, v, a, a / v, p / 1024, m, o
    }'
done
