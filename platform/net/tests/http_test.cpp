// HTTP over TLS against Python's http.server on loopback, with certificates
// of a test CA made by openssl: bytes both ways, reads in pieces, the
// credentials (and a plain HTTP server on loopback that must not get them),
// the certificate checks and the failure codes.
#include "platform/net/http.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/net/sockets.h"
#include "testsupport/child.h"
#include "testsupport/loopback.h"
#include "testsupport/serveur_https.h"

namespace {

using tavik::test::PlatformIni;
using tavik::test::ServeurHttps;

// The test CA named in platform.ini, as the suite's own store holds it.
std::string iniCa() { return "[NET]\nCaFile=" + tavik::test::pkiHttps() + "/ca.pem\n"; }

std::string url(const ServeurHttps& s, const std::string& chemin, const char* hote = "127.0.0.1")
{
    return "https://" + std::string(hote) + ":" + std::to_string(s.port()) + chemin;
}

// The whole body, read in pieces of size bytes.
std::string litTout(net::HttpSession& h, int size)
{
    std::string tout;
    std::string piece(static_cast<std::size_t>(size), '\0');
    for (int n; (n = h.read(piece.data(), size)) > 0;) tout.append(piece.data(), static_cast<std::size_t>(n));
    return tout;
}

class Http : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loopback only, whatever proxy the environment names.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(v);
    }
};

TEST_F(Http, BytesPassUnchangedBothWaysInPieces)
{
    PlatformIni ini(iniCa());
    ServeurHttps s("echo", "good");
    ASSERT_GT(s.port(), 0);
    net::HttpSession h;
    std::string attendu;
    for (int i = 0; i < 300000; ++i) attendu += static_cast<char>(i % 256);
    net::HttpRequest r;
    r.url = url(s, "/bytes?n=300000");
    ASSERT_TRUE(h.send(r)) << net::lastError();
    EXPECT_EQ(h.status(), 200);
    EXPECT_EQ(litTout(h, 999), attendu);

    // Every byte value in a body, and the verb, on the same session.
    std::string corps = attendu.substr(0, 70000) + std::string("\0\r\n--\0", 6);
    for (const char* verbe : {"POST", "PUT"}) {
        r.verb = verbe;
        r.url = url(s, "/echo");
        r.body = corps;
        r.headers = {"Content-Type: application/octet-stream"};
        ASSERT_TRUE(h.send(r)) << verbe << " " << net::lastError();
        EXPECT_EQ(litTout(h, 999), corps) << verbe;
    }
}

TEST_F(Http, CredentialsGoOnlyOverHttps)
{
    PlatformIni ini(iniCa());
    ServeurHttps s("echo", "good");
    net::HttpSession h;
    net::HttpRequest r;
    r.url = url(s, "/auth", "localhost");
    r.user = "geometre";
    r.password = "secret-1";
    ASSERT_TRUE(h.send(r)) << net::lastError();
    EXPECT_EQ(litTout(h, 999), "geometre");
    // Over plain http the request goes without them: the head a server
    // heard holds no Authorization line.
    std::string entete;
    {
        tavik::test::LoopbackServer http([&](int fd) {
            entete = tavik::test::receiveSome(fd, 5000);
            tavik::test::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        });
        r.url = "http://127.0.0.1:" + std::to_string(http.port()) + "/auth";
        ASSERT_TRUE(h.send(r)) << net::lastError();
        EXPECT_EQ(litTout(h, 999), "ok");
    }
    EXPECT_NE(entete.find("GET /auth HTTP/1.1\r\n"), std::string::npos) << entete;
    EXPECT_EQ(entete.find("Authorization"), std::string::npos) << entete;
    EXPECT_EQ(entete.find("secret-1"), std::string::npos) << entete;
}

TEST_F(Http, CertificatesOfUntrustedCaWrongHostOrExpiredFail)
{
    PlatformIni ini(iniCa());
    const struct {
        const char* cert;
        int code;
    } cas[] = {{"untrusted", net::ERROR_INTERNET_INVALID_CA},
               {"wronghost", net::ERROR_INTERNET_SEC_CERT_CN_INVALID},
               {"expired", net::ERROR_INTERNET_SEC_CERT_DATE_INVALID}};
    for (const auto& c : cas) {
        ServeurHttps s("echo", c.cert);
        net::HttpSession h;
        net::HttpRequest r;
        r.url = url(s, "/bytes?n=10");
        net::setLastError(0);
        EXPECT_FALSE(h.send(r)) << c.cert;
        EXPECT_EQ(net::lastError(), c.code) << c.cert;
        char b[16];
        EXPECT_EQ(h.read(b, sizeof b), 0) << c.cert;
    }
}

TEST_F(Http, TheTestCaIsTrustedOnlyWhenNamedInTheSettings)
{
    ServeurHttps s("echo", "good");
    net::HttpSession h;
    net::HttpRequest r;
    r.url = url(s, "/bytes?n=10");
    EXPECT_FALSE(h.send(r));
    EXPECT_EQ(net::lastError(), net::ERROR_INTERNET_INVALID_CA);
    PlatformIni ini(iniCa());
    EXPECT_TRUE(h.send(r)) << net::lastError();
}

TEST_F(Http, FailuresGiveThePlatformsCodes)
{
    PlatformIni ini(iniCa());
    net::HttpSession h;
    net::HttpRequest r;
    // A port where nothing listens.
    {
        ServeurHttps s("echo", "good");
        r.url = url(s, "/bytes?n=1");
    }
    EXPECT_FALSE(h.send(r));
    EXPECT_EQ(net::lastError(), net::ERROR_INTERNET_CANNOT_CONNECT);
    r.url = "ftp://127.0.0.1/x";
    EXPECT_FALSE(h.send(r));
    EXPECT_EQ(net::lastError(), net::ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    // A reply later than the receive time-out.
    ServeurHttps s("echo", "good");
    r.url = url(s, "/slow");
    r.receiveTimeoutMs = r.sendTimeoutMs = 1000;
    EXPECT_FALSE(h.send(r));
    EXPECT_EQ(net::lastError(), net::ERROR_INTERNET_TIMEOUT);
}

}  // namespace
