#!/usr/bin/env bash
# Shards x threads on one machine: the same close-approach survey (Earth
# against every body) of a minor-body file, split into S shards run by GNU
# parallel (-j S), each travo run on T threads, for every S x T that fits the
# CPUs given. Prints the wall time, the CPU time of all runs (from the shell's
# accounting of the children), the body-years per wall second and the CPU
# seconds per body-year, then the projection of the best CPU cost to 1.4
# million bodies over a century.
#   bench/survey_scaling.sh BUILD_DIR BODIES.SLX FINAL_DATE [CPUS] [SEARCH_KEYS]
# e.g. bench/survey_scaling.sh --make-bodies build 10000 /tmp/BIG.SLX
#      bench/survey_scaling.sh build /tmp/BIG.SLX 2024.0809 8
# BODIES.SLX is a minor-body state file (its epoch starts the survey); the
# body capacity is sized for it. Not run by the tests.
set -euo pipefail
# bench/survey_scaling.sh --make-bodies BUILD_DIR N OUT.SLX: N asteroids from
# the built library (every one it holds, menu item 8, at its epoch), repeated
# with positions scaled by 1.003, 1.006 ... until there are N.
if [ "${1:-}" = "--make-bodies" ]; then
  BUILD=$(cd "$2" && pwd)
  N=$3
  OUT=$(realpath "$4")
  TMP=$(mktemp -d /tmp/travo-survey-bodies.XXXXXX)
  (cd "$TMP" && TRAVO11DIR="$BUILD" "$BUILD/travo" --headless \
    --keys-text "{Enter}{Enter}85-9999999{Enter}{Enter}{Enter}{Enter}" 20000 >/dev/null 2>&1)
  python3 - "$TMP/FINAL.SLX" "$N" "$OUT" <<'PY'
import sys
lines = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip()]
entries = [lines[k:k + 4] for k in range(1, len(lines) - 3, 4)]
n, out, rep = int(sys.argv[2]), [lines[0]], 0
while len(out) < 1 + 4 * n:
    f = 1 + 0.003 * rep
    for e in entries[:n - (len(out) - 1) // 4]:
        pos = " ".join("%.16E" % (float(x) * f) for x in e[1].split())
        out += [e[0], pos, e[2], e[3]]
    rep += 1
open(sys.argv[3], "w").write("\n".join(out) + "\n")
print("%s: %d bodies (%d of the library)" % (sys.argv[3], (len(out) - 1) // 4, len(entries)))
PY
  rm -rf "$TMP"
  exit 0
fi
BUILD=$(cd "${1:?usage: survey_scaling.sh BUILD_DIR BODIES.SLX FINAL_DATE [CPUS] [SEARCH_KEYS]}" && pwd)
BODIES=$(realpath "${2:?bodies file}")
FINAL=${3:?final date}
CPUS=${4:-$(nproc)}
SEARCH=${5:-"YS3{Enter}50000{Enter}"}
SURVEY=$(cd "$(dirname "$0")/.." && pwd)/tools/survey/travo-survey
WORK=$(mktemp -d /tmp/travo-survey-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export TRAVO11DIR="$BUILD"

COUNT=$(awk 'NR > 1 && NF' "$BODIES" | wc -l)
COUNT=$((COUNT / 4))
EPOCH=$(head -1 "$BODIES" | awk '{print $1 + 0}')
FINALJD=$(python3 -c "
import sys
y, md = '$FINAL'.split('.')
m, d = int(md[:2]), int(md[2:])
y = int(y)
if m <= 2: y, m = y - 1, m + 12
a = y // 100
print(int(365.25 * (y + 4716)) + int(30.6001 * (m + 1)) + d + 2 - a + a // 4 - 1524.5)")
YEARS=$(python3 -c "print(($FINALJD - $EPOCH) / 365.25)")
echo "bodies $COUNT, $YEARS years, CPUs $CPUS, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%7s %7s %9s %9s %14s %16s\n" shards threads wall_s cpu_s body_years/s cpu_s/body_year
for S in 1 2 4 8 16; do
  for T in 1 2 4 8 16; do
    [ $((S * T)) -le "$CPUS" ] || continue
    [ "$S" -le "$COUNT" ] || continue
    D="$WORK/s${S}t${T}"
    mkdir -p "$D"
    cp "$BODIES" "$D/BODIES.SLX"
    printf 'bodies = BODIES.SLX\nshards = %s\nsearch = %s\nfinal = %s\nthreads = %s\ntravo = %s\n' \
      "$S" "$SEARCH" "$FINAL" "$T" "$BUILD/travo" > "$D/survey.conf"
    "$SURVEY" split "$D/sv" "$D/survey.conf" >/dev/null
    # Wall and CPU time of the whole dispatch (GNU parallel and every run).
    /usr/bin/time -f "%e %U %S" -o "$D/time" "$SURVEY" parallel "$D/sv" -j "$S" >/dev/null
    read -r wall user sys < "$D/time"
    python3 - "$S" "$T" "$wall" "$user" "$sys" "$COUNT" "$YEARS" <<'PY' | tee -a "$WORK/rows"
import sys
s, t, wall, user, system, n, years = sys.argv[1:]
cpu = float(user) + float(system)
by = int(n) * float(years)
print("%7s %7s %9.1f %9.1f %14.0f %16.3g" % (s, t, float(wall), cpu, by / float(wall), cpu / by))
PY
    rm -rf "$D"
  done
done
# The projection: the lowest CPU cost per body-year measured, for the whole
# MPC catalogue over a century, in CPU-hours and in hours on this machine's CPUs.
python3 - "$CPUS" "$WORK/rows" <<'PY'
import sys
cpus = int(sys.argv[1])
best = min(float(line.split()[5]) for line in open(sys.argv[2]) if line.strip())
hours = best * 1.4e6 * 100 / 3600
print("projection: 1.4 million bodies over 100 years at %.3g CPU s per body-year: %.0f CPU-hours, "
      "%.1f hours on %d CPUs" % (best, hours, hours / cpus, cpus))
PY
