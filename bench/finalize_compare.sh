#!/usr/bin/env bash
# The month-end (generation, then finalisation in batches of 200) of two
# builds side by side on one throwaway server, their rounds interleaved (the
# order swaps each round), on loopback and through the benches' 1 ms proxy;
# this build's run also writes the same rows in bulk into copies of the
# tables (the floor, bench/BulkFloor.h) in a round of its own, and issues the
# invoices one by one and in batches once more to compare the stored tables'
# checksums. Prints each round's figures with the machine's load, then a
# table of medians.
#
#   bench/finalize_compare.sh BASE_BUILD [NEW_BUILD]
#
# BASE_BUILD, NEW_BUILD: build folders holding bench/finalize_bench (NEW_BUILD
# defaults to this tree's build/). Today's build, e.g.:
#   git worktree add --detach /tmp/base 364e406 && (cd /tmp/base && scripts/build finalize_bench)
# LEDVIK_COMPARE_ROUNDS (default 3), LEDVIK_COMPARE_SIZES (default "1000 10000"),
# LEDVIK_COMPARE_PROXY (default 1: also through the proxy), LEDVIK_COMPARE_OUT
# (a folder for the raw output, default a temporary one).
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:?the build folder of the build to compare with}
new=${2:-build}
rounds=${LEDVIK_COMPARE_ROUNDS:-3}
sizes=${LEDVIK_COMPARE_SIZES:-1000 10000}
proxy=${LEDVIK_COMPARE_PROXY:-1}
out=${LEDVIK_COMPARE_OUT:-$(mktemp -d /tmp/finalize-compare.XXXXXX)}
mkdir -p "$out"
for b in "$base" "$new"; do
  [ -x "$b/bench/finalize_bench" ] || { echo "no $b/bench/finalize_bench"; exit 1; }
done
. scripts/testdb.sh
ledvik_testdb_start >/dev/null
trap ledvik_testdb_stop EXIT

# run LABEL BUILD SIZE [ENV...]: one bench process, its output kept.
run() {
  local label=$1 build=$2 n=$3 max=0
  shift 3
  [ "$proxy" = 1 ] && max=$n
  echo "== $label $n contracts, load $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/all.txt"
  env LEDVIK_BENCH_BATCH=200 LEDVIK_BENCH_PROXY_MAX=$max "$@" "$build/bench/finalize_bench" "$n" 2>/dev/null |
    grep -E '^(direct|proxy1ms) |floor' | sed "s/^/$label /" | tee -a "$out/all.txt"
}

for round in $(seq 1 "$rounds"); do
  for n in $sizes; do
    if [ $((round % 2)) = 1 ]; then
      run today "$base" "$n"
      run new "$new" "$n"
    else
      run new "$new" "$n"
      run today "$base" "$n"
    fi
    run floor "$new" "$n" LEDVIK_BENCH_FLOOR=1 LEDVIK_BENCH_PROXY_MAX=0
  done
done
# The stored tables' checksums, one by one and in batches.
for n in $sizes; do
  echo "== digest $n contracts" | tee -a "$out/all.txt"
  env LEDVIK_BENCH_BATCH="1 200" LEDVIK_BENCH_PROXY_MAX=0 LEDVIK_BENCH_DIGEST=1 "$new/bench/finalize_bench" "$n" \
    2>/dev/null | grep -E '^(direct) |checksum' | tee "$out/digest_$n.txt" >/dev/null
done

python3 - "$out" "$sizes" <<'PY'
import re, sys, statistics, collections
out, sizes = sys.argv[1], sys.argv[2].split()
runs = collections.defaultdict(list)  # (label, mode, n) -> [dict]
last = None
started = ''  # the load as a bench process started
for line in open(out + '/all.txt', encoding='utf-8', errors='replace'):
    h = re.match(r'== \w+ \d+ contracts, load (.*)', line)
    if h:
        started = h.group(1).strip()
        continue
    m = re.match(r'(\w+) (direct|proxy1ms)\s+(\d+) contracts\s+batch\s+(\d+)\s+(\d+) invoices.*?(\d+\.\d+) s\s+(\d+\.\d+) invoices/s.*?'
                 r'month-end\s+(\d+\.\d+) s\s+(\d+\.\d+) invoices/s\s+cpu client (\S+) s server (\S+) s(?:\s+load (.*))?', line)
    if m:
        label, mode, n = m.group(1), m.group(2), m.group(3)
        last = dict(fin=float(m.group(7)), month=float(m.group(9)), client=float(m.group(10)),
                    server=float(m.group(11)), load=(m.group(12) or started).strip(), floor=None)
        runs[(label, mode, n)].append(last)
        continue
    f = re.search(r'floor: the same rows in bulk\s+server (\S+) s', line)
    if f and last is not None:
        last['floor'] = float(f.group(1))
med = lambda xs: statistics.median(xs) if xs else float('nan')
print('\nmedians over %s (loads: the 1-minute figure of each round)' % ', '.join(
    '%d rounds' % len(v) for k, v in list(runs.items())[:1]))
print('%-8s %6s | %-24s | %-24s | %-7s | %-30s | %s' % ('mode', 'size', 'month-end inv/s today/new',
      'finalisation inv/s t/n', 'x month', 'server CPU s today/new/floor', 'loads'))
for n in sizes:
    for mode in ('direct', 'proxy1ms'):
        t, w = runs.get(('today', mode, n), []), runs.get(('new', mode, n), [])
        if not t or not w: continue
        fl = [r['floor'] for r in runs.get(('floor', 'direct', n), []) if r['floor']]
        flr = [r['server'] for r in runs.get(('floor', 'direct', n), [])]
        tm, wm = med([r['month'] for r in t]), med([r['month'] for r in w])
        floor = '%.2f (run %.2f = %.2fx)' % (med(fl), med(flr), med(flr) / med(fl)) if fl and mode == 'direct' else ''
        print('%-8s %6s | %10.1f / %-11.1f | %10.1f / %-11.1f | %5.2fx | %.2f / %.2f %s | %s' % (
            mode, n, tm, wm, med([r['fin'] for r in t]), med([r['fin'] for r in w]), wm / tm,
            med([r['server'] for r in t]), med([r['server'] for r in w]), floor,
            ' '.join(r['load'].split()[0] for r in t + w if r['load'])))
for n in sizes:
    sums = collections.defaultdict(dict)
    pending = {}  # a run prints its checksums before its figures
    for line in open('%s/digest_%s.txt' % (out, n)):
        m = re.match(r'direct\s+\d+ contracts\s+batch\s+(\d+)', line)
        if m: sums[m.group(1)], pending = pending, {}
        c = re.match(r'\s+checksum (\S+) (\S+)', line)
        if c: pending[c.group(1).split('.')[-1]] = c.group(2)
    differ = [t for t in sums.get('1', {}) if sums['1'][t] != sums.get('200', {}).get(t)]
    print('checksums %s contracts, one by one vs batches of 200: %s' % (
        n, 'identical (%d tables)' % len(sums.get('1', {})) if sums.get('1') and not differ else 'DIFFER: ' + ' '.join(differ)))
print('raw output: ' + out)
PY
