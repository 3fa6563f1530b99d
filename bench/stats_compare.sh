#!/usr/bin/env bash
# vornix-cli stats against the fastest awk pipeline for the same question, on the same file in
# one run: the numbers counted by their first three digits (`stats --by prefix 3` against a mawk
# hash count sorted by `sort -rn`), and by carrier (`stats --by carrier` against mawk looking the
# first three digits up in the carriers' prefix lists). Prints the median wall times and ratios.
#
#   bench/stats_compare.sh SIZE [RUNS]     SIZE numbers in the input (e.g. 10000000), RUNS runs (3)
set -euo pipefail

size=${1:?usage: bench/stats_compare.sh SIZE [RUNS]}
runs=${2:-3}
[[ $size =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "SIZE and RUNS are positive numbers" >&2; exit 2; }

. "$(dirname "$0")/common.sh"
build_cli
make_work stats
input="$work/input.txt"
awk -v n="$size" 'BEGIN {
  x = 20240607
  for (i = 0; i < n; i++) { x = (x * 48271) % 2147483647; printf "%.0f\n", 13000000000 + (x * 7919) % 7000000000 }
}' > "$input"

# The installation the command reads: prefixes and an area code table (the totals need both).
mkdir "$work/app"
ydhm="134;135;136;137;138;139;147;150;151;152;157;158;159;172;178;182;183;184;187;188;195;197;198"
lthm="130;131;132;145;155;156;166;167;171;175;176;185;186;196"
dxhm="133;149;153;173;174;177;180;181;189;190;191;193;199"
printf '[config]\r\nhm=13;14;15;16;17;18;19\r\nydhm=%s\r\nlthm=%s\r\ndxhm=%s\r\n' "$ydhm" "$lthm" "$dxhm" > "$work/app/pas.dt"
printf 'head\r\n010 BJ-BJ\r\n' > "$work/app/des.dll"

median_of() {  # COMMAND: the median wall time of RUNS runs, in seconds
  local times=() start end
  for ((r = 0; r < runs; r++)); do
    start=$EPOCHREALTIME
    bash -c "$1" >/dev/null 2>&1
    end=$EPOCHREALTIME
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v m=$(((runs + 1) / 2)) 'NR == m'
}

cat "$input" > /dev/null
prefix_vx=$(median_of "'$cli' --lf --appdir '$work/app' --by prefix 3 stats '$input'")
prefix_awk=$(median_of "mawk '{ c[substr(\$0, 1, 3)]++ } END { for (k in c) print k \"\\t\" c[k] }' '$input' | sort -t'	' -k2,2rn -k1,1")
carrier_vx=$(median_of "'$cli' --lf --appdir '$work/app' --by carrier stats '$input'")
carrier_awk=$(median_of "mawk -v y='$ydhm' -v l='$lthm' -v d='$dxhm' 'BEGIN { n = split(y, a, \";\"); for (i = 1; i <= n; i++) k[a[i]] = \"移动\"
  n = split(l, a, \";\"); for (i = 1; i <= n; i++) if (!(a[i] in k)) k[a[i]] = \"联通\"
  n = split(d, a, \";\"); for (i = 1; i <= n; i++) if (!(a[i] in k)) k[a[i]] = \"电信\" }
  { p = substr(\$0, 1, 3); c[(p in k) ? k[p] : \"其他\"]++ } END { for (g in c) print g \"\\t\" c[g] }' '$input' | sort -t'	' -k2,2rn")

# The counts agree: vornix-cli's table without its header and share column against awk's.
"$cli" --lf --appdir "$work/app" --by prefix 3 stats "$input" 2>/dev/null | tail -n +2 | cut -f1,2 > "$work/vx"
mawk '{ c[substr($0, 1, 3)]++ } END { for (k in c) print k "\t" c[k] }' "$input" | sort -t'	' -k2,2rn -k1,1 > "$work/awk"
cmp -s "$work/vx" "$work/awk" && same=same || same=DIFFERENT

printf '%-22s %10s %10s %8s\n' "stats, $size numbers" vornix-cli awk ratio
printf '%-22s %9ss %9ss %7.1fx  (counts %s)\n' "--by prefix 3" "$prefix_vx" "$prefix_awk" \
  "$(awk -v a="$prefix_awk" -v v="$prefix_vx" 'BEGIN { print a / v }')" "$same"
printf '%-22s %9ss %9ss %7.1fx\n' "--by carrier" "$carrier_vx" "$carrier_awk" \
  "$(awk -v a="$carrier_awk" -v v="$carrier_vx" 'BEGIN { print a / v }')"
