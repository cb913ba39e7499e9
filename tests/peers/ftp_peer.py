"""FTP test peer: one user with full rights on one folder.

Plain FTP on --port and, when a certificate is given, explicit FTPS (AUTH TLS)
on --tls-port. Passive data ports are taken from the system's free ports.
"""
import argparse

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--tls-port", type=int, default=0)
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--log")
    a = ap.parse_args()

    import logging
    logging.basicConfig(filename=a.log, level=logging.INFO)

    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, a.root, perm="elradfmwMT")

    ioloop = IOLoop.instance()

    from pyftpdlib.handlers import DTPHandler

    class ClosedFileSafe:
        # pyftpdlib describes a connection in every debug line, even unlogged
        # ones, and the description asks the data connection's file for its
        # descriptor: once a client drops a transfer that file is closed, the
        # ValueError stops the control connection's close, and the loop sees
        # the dead socket readable forever.
        def use_sendfile(self):
            try:
                return super().use_sendfile()
            except ValueError:
                return False

    plain = type("PlainHandler", (FTPHandler,), {})
    plain.dtp_handler = type("PlainDTP", (ClosedFileSafe, DTPHandler), {})
    plain.authorizer = auth
    plain.banner = "mdr test peer ready"
    servers = [FTPServer((a.host, a.port), plain, ioloop=ioloop)]
    if a.tls_port and a.cert and a.key:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class PatientTlsDTP(ClosedFileSafe, TLS_DTPHandler):
            # pyftpdlib takes a data connection that is readable before its
            # command as closed; clients that connect first (libcurl) then
            # lose it during the TLS accept. Wait for the command instead.
            def readable(self):
                if not self.receive and not self._initialized:
                    return False
                return super().readable()

        tls = type("TlsHandler", (TLS_FTPHandler,), {})
        tls.authorizer = auth
        from OpenSSL import SSL
        ctx = SSL.Context(SSL.TLS_METHOD)
        ctx.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3)
        ctx.use_certificate_chain_file(a.cert)
        ctx.use_privatekey_file(a.key)
        # Clients resume the control connection's TLS session on the data
        # connection; that needs a session id context.
        ctx.set_session_id(b"mdr-ftp-peer")
        tls.certfile = a.cert
        tls.keyfile = a.key
        tls.ssl_context = ctx
        tls.dtp_handler = PatientTlsDTP
        tls.tls_control_required = True
        tls.tls_data_required = True
        servers.append(FTPServer((a.host, a.tls_port), tls, ioloop=ioloop))
    try:
        ioloop.loop()
    finally:
        for s in servers:
            s.close_all()


if __name__ == "__main__":
    main()
