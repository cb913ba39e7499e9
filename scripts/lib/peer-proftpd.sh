# The real FTP test peer: a private ProFTPD on 127.0.0.1 whose LIST hides dot
# files (as most servers do) and ignores a client's "-a". Sourced by
# scripts/peers-start, which calls proftpd_peer_start and, for the
# environment file, proftpd_peer_env; scripts/peers-stop finds its pid file
# in <dir>/proftpd. Uses run_bg, wait_port, secret and $host of peers-start.
#
# Its one user is locked into its root folder, which is "/" over FTP;
# uploads into the root's folder "slow" go at 256 kB/s, in its folder
# "nodelete" every delete is refused, and in "keep" also every overwrite.
# The sessions run as that user (nobody), so a folder a test makes there
# must be open to it; a test can mount a small file system on such a folder
# for a full disk. The root lives in the run folder under /tmp, which that
# account reaches (a peer folder below root's private home it does not);
# <dir>/proftpd/root points there.

# proftpd_peer_start DIR RUN: starts the server on a free port, its root in
# the run folder RUN; leaves $proftpd_port etc. set, or $proftpd_none with
# the reason it is not there.
proftpd_peer_start() {
  local dir=$1 run=$2 d="$1/proftpd" tpl daemon_user daemon_group uid gid
  tpl="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/peers"
  proftpd_port="" proftpd_user="" proftpd_pass="" proftpd_root="" proftpd_none=""
  rm -rf "$d"
  if ! command -v proftpd >/dev/null 2>&1; then
    proftpd_none="proftpd is not installed (package proftpd-core)"
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    proftpd_none="the ProFTPD peer was not started as root: it locks its user into the FTP root with chroot"
    return 0
  fi
  proftpd_root="$run/proftpd-root"
  mkdir -p "$d" "$proftpd_root/slow" "$proftpd_root/nodelete" "$proftpd_root/keep"
  ln -sfn "$proftpd_root" "$d/root"
  daemon_user=nobody
  daemon_group=$(id -gn nobody)
  uid=$(id -u nobody)
  gid=$(id -g nobody)
  chown "$uid:$gid" "$proftpd_root" "$proftpd_root/slow" "$proftpd_root/nodelete" \
    "$proftpd_root/keep"
  proftpd_user=mdrproftpd
  proftpd_pass=$(secret)
  printf '%s:%s:%s:%s::%s:/bin/false\n' "$proftpd_user" \
    "$(openssl passwd -6 "$proftpd_pass")" "$uid" "$gid" "$proftpd_root" >"$d/passwd"
  printf '%s:x:%s:\n' "$daemon_group" "$gid" >"$d/group"
  chmod 600 "$d/passwd" "$d/group"
  proftpd_port=$(/usr/bin/python3 -c '
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
')
  sed -e "s#@DIR@#$d#g" -e "s#@PORT@#$proftpd_port#g" \
    -e "s#@DAEMON_USER@#$daemon_user#g" -e "s#@DAEMON_GROUP@#$daemon_group#g" \
    "$tpl/proftpd.conf.in" >"$d/proftpd.conf"
  if ! proftpd -t -c "$d/proftpd.conf" >"$d/check.log" 2>&1; then
    echo "peers-start: the ProFTPD configuration is refused:" >&2
    cat "$d/check.log" >&2
    return 1
  fi
  run_bg proftpd "$d/start.log" proftpd -n -q -c "$d/proftpd.conf"
  wait_port proftpd "$proftpd_port" "$d/proftpd.log"
}

# proftpd_peer_env: the peer's lines of the environment file (q of peers-start).
proftpd_peer_env() {
  q MDR_PEER_PROFTPD_PORT "$proftpd_port"
  q MDR_PEER_PROFTPD_USER "$proftpd_user"
  q MDR_PEER_PROFTPD_PASSWORD "$proftpd_pass"
  q MDR_PEER_PROFTPD_ROOT "$proftpd_root"
  q MDR_PEER_PROFTPD_NONE "$proftpd_none"
}
