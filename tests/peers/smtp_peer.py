"""SMTP test peer: keeps every received message as a file in a maildir.

Plain SMTP on --port (STARTTLS offered when a certificate is given, AUTH
PLAIN/LOGIN accepted but not required) and, optionally, SMTP over implicit TLS
on --tls-port. A wrong user or password is answered with 535.

Three kinds of recipient let tests see a server that says no: one whose
address begins with "refused" is refused at RCPT (550), one that begins with
"greylisted" is asked there to try again later (450), and a message to one
that begins with "rejected" is refused after its data (554) and not kept.

Two more let tests see a server that ends a session after a message: after
a message to one that begins with "closing" it closes the connection at once;
after one to "goodbye" it answers the client's next command with 421 and
closes then. With --log, each connection and each kept message is a line
("connection N", "message N RECIPIENTS": N numbers the connections).
"""
import argparse
import asyncio
import itertools
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


LOG = None
CONNECTIONS = itertools.count(1)


def log(line):
    if LOG:
        with open(LOG, "a") as f:
            f.write(line + "\n")


class PeerSMTP(SMTP):
    def connection_made(self, transport):
        super().connection_made(transport)
        # STARTTLS makes the connection again over TLS: still the same one.
        if not hasattr(self, "peer_connection"):
            self.peer_connection = next(CONNECTIONS)
            self.peer_ending = None
            log("connection %d" % self.peer_connection)

    async def smtp_MAIL(self, arg):
        if await self.peer_goodbye():
            return
        await super().smtp_MAIL(arg)

    async def smtp_RSET(self, arg):
        if await self.peer_goodbye():
            return
        await super().smtp_RSET(arg)

    async def smtp_NOOP(self, arg):
        if await self.peer_goodbye():
            return
        await super().smtp_NOOP(arg)

    async def peer_goodbye(self):
        if self.peer_ending != "goodbye":
            return False
        await self.push("421 4.4.2 Closing the connection")
        self.transport.close()
        return True

    async def smtp_DATA(self, arg):
        await super().smtp_DATA(arg)
        if self.peer_ending == "closing":
            self.transport.close()


class PeerMailbox(Mailbox):
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 Recipient refused"
        if address.lower().startswith("greylisted"):
            return "450 4.7.1 Greylisted, try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(a.lower().startswith("rejected") for a in envelope.rcpt_tos):
            return "554 5.6.0 Message rejected"
        reply = await super().handle_DATA(server, session, envelope)
        log("message %d %s" % (server.peer_connection, ",".join(envelope.rcpt_tos)))
        for ending in ("closing", "goodbye"):
            if any(a.lower().startswith(ending) for a in envelope.rcpt_tos):
                server.peer_ending = ending
        return reply


class PeerController(Controller):
    def factory(self):
        return PeerSMTP(self.handler, **self.SMTP_kwargs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--tls-port", type=int, default=0)
    ap.add_argument("--maildir", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--log")
    a = ap.parse_args()
    global LOG
    LOG = a.log

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == a.user
              and auth_data.password.decode() == a.password)
        return AuthResult(success=ok, handled=False)

    tls = None
    if a.cert and a.key:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(a.cert, a.key)

    handler = PeerMailbox(a.maildir)
    common = dict(authenticator=authenticator, auth_require_tls=False, auth_required=False,
                  data_size_limit=64 * 1024 * 1024)
    controllers = [PeerController(handler, hostname=a.host, port=a.port, tls_context=tls,
                              require_starttls=False, **common)]
    if a.tls_port and tls is not None:
        controllers.append(PeerController(handler, hostname=a.host, port=a.tls_port,
                                      ssl_context=tls, **common))
    for c in controllers:
        c.start()
    try:
        asyncio.new_event_loop().run_forever()
    finally:
        for c in controllers:
            c.stop()


if __name__ == "__main__":
    main()
