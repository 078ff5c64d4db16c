// The file sort against coreutils' sort (LC_ALL=C, stable, with -r for
// the descending order) on generated files, with the sort's own rules:
// lines of two bytes or fewer dropped, every line written with one LF.
#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/fault.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/sort/tri_de_fichier.h"

namespace {

using tavik::test::readHostFile;
using tavik::test::runProgram;
using tavik::test::writeHostFile;

const std::string kDossier = "C:\\TRI";

std::string ecrit(const std::string& nom, const std::string& octets)
{
    const std::string win = kDossier + "\\" + nom;
    writeHostFile(sys::hostPath(kDossier) + "/" + nom, octets);
    return win;
}

// What `LC_ALL=C sort -s [-r] [-u]` makes of the lines that the file sort
// keeps (those of more than two bytes, the last one ended by a LF).
std::string parSort(const std::string& octets, bool inverse, bool unique)
{
    std::string gardees;
    size_t p = 0;
    while (p < octets.size()) {
        size_t f = octets.find('\n', p);
        if (f == std::string::npos) f = octets.size();
        if (f - p > 2) gardees += octets.substr(p, f - p) + "\n";
        p = f + 1;
    }
    const std::string entree = sys::hostPath(kDossier) + "/entree.txt";
    writeHostFile(entree, gardees);
    std::vector<std::string> argv = {"/usr/bin/env", "LC_ALL=C", "sort", "-s"};
    if (inverse) argv.push_back("-r");
    if (unique) argv.push_back("-u");
    argv.push_back(entree);
    int code = -1;
    std::string sortie = runProgram(argv, &code);
    EXPECT_EQ(code, 0);
    return sortie;
}

std::string lignesAuHasard(std::mt19937& g, int n, int alphabet)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        const int l = static_cast<int>(g() % 8);
        for (int k = 0; k < l; ++k) {
            // Bytes of both halves, CR included; no LF and no NUL.
            unsigned char c = static_cast<unsigned char>(1 + g() % static_cast<unsigned>(alphabet));
            if (c == '\n') c = 0xE9;
            s.push_back(static_cast<char>(c));
        }
        s.push_back('\n');
    }
    return s;
}

}  // namespace

TEST(TriDeFichier, AgainstCoreutilsSort)
{
    std::mt19937 g(99);
    for (int tour = 0; tour < 7; ++tour) {
        SCOPED_TRACE(tour);
        // Small alphabets give many duplicates; 255 takes every byte. The
        // last file is large enough to be sorted in slices and merged.
        std::string texte = tour == 6 ? lignesAuHasard(g, 150000, 16) : lignesAuHasard(g, 400 + 300 * tour, tour % 2 ? 4 : 255);
        if (tour == 2) texte.pop_back();  // the last line without its LF
        for (const int mode : {1, -1, 2, -2}) {
            SCOPED_TRACE(mode);
            const std::string f = ecrit("t.txt", texte);
            const int n = tri_de_fichier(f.c_str(), mode, 0);
            const std::string attendu = parSort(texte, mode < 0, mode == 2 || mode == -2);
            EXPECT_EQ(readHostFile(sys::hostPath(f)), attendu);
            EXPECT_EQ(n, static_cast<int>(std::count(attendu.begin(), attendu.end(), '\n')));
            EXPECT_EQ(readHostFile(sys::hostPath(kDossier + "\\t.bak")), texte);
        }
    }
}

TEST(TriDeFichier, EdgeCases)
{
    struct Cas {
        const char* quoi;
        std::string entree;
        int mode, unique, resultat;
        std::string sortie;  // empty: the file is left as it was
    };
    const Cas cas[] = {
        {"one long line and an empty one", "une longue ligne\n\n", 1, 0, 1, ""},
        {"fewer than 5 bytes", "ab\nc", 1, 0, 1, ""},
        {"short lines disappear", "zzz\n\nab\nx\n  \naaa\n", 1, 0, 2, "aaa\nzzz\n"},
        {"CR kept except on a last line without line end", "ccc\r\nbbb\r\naaa", 1, 0, 3,
         "aaa\nbbb\r\nccc\r\n"},
        {"unique flag with mode 1", "bbb\naaa\nbbb\n", 1, 1, 2, "aaa\nbbb\n"},
        {"duplicates kept", "bbb\naaa\nbbb\n", 1, 0, 3, "aaa\nbbb\nbbb\n"},
        {"mode -2: distinct lines descending", "bbb\naaa\nbbb\nccc\n", -2, 0, 3,
         "ccc\nbbb\naaa\n"},
        {"a NUL ends a line", std::string("bbbb\0aaaa\n", 10), 1, 0, 2, "aaaa\nbbbb\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::string f = ecrit("e.txt", c.entree);
        EXPECT_EQ(tri_de_fichier(f.c_str(), c.mode, c.unique), c.resultat);
        EXPECT_EQ(readHostFile(sys::hostPath(f)), c.sortie.empty() ? c.entree : c.sortie);
    }
    EXPECT_EQ(tri_de_fichier("C:\\TRI\\absent.txt", 1, 0), 1);
}

TEST(TriDeFichier, BinaryRecords)
{
    std::mt19937 g(3);
    std::string octets(100, '\0');
    for (char& c : octets) c = static_cast<char>(g() % 4);  // with duplicates
    std::vector<std::string> recs;
    for (size_t p = 0; p + 8 <= 100; p += 8) recs.push_back(octets.substr(p, 8));
    for (const int mode : {8, -8}) {
        const std::string f = ecrit("b.bin", octets);
        EXPECT_EQ(tri_de_fichier(f.c_str(), mode, 0), 12);
        std::vector<std::string> attendu = recs;
        std::stable_sort(attendu.begin(), attendu.end());  // std::string compares bytes unsigned
        if (mode < 0) std::reverse(attendu.begin(), attendu.end());
        std::string joint;
        for (const auto& r : attendu) joint += r;
        EXPECT_EQ(readHostFile(sys::hostPath(f)), joint);  // the last 4 bytes dropped
    }
    // With the unique flag, duplicates go.
    const std::string f = ecrit("u.bin", std::string("AAAABBBBAAAACCCC"));
    EXPECT_EQ(tri_de_fichier(f.c_str(), 4, 1), 3);
    EXPECT_EQ(readHostFile(sys::hostPath(f)), "AAAABBBBCCCC");
}

TEST(TriDeFichier, RefusedDuplicatesArePrintedInFileOrder)
{
    const std::string f = ecrit("d.txt", "bbb\naaa\nbbb\nccc\naaa\nbbb\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(tri_de_fichier(f.c_str(), 2, 0), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nEliminé : bbb \nEliminé : aaa \nEliminé : bbb ");
    EXPECT_EQ(readHostFile(sys::hostPath(f)), "aaa\nbbb\nccc\n");
}

TEST(TriDeFichier, AFailedRewriteLeavesTheFileWhole)
{
    const std::string texte = "ccc\nbbb\naaa\n";
    for (int n = 1;; ++n) {
        const std::string f = ecrit("f.txt", texte);
        sys::fault::failCall(n, ENOSPC);
        const int r = tri_de_fichier(f.c_str(), 1, 0);
        const bool tire = sys::fault::clear();
        const std::string apres = readHostFile(sys::hostPath(f));
        EXPECT_EQ(apres, r == 3 ? "aaa\nbbb\nccc\n" : texte) << n;
        if (r != 3) {
            EXPECT_EQ(r, -1) << n;
        }
        if (!tire) break;
    }
}
