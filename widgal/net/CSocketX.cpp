#include "widgal/net/CSocketX.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr std::size_t kReponseMax = 255;
constexpr std::size_t kLectureMax = 65536;

// Runs an operation under its time-out, which stops with it. Without one
// of its own (0) and no time-out running, the platform's bound holds for
// the whole operation, however slowly the peer answers.
template <class Op>
auto sousDelai(CSocketX& s, int timeout, Op op)
{
    if (timeout <= 0 && !s.m_timer) timeout = net::defaultTimeout();
    if (timeout > 0) s.SetTimeOut(static_cast<unsigned>(timeout));
    const auto r = op();
    if (timeout > 0) s.KillTimeOut();
    return r;
}

}  // namespace

CSocketX::CSocketX() : m_hSocket(net::INVALID_SOCKET) {}

CSocketX::~CSocketX()
{
    Close();
}

int CSocketX::Create()
{
    Close();
    m_hSocket = net::openStream();
    return m_hSocket != net::INVALID_SOCKET;
}

int CSocketX::Connect(const char* host, int port)
{
    std::uint32_t adresse = 0;
    if (!host || !net::resolve(host, adresse)) return 0;
    const int ms = reste();
    return ms >= 0 && net::connect(m_hSocket, adresse, port, ms);
}

void CSocketX::Close()
{
    if (m_hSocket != net::INVALID_SOCKET) net::close(m_hSocket);
    m_hSocket = net::INVALID_SOCKET;
    m_Recu.clear();
}

std::uintptr_t CSocketX::SetTimeOut(unsigned ms)
{
    static std::atomic<std::uintptr_t> dernier{0};
    m_Fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    m_timer = ++dernier;
    return m_timer;
}

int CSocketX::KillTimeOut()
{
    const bool enCours = m_timer != 0;
    m_timer = 0;
    return enCours;
}

int CSocketX::reste() const
{
    if (!m_timer) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(m_Fin - std::chrono::steady_clock::now());
    if (ms.count() <= 0) {
        net::setLastError(net::WSAETIMEDOUT);
        return -1;
    }
    return static_cast<int>(ms.count());
}

int CSocketX::Send(const char* text, int timeout, int flags)
{
    return SendBin(text, text ? static_cast<int>(std::strlen(text)) : 0, timeout, flags);
}

int CSocketX::SendBin(const char* bytes, int length, int timeout, int)
{
    if (!bytes || length < 0) return -1;
    return sousDelai(*this, timeout, [&] {
        const int ms = reste();
        return ms < 0 ? -1 : net::send(m_hSocket, bytes, length, ms);
    });
}

int CSocketX::Receive(CString& text, int timeout, int)
{
    return sousDelai(*this, timeout, [&]() -> int {
        // Lines until the last of the reply: its code not followed by '-'.
        std::size_t debut = 0;
        for (;;) {
            const std::size_t fin = m_Recu.find('\n', debut);
            if (fin != std::string::npos) {
                const bool suite = fin - debut >= 4 && m_Recu[debut + 3] == '-';
                debut = fin + 1;
                if (!suite) break;
                continue;
            }
            if (m_Recu.size() >= kLectureMax) {
                net::setLastError(net::WSAEMSGSIZE);
                return -1;
            }
            const int ms = reste();
            if (ms < 0) return -1;
            char lu[4096];
            const int n = net::receive(m_hSocket, lu, sizeof lu, ms);
            if (n <= 0) {
                if (n == 0) net::setLastError(net::WSAECONNRESET);
                return -1;
            }
            m_Recu.append(lu, static_cast<std::size_t>(n));
        }
        text.assign(m_Recu, 0, std::min(debut, kReponseMax));
        m_Recu.erase(0, debut);
        return static_cast<int>(text.size());
    });
}

int CSocketX::Send(const char* command, const char* expected, int timeout, int flags)
{
    if (Send(command, timeout, flags) < 0) return 0;
    CString reponse;
    if (Receive(reponse, timeout, flags) < 0) return 0;
    if (expected && *expected && reponse.compare(0, std::strlen(expected), expected) != 0) {
        Send("QUIT\r\n", timeout, flags);
        return 0;
    }
    return 1;
}
