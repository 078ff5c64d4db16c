// Helpers of the request server's tests: a loopback address of the test's
// own (the port is fixed), bytes in hexadecimal, the Python client.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/child.h"

namespace serveur {

constexpr int kPort = 28123;

// A loopback address 127.x.y.z where nothing listens on the port now, so
// that tests running side by side never meet.
inline std::string adresseLibre()
{
    std::random_device graine;
    std::mt19937 r(graine());
    std::uniform_int_distribution<int> octet(2, 253);
    for (int i = 0; i < 100; ++i) {
        const std::string a = "127." + std::to_string(octet(r)) + "." + std::to_string(octet(r)) + "." +
                              std::to_string(octet(r));
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in s{};
        s.sin_family = AF_INET;
        s.sin_port = htons(kPort);
        ::inet_pton(AF_INET, a.c_str(), &s.sin_addr);
        const bool libre = ::bind(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) == 0;
        ::close(fd);
        if (libre) return a;
    }
    return "127.0.0.1";
}

inline std::string hex(std::string_view octets)
{
    static const char kChiffres[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : octets) {
        h += kChiffres[c >> 4];
        h += kChiffres[c & 15];
    }
    return h;
}

// The Python expression of those bytes.
inline std::string py(std::string_view octets)
{
    return "bytes.fromhex('" + hex(octets) + "')";
}

// Runs the Python client (client.py) on host with the code given: the lines
// it printed.
inline std::vector<std::string> python(const std::string& hote, const std::string& code)
{
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/tools/taviksrv/tests/client.py", hote, code}, &rc,
        120000);
    EXPECT_EQ(rc, 0) << sortie;
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    while (debut < sortie.size()) {
        std::size_t fin = sortie.find('\n', debut);
        if (fin == std::string::npos) fin = sortie.size();
        lignes.push_back(sortie.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return lignes;
}

}  // namespace serveur
