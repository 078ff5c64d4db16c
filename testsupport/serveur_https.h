// The HTTPS server of serveur_https.py on loopback, for the tests and the
// benchmarks of the HTTP code: a test CA and its certificates made once per
// process under $TAVIK_ROOT, one server per object (killed by its
// destructor).
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/child.h"

namespace tavik::test {

inline std::string scriptHttps() { return std::string(TAVIK_SOURCE_DIR) + "/testsupport/serveur_https.py"; }

// Host path of the folder holding ca.pem, autreca.pem and the server
// certificates good, wronghost, expired, untrusted.
inline const std::string& pkiHttps()
{
    static const std::string dir = [] {
        const std::string d = rootPath() + "/pki";
        int rc = -1;
        runProgram({"/usr/bin/python3", scriptHttps(), "pki", d}, &rc, 60000);
        return d;
    }();
    return dir;
}

class ServeurHttps {
public:
    // mode "echo" or "portail"; cert one of pkiHttps(); user and password
    // required by the portal when user is not empty.
    ServeurHttps(const std::string& mode, const std::string& cert, const std::string& user = "",
                 const std::string& motDePasse = "")
    {
        static int n = 0;
        dir_ = rootPath() + "/https" + std::to_string(::getpid()) + "_" + std::to_string(++n);
        ::mkdir(dir_.c_str(), 0700);
        const std::string pki = pkiHttps();
        if (!motDePasse.empty()) ::setenv("TAVIK_TEST_MDP", motDePasse.c_str(), 1);
        std::vector<std::string> argv{"/usr/bin/python3", scriptHttps(), "serve", pki, dir_, mode, cert};
        if (!user.empty()) argv.push_back(user);
        pid_ = startProgram(argv, &fd_);
        ::unsetenv("TAVIK_TEST_MDP");
        port_ = std::atoi(readLine(fd_, 20000).c_str());
    }
    ~ServeurHttps()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            waitChild(pid_, 10000);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    ServeurHttps(const ServeurHttps&) = delete;
    ServeurHttps& operator=(const ServeurHttps&) = delete;

    int port() const { return port_; }
    // Host path of the server's own folder (requetes.jsonl, part_N.bin, refus.json).
    const std::string& dir() const { return dir_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int port_ = 0;
    std::string dir_;
};

}  // namespace tavik::test
