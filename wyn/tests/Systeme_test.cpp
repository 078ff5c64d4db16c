// The BASIC chantier, settings, help and system functions through the
// console host and basicrun, the dialogs driven by ui::Driver; texts
// checked against Python's unicodedata and iconv.
#include <gtest/gtest.h>

#include <string>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::tour;

constexpr const char* kA = "C:\\CH\\A.CHT";
constexpr const char* kB = "C:\\CH\\B.CHT";

void fixtures()
{
    // A fatal failure in a called function ends only that function, so it has to be asked for here
    // before the files are written.
    wyntest::chantier_socle();
    if (testing::Test::HasFatalFailure()) return;
    const std::string& tables = wyntest::kTablesChantier;
    // A has two sections that B lacks, $SEC and $VIEUX, and the titles differ, so a result shows
    // which of the two chantiers it came from.
    ASSERT_TRUE(sys::replaceFile(kA, "$VARCHT;TITRE;Chantier A\r\n$GESULME;PROJECTION;6\r\n" + tables +
                                         "$SEC;NOM;un;deux\r\n$VIEUX;LIGNE;1\r\n"));
    ASSERT_TRUE(sys::replaceFile(kB, "$VARCHT;TITRE;Chantier B\r\n$GESULME;PROJECTION;6\r\n" + tables));
}

// The chantier result block: path, service and title, 500 bytes each.
std::string bloc(const std::string& chemin, const std::string& titre)
{
    // resize fills a short text with blanks up to 500 bytes and would cut a longer one.
    auto champ = [](std::string t) {
        t.resize(500, ' ');
        return t;
    };
    // Three fields of 500 bytes make the 1500 given as cap in the CHTDEF calls.
    std::string b = champ(chemin) + champ("") + champ(titre), h;
    static const char* x = "0123456789abcdef";
    // The byte is taken unsigned so that one above 7F still gives two indexes from 0 to 15: "C",
    // 43 in hexadecimal, gives "43".
    for (unsigned char c : b) h += std::string{x[c >> 4], x[c & 15]};
    return h;
}

void choisit(ui::Driver& d, const char* fichier)
{
    // Runs once the dialog is up. Checking the title first shows that the answer goes to the
    // chantier dialog and not to some other one.
    d.call([] {
        ui::Dialog* dlg = ui::currentModalDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->text(), "Chantier par defaut désiré");
    });
    if (fichier) d.type(1148, fichier).close(ui::IDOK);
    else d.close(ui::IDCANCEL);
}

// CHTDEF -1 with a current chantier shows no dialog; -2 always shows it on
// the current chantier; -4 on a new object, the current one kept; a
// cancel gives 0. The chantier's variables read, written and changed.
TEST(Systeme, ChantierChosenAndItsVariables)
{
    fixtures();
    ui::Driver d;
    // The driver's steps are queued before the program runs and used up in order, one for each
    // call that shows a dialog. The CHTDEF 0 and -1 calls take none, so adding or moving a call
    // that shows one means changing this list too.
    choisit(d, kB);       // CHTDEF -2
    choisit(d, kA);       // CHTDEF -4
    choisit(d, nullptr);  // CHTDEF -2, cancelled
    // The calls are found again by name and rank, counted from 0 in the order of these lines:
    // appel("CHTDEF", 4) is the fifth CHTDEF, the -1 that follows -4.
    const b2ctest::Tour t = tour(std::string("CHTDEF 0 \"") + kA + "\" cap=1500\n"
                                 "CHTNEW 0 \"C:\\CH\\NEUF\"\n"
                                 "CHTDEF -1 cap=1500\n"
                                 "CHTDEF -2 cap=1500\n"
                                 "CHTDEF -4 cap=1500\n"
                                 "CHTDEF -1 cap=1500\n"
                                 "CHTDEF -2 cap=1500\n"
                                 "CHTRVAR 0 \"$VARCHT;TITRE\"\n"
                                 "CHTWVAR 0 \"$NEUF;CLE;valeur\"\n"
                                 "CHTWVAR 0 L[5005:\"$AUTRE\" 5005:\"CLE\" 5005:\"v1\" 5005:\"v2\"]\n"
                                 "CHTRVAR 3 \"$AUTRE;CLE\"\n"
                                 "CHTCVAR 0 \"$NEUF;CLE;VU\"\n"
                                 "CHTRVAR 0 \"$VUUF;CLE\"\n"
                                 "CHTRVAR 0 \"$SEUL\"\n"
                                 "CHTCMPRS 0\n"
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // The status is the length of the path: C:\CH\A.CHT has 11 characters.
    EXPECT_EQ(t.appel("CHTDEF", 0).statut, 11);
    EXPECT_EQ(t.appel("CHTDEF", 0).sortie, bloc(kA, "Chantier A"));
    EXPECT_EQ(t.appel("CHTDEF", 1).sortie, bloc(kA, "Chantier A"));
    EXPECT_EQ(t.appel("CHTDEF", 2).sortie, bloc(kB, "Chantier B"));
    EXPECT_EQ(t.appel("CHTDEF", 3).sortie, bloc(kA, "Chantier A"));
    EXPECT_EQ(t.appel("CHTDEF", 4).sortie, bloc(kB, "Chantier B"));  // -4 left it
    EXPECT_EQ(t.appel("CHTDEF", 5).statut, 0);
    const auto attendu = python("out('TITRE', liste(elem(5005, txt('$VARCHT ')), elem(5005, txt('TITRE ')),"
                                " elem(5005, txt('Chantier B '))))\n"
                                "out('AUTRE', liste(elem(5005, txt('$AUTRE ')), elem(5005, txt('CLE ')),"
                                " elem(5005, txt('v1 '))))\n");
    // Three elements come back: the section, the key and one value. The title is B's, so the
    // cancelled dialog left B current.
    EXPECT_EQ(t.appel("CHTRVAR", 0).statut, 3);
    EXPECT_EQ(t.appel("CHTRVAR", 0).sortie, attendu.at("TITRE"));
    EXPECT_GT(t.appel("CHTWVAR", 0).statut, 0);
    EXPECT_GT(t.appel("CHTWVAR", 1).statut, 0);
    // Two values were written, but the call with 3 gives a list that stops after the third
    // element, v1.
    EXPECT_EQ(t.appel("CHTRVAR", 1).sortie, attendu.at("AUTRE"));
    EXPECT_EQ(t.appel("CHTCVAR").statut, 1);
    // CHTCVAR laid VU over the two letters after the "$", so $NEUF became $VUUF, its last letters
    // kept. The line is found under that name with its three elements.
    EXPECT_EQ(t.appel("CHTRVAR", 2).statut, 3);
    EXPECT_EQ(t.appel("CHTRVAR", 3).statut, 0);
    EXPECT_GE(t.appel("CHTCMPRS").statut, 0);
    // The lines of the model kept (none of A's): the new file is there.
    EXPECT_EQ(t.appel("CHTNEW").statut, 0);
    // 28 hexadecimal digits are 14 bytes, the text C:\CH\NEUF.CHT: the extension missing from the
    // call was added.
    EXPECT_EQ(t.appel("CHTNEW").sortie.substr(0, 28), "433a5c43485c4e4555462e434854");
    EXPECT_TRUE(sys::fileExists("C:\\CH\\NEUF.CHT"));
    std::string b;
    // Read from the disk, to show that the change reached B's file and not only the chantier in
    // memory.
    ASSERT_TRUE(sys::readFile(kB, b));
    EXPECT_NE(b.find("$VUUF;CLE;valeur"), std::string::npos) << b;  // the word written over the old one
}

// INICHR by store letters (106: R and B; 103: L and R), an empty settings
// name for the product's; INIMOD into L, fewer than four fields writing
// nothing; GETSET "tavik"; GETPNAME 12 and 3; the general variables.
TEST(Systeme, SettingsFoldersAndVariables)
{
    // One key in each store, so a key that is found or missed tells which stores a call has
    // searched.
    ASSERT_EQ(sets_ini("TAVIK", "ESSAI", "L", "KL", "local"), 1);
    ASSERT_EQ(sets_ini("TAVIK", "ESSAI", "R", "KR", "reference"), 1);
    ASSERT_EQ(sets_ini("TAVIK", "ESSAI", "B", "KB", "registre"), 0);  // the registry answers 0
    // The folders are asked for directly, so the GETSET result is compared with the folder of this
    // run and not with a fixed path.
    char local[261] = "", reference[261] = "";
    tavik_32(local, reference);
    const b2ctest::Tour t = tour("INICHR 106 \";ESSAI;KB\"\n"
                                 "INICHR 103 \";ESSAI;KB\"\n"
                                 "INICHR 103 \";ESSAI;KL\"\n"
                                 "INICHR 106 \"TAVIK;ESSAI;KL\"\n"
                                 "INICHR 0 \"TAVIK;ESSAI;KR\"\n"
                                 "INICHR 0 \"..\\autre;ESSAI;KR\"\n"
                                 "INIMOD 0 \";ESSAI;KM;  valeur  \"\n"
                                 "INICHR 101 \";ESSAI;KM\"\n"
                                 "INIMOD 0 \";ESSAI;KN\"\n"
                                 "GETSET 0 \"tavik\" cap=40\n"
                                 "GETSET 0 \"TAVIK_ABSENTE_XYZ\"\n"
                                 "GETPNAME 12 \"C:\\DOSSIER\\SOUS\\fichier.txt\" cap=20\n"
                                 "GETPNAME 3 \"C:\\DOSSIER\\SOUS\\fichier.txt\" cap=20\n"
                                 "VARMOD 0 \"TOL=0.001;NBC=40\"\n"
                                 "VARREAD 0 \"TOL\"\n"
                                 "VARREAD 0 \"INCONNUE\"\n"
                                 "VARREAD 0\n"
                                 "VARMOD 9 \"?\"\n"
                                 "VERSION 5 cap=10\n"
                                 "ARXCTES 0\n"
                                 "LIMP 0 L[5003:w:7 5001:f:2.5]\n"
                                 "CLS 4\n"
                                 "MSGBOX 0 \"Message\"\n"
                                 "AIDE 1 \"CHT*|reste\"\n"
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // The backslashes are escaped twice, once for C++ and once for Python: four here make one in
    // the expected text.
    const auto attendu = python("import sys\n"
                                "out('KB', liste(elem(1, txt('registre '))))\n"
                                "out('KL', liste(elem(1, txt('local '))))\n"
                                "out('KR', liste(elem(1, txt('reference '))))\n"
                                "out('KM', liste(elem(1, txt('valeur '))))\n"
                                "out('LOCAL', txt(sys.argv[1], 40))\n"
                                "out('NE', txt('fichier.txt', 20))\n"
                                "out('UR', txt('C:\\\\DOSSIER\\\\SOUS\\\\', 20))\n"
                                "out('TOL', dbl(0.001))\n"
                                "out('VERSION', txt('64_2015', 10))\n",
                                {local});
    EXPECT_EQ(t.appel("INICHR", 0).statut, 1);
    EXPECT_EQ(t.appel("INICHR", 0).sortie, attendu.at("KB"));
    // KB lies in the store B alone, which 103 does not search. The other way round, KL lies in L,
    // which 106 leaves out.
    EXPECT_EQ(t.appel("INICHR", 1).statut, 0);
    EXPECT_EQ(t.appel("INICHR", 2).sortie, attendu.at("KL"));
    EXPECT_EQ(t.appel("INICHR", 3).statut, 0);
    EXPECT_EQ(t.appel("INICHR", 4).sortie, attendu.at("KR"));
    EXPECT_EQ(t.appel("INICHR", 5).statut, 0);  // a path refused
    EXPECT_EQ(t.appel("INIMOD", 0).statut, 1);
    EXPECT_EQ(t.appel("INICHR", 6).sortie, attendu.at("KM"));  // trimmed
    // Only three fields were given, ";ESSAI;KN" having an empty name, a section and a key but no
    // value.
    EXPECT_EQ(t.appel("INIMOD", 1).statut, -1);
    EXPECT_EQ(t.appel("GETSET", 0).sortie, attendu.at("LOCAL"));
    EXPECT_EQ(t.appel("GETSET", 0).statut, static_cast<long>(std::string(local).size()));
    EXPECT_EQ(t.appel("GETSET", 1).statut, 0);
    // 11 is the length of "fichier.txt". The letters asked for by 3 give the folder with its
    // closing backslash.
    EXPECT_EQ(t.appel("GETPNAME", 0).statut, 11);
    EXPECT_EQ(t.appel("GETPNAME", 0).sortie, attendu.at("NE"));
    EXPECT_EQ(t.appel("GETPNAME", 1).sortie, attendu.at("UR"));
    // One for each assignment in "TOL=0.001;NBC=40".
    EXPECT_EQ(t.appel("VARMOD", 0).statut, 2);
    // The size in bytes of the double returned. The two calls after it tell an unknown name, -2,
    // from no name at all, -1.
    EXPECT_EQ(t.appel("VARREAD", 0).statut, 8);
    EXPECT_EQ(t.appel("VARREAD", 0).sortie, attendu.at("TOL"));
    EXPECT_EQ(t.appel("VARREAD", 1).statut, -2);
    EXPECT_EQ(t.appel("VARREAD", 2).statut, -1);
    EXPECT_EQ(t.appel("VARMOD", 1).statut, 9);
    EXPECT_EQ(t.appel("VERSION").statut, 2005);
    EXPECT_EQ(t.appel("VERSION").sortie, attendu.at("VERSION"));
    EXPECT_EQ(t.appel("ARXCTES").statut, 8);
    EXPECT_EQ(t.appel("LIMP").statut, 1);
    EXPECT_EQ(t.appel("CLS").statut, 4);
    EXPECT_EQ(t.appel("MSGBOX").statut, 1);
    EXPECT_EQ(t.appel("AIDE").statut, 7);
}

// STRUPR 2 strips the accents of cp1252 letters as Python's unicodedata;
// STRDOS gives what iconv reads back from CP850 into CP1252, STRWIN the
// way back.
TEST(Systeme, TextConversions)
{
    const std::string texte = "déjà élève ça où Noël ÂME", francais = "déjà élève où ïôûü";
    // NFD splits an accented letter into the letter and its accent; dropping the combining marks
    // leaves "deja" for "déjà". ASCII raises only what lies below 0x80, so "déjà" becomes "DéJà",
    // which is what mode 0 must give.
    const auto attendu = python("import unicodedata, subprocess\n"
                                "t = sys.argv[1]\n"
                                "plat = ''.join(c for c in unicodedata.normalize('NFD', t) if not unicodedata.combining(c))\n"
                                "out('MAJ', txt(plat.upper(), 40))\n"
                                "out('MIN', txt(plat.lower(), 40))\n"
                                "out('ASCII', txt(''.join(c.upper() if c < '\\x80' else c for c in t), 40))\n"
                                "out('ENTREE', txt(sys.argv[2]))\n",
                                {sys::toUtf8(texte), sys::toUtf8(francais)});
    // The r:4 on the last line hands STRWIN the result of the fourth call, STRDOS, so the way back
    // starts from the bytes that were really produced.
    const b2ctest::Tour t = tour("STRUPR 2 \"" + texte + "\" cap=40\n"
                                 "STRLWR 2 \"" + texte + "\" cap=40\n"
                                 "STRUPR 0 \"" + texte + "\" cap=40\n"
                                 "STRDOS 3 \"" + francais + "\" cap=25\n"
                                 "STRWIN 3 r:4\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("STRUPR", 0).statut, 2);
    EXPECT_EQ(t.appel("STRUPR", 0).sortie, attendu.at("MAJ"));
    EXPECT_EQ(t.appel("STRLWR").sortie, attendu.at("MIN"));
    EXPECT_EQ(t.appel("STRUPR", 1).sortie, attendu.at("ASCII"));
    // The result buffer of 25 bytes is longer than the 18 letters, so only the part as long as the
    // input is compared.
    const std::string dos = t.appel("STRDOS").sortie.substr(0, attendu.at("ENTREE").size());
    const auto iconv = python("import subprocess, binascii\n"
                              "b = subprocess.run(['iconv', '-f', 'CP850', '-t', 'CP1252'], input=binascii.unhexlify(sys.argv[1]),"
                              " capture_output=True, check=True).stdout\n"
                              "out('RETOUR', b)\n",
                              {dos});
    EXPECT_EQ(iconv.at("RETOUR"), attendu.at("ENTREE"));
    // Shows that the bytes did change: é is E9 in CP1252 but 82 in CP850.
    EXPECT_NE(dos, attendu.at("ENTREE"));
    EXPECT_EQ(t.appel("STRWIN").sortie.substr(0, attendu.at("ENTREE").size()), attendu.at("ENTREE"));
}

// FILEDIAL: Cancel gives -2 and one blank, OK the path typed; a dialog
// that closes within 200 ms is taken as not shown (three times: -10).
TEST(Systeme, FileDialog)
{
    ASSERT_TRUE(sys::createDirectories("C:\\FD"));
    ui::Driver d;
    // A call first: the program's own message loop takes only input and
    // time, so the wait is the dialog's.
    d.call([] {}).wait(300).close(ui::IDCANCEL);
    // The wait of 300 ms puts the dialog past the 200 ms limit, so its closing counts as an answer
    // from the user.
    d.call([] {}).wait(300).type(1148, "C:\\FD\\choisi.txt").close(ui::IDOK);
    // These three go to the last FILEDIAL alone: with no wait each closing comes too soon, the
    // dialog is shown again, and after the third the call gives up with -10.
    d.close(ui::IDCANCEL).close(ui::IDCANCEL).close(ui::IDCANCEL);
    const b2ctest::Tour t = tour("FILEDIAL 0 \"essai.txt!txt!Textes|*.txt||!Fichier\" cap=30\n"
                                 "FILEDIAL 0 \"essai.txt!txt!Textes|*.txt||!Fichier\" cap=30\n"
                                 "FILEDIAL 1 \"C:\\FD\\essai.txt!txt\"\n"
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("FILEDIAL", 0).statut, -2);
    // 20 is the hexadecimal code of one blank.
    EXPECT_EQ(t.appel("FILEDIAL", 0).sortie, "20");
    EXPECT_EQ(t.appel("FILEDIAL", 1).statut, 1);
    const auto attendu = python("out('CHEMIN', txt('C:\\\\FD\\\\choisi.txt', 30))\n");
    EXPECT_EQ(t.appel("FILEDIAL", 1).sortie, attendu.at("CHEMIN"));
    EXPECT_EQ(t.appel("FILEDIAL", 2).statut, -10);
}

// DIR lists through the folder listing into the result list: names, or
// with flag 1 full paths, folders (mode 16 x 256) marked "*"; decoded with
// struct and compared with os.scandir; nothing matched gives 0.
TEST(Systeme, FolderListing)
{
    ASSERT_TRUE(sys::createDirectories("C:\\LISTE\\DOSSIER A"));
    // A folder and a file whose names begin with a dot: both must be missing from the lists, as
    // they are from the set built with scandir.
    ASSERT_TRUE(sys::createDirectories("C:\\LISTE\\.CACHE"));
    // E9 is é in cp1252. Each escape ends by itself because the "t" or "." after it is not a
    // hexadecimal digit.
    for (const char* f : {"C:\\LISTE\\un.dwg", "C:\\LISTE\\Deux.DXF", "C:\\LISTE\\\xE9t\xE9.txt", "C:\\LISTE\\.cache.txt"})
        ASSERT_TRUE(sys::replaceFile(f, "x"));
    // 4097 is 16 x 256 + 1: folders included, and full paths.
    const b2ctest::Tour t = tour("DIR 4097 \"C:\\LISTE\\*.*\" cap=400\n"
                                 "DIR 0 \"C:\\LISTE\\*.*\" cap=400\n"
                                 "DIR 0 \"C:\\LISTE\\*.XYZ\" cap=40\n"
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // The elements' strings of each list, sorted, beside scandir's.
    const auto r = python("import os\n"
                          "def noms(h):\n"
                          "    b = bytes.fromhex(h); assert b[2:4] == b'\\xfe\\xfe'; p, n = 4, []\n"
                          "    while b[p] != 0:\n"
                          "        code, lg = struct.unpack('>HH', b[p:p + 4])\n"
                          "        assert code == 5005\n"
                          "        n.append(b[p + 4:p + lg].rstrip(b' \\x00').decode('cp1252')); p += lg\n"
                          "    return sorted(n)\n"
                          "e = [x for x in os.scandir(sys.argv[1]) if not x.name.startswith('.')]\n"
                          "chemins = sorted(('*' if x.is_dir() else '') + 'C:\\\\LISTE\\\\' + x.name for x in e)\n"
                          "fichiers = sorted(x.name for x in e if not x.is_dir())\n"
                          "out('CHEMINS', bytes([noms(sys.argv[2]) == chemins]))\n"
                          "out('FICHIERS', bytes([noms(sys.argv[3]) == fichiers]))\n"
                          "out('N', bytes([len(chemins), len(fichiers)]))\n",
                          {tavik::test::rootPath() + "/drives/c/LISTE", t.appel("DIR", 0).sortie, t.appel("DIR", 1).sortie});
    // The script sends back one byte, 1 when the two sorted lists are equal; sorting makes the
    // order of the listing irrelevant.
    EXPECT_EQ(r.at("CHEMINS"), "01") << t.appel("DIR", 0).sortie;
    EXPECT_EQ(r.at("FICHIERS"), "01") << t.appel("DIR", 1).sortie;
    // Four paths, the three files and DOSSIER A, and three files. Fixing the counts keeps two
    // empty lists from passing as equal.
    EXPECT_EQ(r.at("N"), "0403");
    EXPECT_GE(t.appel("DIR", 0).statut, 4);  // the "." folders passed over are counted
    EXPECT_EQ(t.appel("DIR", 1).statut, 3);
    EXPECT_EQ(t.appel("DIR", 2).statut, 0);
}

}  // namespace
