#!/usr/bin/python3
"""Loopback FTP server for the tests.

One user with every right on a home folder (and, on request, an anonymous
login on another folder). Prints "READY <port>" once it listens, or
"BIND-FAILED <errno> <reason>" and exits with status 3 when the address
cannot be bound. Every command is logged (passwords masked) to the log file.
Exits when its standard input closes, so a test that dies does not leave a
server holding the port.

Hostile variants, for the tests of a client that must not trust its server:
  --data-from ADDRESS   active-mode data connections come from this local
                        address (say 127.0.0.2), a host other than the server's
  --store-reply REPLY   every STOR is refused at once with this reply
                        ("553 Could not create file.")
  --final-reply REPLY   every STOR takes the file, then ends with this reply
                        instead of 226 ("552 Quota exceeded.")

Servers as users meet them:
  --active REFUSE|SILENT  PORT and EPRT are refused ("500"), or accepted but
                        the server never connects back (behind a firewall)
  --rename-reply REPLY  every RNFR is refused with this reply
  --delete-reply REPLY  every DELE is refused with this reply
  --read-limit BYTES    uploads arrive at no more than this many bytes a second
  --tls-cert FILE       explicit TLS (AUTH TLS) with this certificate and key
                        (one PEM file), required for the login and every
                        data connection
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer, ThreadedFTPServer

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
    parser.add_argument("--data-from")
    parser.add_argument("--store-reply")
    parser.add_argument("--final-reply")
    parser.add_argument("--active", choices=["REFUSE", "SILENT"])
    parser.add_argument("--rename-reply")
    parser.add_argument("--delete-reply")
    parser.add_argument("--read-limit", type=int)
    parser.add_argument("--tls-cert")
    parser.add_argument("--threaded", action="store_true")
    args = parser.parse_args()

    logging.basicConfig(filename=args.log, level=logging.DEBUG,
                        format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm=ALL_RIGHTS)
    if args.anonymous_home:
        authorizer.add_anonymous(args.anonymous_home, perm=ALL_RIGHTS)

    class ForeignActiveDTP(ActiveDTP):
        def connect_af_unspecified(self, addr, source_address=None):
            return ActiveDTP.connect_af_unspecified(self, addr,
                                                    (args.data_from, 0))

    base = FTPHandler
    if args.tls_cert:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class PatientTlsDtp(TLS_DTPHandler):
            # A client may start the data connection's TLS handshake before
            # it sends the transfer command; this pyftpdlib would take the
            # handshake's first bytes for a hang-up and close the connection.
            def readable(self):
                if self._ssl_accepting or self._ssl_want_read:
                    return True
                return TLS_DTPHandler.readable(self)

        base = TLS_FTPHandler
        base.certfile = args.tls_cert
        base.tls_control_required = True
        base.tls_data_required = True
        base.dtp_handler = PatientTlsDtp

    class Handler(base):
        def ftp_PORT(self, line):
            return self.active_mode(base.ftp_PORT, line)

        def ftp_EPRT(self, line):
            return self.active_mode(base.ftp_EPRT, line)

        def active_mode(self, command, line):
            if args.active == "REFUSE":
                self.respond("500 Active mode is not allowed here.")
            elif args.active == "SILENT":
                self.respond("200 Active data connection established.")
            else:
                command(self, line)

        def ftp_RNFR(self, path):
            if args.rename_reply:
                self.respond(args.rename_reply)
                return None
            return base.ftp_RNFR(self, path)

        def ftp_DELE(self, path):
            if args.delete_reply:
                self.respond(args.delete_reply)
                return None
            return base.ftp_DELE(self, path)

        def ftp_STOR(self, file, mode="w"):
            if args.store_reply:
                self.respond(args.store_reply)
                return None
            return base.ftp_STOR(self, file, mode)

        def respond(self, resp, logfun=logging.debug):
            if args.final_reply and resp.startswith("226 "):
                resp = args.final_reply
            base.respond(self, resp, logfun)

    if args.data_from:
        Handler.active_dtp = ForeignActiveDTP
    if args.read_limit:
        ThrottledDTPHandler.read_limit = args.read_limit
        Handler.dtp_handler = ThrottledDTPHandler

    Handler.authorizer = authorizer
    # Active mode: the client listens on the loopback address it came from.
    Handler.permit_foreign_addresses = False
    Handler.permit_privileged_ports = False
    Handler.timeout = 60
    # A refused login answers at once instead of after the default 3 s pause.
    Handler.auth_failed_timeout = 0

    try:
        # One loop for every connection falls behind under a long run's load:
        # sessions went unread for 15 s and more while the loop kept turning.
        server_class = ThreadedFTPServer if args.threaded else FTPServer
        server = server_class((args.host, args.port), Handler)
    except OSError as error:
        print("BIND-FAILED %d %s" % (error.errno or 0, error.strerror or error),
              flush=True)
        sys.exit(3)

    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print("READY %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
