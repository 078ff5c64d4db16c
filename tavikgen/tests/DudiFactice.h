// The fake cadastral web service of dudi_factice.py on loopback, for the
// tests of the service dialog and of what uses it: started on a free port
// with its request log in a folder, killed by the destructor.
#pragma once

#include <csignal>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "testsupport/child.h"

namespace dudi {

class Factice {
public:
    // journal: host folder of the request log (requetes.jsonl).
    explicit Factice(const std::string& journal) : journal_(journal)
    {
        pid_ = tavik::test::startProgram(
            {"/usr/bin/python3", "-u", std::string(TAVIK_SOURCE_DIR) + "/tavikgen/tests/dudi_factice.py", journal_},
            &fd_);
        if (pid_ <= 0) return;
        port_ = tavik::test::readLine(fd_, 20000);
        while (!port_.empty() && (port_.back() == '\n' || port_.back() == '\r')) port_.pop_back();
    }
    ~Factice()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            tavik::test::waitChild(pid_, 10000);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    Factice(const Factice&) = delete;
    Factice& operator=(const Factice&) = delete;

    bool pret() const { return pid_ > 0 && !port_.empty(); }
    // "http://127.0.0.1:<port>/".
    std::string base() const { return "http://127.0.0.1:" + port_ + "/"; }
    const std::string& port() const { return port_; }
    // What the service heard, through Python's json parser: one line per
    // request kept by the filter expression (r: the request).
    std::string heard(const std::string& expression) const
    {
        int rc = -1;
        return tavik::test::runProgram(
            {"/usr/bin/python3", "-c",
             "import json,sys\nfor l in open(sys.argv[1] + '/requetes.jsonl'):\n r = json.loads(l)\n v = " +
                 expression + "\n if v: print(v)",
             journal_},
            &rc);
    }

private:
    std::string journal_, port_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace dudi
