// Helpers of the Trox tests: runs in the test's process (its console
// captured), files under the test's root by their Windows paths, and the
// independent references (Python, unzip, find, the sqlite3 shell).
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "tools/trox/Trox.h"

namespace trox::test {

struct Resultat {
    int code = 0;
    std::string console;  // Windows-1252, as the tests' literals
};

// Runs one command line of Windows-1252 arguments in this process.
inline Resultat lance(const std::vector<std::string>& args)
{
    Resultat r;
    std::vector<WStr> w;
    for (const std::string& a : args) w.push_back(fromSys(a));
    std::string utf8;
    etat().console = [&utf8](std::string_view t) { utf8 += t; };
    r.code = Trox(w);
    etat().console = nullptr;
    r.console = sys::fromUtf8(utf8);
    return r;
}

inline std::string hote(const std::string& chemin) { return sys::hostPath(chemin); }

inline void ecrit(const std::string& chemin, const std::string& octets)
{
    const std::string h = sys::hostPath(chemin);
    ASSERT_FALSE(h.empty()) << chemin;
    tavik::test::writeHostFile(h, octets);
}

inline std::string lit(const std::string& chemin)
{
    std::string b;
    sys::readFile(chemin, b);
    return b;
}

// A program's output (argv[0] its path); the exit code in *code.
inline std::string programme(const std::vector<std::string>& argv, int* code = nullptr)
{
    int rc = -1;
    std::string out = tavik::test::runProgram(argv, &rc, 120000);
    if (code) *code = rc;
    return out;
}

inline std::string python(const std::string& script, const std::vector<std::string>& args = {}, int* code = nullptr)
{
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return programme(argv, code);
}

// The lines of a text, without empty ones.
inline std::vector<std::string> lignes(const std::string& texte)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < texte.size()) {
        size_t j = texte.find('\n', i);
        if (j == std::string::npos) j = texte.size();
        std::string l = texte.substr(i, j - i);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) out.push_back(l);
        i = j + 1;
    }
    return out;
}

inline bool contient(const std::string& texte, const std::string& morceau)
{
    return texte.find(morceau) != std::string::npos;
}

// The lines of the console that are neither reports nor errors (they
// begin with "'").
inline std::vector<std::string> listees(const std::string& console)
{
    std::vector<std::string> out;
    for (const std::string& l : lignes(console))
        if (l[0] != '\'') out.push_back(l);
    return out;
}

}  // namespace trox::test
