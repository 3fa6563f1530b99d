#!/usr/bin/env bash
# vornix-cli beyond memory and its statistics and exports, against GNU coreutils on the same
# file in one run: dedup in memory and with --memory MEM (through temporary files) against
# `LC_ALL=C sort -u -S MEM --parallel=N`, sort likewise against `sort -s -n`, filter in memory
# and with --memory MEM, stats against dedup, the batches export against `split -l 5000`, the
# exports all, batches, carrier, prefix 7 and repeat in memory and with --memory MEM; wall time
# and peak RSS (/usr/bin/time -v) of each, the outputs compared, and the disk's sequential write
# bandwidth (dd, direct I/O) of the work folder.
#
#   bench/memory_compare.sh SIZE [MEM]     SIZE numbers (about half repeats), MEM for --memory (256M)
# Run it under taskset to choose the cores; N is the count of cores it may use.
set -euo pipefail

size=${1:?usage: bench/memory_compare.sh SIZE [MEM]}
mem=${2:-256M}
. "$(dirname "$0")/common.sh"
build_cli
make_work memory
cores=$(nproc)
in="$work/in.txt"
# SIZE numbers drawn from SIZE / 2 distinct ones (xorshift; one per line, LF).
awk -v n="$size" 'BEGIN { x = 88172645; d = int(n / 2) + 1
  for (i = 0; i < n; i++) { x = (x * 48271) % 2147483647; printf "%.0f\n", 13000000000 + ((x % d) * 131) % 7000000000 } }' > "$in"
cat "$in" >/dev/null
# The installation stats reads: prefixes and an area code table (as stats_compare.sh).
mkdir "$work/app"
printf '[config]\r\nhm=13;14;15;16;17;18;19\r\nydhm=134;135;136;137;138;139\r\nlthm=130;131;132\r\ndxhm=133;189\r\n' > "$work/app/pas.dt"
printf 'head\r\n010 BJ-BJ\r\n' > "$work/app/des.dll"

# run NAME COMMAND: prints NAME, the wall time and the peak RSS of COMMAND.
run() {
  /usr/bin/time -v bash -c "$2" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  awk -v name="$1" -F': ' '/Elapsed \(wall clock\)/ { t = $2 } /Maximum resident/ { r = $2 }
    END { n = split(t, p, ":"); s = p[n] + (n > 1 ? 60 * p[n - 1] : 0); printf "%-44s %8.2f s %8.0f MiB\n", name, s, r / 1024 }' "$work/time.txt"
}

echo "$size numbers, $(stat -c %s "$in") bytes, $cores cores, --memory $mem"
run "dedup (in memory)" "'$cli' --lf dedup '$in' '$work/a.txt'"
run "dedup --memory $mem" "'$cli' --lf --memory $mem dedup '$in' '$work/b.txt'"
cmp "$work/a.txt" "$work/b.txt" && echo "  the same bytes"
run "LC_ALL=C sort -u -S $mem --parallel=$cores" "LC_ALL=C sort -u -S $mem --parallel=$cores -T '$work' '$in' -o '$work/c.txt'"
LC_ALL=C sort "$work/a.txt" | cmp - "$work/c.txt" && echo "  the same lines as sort -u"
rm -f "$work"/[abc].txt
run "sort (in memory)" "'$cli' --lf sort '$in' '$work/a.txt'"
run "sort --memory $mem" "'$cli' --lf --memory $mem sort '$in' '$work/b.txt'"
cmp "$work/a.txt" "$work/b.txt" && echo "  the same bytes"
run "LC_ALL=C sort -s -n -S $mem --parallel=$cores" "LC_ALL=C sort -s -n -S $mem --parallel=$cores -T '$work' '$in' -o '$work/c.txt'"
cmp "$work/a.txt" "$work/c.txt" && echo "  the same bytes as sort -s -n"
rm -f "$work"/[abc].txt
awk 'NR % 3 == 0' "$in" > "$work/filter.txt"
run "filter (in memory; FILTERFILE a third of IN)" "'$cli' --lf filter '$in' '$work/filter.txt' '$work/a.txt'"
run "filter --memory $mem" "'$cli' --lf --memory $mem filter '$in' '$work/filter.txt' '$work/b.txt'"
cmp "$work/a.txt" "$work/b.txt" && echo "  the same bytes"
rm -f "$work"/[abc].txt "$work/filter.txt"
run "stats (in memory)" "'$cli' --appdir '$work/app' stats '$in'"
run "stats --memory $mem" "'$cli' --appdir '$work/app' --memory $mem stats '$in'"
mkdir "$work/x" "$work/y"
run "export batches 5000" "'$cli' --lf export batches 5000 '$in' '$work/x/list.txt'"
run "split -l 5000" "cd '$work/y' && split -l 5000 '$in' list-"
echo "files: $(ls "$work/x" | wc -l) and $(ls "$work/y" | wc -l)"
rm -rf "$work/y"
# The exports beyond memory (each entry streamed into its file) against the same in memory.
mkdir "$work/z"
run "export batches 5000 --memory $mem" "'$cli' --lf --memory $mem export batches 5000 '$in' '$work/z/list.txt'"
diff -r "$work/x" "$work/z" >/dev/null && echo "  the same files"
rm -rf "$work/x" "$work/z"
for kind in all carrier "prefix 7"; do
  mkdir "$work/x" "$work/z"
  run "export $kind (in memory)" "'$cli' --appdir '$work/app' --lf export $kind '$in' '$work/x/list.txt'"
  run "export $kind --memory $mem" "'$cli' --appdir '$work/app' --lf --memory $mem export $kind '$in' '$work/z/list.txt'"
  diff -r "$work/x" "$work/z" >/dev/null && echo "  the same files"
  rm -rf "$work/x" "$work/z"
done
mkdir "$work/x" "$work/y"
run "export repeat (in memory)" "'$cli' --lf export repeat '$in' '$work/x/list.txt'"
run "export repeat --memory $mem" "'$cli' --lf --memory $mem export repeat '$in' '$work/y/list.txt'"
diff -r "$work/x" "$work/y" >/dev/null && echo "  the same files and bytes"
rm -rf "$work/x" "$work/y"
dd if=/dev/zero of="$work/dd" bs=1M count=1024 oflag=direct 2>&1 | tail -1
