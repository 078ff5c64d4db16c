#include "widgal/net/CWSocket.h"

#include <cstring>

#include "fundal/console/console.h"

CWSocket::CWSocket() : m_hSocket(net::INVALID_SOCKET) {}

CWSocket::~CWSocket()
{
    Close();
}

int CWSocket::Connect(const char* host)
{
    Close();
    const char* nom = host ? host : "";
    m_hSocket = net::openStream();
    if (m_hSocket == net::INVALID_SOCKET) {
        mprintf("\n Error:%ld  at socket(): %s\n", static_cast<long>(net::lastError()), nom);
        return 0;
    }
    std::uint32_t adresse = 0;
    if (!net::resolve(nom, adresse) || !net::connect(m_hSocket, adresse, kPort, 0)) {
        mprintf("Failed to connect.Err=%ld,%s\n", static_cast<long>(net::lastError()), nom);
        return 0;
    }
    return 1;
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
    CWSocket s;
    if (!s.Connect(host) || s.Send(bytes, length) < 1) return reponse;
    // Requests carry no length: the end of the sending side tells the
    // server that the request is whole, and its close that the reply is.
    net::shutdown(s.m_hSocket, net::Shut::Send);
    int recu = 0;
    while (recu < kMax) {
        const int n = net::receive(s.m_hSocket, reponse + recu, kMax - recu, 0);
        if (n <= 0) break;
        recu += n;
    }
    return reponse;
}
