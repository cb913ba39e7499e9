"""HTTP test peer for gateway tests: records every request and answers it.

Each request is appended to --log as one JSON line (method, path, headers,
body as text). Answers:
  GET  /status/NNN       status NNN, body "status NNN"
  GET  /sleep/N          waits N seconds, then 200 "slept" (for time-out tests)
  GET  /echo...          200, JSON description of the request
  POST/PUT anything      200, JSON description of the request (body echoed)
  GET  other paths       the file under --root when it exists, else 404
Plain HTTP on --port, HTTPS on --tls-port when a certificate is given.
"""
import argparse
import json
import os
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, unquote

lock = threading.Lock()


def make_handler(root, log):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def _read_body(self):
            n = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(n) if n else b""

        def _record(self, body):
            entry = {"method": self.command, "path": self.path,
                     "headers": {k: v for k, v in self.headers.items()},
                     "body": body.decode("utf-8", "replace")}
            with lock, open(log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
            return entry

        def _send(self, code, body, ctype="text/plain; charset=utf-8"):
            if isinstance(body, str):
                body = body.encode("utf-8")
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def _handle(self):
            body = self._read_body()
            entry = self._record(body)
            path = unquote(urlsplit(self.path).path)
            parts = path.strip("/").split("/")
            if parts[0] == "status" and len(parts) > 1 and parts[1].isdigit():
                return self._send(int(parts[1]), "status " + parts[1])
            if parts[0] == "sleep" and len(parts) > 1:
                time.sleep(float(parts[1]))
                return self._send(200, "slept")
            if self.command in ("POST", "PUT") or parts[0] == "echo":
                return self._send(200, json.dumps(entry), "application/json")
            full = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if full.startswith(os.path.realpath(root) + os.sep) and os.path.isfile(full):
                with open(full, "rb") as f:
                    return self._send(200, f.read(), "application/octet-stream")
            return self._send(404, "not found")

        do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _handle

    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--tls-port", type=int, default=0)
    ap.add_argument("--root", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    a = ap.parse_args()

    handler = make_handler(a.root, a.log)
    servers = [ThreadingHTTPServer((a.host, a.port), handler)]
    if a.tls_port and a.cert and a.key:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        s = ThreadingHTTPServer((a.host, a.tls_port), handler)
        s.socket = ctx.wrap_socket(s.socket, server_side=True)
        servers.append(s)
    for s in servers:
        s.daemon_threads = True
    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


if __name__ == "__main__":
    main()
