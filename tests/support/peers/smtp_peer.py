#!/usr/bin/python3
"""A local SMTP server for the tests: every message it accepts is stored as JSON (envelope, headers,
decoded text, attachments) in the store folder; every greeting is counted in "connections.log".
Prints "READY <port>" once it listens on 127.0.0.1."""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import subprocess
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def note_connection(self, name):
        with open(os.path.join(self.folder, "connections.log"), "a") as f:
            f.write(name + "\n")

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.note_connection(hostname)
        session.host_name = hostname
        return responses

    async def handle_HELO(self, server, session, envelope, hostname):
        self.note_connection(hostname)
        session.host_name = hostname
        return "250 {}".format(server.hostname)

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content or envelope.content,
                                           policy=email.policy.default)
        text = None
        attachments = []
        for part in message.walk():
            if part.is_multipart():
                continue
            if part.get_filename():
                attachments.append({"filename": part.get_filename(),
                                    "data": base64.b64encode(part.get_payload(decode=True)).decode()})
            elif text is None and part.get_content_type() == "text/plain":
                text = part.get_content()
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": getattr(session, "skw_login", None),
            "from_name": message["From"].addresses[0].display_name if message["From"] else None,
            "from_address": message["From"].addresses[0].addr_spec if message["From"] else None,
            "headers": {k: str(v) for k, v in message.items()},
            "raw_headers": [k + ": " + v for k, v in message.raw_items()],
            "text": text,
            "attachments": attachments,
        }
        self.count += 1
        path = os.path.join(self.folder, "%03d.json" % self.count)
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--store", required=True)
    parser.add_argument("--login", help="USER:PASSWORD; sending then needs that login")
    parser.add_argument("--starttls", action="store_true", help="offer STARTTLS with a self-signed certificate")
    args = parser.parse_args()
    os.makedirs(args.store, exist_ok=True)
    store = Store(args.store)

    kwargs = {}
    if args.login:
        user, password = args.login.split(":", 1)

        def authenticate(server, session, envelope, mechanism, data):
            ok = data.login.decode() == user and data.password.decode() == password
            if ok:
                session.skw_login = user
            return AuthResult(success=ok)

        kwargs = {"authenticator": authenticate, "auth_required": True, "auth_require_tls": False}

    if args.starttls:
        cert = os.path.join(args.store, "cert.pem")
        key = os.path.join(args.store, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-subj", "/CN=127.0.0.1", "-days", "1"], check=True, capture_output=True)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        kwargs["tls_context"] = context

    port = free_port()
    controller = Controller(store, hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("READY %d" % port, flush=True)
    try:
        sys.stdin.read()  # ends when the test closes its end or goes away
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
