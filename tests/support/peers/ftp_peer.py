#!/usr/bin/python3
"""A local FTP server for the tests (pyftpdlib) with one user whose home is the given folder. With
--proxy it also plays an FTP proxy: it takes the usual proxy login dialects (USER user@host,
SITE host, OPEN host, USER user@proxyuser@host with PASS pass@proxypass), checks that they name
--target, and writes every command it receives, one per line, to --record.
Prints "READY <port>" once it listens on 127.0.0.1."""
import argparse
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--login", required=True, help="USER:PASSWORD")
    parser.add_argument("--proxy", help="PROXYUSER:PROXYPASSWORD; play a proxy")
    parser.add_argument("--target", default="", help="the host the proxy dialect must name")
    parser.add_argument("--record", help="file for the commands received")
    args = parser.parse_args()

    user, password = args.login.split(":", 1)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, args.home, perm="elradfmwMT")
    proxy_user = proxy_password = None
    if args.proxy:
        proxy_user, proxy_password = args.proxy.split(":", 1)
        if proxy_user:
            authorizer.add_user(proxy_user, proxy_password, args.home, perm="el")
        else:
            authorizer.add_anonymous(args.home)
    record = open(args.record, "a", buffering=1) if args.record else None
    target = args.target

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if record:
                record.write(line + "\n")
            if args.proxy:
                if cmd in ("SITE", "OPEN") and arg and arg.split(" ")[0].upper() not in ("CHMOD", "HELP", "MFMT"):
                    if arg != target:
                        self.respond("530 unknown host %s" % arg)
                    else:
                        self.respond("220 connected to %s" % arg)
                    return
                if cmd == "USER" and "@" in (arg or ""):
                    name, _, host = arg.rpartition("@")
                    if host != target:
                        self.respond("530 unknown host %s" % host)
                        return
                    if "@" in name:  # user@proxyuser@host: the proxy login is checked with PASS
                        name, _, proxy_name = name.rpartition("@")
                        self.skw_proxy_user = proxy_name
                    arg = name
                if cmd == "PASS" and getattr(self, "skw_proxy_user", None) is not None:
                    secret, _, proxy_secret = (arg or "").rpartition("@")
                    if self.skw_proxy_user != proxy_user or proxy_secret != proxy_password:
                        self.respond("530 proxy login refused")
                        return
                    arg = secret
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = True
    port = free_port()
    server = FTPServer(("127.0.0.1", port), Handler)
    thread = threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True)
    thread.start()
    print("READY %d" % port, flush=True)
    try:
        sys.stdin.read()
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
