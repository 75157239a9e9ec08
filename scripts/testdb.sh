# Sourced by scripts/test and the benchmarks: starts a throwaway MariaDB server
# in a temporary folder (TCP on 127.0.0.1, a free port, no binary log, a
# non-strict sql_mode), makes the test accounts and exports the connection
# facts as LEDVIK_TEST_DB_*. ledvik_testdb_stop ends it and removes its folder.
# ledvik_db_install and ledvik_db_launch are shared with scripts/localdb.sh.

ledvik_testdb_free_port() {
  python3 - <<'PY' 2>/dev/null || echo $((20000 + RANDOM % 20000))
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

# ledvik_db_root SOCKET [mariadb args]: the client as the server's root account.
ledvik_db_root() {
  local socket=$1; shift
  mariadb --no-defaults -uroot --socket="$socket" "$@"
}

# ledvik_db_install DATADIR LOGFILE: a new data folder whose root account logs
# in over the socket only.
ledvik_db_install() {
  local user_opt=()
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
  mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$1" \
      --auth-root-authentication-method=socket --skip-test-db >"$2" 2>&1 || {
    cat "$2"; return 1; }
}

# ledvik_db_launch DATADIR SOCKET PORT ERRORLOG: starts the server in the
# background (through $LEDVIK_DB_LAUNCHER when set, e.g. setsid) and waits
# until it answers on the socket. LEDVIK_DB_PID is its process id; false when
# it ended instead.
ledvik_db_launch() {
  local datadir=$1 socket=$2 port=$3 errlog=$4 user_opt=() launcher=() tmp_opt=()
  [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)
  [ -n "${LEDVIK_DB_LAUNCHER:-}" ] && launcher=($LEDVIK_DB_LAUNCHER)
  # The server's own temporary files in a folder of its own (LEDVIK_DB_TMPDIR),
  # out of reach of whatever else tidies the machine's /tmp.
  [ -n "${LEDVIK_DB_TMPDIR:-}" ] && tmp_opt=(--tmpdir="$LEDVIK_DB_TMPDIR")
  "${launcher[@]}" mariadbd --no-defaults "${user_opt[@]}" --datadir="$datadir" "${tmp_opt[@]}" \
    --socket="$socket" --pid-file="$datadir/mysqld.pid" \
    --bind-address=127.0.0.1 --port="$port" --skip-log-bin --skip-name-resolve \
    --sql-mode=NO_ENGINE_SUBSTITUTION --max-connections=500 \
    --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
    --log-error="$errlog" </dev/null >/dev/null 2>&1 &
  LEDVIK_DB_PID=$!
  local i
  for i in $(seq 1 300); do
    if ledvik_db_root "$socket" -e 'SELECT 1' >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$LEDVIK_DB_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$LEDVIK_DB_PID" 2>/dev/null && ledvik_db_root "$socket" -e 'SELECT 1' >/dev/null 2>&1
}

ledvik_testdb_start() {
  LEDVIK_TESTDB_DIR=$(mktemp -d /tmp/ledvik-testdb.XXXXXX)
  ledvik_db_install "$LEDVIK_TESTDB_DIR/data" "$LEDVIK_TESTDB_DIR/install.log" || return 1
  mkdir -p "$LEDVIK_TESTDB_DIR/tmp"
  local port attempt
  LEDVIK_TESTDB_PID=
  for attempt in 1 2 3 4 5; do
    port=$(ledvik_testdb_free_port)
    if LEDVIK_DB_TMPDIR="$LEDVIK_TESTDB_DIR/tmp" ledvik_db_launch "$LEDVIK_TESTDB_DIR/data" \
        "$LEDVIK_TESTDB_DIR/mysql.sock" "$port" "$LEDVIK_TESTDB_DIR/error.log"; then
      LEDVIK_TESTDB_PID=$LEDVIK_DB_PID
      break
    fi
    kill "$LEDVIK_DB_PID" 2>/dev/null || true
  done
  if [ -z "${LEDVIK_TESTDB_PID:-}" ]; then
    echo "testdb: the server did not start"; cat "$LEDVIK_TESTDB_DIR/error.log"; return 1
  fi
  local pw pw2
  pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  pw2=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  ledvik_db_root "$LEDVIK_TESTDB_DIR/mysql.sock" <<SQL
CREATE USER 'ledvik_test'@'127.0.0.1' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON *.* TO 'ledvik_test'@'127.0.0.1' WITH GRANT OPTION;
CREATE USER 'ledvik_noroutine'@'127.0.0.1' IDENTIFIED BY '$pw2';
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER, INDEX, CREATE VIEW, SHOW VIEW,
      LOCK TABLES, CREATE TEMPORARY TABLES, TRIGGER ON *.* TO 'ledvik_noroutine'@'127.0.0.1';
SET GLOBAL log_bin_trust_function_creators = 1;
SQL
  export LEDVIK_TEST_DB_HOST=127.0.0.1
  export LEDVIK_TEST_DB_PORT=$port
  export LEDVIK_TEST_DB_USER=ledvik_test
  export LEDVIK_TEST_DB_PASSWORD=$pw
  export LEDVIK_TEST_DB_NOROUTINE_USER=ledvik_noroutine
  export LEDVIK_TEST_DB_NOROUTINE_PASSWORD=$pw2
  export LEDVIK_TEST_DB_SOCKET=$LEDVIK_TESTDB_DIR/mysql.sock
  export LEDVIK_TESTDB_DIR LEDVIK_TESTDB_PID
}

# ledvik_stop_process PID [TENTHS]: asks the process to end, waits up to
# TENTHS tenths of a second (100), then kills it.
ledvik_stop_process() {
  local pid=$1 tenths=${2:-100} i
  kill "$pid" 2>/dev/null || true
  for i in $(seq 1 "$tenths"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

ledvik_testdb_stop() {
  if [ -n "${LEDVIK_TESTDB_PID:-}" ]; then
    ledvik_stop_process "$LEDVIK_TESTDB_PID"
  fi
  [ -n "${LEDVIK_TESTDB_DIR:-}" ] && rm -rf "$LEDVIK_TESTDB_DIR"
  LEDVIK_TESTDB_PID=
}
