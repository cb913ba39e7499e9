"""SMTP test peer: keeps every received message as a file in a maildir.

Plain SMTP on --port (STARTTLS offered when a certificate is given, AUTH
PLAIN/LOGIN accepted but not required) and, optionally, SMTP over implicit TLS
on --tls-port. A wrong user or password is answered with 535.

Two kinds of recipient let tests see a server that says no: one whose address
begins with "refused" is refused at RCPT (550), and a message to one that
begins with "rejected" is refused after its data (554) and not kept.
"""
import argparse
import asyncio
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class PeerMailbox(Mailbox):
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(a.lower().startswith("rejected") for a in envelope.rcpt_tos):
            return "554 5.6.0 Message rejected"
        return await super().handle_DATA(server, session, envelope)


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
    a = ap.parse_args()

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
    controllers = [Controller(handler, hostname=a.host, port=a.port, tls_context=tls,
                              require_starttls=False, **common)]
    if a.tls_port and tls is not None:
        controllers.append(Controller(handler, hostname=a.host, port=a.tls_port,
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
