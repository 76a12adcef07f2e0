#!/usr/bin/python3
"""Loopback FTP server for the tests.

One user with every right on a home folder (and, on request, an anonymous
login on another folder). Prints "READY <port>" once it listens, or
"BIND-FAILED <errno> <reason>" and exits with status 3 when the address
cannot be bound. Every command is logged (passwords masked) to the log file.
Exits when its standard input closes, so a test that dies does not leave a
server holding the port.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

ALL_RIGHTS = "elradfmwMT"


def exit_when_stdin_closes():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--anonymous-home")
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    logging.basicConfig(filename=args.log, level=logging.DEBUG,
                        format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm=ALL_RIGHTS)
    if args.anonymous_home:
        authorizer.add_anonymous(args.anonymous_home, perm=ALL_RIGHTS)

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    # Active mode: the client listens on the loopback address it came from.
    Handler.permit_foreign_addresses = False
    Handler.permit_privileged_ports = False
    Handler.timeout = 60
    # A refused login answers at once instead of after the default 3 s pause.
    Handler.auth_failed_timeout = 0

    try:
        server = FTPServer((args.host, args.port), Handler)
    except OSError as error:
        print("BIND-FAILED %d %s" % (error.errno or 0, error.strerror or error),
              flush=True)
        sys.exit(3)

    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print("READY %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
