#!/usr/bin/env bash
# Times the whole `zandrel-cli solve` process on text ROMs of 256 Kbit, 1 Mbit and 4 Mbit whose
# export under a hidden layout (16-bit words, turned, inverted, scrambled order) is known in 16
# bytes at a known address, or only by a 10-character string somewhere in it: the standard family
# alone, and with the layout library. Prints the median wall time of RUNS runs and the peak memory.
#
#   bench/cli_solve_bench.sh [path/to/zandrel-cli]
set -euo pipefail

cli=${1:-$(dirname "$0")/../build/cli/zandrel-cli}
runs=${RUNS:-3}
[[ -x $cli ]] || { echo "zandrel-cli not found at $cli (pass its path)" >&2; exit 1; }
work=$(mktemp -d -p "${BENCH_DIR:-${TMPDIR:-/tmp}}")
trap 'rm -rf "$work"' EXIT

hidden=(--transform rot90 --endian little --invert --bit-order "3 1 0 2 5 4 7 6 9 8 11 10 13 12 15 14")

median_s() {  # the median wall time of `runs` runs of a command, in seconds
  local times=() start
  for ((k = 0; k < runs; k++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    times+=("$(echo "$EPOCHREALTIME - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

peak_mib() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'
}

for side in 512 1024 2048; do
  rom=$work/rom$side.txt
  awk -v side="$side" 'BEGIN { x = 1
    for (r = 0; r < side; r++) { line = ""
      for (c = 0; c < side; c++) { x = (x * 75 + 74) % 65537; line = line (x % 2) }
      print line } }' >"$rom"
  "$cli" export "$rom" "${hidden[@]}" --bits-per-row "$side" --bits-per-output $((side / 16)) -o "$work/true.bin"
  known=$(od -An -tx1 -j 4096 -N 16 "$work/true.bin" | tr -d ' \n')
  text=$(od -An -tx1 -j 8000 -N 10 "$work/true.bin" | tr -d ' \n')
  standard=(solve "$rom" --known "4096:$known" --no-library)
  printf '%5d Kbit  standard %6.2f s  library %6.2f s  string only %6.2f s  peak %s MiB\n' \
    $((side * side / 1024)) "$(median_s "$cli" "${standard[@]}")" \
    "$(median_s "$cli" solve "$rom" --known "4096:$known")" \
    "$(median_s "$cli" solve "$rom" --known-hex "$text" --no-library)" \
    "$(peak_mib "$cli" solve "$rom" --known "4096:$known")"
done
