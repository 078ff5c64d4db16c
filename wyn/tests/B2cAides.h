// The BASIC side of a test played by basicrun while the console host runs
// a LISP script with the test plug-in loaded (in this process): the calls
// basicrun printed, and the expected bytes built by Python's struct
// (heads big-endian, doubles little-endian, keys in the plug-in's order).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"

namespace b2ctest {

// One line of basicrun: NAME statut=S resultat=R lg_sortie=N sortie=HEX.
struct Appel {
    std::string nom;
    long statut = 0;
    unsigned long resultat = 0;
    std::string sortie;  // hexadecimal
};

struct Tour {
    std::vector<Appel> appels;
    std::string lignes;   // basicrun's output as it is
    std::string console;  // what the console printed (Windows-1252)
    std::string dossier;  // the folder of the BASIC script

    // The n-th call of that name (0 the first); an empty one when absent.
    Appel appel(const std::string& nom, int n = 0) const
    {
        for (const Appel& a : appels)
            if (a.nom == nom && n-- == 0) return a;
        ADD_FAILURE() << "pas d'appel " << nom << " dans\n" << lignes;
        return {};
    }
    // What (tag "X" v) printed.
    std::string tag(const std::string& x) const { return wyntest::tag(console, x); }
};

inline int& serie()
{
    static int n = 0;
    return n;
}

// A folder of its own for the test's files.
inline std::string dossierTest()
{
    const std::string d = "C:\\B2C" + std::to_string(++serie());
    sys::createDirectories(d);
    return d;
}

// The BASIC script (UTF-8 written from the test's Windows-1252) played as
// the runtime started by the LISP script; options go to the console.
inline Tour tour(const std::string& basic, const std::string& lisp, const std::vector<std::string>& options = {})
{
    Tour t;
    t.dossier = dossierTest();
    const std::string bas = t.dossier + "\\tour.bas", txt = t.dossier + "\\tour.txt";
    EXPECT_TRUE(sys::replaceFile(bas, sys::toUtf8(basic)));
    EXPECT_EQ(sets_ini("tavik", "BASIC2C", "L", "cmd_b2c", ("ACAD.exe " + bas + " -o " + txt).c_str()), 1);
    t.console = wyntest::console(wyntest::kTag + lisp, options);
    sys::readFile(txt, t.lignes);
    std::istringstream in(t.lignes);
    for (std::string l; std::getline(in, l);) {
        Appel a;
        std::istringstream mots(l);
        std::string m;
        mots >> a.nom;
        while (mots >> m) {
            if (m.rfind("statut=", 0) == 0) a.statut = std::stol(m.substr(7));
            else if (m.rfind("resultat=", 0) == 0) a.resultat = std::stoul(m.substr(9));
            else if (m.rfind("sortie=", 0) == 0) a.sortie = m.substr(7);
        }
        t.appels.push_back(a);
    }
    return t;
}

// Helpers of the Python code: be16, be32 (big-endian), dbl (a little-endian
// double), txt (Windows-1252, padded with blanks to n), elem (a list
// element), liste (a result list as the bridge writes it: count of the
// bytes used plus one, FE FE, elements, a zero), cle (an 8-byte key from
// its three words), out (prints a name and the bytes' hexadecimal).
inline const std::string kPrelude =
    "import struct, sys, math, re\n"
    "def be16(v): return struct.pack('>h' if v < 0 else '>H', v)\n"
    "def be32(v): return struct.pack('>i' if v < 0 else '>I', v)\n"
    "def dbl(v): return struct.pack('<d', v)\n"
    "def txt(s, n=None):\n"
    "    b = s.encode('cp1252')\n"
    "    return b if n is None else b.ljust(n, b' ')\n"
    "def elem(code, data): return be16(code) + struct.pack('>H', len(data) + 4) + data\n"
    "def liste(*e):\n"
    "    corps = b''.join(e)\n"
    "    return struct.pack('>H', len(corps) + 5) + b'\\xfe\\xfe' + corps + b'\\x00'\n"
    "def cle(m1, m2, m3): return struct.pack('<HHI', m1, m2, m3)\n"
    "def out(nom, b): print(nom, b.hex())\n";

// The bytes the Python code gives out, by name (hexadecimal).
inline std::map<std::string, std::string> python(const std::string& code, const std::vector<std::string>& args = {})
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", kPrelude + code};
    argv.insert(argv.end(), args.begin(), args.end());
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(argv, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    std::map<std::string, std::string> m;
    std::istringstream in(sortie);
    for (std::string nom, hex; in >> nom;) {
        std::getline(in, hex);
        if (!hex.empty() && hex[0] == ' ') hex.erase(0, 1);
        m[nom] = hex;
    }
    return m;
}

// A basicrun script with numbered lines: each call gives its line's number,
// for the "r:" key of later calls.
struct Script {
    std::string texte;
    int lignes = 0;
    int operator()(const std::string& ligne)
    {
        texte += ligne + "\n";
        return ++lignes;
    }
    static std::string cle(int ligne) { return "r:" + std::to_string(ligne) + ":0:8"; }
};

// The 8-byte key an output begins with, in hexadecimal.
inline std::string cle(const Appel& a)
{
    return a.sortie.substr(0, 16);
}

}  // namespace b2ctest
