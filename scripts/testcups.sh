# Sourced by scripts/test: starts a throwaway CUPS scheduler in a temporary
# folder (TCP on 127.0.0.1, a free port, no browsing, no web pages) with two
# queues whose devices are files: "ledvik-pdf" (our PPD with four trays and
# duplex; every job's pages arrive as PDF, CUPS's own filters apply page
# ranges and copies) and "ledvik-stock", made as a user makes Debian's PDF
# printer, from printer-driver-cups-pdf's stock PPD (no trays, no duplex; the
# device gets PostScript). Exports LEDVIK_TEST_CUPS_SERVER (host:port),
# LEDVIK_TEST_CUPS_PRINTER and LEDVIK_TEST_CUPS_OUTPUT (the file),
# LEDVIK_TEST_CUPS_STOCK_PRINTER and LEDVIK_TEST_CUPS_STOCK_OUTPUT; the test
# programs add queues of their own of either kind (tests/support/CupsQueue.h),
# so programs running side by side never share a device file. Without cupsd
# nothing is exported and the print tests skip. ledvik_testcups_stop ends it
# and removes its folder. Needs scripts/testdb.sh sourced first (its
# free-port helper).

ledvik_testcups_start() {
  local cupsd
  cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  if [ ! -x "$cupsd" ] || ! command -v lpadmin >/dev/null 2>&1; then
    echo "testcups: no cupsd, the end-to-end print tests skip"; return 0
  fi
  LEDVIK_TESTCUPS_DIR=$(mktemp -d /tmp/ledvik-testcups.XXXXXX)
  local d=$LEDVIK_TESTCUPS_DIR port attempt i
  mkdir -p "$d/spool/tmp" "$d/cache" "$d/state" "$d/ppd" "$d/out" "$d/log"
  chmod 0755 "$d"
  chmod 0777 "$d/out"
  for attempt in 1 2 3 4 5; do
    port=$(ledvik_testdb_free_port)
    cat >"$d/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobHistory Yes
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow 127.0.0.1
  </Limit>
</Policy>
CONF
    cat >"$d/cups-files.conf" <<CONF
ServerRoot $d
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
FileDevice Yes
Sandboxing Relaxed
CONF
    "$cupsd" -f -c "$d/cupsd.conf" -s "$d/cups-files.conf" </dev/null >"$d/log/cupsd.out" 2>&1 &
    LEDVIK_TESTCUPS_PID=$!
    for i in $(seq 1 100); do
      lpstat -h "127.0.0.1:$port" -r >/dev/null 2>&1 && break
      kill -0 "$LEDVIK_TESTCUPS_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$LEDVIK_TESTCUPS_PID" 2>/dev/null && lpstat -h "127.0.0.1:$port" -r >/dev/null 2>&1; then
      break
    fi
    kill "$LEDVIK_TESTCUPS_PID" 2>/dev/null || true
    LEDVIK_TESTCUPS_PID=
  done
  if [ -z "${LEDVIK_TESTCUPS_PID:-}" ]; then
    echo "testcups: cupsd did not start, the end-to-end print tests skip"
    cat "$d/log/cupsd.out" "$d/log/error_log" 2>/dev/null | tail -20
    rm -rf "$d"; LEDVIK_TESTCUPS_DIR=
    return 0
  fi
  # lpadmin warns that drivers are deprecated; only a failure is shown. A
  # scheduler that has just started may still refuse it for a moment.
  local made=
  for i in $(seq 1 20); do
    if lpadmin -h "127.0.0.1:$port" -p ledvik-pdf -E -v "file://$d/out/ledvik-pdf.pdf" \
        -P "$(pwd)/tests/fixtures/print/ledvik-pdf.ppd" 2>"$d/log/lpadmin.out"; then
      made=1; break
    fi
    sleep 0.25
  done
  # The stock queue, exactly as Debian's PDF printer is made but for its
  # device; its PPD comes with printer-driver-cups-pdf (scripts/setup).
  if [ -n "$made" ] && ! lpadmin -h "127.0.0.1:$port" -p ledvik-stock -E -v "file://$d/out/ledvik-stock.ps" \
      -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>"$d/log/lpadmin.out"; then
    made=
  fi
  if [ -z "$made" ]; then
    echo "testcups: the queues were not made, the end-to-end print tests skip"; cat "$d/log/lpadmin.out"
    ledvik_testcups_stop; LEDVIK_TESTCUPS_DIR=; return 0
  fi
  export LEDVIK_TEST_CUPS_SERVER=127.0.0.1:$port
  export LEDVIK_TEST_CUPS_PRINTER=ledvik-pdf
  export LEDVIK_TEST_CUPS_OUTPUT=$d/out/ledvik-pdf.pdf
  export LEDVIK_TEST_CUPS_STOCK_PRINTER=ledvik-stock
  export LEDVIK_TEST_CUPS_STOCK_OUTPUT=$d/out/ledvik-stock.ps
  export LEDVIK_TESTCUPS_DIR LEDVIK_TESTCUPS_PID
}

ledvik_testcups_stop() {
  if [ -n "${LEDVIK_TESTCUPS_PID:-}" ]; then
    ledvik_stop_process "$LEDVIK_TESTCUPS_PID" 50
  fi
  [ -n "${LEDVIK_TESTCUPS_DIR:-}" ] && rm -rf "$LEDVIK_TESTCUPS_DIR"
  LEDVIK_TESTCUPS_PID=
}
