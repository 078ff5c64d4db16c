#include "widgal/net/CWSocket.h"

#include <cstring>

#include "fundal/console/console.h"

namespace {

// Connect within timeoutMs (0: the platform's bound), after the console
// line of a failure.
int connecte(CWSocket& s, const char* host, int timeoutMs)
{
    s.Close();
    const char* nom = host ? host : "";
    s.m_hSocket = net::openStream();
    if (s.m_hSocket == net::INVALID_SOCKET) {
        mprintf("\n Error:%ld  at socket(): %s\n", static_cast<long>(net::lastError()), nom);
        return 0;
    }
    std::uint32_t adresse = 0;
    if (!net::resolve(nom, adresse) || !net::connect(s.m_hSocket, adresse, CWSocket::kPort, timeoutMs)) {
        mprintf("Failed to connect.Err=%ld,%s\n", static_cast<long>(net::lastError()), nom);
        return 0;
    }
    return 1;
}

}  // namespace

CWSocket::CWSocket() : m_hSocket(net::INVALID_SOCKET) {}

CWSocket::~CWSocket()
{
    Close();
}

int CWSocket::Connect(const char* host)
{
    return connecte(*this, host, 0);
}

int CWSocket::Send(const char* bytes, int length)
{
    if (!bytes) return -1;
    if (length < 1) length = static_cast<int>(std::strlen(bytes));
    return net::send(m_hSocket, bytes, length, 0);
}

int CWSocket::Recv(char* buffer, int size)
{
    const int n = net::receive(m_hSocket, buffer, size, 0);
    if (n > 0) return n;
    Close();
    return -1;
}

void CWSocket::Close()
{
    if (m_hSocket == net::INVALID_SOCKET) return;
    net::close(m_hSocket);
    m_hSocket = net::INVALID_SOCKET;
}

const char* CWSocket::ServeurCommand(const char* host, const char* bytes, int length, int)
{
    constexpr int kMax = 4000;
    static char reponse[kMax + 1];
    std::memset(reponse, 0, sizeof reponse);
    if (!bytes) return reponse;
    // One bound for the whole exchange: a server that trickles its reply
    // does not hold the caller longer.
    const net::Deadline fin;
    CWSocket s;
    if (!connecte(s, host, fin.left())) return reponse;
    if (length < 1) length = static_cast<int>(std::strlen(bytes));
    int ms = fin.left();
    if (!ms || net::send(s.m_hSocket, bytes, length, ms) < 1) return reponse;
    // Requests carry no length: the end of the sending side tells the
    // server that the request is whole, and its close that the reply is.
    net::shutdown(s.m_hSocket, net::Shut::Send);
    int recu = 0;
    while (recu < kMax && (ms = fin.left()) > 0) {
        const int n = net::receive(s.m_hSocket, reponse + recu, kMax - recu, ms);
        if (n <= 0) break;
        recu += n;
    }
    return reponse;
}
