"""A TCP relay to a peer on 127.0.0.1 that breaks every connection off once
the client has sent a given number of bytes, or a given number of lines
beginning with a given command, and refuses connections after that: a
server that goes away in the middle of an upload. Prints its port, then
"cut" when it has cut.

    cut_relay.py TARGET_PORT (--bytes N | --command STOR --count N)
"""
import argparse
import socket
import sys
import threading

parser = argparse.ArgumentParser()
parser.add_argument("target", type=int)
parser.add_argument("--bytes", type=int, default=0)
parser.add_argument("--command", default="")
parser.add_argument("--count", type=int, default=1)
args = parser.parse_args()

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
cut = threading.Event()
live = []


def cut_all():
    if cut.is_set():
        return
    cut.set()
    for s in list(live):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        s.close()
    listener.close()
    print("cut", flush=True)


def pump(src, dst, watch):
    sent = b""
    total = 0
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
            if watch:
                total += len(data)
                sent = (sent + data)[-4096:]
                if args.bytes and total > args.bytes:
                    cut_all()
                if args.command:
                    watch[0] += data.count(b"\n" + args.command.encode() + b" ") + \
                        (1 if data.startswith(args.command.encode() + b" ") else 0)
                    if watch[0] >= args.count:
                        cut_all()
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


while not cut.is_set():
    try:
        client, _ = listener.accept()
    except OSError:
        break
    upstream = socket.create_connection(("127.0.0.1", args.target))
    live += [client, upstream]
    threading.Thread(target=pump, args=(client, upstream, [0]), daemon=True).start()
    threading.Thread(target=pump, args=(upstream, client, None), daemon=True).start()
cut.wait()
sys.stdout.flush()
