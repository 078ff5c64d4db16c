// HTTP and HTTPS requests over libcurl, as the suite's web exchanges use
// them: one request at a time on a session that keeps its connection to
// the host between requests.
//   A request has a verb, a URL (http:// or https://), header lines, a
//   body, a user name and password (basic authentication, sent only when
//   the URL is https), connect, send and receive time-outs in ms (send and
//   receive: the longest time without a byte moving), the system's proxy
//   (the usual environment variables) and an agent name.
//   TLS: the peer's certificate and its host name are verified against the
//   system's store, plus the certificates of the PEM file named by the key
//   CaFile of section [NET] in $TAVIK_ROOT/platform.ini.
//   The reply's body is read in pieces (read) after send; its bytes pass
//   unchanged, whatever the status.
//   Failures return false or -1 and set the calling thread's last error
//   (net::lastError) to the platform's HTTP error codes below.
// Threads: any; one thread at a time uses a given session.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/api.h"

namespace net {

// The platform's HTTP error codes.
enum : int {
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INTERNET_TIMEOUT = 12002,
    ERROR_INTERNET_INTERNAL_ERROR = 12004,
    ERROR_INTERNET_INVALID_URL = 12005,
    ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006,
    ERROR_INTERNET_NAME_NOT_RESOLVED = 12007,
    ERROR_INTERNET_LOGIN_FAILURE = 12015,
    ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019,
    ERROR_INTERNET_CANNOT_CONNECT = 12029,
    ERROR_INTERNET_CONNECTION_ABORTED = 12030,
    ERROR_INTERNET_CONNECTION_RESET = 12031,
    ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037,
    ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038,
    ERROR_INTERNET_INVALID_CA = 12045,
    ERROR_INTERNET_SEC_CERT_ERRORS = 12055,
    ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152,
    ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157,
};

struct HttpRequest {
    std::string verb = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value", without CR LF
    std::string_view body;             // the caller keeps it alive until send returns
    std::string user, password;
    int connectTimeoutMs = 10000, sendTimeoutMs = 10000, receiveTimeoutMs = 10000;
    std::string agent;
};

class NET_API HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Sends the request and waits for the reply's head: true with the
    // status; false (last error set) when it could not be made. The reply
    // of the request before, unread, is dropped.
    bool send(const HttpRequest& request);
    // The status of the reply (0 before one).
    int status() const;
    // Up to size bytes of the reply's body: the count, 0 at its end, -1
    // on a failure (last error set).
    int read(void* buffer, int size);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace net
