// The BASIC database functions through the console host and basicrun, on
// databases made by the sqlite3 shell: the files and tables written are
// read back by the sqlite3 shell, Python's csv and xmllint.
#include <gtest/gtest.h>

#include <string>

#include "fundal/settings/settings.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;

// The sqlite3 shell on the database: its options, then the SQL (the last
// argument).
std::string shell(const std::string& base, const std::vector<std::string>& args)
{
    // args must hold at least the SQL: end() - 1 and back() are undefined on an empty vector. The
    // options go ahead of the path and the SQL after it, the order the sqlite3 command line takes.
    // The shell makes the file when it is absent, which is how base.mdb and base.sec come into
    // being.
    std::vector<std::string> argv = {"/usr/bin/sqlite3"};
    argv.insert(argv.end(), args.begin(), args.end() - 1);
    argv.push_back(sys::hostPath(base));
    argv.push_back(args.back());
    int rc = -1;
    // The check on rc is an EXPECT because gtest's ASSERT macros need a void function. After a
    // failure the text is still returned, so the caller's comparison fails as well.
    const std::string s = tavik::test::runProgram(argv, &rc);
    EXPECT_EQ(rc, 0) << s;
    return s;
}

// Two lowercase digits a byte, high half first. The unsigned loop variable matters: a signed byte
// such as 0xa2 would shift to a negative index into h.
std::string hexa(const std::string& s)
{
    static const char* h = "0123456789abcdef";
    std::string o;
    for (unsigned char c : s) {
        o += h[c >> 4];
        o += h[c & 15];
    }
    return o;
}

// Inverse of hexa: "a2aa" gives the bytes 0xa2 and 0xaa. A lone last digit is dropped by the i + 1
// bound, and std::stoi throws when a pair does not start with a hex digit.
std::string octets(const std::string& hex)
{
    std::string o;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) o += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return o;
}

// Client 1 has a NULL town, to show how an empty field is written. EXPORT2 and EXPORTX are there
// for the save to "#EXPORT", which has to end up in EXPORT3: the numbered name counts, the one
// ending in a letter does not. V1 separates a list of tables from a list of the whole schema.
const char* kFixture =
    "CREATE TABLE Clients (NUM LONG PRIMARY KEY, NOM TEXT(50), VILLE TEXT(30));"
    "INSERT INTO Clients VALUES (1, 'DUPONT', NULL), (2, 'MARTIN', 'Paris'), (3, 'DURAND', 'Lyon');"
    "CREATE TABLE Villes (NOM TEXT(30)); INSERT INTO Villes VALUES ('Paris'), ('Lyon');"
    "CREATE TABLE EXPORT2 (A LONG); CREATE TABLE EXPORTX (A LONG);"
    "CREATE VIEW V1 AS SELECT NOM FROM Clients;";

// One script makes the calls in order, then the checks read their results by call number, the
// number at the end of the script's rows. An argument r:5:0:8 hands on eight bytes from offset 0
// of call 5's output, its handle, and r:10 hands on the output of call 10. Adding a call in the
// middle therefore shifts the r: references, the row numbers and the checks below.
TEST(BaseDonnees, ConnectionsRecordSetsRowsAndSaving)
{
    const std::string d = b2ctest::dossierTest();
    const std::string base = d + "\\base.mdb";
    shell(base, {kFixture});
    shell(d + "\\base.sec", {"CREATE TABLE T (A LONG);"});
    ASSERT_TRUE(sys::replaceFile(d + "\\mauvais.mdb", "pas une base"));
    // The length is given because the bytes hold a zero: built from the literal alone, the string
    // would stop after two bytes.
    ASSERT_TRUE(sys::replaceFile(d + "\\adtg.bin", std::string("\x01\x02\x00TG", 5)));
    // A password in the connection string of an extension's format.
    ASSERT_EQ(sets_ini("TAVIK", "DATABASE64", "L", ".SEC", "Data Source=%s;Password=Secret7x;"), 1);
    ASSERT_EQ(sets_ini("TAVIK", "DATABASE", "L", "DEBUG", "1"), 1);
    // Holds the opening quote of a script argument; the rows that use f close it after the file
    // name.
    const std::string f = "\"" + d + "\\";
    const std::string rs = " r:5:0:8 ";
    b2ctest::Tour t;
    // t is assigned inside the lambda because consoleOutput returns the captured text instead. The
    // checks then have three separate texts: ecran, t.console and t.lignes.
    const std::string ecran = tavik::test::consoleOutput([&] { t = b2ctest::tour(
        "BDOPEN 0 cap=300 " + f + "base.mdb\"\n"                       // 1
        "BDOPEN 64 cap=300 " + f + "base.mdb\"\n"                      // 2
        "BDOPEN 48 cap=400 " + f + "base.sec\"\n"                      // 3
        "BDOPEN 0 " + f + "mauvais.mdb\"\n"                            // 4
        "BDRECSET 1 cap=300 r:1:0:8 \"T;Clients\"\n"                   // 5
        "BDRECSET 0" + rs + "\"x\"\n"                                  // 6
        "BDRECSET 0 r:1:0:8 \"T;Clients\"\n"                           // 7
        "BDRECSET 1 r:1:0:8 \"CR;SELECT NOM FROM Clients WHERE NUM = 2\"\n"  // 8
        "BDRECSET 16 r:8:0:8 \"SELECT 1\"\n"                           // 9
        "BDMOVE 0" + rs + "\"P\"\n"                                    // 10
        "BDMOVE 0" + rs + "\"-\"\n"                                    // 11
        "BDMOVE 0" + rs + "\"D\"\n"                                    // 12
        "BDMOVE 0" + rs + "\"+\"\n"                                    // 13
        "BDMOVE 0" + rs + "\"c\" r:10\n"                               // 14
        "BDMOVE 1" + rs + "\"c\" r:10\n"                               // 15
        "BDMOVE -1" + rs + "\"RNOM = 'DUPONT'\"\n"                     // 16
        "BDMOVE 0" + rs + "\"RNOM = 'DUPONT'\"\n"                      // 17
        "BDMOVE 1" + rs + "\"RNOM = 'DUPONT'\"\n"                      // 18
        "BDMOVE 0 r:1:0:8 \"P\"\n"                                     // 19
        "BDRECSET 1 r:1:0:8 \"C;SELECT * FROM Clients WHERE NUM > 100\"\n"  // 20
        "BDMOVE 0 r:20:0:8 \"P\"\n"                                    // 21
        "BDMOVE 0 x:630000000100a2aa \"P\"\n"                          // 22
        "BDMOVE 0" + rs + "\"P\"\n"                                    // 23
        "BDGETRAW 3" + rs + "\n"                                       // 24
        "BDGETRAW 1" + rs + "\n"                                       // 25
        "BDGETRAW 4" + rs + "\n"                                       // 26
        "BDGETRAW 2" + rs + "\"NOM|XX|\"\n"                            // 27
        "BDGETRAW 3" + rs + "\"X\"\n"                                  // 28
        "BDSETRAW 2" + rs + "\"NOM=MARTINEZ|\"\n"                      // 29
        "BDSETRAW 18" + rs + "\"VILLE=Lyon|\"\n"                       // 30
        "BDSETRAW 10" + rs + "\"NOM=  PETIT  | VILLE=x|\"\n"           // 31
        "BDSETRAW 0" + rs + "\"7|A|B\"\n"                              // 32
        "BDNEWRAW 0" + rs + "\n"                                       // 33
        "BDSETRAW 2" + rs + "\"NUM=9|NOM=NEUF|\"\n"                    // 34
        "BDSAVE 3" + rs + f + "export.txt\"\n"                         // 35
        "BDSAVE 3" + rs + "\";)\\r\\n)" + d + "\\lit.txt\"\n"          // 36
        "BDSAVE 4" + rs + "\"#EXPORT\"\n"                              // 37
        "BDSAVE 2" + rs + f + "rs.xml\"\n"                             // 38
        "BDRECSET 1 x:0000000000000000 \"F;" + d + "\\rs.xml\"\n"      // 39
        "BDSAVE 3 r:39:0:8 " + f + "rs.txt\"\n"                        // 40
        "BDCLONE 0" + rs + "\n"                                        // 41
        "BDSORT 0" + rs + "\"NUM DESC\"\n"                             // 42
        "BDMOVE 0" + rs + "\"P\"\n"                                    // 43
        "BDRECSET 1 r:1:0:8 \"T;Villes\"\n"                            // 44
        "BDDELRAW 2 r:44:0:8\n"                                        // 45
        "BDCLOSE 3 cap=16 r:1:0:8 r:5:0:8\n"                           // 46
        "BDCLOSE 1 r:5:0:8\n"                                          // 47
        "BDCLOSE 0\n"                                                  // 48
        "BDRECSET 1 x:0000000000000000 \"F;" + d + "\\adtg.bin\"\n"    // 49
        "BDSAVE 3 r:41:0:8 \"0123456789abcdef)x)" + d + "\\sep.txt\"\n"  // 50
        "BDMOVE 0 r:41:0:8 \"P\"\n"                                    // 51
        "RETACAD 0\n",
        "(S_B2C)\n"); });
    // Put back before the checks on the results, since a failed ASSERT there leaves the test at
    // once and would leave the setting at 1.
    ASSERT_EQ(sets_ini("TAVIK", "DATABASE", "L", "DEBUG", "0"), 1);
    SCOPED_TRACE(ecran + t.lignes);
    // The accessors below use at(), which would throw on a short list; this stops first with a
    // readable failure. Call 51 is the last one checked.
    ASSERT_GE(t.appels.size(), 51u);
    // Call numbers start at 1 and the vector at 0, hence the - 1.
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    auto sortie = [&](int ligne) { return octets(t.appels.at(static_cast<size_t>(ligne - 1)).sortie); };
    // The text that follows an eight-byte handle, without its trailing blanks. An output of eight
    // bytes or fewer gives an empty string.
    auto texte = [&](int ligne) {
        std::string s = sortie(ligne);
        s = s.size() > 8 ? s.substr(8) : std::string();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    // A bookmark is compared as the raw eight bytes of a double holding the record number, counted
    // from 1: the first record is 1.0, the third 3.0.
    auto bookmark = [&](double v) { return std::string(reinterpret_cast<const char*>(&v), 8); };

    // Opening: tables only, every schema row, the path and the string.
    EXPECT_EQ(statut(1), 4);
    // The last two bytes of a handle tell its kind: a1 aa for a connection here, a2 aa for a
    // record set further down.
    EXPECT_EQ(sortie(1).substr(6, 2), "\xa1\xaa");
    EXPECT_EQ(texte(1), "Clients|EXPORT2|EXPORTX|Villes|");
    EXPECT_EQ(statut(2), 5);
    // Mode 64 adds the type to the name and takes the view too, so the status goes from 4 to 5.
    EXPECT_EQ(texte(2), "Clients=TABLE|EXPORT2=TABLE|EXPORTX=TABLE|Villes=TABLE|V1=VIEW|");
    EXPECT_EQ(statut(3), 1);
    // rfind with position 0 can match at the start alone, so this is a prefix test; the rest of
    // the connection string is left unchecked.
    EXPECT_EQ(texte(3).rfind(d + "\\base.sec|Data Source=", 0), 0u) << texte(3);
    EXPECT_EQ(statut(4), -5);
    EXPECT_EQ(sortie(4), "");
    EXPECT_NE(ecran.find("\n***Erreur bdopen:"), std::string::npos);
    EXPECT_EQ(t.console.find("Secret7x"), std::string::npos);
    EXPECT_EQ(ecran.find("Secret7x"), std::string::npos);
    // The result lines carry outputs as hex, so the password has to be searched for in hex there.
    // The masked form looked for next shows that the string really was printed, without which the
    // searches on the screen text would prove nothing.
    EXPECT_EQ(t.lignes.find(hexa("Secret7x")), std::string::npos);
    EXPECT_NE(ecran.find("Password=****"), std::string::npos);

    // Record sets.
    EXPECT_EQ(statut(5), 3);
    EXPECT_EQ(sortie(5).substr(6, 2), "\xa2\xaa");
    EXPECT_EQ(texte(5), "NUM|NOM|VILLE|");
    EXPECT_EQ(statut(6), 0);
    EXPECT_EQ(sortie(6), "");
    EXPECT_EQ(statut(7), -1);
    EXPECT_EQ(statut(8), 1);
    EXPECT_EQ(texte(8), "NOM=MARTIN|");
    EXPECT_EQ(statut(9), -1);
    EXPECT_NE(ecran.find("***Erreur :Vous devez Avoir un [BDNAME] VAlide pour executer cette commande"),
              std::string::npos);
    EXPECT_NE(t.console.find("\nOpérations Possibles : "), std::string::npos);
    EXPECT_NE(t.console.find("\nOpérations non conformes : "), std::string::npos);

    // Moving, bookmarks and finds.
    EXPECT_EQ(statut(10), 0);
    EXPECT_EQ(sortie(10), bookmark(1));
    // Stepping before the first record answers -1 and stepping past the last answers 1, while a
    // move that lands on a record answers 0.
    EXPECT_EQ(statut(11), -1);
    EXPECT_EQ(statut(12), 0);
    EXPECT_EQ(sortie(12), bookmark(3));
    EXPECT_EQ(statut(13), 1);
    EXPECT_EQ(sortie(14), bookmark(1));
    // The number counts from the bookmark passed, not from the current record: 0 from record 1 is
    // record 1, and 1 is record 2.
    EXPECT_EQ(sortie(15), bookmark(2));
    EXPECT_EQ(statut(16), 0);
    EXPECT_EQ(sortie(16), bookmark(1));
    EXPECT_EQ(sortie(17), bookmark(1));
    // A find with 1 starts after the current record, and DUPONT has no second row here. The call
    // before it, with 0, accepted the current record itself.
    EXPECT_EQ(statut(18), 1);
    // A connection's handle is refused where a record set is wanted. The made-up handle of call 22
    // gets the same -12 although it ends in a2 aa, so the kind alone is not enough.
    EXPECT_EQ(statut(19), -12);
    EXPECT_EQ(statut(20), 0);
    // With no record to go to, even the move to the first one answers 1.
    EXPECT_EQ(statut(21), 1);
    EXPECT_EQ(statut(22), -12);

    // Rows and fields.
    EXPECT_EQ(statut(24), 3);
    // Call 23 has gone back to the first record, because the failed find before it found no row to
    // stay on. The NULL town comes out as an empty value, with its name and bar kept.
    EXPECT_EQ(sortie(24), "NUM=1|NOM=DUPONT|VILLE=|");
    EXPECT_EQ(sortie(25), "1|DUPONT||");
    EXPECT_EQ(sortie(26), "3:|202:|202:|");
    EXPECT_EQ(statut(27), 1);
    EXPECT_EQ(sortie(27), "NOM=|XX=|");
    EXPECT_EQ(statut(28), 3);
    EXPECT_EQ(statut(29), 1);
    EXPECT_EQ(statut(30), 1);
    EXPECT_EQ(statut(31), 1);
    // The second name in call 31 starts with a blank, so it matches no field; the message shows it
    // after its own blank, hence two. The status of 1 counts the field that was written.
    EXPECT_NE(ecran.find("\n***Erreur BDSETRAW:champ  VILLE"), std::string::npos);
    // Values are placed by position: 7 in NUM, A in NOM. B has no closing bar and is not stored,
    // so the status is 2 and VILLE keeps the Lyon of call 30.
    EXPECT_EQ(statut(32), 2);
    EXPECT_EQ(statut(33), 1);
    EXPECT_EQ(statut(34), 2);
    // What the database holds now, by the sqlite3 shell.
    EXPECT_EQ(shell(base, {"-separator", "\t", "SELECT NUM, NOM, ifnull(VILLE, '') FROM Clients ORDER BY rowid;"}),
              "7\tA\tLyon\n2\tMARTIN\tParis\n3\tDURAND\tLyon\n9\tNEUF\t\n");

    // Saving: text files, a new table, the rowset XML and its reopening.
    EXPECT_EQ(statut(35), 0);
    std::string exporte;
    ASSERT_TRUE(sys::readFile(d + "\\export.txt", exporte));
    // Sorting by rowid keeps the order of insertion: a LONG primary key is not SQLite's rowid, so
    // the client renumbered from 1 to 7 stays first. The exported heading ends with a tab before
    // its line end, which the records do not have.
    const std::string reference =
        shell(base, {"-separator", "\t", "-newline", "\r\n", "SELECT NUM, NOM, VILLE FROM Clients ORDER BY rowid;"});
    EXPECT_EQ(exporte, "NUM\tNOM\tVILLE\t\r\n" + reference);
    EXPECT_EQ(statut(36), 0);
    // The script passes a backslash, an r, a backslash and an n as the record separator, and they
    // are written as those four characters, not as a line end. The doubled escapes make Python
    // split on the same four.
    const auto py = python("import csv\n"
                           "b = open(sys.argv[1], 'rb').read().decode('cp1252')\n"
                           "lignes = b.split('\\\\r\\\\n')\n"
                           "out('NB', bytes([len(lignes)]))\n"
                           "for r in csv.reader(lignes[1:-1], delimiter=';'): out('L' + r[0], ';'.join(r).encode())\n",
                           {sys::hostPath(d + "\\lit.txt")});
    EXPECT_EQ(py.at("NB"), "06");  // a header, four records, the empty rest
    EXPECT_EQ(octets(py.at("L9")), "9;NEUF;");
    EXPECT_EQ(statut(37), 0);
    EXPECT_NE(shell(base, {".tables"}).find("EXPORT3"), std::string::npos);
    // Four rows with NUM 7, 2, 3 and 9, which add up to 21.
    EXPECT_EQ(shell(base, {"SELECT count(*), sum(NUM) FROM EXPORT3;"}), "4|21\n");
    EXPECT_EQ(statut(38), 0);
    int rc = -1;
    const std::string lint =
        tavik::test::runProgram({"/usr/bin/xmllint", "--noout", sys::hostPath(d + "\\rs.xml")}, &rc);
    EXPECT_EQ(rc, 0) << lint;
    EXPECT_EQ(statut(39), 4);
    std::string rouvert;
    ASSERT_TRUE(sys::readFile(d + "\\rs.txt", rouvert));
    // The rowset reopened from XML must export the same bytes as the live set, so order, empty
    // fields and heading survive the round trip.
    EXPECT_EQ(rouvert, exporte);

    // Clone, sort, delete, close.
    EXPECT_EQ(statut(41), 4);
    EXPECT_EQ(sortie(41).substr(6, 2), "\xa2\xaa");
    // The kind is the same but the leading six bytes differ: the clone has a handle of its own.
    EXPECT_NE(sortie(41).substr(0, 6), sortie(5).substr(0, 6));
    EXPECT_EQ(statut(42), 0);
    // Sorted by NUM downwards the first record is 9, yet its bookmark stays 4: a bookmark keeps
    // the place from before the sort.
    EXPECT_EQ(sortie(43), bookmark(4));  // NUM 9, the fourth record
    // The status is 1 although both towns go, as the count below shows; it is not a number of
    // rows.
    EXPECT_EQ(statut(45), 1);
    EXPECT_EQ(shell(base, {"SELECT count(*) FROM Villes;"}), "0\n");
    EXPECT_EQ(statut(46), 2);
    // Both handles passed come back zeroed, two times eight bytes. Using the old bytes again, as
    // call 47 does, answers -12.
    EXPECT_EQ(sortie(46), std::string(16, '\0'));
    EXPECT_EQ(statut(47), -12);
    EXPECT_EQ(statut(48), 0);
    EXPECT_EQ(statut(49), -4);
    EXPECT_NE(ecran.find("\n***Erreur BDRECSET:format ADTG non lu"), std::string::npos);
    // The sixteen-character separator is refused before a file is made. The clone itself is good,
    // since call 51 still moves in it.
    EXPECT_EQ(statut(50), -4);
    EXPECT_FALSE(sys::fileExists(d + "\\sep.txt"));
    EXPECT_EQ(statut(51), 0);  // the clone outlives its source
}


// A workbook written by openpyxl opened by BDOPEN (its sheets are the
// tables), its first row read as openpyxl gives it; BDMOVE r finds from a
// bookmark, forward and backward, and answers 1 past the end.
TEST(BaseDonnees, WorkbookSheetsAndFindFromBookmark)
{
    const std::string d = b2ctest::dossierTest();
    const std::string classeur = d + "\\clients.xlsx";
    // openpyxl writes the workbook and loads it again, so the reference is what it reads back.
    // Sheet names get the "$|" that BDOPEN puts after each one.
    const auto ref = python("import openpyxl\n"
                            "wb = openpyxl.Workbook()\n"
                            "ws = wb.active\n"
                            "ws.title = 'Clients'\n"
                            "for r in [('NUM', 'NOM', 'VILLE'), (1, 'DUPONT', 'Nancy'), (2, 'MARTIN', 'Paris'),\n"
                            "          (3, 'DURAND', 'Lyon'), (4, 'DUPONT', 'Metz')]:\n"
                            "    ws.append(r)\n"
                            "wb.create_sheet('Villes').append(('NOM',))\n"
                            "wb.save(sys.argv[1])\n"
                            "wb = openpyxl.load_workbook(sys.argv[1])\n"
                            "c = wb['Clients']\n"
                            "h = [x.value for x in c[1]]\n"
                            "out('FEUILLES', ''.join(n + '$|' for n in wb.sheetnames).encode())\n"
                            "out('LIGNE1', ''.join('%s=%s|' % (n, v.value) for n, v in zip(h, c[2])).encode())\n",
                            {sys::hostPath(classeur)});
    const std::string rs = " r:2:0:8 ";
    const b2ctest::Tour t = b2ctest::tour(
        "BDOPEN 0 cap=300 \"" + classeur + "\"\n"                     // 1
        "BDRECSET 1 cap=300 r:1:0:8 \"T;Clients\"\n"                  // 2
        "BDMOVE 0" + rs + "\"P\"\n"                                    // 3
        "BDGETRAW 3" + rs + "\n"                                        // 4
        "BDMOVE 1" + rs + "\"+\"\n"                                    // 5
        "BDMOVE 0" + rs + "\"D\"\n"                                    // 6
        "BDMOVE 0" + rs + "\"r\" r:3 \"NOM = 'DURAND'\"\n"              // 7
        "BDMOVE 0" + rs + "\"+\"\n"                                    // 8
        "BDMOVE 1" + rs + "\"r\" r:3 \"NOM = 'DUPONT'\"\n"              // 9
        "BDMOVE -1" + rs + "\"r\" r:6 \"NOM = 'DUPONT'\"\n"             // 10
        "BDMOVE 1" + rs + "\"r\" r:6 \"NOM = 'DUPONT'\"\n"              // 11
        "BDCLOSE 0\n"                                                   // 12
        "RETACAD 0\n",
        "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    ASSERT_GE(t.appels.size(), 12u);
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    auto sortie = [&](int ligne) { return octets(t.appels.at(static_cast<size_t>(ligne - 1)).sortie); };
    // As in the first test, but cut at the first zero byte too; without one, find gives npos and
    // the whole text is kept.
    auto texte = [&](int ligne) {
        std::string s = sortie(ligne);
        s = s.size() > 8 ? s.substr(8) : std::string();
        s = s.substr(0, s.find('\0'));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    // The sheets as tables, named as the workbook provider names them.
    EXPECT_EQ(statut(1), 2);
    EXPECT_EQ(hexa(texte(1)), ref.at("FEUILLES"));
    EXPECT_EQ(statut(2), 4);
    EXPECT_EQ(statut(3), 0);
    // The heading row is not a record: the sheet has five rows, call 2 counts four, and the first
    // one read is DUPONT of Nancy.
    EXPECT_EQ(hexa(sortie(4).substr(0, sortie(4).find('\0'))), ref.at("LIGNE1"));
    EXPECT_EQ(statut(5), 0);  // MARTIN
    EXPECT_EQ(statut(6), 0);  // the last DUPONT
    // From the first record forward: DURAND, the third, whatever the
    // current record was.
    EXPECT_EQ(statut(7), 0);
    // The found record is not returned by call 7, so its place is shown by one step: from DURAND,
    // the third, "+" reaches the fourth, the same bookmark as "D" gave.
    EXPECT_EQ(sortie(8), sortie(6));
    // Skipping the record of the bookmark: the second DUPONT.
    EXPECT_EQ(statut(9), 0);
    EXPECT_EQ(sortie(9), sortie(6));
    // Backward from the last, skipping it: the first DUPONT.
    EXPECT_EQ(statut(10), 0);
    EXPECT_EQ(sortie(10), sortie(3));
    EXPECT_EQ(statut(11), 1);  // nothing after the last
    EXPECT_EQ(statut(12), 0);
}

}  // namespace
