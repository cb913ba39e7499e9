# shellcheck shell=bash disable=SC2154
# The mail server test peer: a real Postfix started from its own
# configuration (tests/peers/postfix/) without an init system, log-ins
# checked by the POP3 peer's Dovecot over its SASL socket. Sourced by
# scripts/peers-start, whose variables and helpers (dir, run, tpl, host, py,
# am_root, run_bg, wait_port, secret, q) it uses. Postfix's master must run as
# root; as another user, or without Postfix installed, the peer is left out
# and its variables stay empty (its tests skip).
#
# Its folder lives in the run folder under /tmp, which Postfix's own user
# reaches (a peer folder below root's private home it does not);
# <dir>/postfix points there.

postfix_master=/usr/lib/postfix/sbin/master
have_postfix=0
postfix_no_peer=""

# postfix_free_ports TAKEN...: five free ports other than the TAKEN ones
# (those are chosen but may not be listened on yet), in $pf_port,
# $pf_submission_port, $pf_helo_port, $pf_small_port and $pf_rate_port.
postfix_free_ports() {
  read -r pf_port pf_submission_port pf_helo_port pf_small_port pf_rate_port < <("$py" -c '
import socket, sys
taken = set(int(p) for p in sys.argv[1:])
ss = []
while len(ss) < 5:
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    if s.getsockname()[1] in taken:
        continue
    ss.append(s)
print(" ".join(str(s.getsockname()[1]) for s in ss))
' "$@")
}

# postfix_peer_start USERS_FILE SASL_SOCKET TAKEN_PORTS...: writes the
# configuration and starts the master in the foreground (peers-stop ends it
# by its pid). USERS_FILE is Dovecot's passwd-file: the peer's log-in is
# added to it (Dovecot reads the file again when it changes); SASL_SOCKET is
# Dovecot's auth socket for Postfix.
postfix_peer_start() {
  local users=$1 sasl=$2
  shift 2
  if [ ! -x "$postfix_master" ]; then
    postfix_no_peer="Postfix is not installed (Debian package postfix)"
    return 0
  fi
  if [ "$am_root" -ne 1 ]; then
    postfix_no_peer="the Postfix peer was not started: its master runs only as root"
    return 0
  fi
  postfix_free_ports "$@"
  pf="$run/postfix"
  rm -rf "$pf"
  mkdir -p "$pf/conf" "$pf/queue" "$pf/data" "$pf/mail" "$pf/greylift"
  ln -sfn "$pf" "$dir/postfix"
  local uid gid
  uid=$(id -u postfix)
  gid=$(id -g postfix)
  chown postfix: "$pf/data" "$pf/mail"
  # The greylisting that lifts keeps its count of tries here, as the
  # unprivileged user its policy service runs as.
  chown nobody: "$pf/greylift"
  cp "$tpl/postfix/greylift.py" "$pf/conf/greylift.py"
  sed -e "s#@CONF@#$pf/conf#g" -e "s#@QUEUE@#$pf/queue#g" -e "s#@DATA@#$pf/data#g" \
    -e "s#@LOG@#$pf/maillog#g" -e "s#@MAIL@#$pf/mail#g" -e "s#@UID@#$uid#g" -e "s#@GID@#$gid#g" \
    -e "s#@CERT@#$dir/tls/cert.pem#g" -e "s#@KEY@#$dir/tls/key.pem#g" -e "s#@SASL@#$sasl#g" \
    "$tpl/postfix/main.cf.in" >"$pf/conf/main.cf"
  sed -e "s#@PORT@#$pf_port#g" -e "s#@SUBMISSION_PORT@#$pf_submission_port#g" \
    -e "s#@HELO_PORT@#$pf_helo_port#g" -e "s#@SMALL_PORT@#$pf_small_port#g" \
    -e "s#@RATE_PORT@#$pf_rate_port#g" \
    -e "s#@CONF@#$pf/conf#g" -e "s#@GREYLIFT@#$pf/greylift#g" \
    "$tpl/postfix/master.cf.in" >"$pf/conf/master.cf"
  # The mailboxes of peer.test (each a maildir under the mail folder); any
  # other recipient there is unknown (550).
  pf_mailboxes=(customer manager office)
  : >"$pf/conf/mailboxes"
  for b in "${pf_mailboxes[@]}"; do
    echo "$b@peer.test $b/" >>"$pf/conf/mailboxes"
  done
  # Greylisting as such servers answer it: the first recipient is always
  # asked to try again later; the second one's mailbox is full, a
  # temporary refusal that lasts.
  {
    echo "greylisted@peer.test 450 4.7.1 Greylisted, try again later"
    echo "full@peer.test 452 4.2.2 Mailbox full"
  } >"$pf/conf/greylist"
  # Greylisting that lifts: a recipient with the extension +liftN.<token>
  # (customer+lift2.abc@peer.test lands in customer's mailbox) is asked to
  # try again later at its first N tries.
  echo '/\+lift[0-9]+\./ greylifting' >"$pf/conf/greylift"
  # A sender refused for a while, as a server with a local problem says it.
  echo "busy@shop.example 451 4.3.0 Temporary lookup failure" >"$pf/conf/senders"
  pf_user=mdrsubmit
  pf_pass=$(secret)
  local home
  home=$(dirname "$users")/submit
  mkdir -p "$home"
  echo "$pf_user:{PLAIN}$pf_pass:$(id -u dovecot):$(id -g dovecot)::$home" >>"$users"
  # The queue folders with their owners and modes, as "postfix start" makes them.
  if ! postfix -c "$pf/conf" check >"$pf/start.log" 2>&1; then
    echo "peers-start: Postfix's check of its configuration failed ($pf/start.log, $pf/maillog):" >&2
    tail -n 30 "$pf/start.log" "$pf/maillog" >&2 2>/dev/null || true
    return 1
  fi
  run_bg postfix "$pf/start.log" "$postfix_master" -c "$pf/conf" -s
  have_postfix=1
}

postfix_peer_wait() {
  [ "$have_postfix" -eq 1 ] || return 0
  wait_port postfix "$pf_port" "$pf/maillog"
  wait_port postfix-submission "$pf_submission_port" "$pf/maillog"
  wait_port postfix-helo "$pf_helo_port" "$pf/maillog"
  wait_port postfix-small "$pf_small_port" "$pf/maillog"
  wait_port postfix-rate "$pf_rate_port" "$pf/maillog"
}

# The peer's lines of the environment file.
postfix_peer_env() {
  if [ "$have_postfix" -ne 1 ]; then
    q MDR_PEER_POSTFIX_NO_PEER "$postfix_no_peer"
    return 0
  fi
  q MDR_PEER_POSTFIX_NO_PEER ""
  q MDR_PEER_POSTFIX_PORT "$pf_port"
  q MDR_PEER_POSTFIX_SUBMISSION_PORT "$pf_submission_port"
  q MDR_PEER_POSTFIX_HELO_PORT "$pf_helo_port"
  q MDR_PEER_POSTFIX_SMALL_PORT "$pf_small_port"
  q MDR_PEER_POSTFIX_RATE_PORT "$pf_rate_port"
  q MDR_PEER_POSTFIX_USER "$pf_user"
  q MDR_PEER_POSTFIX_PASSWORD "$pf_pass"
  q MDR_PEER_POSTFIX_MAIL "$pf/mail"
  q MDR_PEER_POSTFIX_LOG "$pf/maillog"
}
