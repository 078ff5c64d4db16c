// CSocketX: the blocking TCP socket of the mail sender, whose operations
// can be given a time-out.
//   Time-outs are in milliseconds and cover the whole operation; 0 gives it
//   none of its own: the running time-out holds, else the platform's bound
//   (platform/net/sockets.h), for the whole operation too. An operation
//   whose time runs out fails, and the thread's last error (net::lastError)
//   is then WSAETIMEDOUT, 10060.
//   Replies are SMTP replies read whole: every line up to the one whose
//   three-digit code is not followed by '-', so that a reply of several
//   lines is never taken for the next one. Bytes after it wait for the
//   next read. A reply longer than 64 KiB fails with WSAEMSGSIZE. Replies
//   are handed out cut to 255 bytes.
//   Flags are the platform's socket flags; the suite passes 0 and none is
//   used.
//   Threads: one thread at a time for an object.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/net/sockets.h"
#include "widgal/api.h"
#include "widgal/mfc/afxtypes.h"

class WIDGAL_API CSocketX {
public:
    CSocketX();
    ~CSocketX();
    CSocketX(const CSocketX&) = delete;
    CSocketX& operator=(const CSocketX&) = delete;

    // A TCP stream socket: non-zero when made (a socket held is closed first).
    int Create();
    // Connects to host (a dotted IPv4 address or a name) and port: non-zero
    // when connected.
    int Connect(const char* host, int port);
    // Closes the socket when there is one.
    void Close();

    // Starts the time-out of the next operations: its identifier, non-zero,
    // kept in m_timer.
    std::uintptr_t SetTimeOut(unsigned ms);
    // Stops it: non-zero when one was running.
    int KillTimeOut();

    // Sends a text (without its zero): the count sent, or -1.
    int Send(const char* text, int timeout, int flags);
    // Sends length bytes: the count sent, or -1.
    int SendBin(const char* bytes, int length, int timeout, int flags);
    // Reads one reply into text: its length (at most 255), or -1.
    int Receive(CString& text, int timeout, int flags);
    // Sends a command and reads its reply: 1 when the reply begins with
    // expected (null or empty: any reply), else 0; a reply that does not
    // begin with it is answered "QUIT\r\n". 0 also when the send or the
    // read fails.
    int Send(const char* command, const char* expected, int timeout, int flags);

    std::uintptr_t m_timer = 0;

private:
    // Milliseconds left for a call under the running time-out (0: none
    // running); -1 when it has run out.
    int reste() const;

    net::Socket m_hSocket;
    std::string m_Recu;  // bytes read beyond the last reply
    std::chrono::steady_clock::time_point m_Fin;
};
