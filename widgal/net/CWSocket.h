// CWSocket: the client of the office request server (TavikServeur), and the
// wire format that both sides follow. Port 28123.
//
// Request: the bytes of a text, without terminator, sent in one piece: an
// optional digit ('0': no reply wanted; '1' or none: a reply), a WORD
// compared without regard to case, '=' and the arguments, whose fields are
// separated by the bytes 0xFE and 0xFF as the word defines. A request
// without '=' gets "$ERROR$"; a zero byte ends the text.
//   TEST=t             "TavikServer a bien recu:t"
//   GETFACTURE=n þ a þ b þ c þ   (þ the byte 0xFE) the next invoice or quote
//                      number of kind n, from the business library
//   MAJADRESSE=K;entries  (K 'A' or 'P'; entry: K, field, '|', value, 0xFF)
//                      "%d Champs OK", or "$ERROR$"
//   SQLCMD=base þ statement þ …   the count of statements run, "$ERROR$"
//                      with fewer than two fields, "$ERROR:%d;%s" when
//                      the database cannot be opened
// Reply: the bytes of a text without terminator, in one piece; "$ERROR$"
// unless the word's handler gives another. Error replies begin with '$'.
// The server reads a request as what its reads bring at once, so a client
// sends a next request on one connection only after the previous reply.
//
// Waits: a connection, a send and a receive wait at most the platform's
// bound (platform/net/sockets.h), and ServeurCommand's whole exchange too,
// however slowly the server answers (the reply is then what came in
// time); the server is never waited for without end. Failures print on the console (fundal/console/console.h):
//   "\n Error:%ld  at socket(): %s\n"    error code, host
//   "Failed to connect.Err=%ld,%s\n"     error code (10061 refused, 10060
//                                         timed out, 11001 unknown host), host
// Threads: one thread at a time for an object; ServeurCommand's reply
// lives in one buffer of the process, which concurrent calls overwrite.
#pragma once

#include "platform/net/sockets.h"
#include "widgal/api.h"

class WIDGAL_API CWSocket {
public:
    static constexpr int kPort = 28123;

    // No socket.
    CWSocket();
    // Closes the socket; a copy's socket is the same one, and closing it
    // again does nothing.
    ~CWSocket();
    CWSocket(const CWSocket&) = default;
    CWSocket& operator=(const CWSocket&) = default;

    // Connects to host (a name, else a dotted IPv4 address) on port 28123:
    // 1, else 0 after its console line (the socket stays until Close). A
    // socket held before is closed first.
    int Connect(const char* host);
    // One send of length bytes (below 1: the text's length): the count sent,
    // or -1.
    int Send(const char* bytes, int length);
    // One receive of at most size bytes: the count (>= 1), or -1 after
    // closing the socket when the peer has ended or on an error.
    int Recv(char* buffer, int size);
    // Closes the socket when there is one.
    void Close();

    // Connects to host, sends one request (length below 1: the text's
    // length, its zero never sent), ends its sending side so that the
    // server, once it has answered, closes the connection, and reads the
    // reply until then, at most 4,000 bytes, up to its first zero byte.
    // The reply, empty when none came; valid until the next call. flags is
    // not used. Never throws.
    static const char* ServeurCommand(const char* host, const char* bytes, int length, int flags);

    net::Socket m_hSocket;  // INVALID_SOCKET when none
};
