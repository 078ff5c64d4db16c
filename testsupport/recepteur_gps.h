// A GPS receiver on a serial port for the tests: a pseudo-terminal pair
// made by socat, the port side linked at $TAVIK_ROOT/dev/com<n> (where the
// platform maps "COMn"), the other side fed by a thread with the sentences
// given, over and over, every ms milliseconds. nmea() closes a sentence
// with its checksum.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/child.h"

namespace tavik::test {

// "$" + body + "*" + its checksum.
inline std::string nmea(const std::string& corps)
{
    unsigned x = 0;
    for (char c : corps) x ^= static_cast<unsigned char>(c);
    char h[4];
    std::snprintf(h, sizeof h, "%02X", x);
    return "$" + corps + "*" + h;
}

class RecepteurGps {
public:
    explicit RecepteurGps(int n)
    {
        const std::string dev = rootPath() + "/dev";
        ::mkdir(dev.c_str(), 0700);
        port_ = dev + "/com" + std::to_string(n);
        autre_ = dev + "/feed" + std::to_string(n);
        pid_ = startProgram({"/usr/bin/socat", "pty,raw,echo=0,link=" + port_, "pty,raw,echo=0,link=" + autre_});
        for (int i = 0; i < 500 && (access(port_.c_str(), F_OK) || access(autre_.c_str(), F_OK)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fd_ = ::open(autre_.c_str(), O_RDWR | O_NOCTTY);
    }
    ~RecepteurGps()
    {
        arrete();
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            waitChild(pid_, 10000);
        }
    }
    RecepteurGps(const RecepteurGps&) = delete;
    RecepteurGps& operator=(const RecepteurGps&) = delete;
    bool pret() const { return fd_ >= 0; }
    void envoie(std::vector<std::string> lignes, int ms = 40)
    {
        arrete();
        fin_ = false;
        fil_ = std::thread([this, lignes, ms] {
            while (!fin_) {
                for (const std::string& l : lignes) {
                    const std::string t = l + "\r\n";
                    if (::write(fd_, t.data(), t.size()) < 0) return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
        });
    }
    void arrete()
    {
        fin_ = true;
        if (fil_.joinable()) fil_.join();
    }

private:
    std::string port_, autre_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread fil_;
    std::atomic<bool> fin_{true};
};

}  // namespace tavik::test
