#!/usr/bin/python3
"""A camera that misbehaves, for the tests of the media control.

Serves every request on 127.0.0.1 (any free port) in one of these ways:
  stream --frame FILE --pattern GL   a motion-JPEG stream whose parts follow
        the pattern over and over: G the frame as given, L the same bytes with
        a header that claims --claims WxH pixels (a tiny JPEG that lies)
  drip --frame FILE --drip SECONDS   one good frame, half of the next part,
        then one byte every SECONDS: a stream that stalls slowly
  redirect --location URL            302 Found to URL

Prints "READY <port>" once it listens and exits when its standard input
closes, so a test that dies leaves nothing behind.
"""
import argparse
import os
import socketserver
import sys
import threading
import time

BOUNDARY = b"hostileboundary"


def claim_size(jpeg, width, height):
    """The JPEG with its frame header (SOF0..SOF2) saying width x height."""
    data = bytearray(jpeg)
    i = 2
    while i + 9 < len(data) and data[i] == 0xFF:
        marker = data[i + 1]
        length = (data[i + 2] << 8) | data[i + 3]
        if marker in (0xC0, 0xC1, 0xC2):
            data[i + 5:i + 7] = height.to_bytes(2, "big")
            data[i + 7:i + 9] = width.to_bytes(2, "big")
            return bytes(data)
        i += 2 + length
    raise SystemExit("no frame header in the JPEG")


def part(jpeg):
    return (b"--" + BOUNDARY + b"\r\nContent-Type: image/jpeg\r\n"
            b"Content-Length: " + str(len(jpeg)).encode() + b"\r\n\r\n" +
            jpeg + b"\r\n")


def exit_when_stdin_closes():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["stream", "drip", "redirect"])
    parser.add_argument("--frame")
    parser.add_argument("--pattern", default="GL")
    parser.add_argument("--claims", default="23000x23000")
    parser.add_argument("--fps", type=float, default=20)
    parser.add_argument("--drip", type=float, default=10)
    parser.add_argument("--location", default="file:///etc/passwd")
    args = parser.parse_args()

    good = open(args.frame, "rb").read() if args.frame else b""
    if args.mode == "stream":
        width, height = (int(n) for n in args.claims.split("x"))
        lying = claim_size(good, width, height)

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            try:
                self.serve()
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client went away, as clients do

        def serve(self):
            while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                pass
            if args.mode == "redirect":
                self.wfile.write(b"HTTP/1.1 302 Found\r\nLocation: " +
                                 args.location.encode() +
                                 b"\r\nContent-Length: 0\r\n\r\n")
                return
            self.wfile.write(
                b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;"
                b" boundary=" + BOUNDARY + b"\r\n\r\n")
            if args.mode == "drip":
                self.wfile.write(part(good))
                rest = part(good)
                self.wfile.write(rest[:len(rest) // 2])
                for byte in rest[len(rest) // 2:]:
                    self.wfile.flush()
                    time.sleep(args.drip)
                    self.wfile.write(bytes([byte]))
                return
            while True:
                for kind in args.pattern:
                    self.wfile.write(part(good if kind == "G" else lying))
                    self.wfile.flush()
                    time.sleep(1 / args.fps)

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
