#!/usr/bin/env bash
# The lists, the PDF output and the generation of two builds side by side on
# one throwaway server, their rounds interleaved (the order swaps each round),
# every bench process under /usr/bin/time -v for its peak resident size:
#   partners      partners_bench N          (the window opened on N partners)
#   receivables   receivables_bench N       (a month of N invoices, both views)
#   pdf           report_bench N files|one  (one PDF per invoice, or one of all)
#   generation    generation_bench N        (loopback; also with a 3 GB buffer pool)
# Each figure is printed with the machine's load as its process started, then
# a table of medians of today's build and this one.
#
#   bench/lists_compare.sh BASE_TREE [NEW_TREE]
#
# BASE_TREE: a worktree of the commit to compare with, e.g.
#   git worktree add --detach /tmp/base 364e406
# The four benches of NEW_TREE (default: this tree) are copied into
# BASE_TREE's bench/ folder first, so that both builds are measured by the same benches
# (built against a tree without the page-by-page PDF writer, report_bench
# writes one document as that tree could: all pages held, then written), and
# both trees' benches are built (LEDVIK_JOBS as for scripts/build).
# LEDVIK_COMPARE_ROUNDS (default 3), LEDVIK_COMPARE_CASES (default: all, e.g.
# "partners pdf"), LEDVIK_COMPARE_OUT (a folder for the raw output, default a
# temporary one).
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(cd "${1:?the worktree of the commit to compare with}" && pwd)
new=$(cd "${2:-.}" && pwd)
rounds=${LEDVIK_COMPARE_ROUNDS:-3}
cases=${LEDVIK_COMPARE_CASES:-partners receivables pdf generation}
out=${LEDVIK_COMPARE_OUT:-$(mktemp -d /tmp/lists-compare.XXXXXX)}
mkdir -p "$out"
benches="partners_bench receivables_bench report_bench generation_bench"

# Only these benches' sources: the base tree's other benches stay as they are.
for f in $benches; do cp "$new/bench/$f.cpp" "$base/bench/"; done
cp "$new/bench/BenchSupport.h" "$base/bench/"
for tree in "$base" "$new"; do
  (cd "$tree" && scripts/build $benches >"$out/build_$(basename "$tree").log" 2>&1) ||
    { echo "the benches of $tree do not build: $out/build_$(basename "$tree").log"; exit 1; }
done
. scripts/testdb.sh
ledvik_testdb_start >/dev/null
trap ledvik_testdb_stop EXIT
export QT_QPA_PLATFORM=offscreen LEDVIK_BENCH_PROXY_MAX=0

# run LABEL TREE CASE ARGS...: one bench process with its peak resident size.
run() {
  local label=$1 tree=$2 case=$3 bench=$4
  shift 4
  echo "== $label $case $* load $(cut -d' ' -f1 /proc/loadavg)" >>"$out/all.txt"
  /usr/bin/time -v "$tree/build/bench/$bench" "$@" >"$out/run.txt" 2>"$out/time.txt" || true
  grep -vE '^(QStandardPaths|[[:space:]]*$)' "$out/run.txt" >>"$out/all.txt" || true
  grep -E 'Maximum resident set size' "$out/time.txt" >>"$out/all.txt" || true
}
pool() {  # the test server's buffer pool, in bytes
  ledvik_db_root "$LEDVIK_TESTDB_DIR/mysql.sock" -e "SET GLOBAL innodb_buffer_pool_size = $1" && sleep 5
}
both() {  # both builds, the order swapping each round
  local round=$1
  shift
  if [ $((round % 2)) = 1 ]; then run today "$base" "$@"; run new "$new" "$@"; else run new "$new" "$@"; run today "$base" "$@"; fi
}

for round in $(seq 1 "$rounds"); do
  for c in $cases; do
    case $c in
      partners) for n in 10000 100000; do both "$round" "partners $n" partners_bench "$n"; done ;;
      receivables) for n in 5000 50000; do both "$round" "receivables $n" receivables_bench "$n"; done ;;
      pdf) for n in 1000 5000; do for m in files one; do both "$round" "pdf $m $n" report_bench "$n" "$m"; done; done ;;
      generation)
        for n in 10000 100000; do
          pool 268435456
          both "$round" "generation $n pool256M" generation_bench "$n"
          pool 3221225472
          both "$round" "generation $n pool3G" generation_bench "$n"
        done
        pool 268435456 ;;
    esac
  done
done

python3 - "$out/all.txt" <<'PY'
import re, sys, statistics, collections
runs = collections.defaultdict(list)  # (case, label) -> [dict]
cur = None
def num(pattern, line):
    m = re.search(pattern, line)
    return float(m.group(1)) if m else None
for line in open(sys.argv[1], encoding='utf-8', errors='replace'):
    h = re.match(r'== (today|new) (.*) load (\S+)', line)
    if h:
        cur = dict(load=h.group(3))
        runs[(h.group(2), h.group(1))].append(cur)
        continue
    if cur is None: continue
    if 'Maximum resident set size' in line: cur['peak MB'] = num(r'(\d+)', line) / 1024
    elif line.strip().startswith('open: first load'):
        cur['open ms'] = num(r'\s(\d+) ms', line); cur['open CPU ms'] = num(r'(\d+) ms CPU', line)
    elif line.strip().startswith('window: receivables of the month'):
        cur['list ms'] = num(r'\s(\d+) ms', line); cur['list server CPU ms'] = num(r'(\d+) ms server CPU', line)
    elif line.strip().startswith('window: issued in the month'):
        cur['issued ms'] = num(r'\s(\d+) ms', line)
    elif line.startswith('one PDF'):
        cur['pages/s'] = num(r'([\d.]+) pages/s;', line); cur['CPU pages/s'] = num(r'CPU [\d.]+ s: ([\d.]+) pages/s', line)
    elif line.startswith('direct'):
        cur['contracts/s'] = num(r'([\d.]+) contracts/s', line); cur['server CPU s'] = num(r'([\d.]+) s server CPU', line)
med = lambda xs: statistics.median(xs) if xs else float('nan')
print('\nmedians (today / new), with the 1-minute load as each process started')
for case in dict.fromkeys(k[0] for k in runs):
    t, n = runs.get((case, 'today'), []), runs.get((case, 'new'), [])
    keys = [k for k in (t + n)[0] if k != 'load'] if t + n else []
    figures = '  '.join('%s %.1f / %.1f' % (k, med([r[k] for r in t if k in r]), med([r[k] for r in n if k in r]))
                        for k in dict.fromkeys(keys))
    print('%-26s %s  | rounds %d/%d, loads %s' % (case, figures, len(t), len(n), ' '.join(r['load'] for r in t + n)))
print('raw output: ' + sys.argv[1])
PY
