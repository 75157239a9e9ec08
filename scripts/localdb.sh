# Sourced by scripts/run and scripts/localdb: the per-user MariaDB of local
# mode. Its data lives in the user's data folder (XDG data home), it listens on
# 127.0.0.1 at the local-mode port 33306 and on a socket in its folder, and its
# root account logs in over that socket only. It runs detached from the
# terminal, so it outlives the Ledvik that started it; ledvik_localdb_stop ends it.
. "$(dirname "${BASH_SOURCE[0]}")/testdb.sh"

LEDVIK_LOCALDB_DIR=${LEDVIK_LOCALDB_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Ledvik/mariadb}
LEDVIK_LOCALDB_PORT=33306
LEDVIK_LOCALDB_SOCKET=$LEDVIK_LOCALDB_DIR/mysqld.sock

ledvik_localdb_root() { ledvik_db_root "$LEDVIK_LOCALDB_SOCKET" "$@"; }

ledvik_localdb_running() { ledvik_localdb_root -e 'SELECT 1' >/dev/null 2>&1; }

# Creates the data folder on the first call, then starts the server unless it
# already runs.
ledvik_localdb_start() {
  ledvik_localdb_running && return 0
  mkdir -p "$LEDVIK_LOCALDB_DIR"
  chmod 700 "$LEDVIK_LOCALDB_DIR"
  if [ ! -d "$LEDVIK_LOCALDB_DIR/data/mysql" ]; then
    echo "localdb: new server in $LEDVIK_LOCALDB_DIR"
    ledvik_db_install "$LEDVIK_LOCALDB_DIR/data" "$LEDVIK_LOCALDB_DIR/install.log" || return 1
  fi
  echo "localdb: starting the server (127.0.0.1:$LEDVIK_LOCALDB_PORT, $LEDVIK_LOCALDB_SOCKET)"
  if ! LEDVIK_DB_LAUNCHER="setsid nohup" ledvik_db_launch "$LEDVIK_LOCALDB_DIR/data" "$LEDVIK_LOCALDB_SOCKET" \
      "$LEDVIK_LOCALDB_PORT" "$LEDVIK_LOCALDB_DIR/error.log"; then
    echo "localdb: the server did not start (is port $LEDVIK_LOCALDB_PORT taken?)"
    tail -n 20 "$LEDVIK_LOCALDB_DIR/error.log"
    return 1
  fi
}

ledvik_localdb_stop() {
  local pidfile=$LEDVIK_LOCALDB_DIR/data/mysqld.pid pid i
  [ -f "$pidfile" ] || { echo "localdb: not running"; return 0; }
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || true
  for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  echo "localdb: stopped"
}

# ledvik_localdb_new_database NAME USER PASSWORD: an empty database NAME (any
# earlier one of that name goes) and the program's account on it, over TCP
# from 127.0.0.1 and over the socket.
ledvik_localdb_new_database() {
  local db=$1 user=$2 pw=$3
  ledvik_localdb_root <<SQL
DROP DATABASE IF EXISTS \`$db\`;
CREATE DATABASE \`$db\` CHARACTER SET latin1;
DROP USER IF EXISTS '$user'@'127.0.0.1';
DROP USER IF EXISTS '$user'@'localhost';
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON \`$db\`.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`$db\`.* TO '$user'@'localhost';
SQL
}
