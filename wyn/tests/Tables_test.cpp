// The BASIC keyed tables, style-table sets and file sorts through the
// console host and basicrun; the sorted files against LC_ALL=C sort.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/B2cAides.h"
#include "wyn/tests/StylesAides.h"

namespace {

// Each case writes its input files, builds a script of BASIC calls, one per line, and hands it to
// b2ctest::tour, which gives back one record per call with a status and an output in hex. A call
// reaches the tables, sets and vectors made by earlier ones through r: arguments, which begin with
// the line number of the call whose output they take. The checks then pick the records by the same
// line numbers, so the order of a script's lines ties the r: arguments and the expectations
// together.
std::string octets(const std::string& hex)
{
    std::string o;
    // "4142" gives "AB". The bound i + 1 drops an odd last digit, and stoi throws on a pair that
    // does not start as a hex number.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) o += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return o;
}

// Takes a host path, since sort is a host program. In the C locale bytes are compared by value:
// capitals come before small letters, and the \xe9 line comes last.
std::string trie_c(const std::string& chemin)
{
    int rc = -1;
    const std::string s = tavik::test::runProgram({"/usr/bin/env", "LC_ALL=C", "sort", chemin}, &rc);
    // A failed sort marks the test but still returns its text, so the later comparison fails too.
    EXPECT_EQ(rc, 0) << s;
    return s;
}

TEST(Tables, KeyedTablesSetsAndSorts)
{
    const std::string d = b2ctest::dossierTest();
    ASSERT_TRUE(sys::replaceFile(d + "\\texte.txt", "poire\nabricot\nZebre\nbanane\n\xe9t\xe9\nAbc\n"));
    // Four records of six bytes, the newline counted, so a sort by records of 6 and a sort by
    // lines must give the same file.
    ASSERT_TRUE(sys::replaceFile(d + "\\fixe.bin", "zz001\nab002\nAB003\nab001\n"));
    const std::string texte = sys::hostPath(d + "\\texte.txt"), fixe = sys::hostPath(d + "\\fixe.bin");
    // Computed before the script runs: FTRIE sorts the files in place, and the unsorted input is
    // then gone.
    const std::string attendu_texte = trie_c(texte), attendu_fixe = trie_c(fixe);
    stylestest::ecrit("T72.WAU", stylestest::crlf({"N,1,5,P1", "S,1,3,CHENE,P1{TIT!un}", "S,2,4,HETRE,P1",
                                                    "L,1,2,ROUTE"}));
    const std::string k = " r:1:0:8 ", w = " r:21:8:8 ";
    // A line added or removed here shifts the r: numbers and the expectations for the lines after
    // it.
    const b2ctest::Tour t = b2ctest::tour(
        "TBLINIT 7 \"CLES|10,20\"\n"                                   // 1
        "TBLINIT 7 \"AUTRE|10|20\"\n"                                  // 2
        "TBLWRITE -1" + k + "\"CLE_B     DATA_B\"\n"                   // 3
        "TBLWRITE -1" + k + "\"CLE_A     DATA_A\"\n"                   // 4
        "TBLWRITE -1 r:2:0:8 \"CLE_X     zzz\"\n"                      // 5
        "TBLPOS -1" + k + "l:-1\n"                                     // 6
        "TBLPOS 0" + k + "l:-1\n"                                      // 7
        "TBLREAD 5" + k + "\n"                                         // 8
        "TBLCHR 0" + k + "\"CLE_B     \"\n"                            // 9
        "TBLPOS 1" + k + "l:2\n"                                       // 10
        "TBLLISTE 0" + k + "\n"                                        // 11
        "TBLEDEL 1" + k + "\n"                                         // 12
        "TBLREAD 1" + k + "\n"                                         // 13
        "TBLLOC 9 \"cles\"\n"                                          // 14
        "TBLDEL 0" + k + "\n"                                          // 15
        "TBLREAD 2" + k + "\n"                                         // 16
        "TBLINIT 0 \"ab\"\n"                                           // 17
        "TBLINIT 0 \"abc\"\n"                                          // 18
        "FTRIE 0 \"" + d + "\\texte.txt\"\n"                           // 19
        "FTRIE 6 \"" + d + "\\fixe.bin\"\n"                            // 20
        "WAULOAD 0 \"C:\\WAU\\T72.WAU\"\n"                             // 21
        "WAUCHR 10002" + w + "\"CHENE\"\n"                             // 22
        "WAUCHR 2" + w + "\"CHENE{TIT\"\n"                             // 23
        "WAUDEL 2" + w + "\n"                                          // 24
        "WAUCHR 2" + w + "\"CHENE\"\n"                                 // 25
        "WAUDEL 1" + w + "\n"                                          // 26
        "WAUCHR 2" + w + "\"CHENE\"\n"                                 // 27
        "WAUEXIST 0 \"c:/wau/t72\"\n"                                         // 28
        "TBLDEL 0 r:2:0:8\n"                                          // 29
        "RETACAD 0\n",
        "(S_B2C)\n");
    SCOPED_TRACE(t.console + t.lignes);
    // The last call looked at is number 29; with fewer records, at() below would throw.
    ASSERT_GE(t.appels.size(), 29u);
    // Script lines count from 1, the records from 0.
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    auto sortie = [&](int ligne) { return octets(t.appels.at(static_cast<size_t>(ligne - 1)).sortie); };

    EXPECT_EQ(statut(1), 7);
    EXPECT_EQ(sortie(1).size(), 8u);
    EXPECT_EQ(statut(2), 7);
    // Key then data, at the table's lengths (the data zero-padded to 20).
    EXPECT_EQ(sortie(3), "CLE_B     DATA_B" + std::string(14, '\0'));
    const int b = statut(3), a = statut(4);
    EXPECT_NE(a, b);
    // A second bar ends the numbers: data length 0.
    EXPECT_EQ(sortie(5), "CLE_X     ");
    // CLE_A was written second, so its place comes from the key and not from the order of writing.
    EXPECT_EQ(statut(6), a);  // the first in key order
    EXPECT_EQ(statut(7), b);  // the last
    EXPECT_EQ(statut(8), -1);
    EXPECT_EQ(sortie(8), "");
    EXPECT_EQ(statut(9), b);
    EXPECT_EQ(statut(10), b);
    EXPECT_EQ(statut(11), 2);
    EXPECT_EQ(statut(12), 1);
    EXPECT_EQ(statut(13), -1);
    EXPECT_EQ(statut(14), 9);
    EXPECT_EQ(sortie(14), sortie(1));
    EXPECT_EQ(statut(15), 1);
    EXPECT_EQ(statut(16), -2);  // the key names nothing any more
    // Two refusals told apart: -2 for the two-letter text, -3 for three letters with no lengths
    // after them.
    EXPECT_EQ(statut(17), -2);
    EXPECT_EQ(statut(18), -3);

    EXPECT_EQ(statut(19), 6);
    std::string lu;
    ASSERT_TRUE(sys::readFile(d + "\\texte.txt", lu));
    EXPECT_EQ(lu, attendu_texte);
    EXPECT_EQ(statut(20), 4);
    ASSERT_TRUE(sys::readFile(d + "\\fixe.bin", lu));
    EXPECT_EQ(lu, attendu_fixe);

    EXPECT_EQ(statut(21), 0);
    EXPECT_EQ(statut(22), 1);
    EXPECT_EQ(statut(23), 1);
    const std::string r = sortie(23);
    // The name, the colour and planes, the type, then the zone text for
    // the key with its zero.
    ASSERT_GT(r.size(), 100u);
    // The name fills nine bytes, padded with blanks.
    EXPECT_EQ(r.substr(0, 9), "CHENE    ");
    // The length is given because the string would otherwise end at the zero byte. The 3 is the
    // one in S,1,3,CHENE.
    EXPECT_EQ(r.substr(9, 2), std::string("\x03\x00", 2));
    // Offset 98 is the last byte of the fixed part; the zone text begins at 99.
    EXPECT_EQ(static_cast<unsigned char>(r[98]), 2u);
    EXPECT_NE(r.substr(99).find("un"), std::string::npos);
    EXPECT_EQ(r.back(), '\0');
    EXPECT_EQ(sortie(22).size(), 100u);
    EXPECT_EQ(statut(24), 2);
    EXPECT_EQ(statut(25), -1);
    EXPECT_GE(statut(26), 1);
    EXPECT_EQ(statut(27), -2);
    EXPECT_EQ(statut(28), 1);
    // Asked with small letters, forward slashes and no extension, the call answers with the full
    // name, 14 characters long. What follows it is not compared.
    EXPECT_EQ(sortie(28).substr(0, 14), "C:\\WAU\\T72.WAU");
    EXPECT_EQ(statut(29), 1);
}

// A sort whose write is refused (the file size limited in a child): -1 and
// the source whole under its own name, nothing left beside it.
TAVIK_CHILD(triDisquePlein)
{
    // The signal's default action would kill the process; ignored, the write past the limit
    // returns an error that the sort can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Above what the bridge's shared memory needs, below the file to sort.
    const rlimit limite{4000000, 4000000};
    // The limit holds for the whole process, and the hard limit is lowered too, which is why this
    // runs in a child. Status 3 fails the parent's check on rc.
    if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) return 3;
    b2ctest::serie() = 100;  // the script's folder apart from the parent's
    const b2ctest::Tour t = b2ctest::tour("FTRIE 0 \"" + args.at(0) + "\"\nRETACAD 0\n", "(S_B2C)\n");
    // The parent sees the result only through this output, where it looks for the FTRIE status.
    std::printf("%s\n%s", t.lignes.c_str(), t.console.c_str());
    return 0;
}

TEST(Tables, FileSortRefusedWriteKeepsTheSource)
{
    const std::string d = b2ctest::dossierTest();
    std::string texte;
    // 7919 shares no factor with 200000, so each number from 0 to 199999 comes once, out of order:
    // 0, 7919, 15838. The largest product, 1583792081, still fits an int.
    for (int i = 0; i < 200000; ++i) texte += "ligne " + std::to_string((i * 7919) % 200000) + " du fichier a trier\n";
    // Must stay above the child's limit of 4000000 bytes, or the write would succeed and the case
    // would prove nothing.
    ASSERT_GT(texte.size(), 5000000u);
    const std::string f = d + "\\gros.txt";
    ASSERT_TRUE(sys::replaceFile(f, texte));
    int rc = -1;
    const std::string out = tavik::test::runChild("triDisquePlein", {f}, &rc);
    SCOPED_TRACE(out);
    ASSERT_EQ(rc, 0);
    // The blank after -1 keeps a status such as -10 from matching.
    EXPECT_NE(out.find("FTRIE statut=-1 "), std::string::npos);
    std::string lu;
    ASSERT_TRUE(sys::readFile(f, lu));
    EXPECT_EQ(lu, texte);
    std::vector<std::string> noms;
    for (const sys::DirEntry& e : sys::findFiles(d + "\\*")) noms.push_back(e.name);
    // The whole listing is compared, so the test folder has to start empty.
    EXPECT_EQ(noms, std::vector<std::string>{"gros.txt"});
}

// Status 1 of WAULOAD and WAUINSER makes the set the current one (the
// general variable WAU, read back by VARREAD); freeing it clears it.
TEST(Tables, StyleSetMadeCurrent)
{
    stylestest::ecrit("C72.WAU", stylestest::crlf({"N,1,5,P1", "S,1,3,CHENE,P1"}));
    stylestest::ecrit("D72.WAU", stylestest::crlf({"N,1,5,P2", "L,1,2,ROUTE"}));
    stylestest::ecrit("E72.WAU", stylestest::crlf({"S,2,4,HETRE,P2"}));
    stylestest::ecrit("F72.WAU", stylestest::crlf({"S,3,4,FRENE,P2"}));
    const b2ctest::Tour t = b2ctest::tour(
        "VARREAD 0 \"WAU\"\n"                                   // 1
        "WAULOAD 0 \"C:\\WAU\\C72.WAU\"\n"                       // 2
        "VARREAD 0 \"WAU\"\n"                                   // 3
        "WAULOAD 1 \"C:\\WAU\\C72.WAU\"\n"                       // 4
        "VARREAD 0 \"WAU\"\n"                                   // 5
        "WAULOAD 0 \"C:\\WAU\\D72.WAU\"\n"                       // 6
        "VARREAD 0 \"WAU\"\n"                                   // 7
        "WAUINSER 0 r:6:8:8 \"C:\\WAU\\E72.WAU\"\n"              // 8
        "VARREAD 0 \"WAU\"\n"                                   // 9
        "WAUINSER 1 r:6:8:8 \"C:\\WAU\\F72.WAU\"\n"              // 10
        "VARREAD 0 \"WAU\"\n"                                   // 11
        "WAUINSER 1 r:4:8:8 \"C:\\WAU\\ABSENT72.WAU\"\n"         // 12
        "VARREAD 0 \"WAU\"\n"                                   // 13
        "WAUCHR 2 r:6:8:8 \"HETRE\"\n"                           // 14
        "WAUDEL 0 r:6:8:8\n"                                      // 15
        "VARREAD 0 \"WAU\"\n"                                   // 16
        "RETACAD 0\n",
        "(S_B2C)(S_WauLayerColor 1)\n");
    SCOPED_TRACE(t.console + t.lignes);
    ASSERT_GE(t.appels.size(), 16u);
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    auto sortie = [&](int ligne) { return octets(t.appels.at(static_cast<size_t>(ligne - 1)).sortie); };
    // Cuts the variable at its first zero byte; without one, find gives npos and the whole output
    // is kept.
    auto courant = [&](int ligne) {
        const std::string s = sortie(ligne);
        return s.substr(0, s.find('\0'));
    };
    EXPECT_LE(statut(1), 0);
    EXPECT_EQ(sortie(1), "");
    EXPECT_EQ(statut(2), 0);
    EXPECT_EQ(sortie(3), "");  // status 0 leaves the current set alone
    EXPECT_EQ(statut(4), 1);
    EXPECT_EQ(courant(5), "C:\\WAU\\C72.WAU");
    EXPECT_EQ(courant(7), "C:\\WAU\\C72.WAU");
    EXPECT_EQ(statut(8), 0);
    EXPECT_EQ(courant(9), "C:\\WAU\\C72.WAU");
    EXPECT_EQ(statut(10), 1);
    // The set that received the insertion becomes current, under its own file name and not that of
    // F72.
    EXPECT_EQ(courant(11), "C:\\WAU\\D72.WAU");
    EXPECT_EQ(statut(12), 0);  // a file not found changes nothing
    EXPECT_EQ(courant(13), "C:\\WAU\\D72.WAU");
    EXPECT_EQ(statut(14), 2);  // the inserted file's symbol, number 2, is in the set
    EXPECT_GE(statut(15), 1);
    EXPECT_EQ(sortie(16), "");  // the freed set is no longer current
    // The LISP style functions read the same variable: none after the free.
    EXPECT_NE(t.console.find("Pas de wau Courante"), std::string::npos);
}

}  // namespace

namespace {

// A script with numbered lines, for the r: of later calls.
struct Script {
    std::string texte;
    int lignes = 0;
    // Returns the number of the line just added, counted from 1, good both for cle and for the
    // statut and sortie lookups. The text must hold no newline, or the count would drift from the
    // script.
    int operator()(const std::string& ligne)
    {
        texte += ligne + "\n";
        return ++lignes;
    }
    // Points at the first 8 bytes of that line's output, where the calls used here leave their
    // key.
    static std::string cle(int ligne) { return " r:" + std::to_string(ligne) + ":0:8 "; }
};

TEST(Tables, VectorSortsAndResults)
{
    Script s;
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int c = s("VCINIT 1 \"L|*|1\"");
    int v[3];
    // Rising x gives v[1], v[2], v[0] (1, 3, 5), and falling z gives the same order (3, 2, 1).
    const int x[3] = {5, 1, 3}, z[3] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        v[i] = s("VADD 52" + Script::cle(c));
        const std::string xs = std::to_string(x[i]), x2 = std::to_string(x[i] + 1), zs = std::to_string(z[i]);
        s("VWRITE 10" + Script::cle(v[i]) + "f:" + xs + " f:0 f:" + zs);
        s("VWRITE 11" + Script::cle(v[i]) + "f:" + x2 + " f:0 f:" + zs);
    }
    const int r1 = s("VTRIE 2" + Script::cle(c) + "\"X1\"");
    const int p1 = s("VTRIPOS 1" + Script::cle(r1));
    const int p3 = s("VTRIPOS 3" + Script::cle(r1));
    const int p4 = s("VTRIPOS 4" + Script::cle(r1));
    const int inv = s("VTRIE -2" + Script::cle(c) + "\"X1\"");
    const int r2 = s("VTRIE -2" + Script::cle(c) + "\"ZB\"");
    const int q1 = s("VTRIPOS 1" + Script::cle(r2));
    const int q3 = s("VTRIPOS 3" + Script::cle(r2));
    const int d1 = s("VTRIDEL 5" + Script::cle(r1));
    const int d2 = s("VTRIPOS 1" + Script::cle(r1));
    const int d3 = s("VTRIDEL 5" + Script::cle(r2));
    const int m0 = s("VTRIE 0" + Script::cle(c) + "\"X1\"");
    const int m1 = s("VTRIE 1" + Script::cle(c) + "\"X1\"");
    const int e1 = s("VTRIECRX 0" + Script::cle(c) + "\"   \"");
    const int e2 = s("VTRIECRX 0" + Script::cle(c) + "\"X1 \"");
    s("RETACAD 0");
    const b2ctest::Tour t = b2ctest::tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(s.texte + t.lignes);
    ASSERT_GE(t.appels.size(), static_cast<size_t>(e2));
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    // Left in hex here: the outputs are compared with one another or with a hex text.
    auto sortie = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).sortie; };
    EXPECT_EQ(statut(r1), 3);
    EXPECT_EQ(statut(p1), 1);
    // VTRIPOS puts out the same key that VADD gave for the vector, so equal outputs mean the same
    // vector.
    EXPECT_EQ(sortie(p1), sortie(v[1]));  // X1 = 1
    EXPECT_EQ(sortie(p3), sortie(v[0]));  // X1 = 5
    // Only three vectors were sorted; a position without a vector gives minus the position asked.
    EXPECT_EQ(statut(p4), -4);
    EXPECT_EQ(statut(inv), -4);  // no X1_INV key
    EXPECT_EQ(statut(r2), 3);
    EXPECT_EQ(sortie(q1), sortie(v[1]));  // Z 3 first
    EXPECT_EQ(sortie(q3), sortie(v[0]));
    EXPECT_EQ(statut(d1), 5);
    // The freed result gives -2 whatever the position; a missing position 1 in a live result would
    // give -1.
    EXPECT_EQ(statut(d2), -2);
    EXPECT_EQ(statut(d3), 5);
    // Mode 0 is refused, while mode 1 sorts the same three vectors by the same field.
    EXPECT_EQ(statut(m0), -5);
    EXPECT_EQ(statut(m1), 3);
    EXPECT_EQ(statut(e1), 0);  // ten vectors or fewer: no cells
    // Eight zero bytes in hex: a null key, since nothing was made.
    EXPECT_EQ(sortie(e1), "0000000000000000");
    EXPECT_EQ(statut(e2), -3);
}

// A sort result names vectors that no BASIC key named before (a layer's
// copy): once their layer is emptied, every position is gone and the
// result gives no vector of a freed block.
TEST(Tables, SortResultOfAnEmptiedLayer)
{
    Script s;
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int c = s("VCINIT 1 \"L|*|1\"");
    for (int x : {5, 1, 3}) {
        const int v = s("VADD 52" + Script::cle(c));
        s("VWRITE 10" + Script::cle(v) + "f:" + std::to_string(x) + " f:0 f:0");
        s("VWRITE 11" + Script::cle(v) + "f:" + std::to_string(x + 1) + " f:0 f:0");
    }
    const int copie = s("VCINIT 1 \"M|*|1\"");
    // The target comes first, then the source: the three vectors of L go into M.
    const int copies = s("VCCOPY 0" + Script::cle(copie) + Script::cle(c));
    const int r = s("VTRIE 2" + Script::cle(copie) + "\"X1\"");
    // Read before the layer is emptied, to show that the result was good and to have position 1
    // named once. Position 3 is never asked for until its vector is gone.
    const int avant = s("VTRIPOS 1" + Script::cle(r));
    // Empties the layer but leaves its key usable, as the VADD below needs.
    s("VCDEL 0" + Script::cle(copie));
    const int p1 = s("VTRIPOS 1" + Script::cle(r));
    const int p3 = s("VTRIPOS 3" + Script::cle(r));
    // Must stand between the emptying and the reading of position 2, so that the layer holds a
    // live vector when the old result is asked.
    s("VADD 52" + Script::cle(copie));
    const int p2 = s("VTRIPOS 2" + Script::cle(r));
    s("VTRIDEL 5" + Script::cle(r));
    s("RETACAD 0");
    const b2ctest::Tour t = b2ctest::tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(s.texte + t.lignes);
    // p2 is the highest line looked at, so this covers the lookups below.
    ASSERT_GE(t.appels.size(), static_cast<size_t>(p2));
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    EXPECT_EQ(statut(copies), 3);
    EXPECT_EQ(statut(r), 3);
    EXPECT_EQ(statut(avant), 1);
    EXPECT_EQ(statut(p1), -1);
    EXPECT_EQ(statut(p3), -3);
    EXPECT_EQ(statut(p2), -2);  // a new vector in the layer is not the sorted one
}

}  // namespace
