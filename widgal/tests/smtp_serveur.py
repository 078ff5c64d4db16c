"""An SMTP server on 127.0.0.1 for the mail tests (Debian's python3-aiosmtpd),
and a reader of the mails it kept (Python's email parser).

  smtp_serveur.py serve FOLDER LOGIN PASSWORD
      Listens on a free port of 127.0.0.1 and prints it on a line. AUTH LOGIN
      accepts LOGIN and PASSWORD only (without TLS, on loopback). A recipient
      whose address holds "refus" is refused with 550. Mail n is kept as
      FOLDER/n.eml, its envelope as FOLDER/n.env (sender, recipients joined
      by ',', the login used or '-'). Runs until killed.

  smtp_serveur.py read FILE.eml
      Prints the headers From, To, Cc, Subject, "date UTC" when the Date
      header reads as RFC 5322 gives it (else "date illisible"), then one
      line per part:
      "part N TYPE CHARSET FILENAME" (a '-' for what is missing), and writes
      the part's decoded bytes to FILE.eml.N.
"""
import asyncio
import email
import email.policy
import email.utils
import os
import sys


def serve(folder, login, password):
    from aiosmtpd.smtp import SMTP, AuthResult

    class Handler:
        def __init__(self):
            self.count = 0

        async def handle_RCPT(self, server, session, envelope, address, options):
            if "refus" in address:
                return "550 5.1.1 destinataire refuse"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            self.count += 1
            base = os.path.join(folder, str(self.count))
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content)
            user = session.login_data.decode() if session.authenticated else "-"
            with open(base + ".env", "w") as f:
                f.write("%s\n%s\n%s\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos), user))
            return "250 2.0.0 accepte"

    def check(server, session, envelope, mechanism, data):
        ok = data.login == login.encode() and data.password == password.encode()
        return AuthResult(success=ok, handled=False, auth_data=data)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Handler()

    def factory():
        return SMTP(handler, hostname="essai.local", authenticator=check,
                    auth_require_tls=False, loop=loop)

    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


def read(path):
    with open(path, "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.compat32)
    out = sys.stdout.buffer
    raw = dict(msg.raw_items())
    for name in ("From", "To", "Cc", "Subject"):
        if name in raw:
            value = raw[name].strip().encode("ascii", "surrogateescape")
            out.write(b"%s: %s\n" % (name.encode(), value))
    try:
        when = email.utils.parsedate_to_datetime(raw["DATE"])
        out.write(b"date %s\n" % (b"UTC" if when.utcoffset().total_seconds() == 0 else b"locale"))
    except (KeyError, TypeError, ValueError):
        out.write(b"date illisible\n")
    parts = msg.get_payload() if msg.is_multipart() else [msg]
    for n, part in enumerate(parts, 1):
        out.write(b"part %d %s %s %s\n" % (n, part.get_content_type().encode(),
                                           (part.get_content_charset() or "-").encode(),
                                           (part.get_filename() or "-").encode()))
        with open("%s.%d" % (path, n), "wb") as f:
            f.write(part.get_payload(decode=True))
    defects = [type(d).__name__ for p in msg.walk() for d in p.defects]
    out.write(("defects %s\n" % (",".join(defects) or "-")).encode())


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(*sys.argv[2:5])
    else:
        read(sys.argv[2])
