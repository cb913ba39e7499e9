# A private MariaDB server on 127.0.0.1, every file under one folder; sourced
# by scripts/peers-start (the tests' peer) and scripts/demo --mariadb.

# mariadb_serve DIR PORT SOCKET: makes the data folder DIR/data when it is not
# there yet (about 2 s) and runs mariadbd on 127.0.0.1:PORT in the foreground
# (it replaces the calling shell). Root login only through the socket.
mariadb_serve() {
  local dir=$1 port=$2 sock=$3
  local runas=()
  [ "$(id -u)" -eq 0 ] && runas=(--user=root)
  mkdir -p "$dir"
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --datadir="$dir/data" "${runas[@]}" \
      --auth-root-authentication-method=socket --skip-test-db --skip-name-resolve >"$dir/install.log" 2>&1
  fi
  exec mariadbd --no-defaults --datadir="$dir/data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 "${runas[@]}" --pid-file="$dir/mariadbd.pid" \
    --log-error="$dir/err.log" --skip-log-bin --skip-name-resolve
}

# mariadb_start DIR PORT SOCKET: mariadb_serve in the background, its pid in
# $mariadb_pid.
mariadb_start() {
  mkdir -p "$1"
  (mariadb_serve "$@") </dev/null >>"$1/start.log" 2>&1 &
  mariadb_pid=$!
}

# mariadb_wait_socket SOCKET: waits (up to 30 s) until the server's socket is there.
mariadb_wait_socket() {
  local i
  for ((i = 0; i < 300; i++)); do
    [ -S "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
