// The mail sender: one e-mail with a plain-text or HTML body and file
// attachments, sent to an SMTP server over CSocketX, with AUTH LOGIN when a
// login is given.
//
// Arguments are Windows-1252 texts; any may be null. Recipients and
// attachments are lists separated by ';' (blanks around entries dropped, a
// trailing ';' allowed), read up to their first empty entry. An address
// is a bare address, put between '<' and '>', or a name followed by the
// address between '<' and '>'; the headers show it whole, the commands
// MAIL FROM and RCPT TO its part between '<' and '>'.
//
// Setting MAILLOGIN (settings "TAVIK", section "GENERAL", stores L then R):
// "host;port;sender;login;password" (split as STR::Separe does: '»' for a
// ';' in a field). When the host or the sender is missing (null or empty)
// and the setting holds 10 characters or more, it fills the host, the
// sender, the port when 0, and the login and the password when null. The
// password is never printed nor traced.
//
// The exchange: greeting awaited 10 s; "EHLO ULME" with a non-empty login,
// else "HELO ULME"; AUTH LOGIN with a non-empty login and a password;
// MAIL FROM, RCPT TO for each recipient, DATA; the message: headers Date
// (RFC 5322, UTC), From, To (the first recipient), Cc (the others, joined
// by ','), Subject when given, a multipart/mixed body with the text part
// ("text/html" when the body begins with "HTML:", case ignored, those five
// characters dropped; else "text/plain"; charset windows-1252, the body's
// bytes as they are) and each attachment that can be read, in Base64
// (Base64Encoder), named by its file name without the folder. Lines
// beginning with '.' are sent with one more '.'. Each reply is read whole;
// a reply without its expected code ends the exchange with "QUIT\r\n".
// Only the greeting has a time-out of its own; the other waits stop at
// the platform's bound (platform/net/sockets.h).
//
// Result: 1 when the server accepted the mail (its reply to the message
// begins with "250"), else 0: no recipient; CR or LF in the subject, an
// address or the attachments (nothing sent); socket creation failure
// ("$G$Socket creation failed" on the console); no connection
// ("$G$Could not connect to server"); a greeting that does not come within
// 10 s or does not begin with "220"; any reply without its code. Never
// throws. Threads: any; each call has its own socket.
#pragma once

#include "widgal/api.h"

WIDGAL_API int SendMail(const char* host, int port, const char* login, const char* password,
                        const char* sender, const char* recipients, const char* subject,
                        const char* body, const char* attachments);

// SendMail with the host, port, login, password and sender of MAILLOGIN.
WIDGAL_API int SendMailAuto(const char* recipients, const char* subject, const char* body,
                            const char* attachments);
