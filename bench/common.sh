# Shared by the comparison scripts (sourced): vornix-cli of the release preset, a work folder
# removed at exit, and compare.sh's numbers.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli="$root/build/release/src/cli/vornix-cli"

# build_cli: builds vornix-cli with the release preset.
build_cli() {
  echo "building vornix-cli (release preset)..." >&2
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target vornix-cli >/dev/null)
}

# make_work NAME: a new folder under TMPDIR (default /tmp) in $work, removed when the script ends.
make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vornix-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# generate_numbers SIZE FILE: the numbers of compare.sh (the same generator and seed, without
# its filter file): SIZE 11-digit numbers drawn from 0.6 * SIZE distinct ones, one per line
# with LF, then read once so that they come from the page cache.
generate_numbers() {
  echo "generating $1 numbers in $(dirname "$2")..." >&2
  awk -v n="$1" 'BEGIN {
    x = 20240607; pool = int(n * 3 / 5); if (pool < 1) pool = 1
    for (i = 0; i < n; i++) {
      x = (x * 48271) % 2147483647
      printf "%.0f\n", 13000000000 + ((x % pool) * 7919 + 12345) % 5000000000
      if (i % 20 == 0) x = (x * 48271) % 2147483647  # the draw compare.sh spends on its filter file
    }
  }' > "$2"
  cat "$2" >/dev/null
}
