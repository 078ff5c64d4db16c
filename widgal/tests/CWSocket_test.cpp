// The request client against a server on loopback that answers as the
// office request server does: TEST, unknown words, requests without '=',
// '0' requests that get no reply, a reply sent in several pieces, a server
// that never answers, and no server at all.
#include "widgal/net/CWSocket.h"
#include "widgal/net/CSocketX.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "testsupport/child.h"
#include "testsupport/loopback.h"

namespace {

using tavik::test::LoopbackServer;

// The request server's reading and answers, on a loopback address of its own
// at port 28123. LONG=n, a word of the tests, answers n bytes in pieces of
// 1,000 sent 20 ms apart.
class Serveur {
public:
    Serveur() : server_([this](int fd) { sert(fd); }, CWSocket::kPort) {}
    const char* hote() const { return server_.address().c_str(); }
    std::vector<std::string> requetes()
    {
        std::lock_guard<std::mutex> g(lock_);
        return requetes_;
    }

    // The n bytes of a LONG reply.
    static std::string longue(int n)
    {
        std::string r;
        for (int i = 0; i < n; ++i) r += static_cast<char>('a' + i % 26);
        return r;
    }

private:
    void sert(int fd)
    {
        // A request is what one read brings; an empty read (the client's
        // end, or 10 s of silence) closes the connection.
        for (;;) {
            std::string r = tavik::test::receiveSome(fd, 10000);
            if (r.empty()) return;
            {
                std::lock_guard<std::mutex> g(lock_);
                requetes_.push_back(r);
            }
            const bool repond = r[0] != '0';
            if (r[0] == '0' || r[0] == '1') r.erase(0, 1);
            const size_t egal = r.find('=');
            std::string mot = r.substr(0, egal), args = egal == std::string::npos ? "" : r.substr(egal + 1);
            for (char& c : mot) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::vector<std::string> morceaux{"$ERROR$"};
            if (egal != std::string::npos && mot == "TEST") {
                morceaux = {"TavikServer a bien recu:" + args};
            } else if (egal != std::string::npos && mot == "LONG") {
                const std::string tout = longue(std::stoi(args));
                morceaux.clear();
                for (size_t i = 0; i < tout.size(); i += 1000) morceaux.push_back(tout.substr(i, 1000));
            }
            if (!repond) continue;
            for (size_t i = 0; i < morceaux.size(); ++i) {
                if (i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!tavik::test::sendAll(fd, morceaux[i])) return;
            }
        }
    }

    std::mutex lock_;
    std::vector<std::string> requetes_;
    LoopbackServer server_;  // last: stopped before the members it uses
};

}  // namespace

TEST(CWSocket, RequestsAndTheirReplies)
{
    Serveur s;
    const struct {
        const char* requete;
        int longueur;
        const char* envoye;  // what the server read
        const char* reponse;
    } cas[] = {
        {"TEST=abc", 0, "TEST=abc", "TavikServer a bien recu:abc"},
        {"1test=abc", -5, "1test=abc", "TavikServer a bien recu:abc"},
        {"TEST=abcdef", 6, "TEST=a", "TavikServer a bien recu:a"},
        {"TEST=a\xFE" "b\xFF", 0, "TEST=a\xFE" "b\xFF", "TavikServer a bien recu:a\xFE" "b\xFF"},
        {"TEST", 0, "TEST", "$ERROR$"},
        {"INCONNU=x", 0, "INCONNU=x", "$ERROR$"},
        {"0TEST=abc", 0, "0TEST=abc", ""},  // no reply wanted: none waited for
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.requete);
        EXPECT_STREQ(CWSocket::ServeurCommand(s.hote(), c.requete, c.longueur, 1), c.reponse);
        ASSERT_FALSE(s.requetes().empty());
        EXPECT_EQ(s.requetes().back(), c.envoye) << "sent without its zero";
    }
    EXPECT_EQ(s.requetes().size(), std::size(cas)) << "one connection, one request each";
}

TEST(CWSocket, AReplyInSeveralPiecesArrivesWholeUpTo4000Bytes)
{
    Serveur s;
    EXPECT_EQ(std::string(CWSocket::ServeurCommand(s.hote(), "LONG=3500", 0, 1)), Serveur::longue(3500));
    EXPECT_EQ(std::string(CWSocket::ServeurCommand(s.hote(), "LONG=5000", 0, 1)), Serveur::longue(4000));
    EXPECT_STREQ(CWSocket::ServeurCommand(s.hote(), "TEST=court", 0, 1), "TavikServer a bien recu:court")
        << "nothing of the longer reply before";
}

TEST(CWSocket, TwoRequestsOnOneConnection)
{
    Serveur s;
    CWSocket c;
    ASSERT_EQ(c.Connect(s.hote()), 1);
    char buf[100];
    for (const char* mot : {"un", "deux"}) {
        const std::string requete = std::string("TEST=") + mot;
        EXPECT_EQ(c.Send(requete.c_str(), 0), static_cast<int>(requete.size()));
        const int n = c.Recv(buf, sizeof buf);
        ASSERT_GT(n, 0) << mot;
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string("TavikServer a bien recu:") + mot);
    }
    EXPECT_EQ(s.requetes(), (std::vector<std::string>{"TEST=un", "TEST=deux"}));
    // A copy shares the socket: once it has closed it, the socket is gone
    // for both, and closing it again does no harm.
    { CWSocket copie = c; }
    EXPECT_EQ(c.Send("TEST=trois", 0), -1);
    EXPECT_EQ(c.Recv(buf, sizeof buf), -1);
    EXPECT_EQ(c.m_hSocket, net::INVALID_SOCKET);
}

TEST(CWSocket, NoServerOrASilentOneGivesAnEmptyReplyWithinItsBound)
{
    // The silent server reads and never answers nor closes; the dead one
    // never takes the connection; the last address has no server at all.
    LoopbackServer silencieux([](int fd) { tavik::test::receiveAll(fd, 60000); }, CWSocket::kPort);
    LoopbackServer mort(nullptr, CWSocket::kPort, false);
    std::string absent;
    {
        LoopbackServer parti([](int) {}, CWSocket::kPort);
        absent = parti.address();
    }
    tavik::test::PlatformIni ini("[NET]\r\nTimeout=300\r\n");
    const std::string console = tavik::test::consoleOutput([&] {
        EXPECT_STREQ(CWSocket::ServeurCommand(silencieux.address().c_str(), "TEST=abc", 0, 1), "");
        EXPECT_STREQ(CWSocket::ServeurCommand(mort.address().c_str(), "TEST=abc", 0, 1), "");
        EXPECT_STREQ(CWSocket::ServeurCommand(absent.c_str(), "TEST=abc", 0, 1), "");
        EXPECT_STREQ(CWSocket::ServeurCommand("", "TEST=abc", 0, 1), "");
    });
    EXPECT_EQ(console, "Failed to connect.Err=10060," + mort.address() +
                           "\nFailed to connect.Err=10061," + absent +
                           "\nFailed to connect.Err=11001,\n");
    EXPECT_EQ(silencieux.accepted(), 1);
}

namespace {

// Reads the request, then sends one byte of "abc…" every 100 ms, 100 in
// all (ten seconds), unless the client goes first.
void goutteAGoutte(int fd)
{
    tavik::test::receiveSome(fd, 10000);
    const std::string tout = Serveur::longue(100);
    for (char c : tout) {
        if (!tavik::test::sendAll(fd, std::string(1, c))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

TEST(CWSocket, TheBoundHoldsForTheWholeExchangeWithAServerThatTrickles)
{
    tavik::test::PlatformIni ini("[NET]\r\nTimeout=1000\r\n");
    // The request client: what came within the bound, not the whole reply
    // that the server takes ten seconds to send.
    {
        LoopbackServer lent(goutteAGoutte, CWSocket::kPort);
        const std::string recu = CWSocket::ServeurCommand(lent.address().c_str(), "TEST=abc", 0, 1);
        EXPECT_FALSE(recu.empty());
        EXPECT_LT(recu.size(), 100u);
        EXPECT_EQ(recu, Serveur::longue(100).substr(0, recu.size()));
    }
    // The mail client's socket: a reply whose line never ends runs out of
    // time, rather than lasting as long as the server sends.
    {
        LoopbackServer lent([](int fd) {
            const std::string tout = Serveur::longue(100);
            for (char c : tout) {
                if (!tavik::test::sendAll(fd, std::string(1, c))) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        CSocketX s;
        ASSERT_TRUE(s.Create());
        ASSERT_TRUE(s.Connect(lent.address().c_str(), lent.port()));
        CString reponse;
        EXPECT_EQ(s.Receive(reponse, 0, 0), -1);
        EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
        EXPECT_EQ(s.m_timer, 0u) << "no time-out left running";
    }
}
