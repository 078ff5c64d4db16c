// Zones saved back to their files in the console host with the test
// plug-in; the files written read back by python3-ezdxf.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "fundal/system/DOS.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// The project, its drawings in DXF or DWG.
void projet(const char* format)
{
    ASSERT_TRUE(sys::createDirectories("C:\\P"));
    ASSERT_TRUE(sys::replaceFile("C:\\P\\1234.CHT", std::string("$VARCHT;TITRE;1234\r\n$VARCHT;DWG_DXF;") + format +
                                                        "\r\n"));
}

std::string entree(const std::string& zone, const std::string& fichier, const std::string& drapeaux)
{
    return "(tstgz \"entree\" \"C:\\\\P\\\\" + fichier + "\" \"" + zone + "\" \"" + drapeaux + "\" \"t" + zone +
           "\")\n";
}

// A path as LISP prints it.
std::string echappe(const std::string& s)
{
    std::string r;
    for (char c : s) r += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return r;
}

std::string ligne(const std::string& calque)
{
    return "(entmake '((0 . \"LINE\") (8 . \"" + calque + "\") (10 0.0 0.0 0.0) (11 1.25 1.0 0.0)))\n";
}

std::string console(const std::string& script)
{
    return wyntest::console(wyntest::kTag + "(S_CHTDEF \"C:\\\\P\\\\1234.CHT\")\n" + script);
}

// "version layers" of a DXF file: $ACADVER and its lines' layers.
std::string dxf(const std::string& chemin)
{
    return python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(d.dxfversion, ' '.join(sorted(e.dxf.layer for e in d.modelspace().query('LINE'))), end='')\n",
        chemin);
}

}  // namespace

TEST(SauveZones, EachFormatTakesItsRoute)
{
    struct Cas {
        const char* format;  // the project's drawings
        const char* fichier;
        const char* ecrit;     // the file written
        const char* apres;     // the row's file afterwards
        const char* version;   // the DXF's $ACADVER, "" for a DWG
        const char* date;      // "d" the row's date read from the zone's file
    } cas[] = {
        // The plug-in's DXF writer under the zone's own name.
        {".DXF", "1234A.DXF", "C:\\P\\1234A.DXF", "C:\\P\\1234A.DXF", "AC1009", "d"},
        // A DWG stays a DWG in any project.
        {".DXF", "1234A.DWG", "C:\\P\\1234A.DWG", "C:\\P\\1234A.DWG", "", "d"},
        // A DXF of a DWG project becomes the DWG; the DXF goes.
        {".DWG", "1234A.DXF", "C:\\P\\1234A.DWG", "C:\\P\\1234A.DWG", "", "d"},
        // Read through the host's import: DXF 2000 under the ".DXF" name.
        {".DWG", "1234A.DXFA", "C:\\P\\1234A.DXF", "C:\\P\\1234A.DXFA", "AC1015", "-"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.format) + " " + c.fichier);
        projet(c.format);
        for (const char* f : {"C:\\P\\1234A.DXF", "C:\\P\\1234A.DWG"}) sys::deleteFile(f);
        if (std::string(c.format) == ".DWG" && std::string(c.fichier) == "1234A.DXF")
            ASSERT_TRUE(sys::replaceFile("C:\\P\\1234A.DXF", "0\nEOF\n"));
        const std::string out = console(ligne("A$MUR") + ligne("A$TOIT") + ligne("B$MUR") +
                                        entree("A", c.fichier, "11C0000011") + "(tstgz \"marques\" 3)\n" +
                                        "(tag \"R\" (tstgz \"sauve\" \"A\"))\n(tag \"M\" (tstgz \"marques\"))\n");
        // C becomes I, the row keeps its selection and its new date.
        EXPECT_EQ(tag(out, "R"), "(\"" + echappe(c.apres) + "|A|I|1|" + c.date + "\")") << out;
        EXPECT_NE(out.find(";2 Entit\xE9s SAUVEGARDE"), std::string::npos) << out;
        EXPECT_NE(out.find("\n1 Zones SAUVEGARDEES"), std::string::npos) << out;
        // The saved zone's marks gone; the drawing's style entity and the
        // other zone keep theirs.
        EXPECT_EQ(tag(out, "M"), "(\"3\" \"0\" \"0\" \"3\")") << out;
        ASSERT_TRUE(sys::fileExists(c.ecrit));
        if (*c.version) EXPECT_EQ(dxf(c.ecrit), std::string(c.version) + " MUR TOIT");
        if (std::string(c.format) == ".DWG" && std::string(c.fichier) == "1234A.DXF")
            EXPECT_FALSE(sys::fileExists("C:\\P\\1234A.DXF"));
    }
}

TEST(SauveZones, RefusedAndEmptyZonesAreCountedAndUnselected)
{
    projet(".DXF");
    const std::string out =
        console(ligne("A$MUR") + entree("A", "1234A.DXF", "11I0000010") + entree("B", "1234B.DXF", "11L0000011") +
                entree("C", "1234C.DXF", "11I0000011") + "(tag \"R\" (tstgz \"sauve\" \"A\" \"B\" \"C\"))\n");
    EXPECT_NE(out.find("\nZone:'A$' Fichier :'C:\\P\\1234A.DXF' NON SAUVEGARDE (V\xE9rouill\xE9" "e)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nZone:'B$' Fichier :'C:\\P\\1234B.DXF' NON SAUVEGARDE (Lecture)"), std::string::npos)
        << out;
    // C holds nothing: reported and unselected, no file made.
    EXPECT_EQ(tag(out, "R"),
              "(\"C:\\\\P\\\\1234A.DXF|A|I|1|-\" \"C:\\\\P\\\\1234B.DXF|B|L|1|-\" \"C:\\\\P\\\\1234C.DXF|C|I|0|-\")")
        << out;
    EXPECT_FALSE(sys::fileExists("C:\\P\\1234C.DXF"));
    // The boxes, as the console shows them.
    EXPECT_NE(out.find("Zone Vide ou fichier C:\\P\\1234C.DXF Non sauvegard\xE9(e) corectement"), std::string::npos)
        << out;
    EXPECT_NE(out.find("2 Zones en Lecture seulle non Sauvegard\xE9" "es"), std::string::npos) << out;
}

TEST(SauveZones, AFileWrittenElsewhereIsAskedForBackedUpAndItsWriterTold)
{
    projet(".DXF");
    const std::string net = tavik::test::rootPath() + "/net.txt";
    tavik::test::PlatformIni ini("[PROGRAMMES]\nnet.exe=/usr/bin/python3 -c \"import sys; open(sys.argv[1], 'w')"
                                 ".write(repr(sys.argv[2:4]))\" " +
                                 net + "\n");
    struct Cas {
        const char* auteur;
        const char* reponse;
        const char* ecrivain;  // as the question names it
        bool sauve, copie, message;
    } cas[] = {
        // Another station: kept aside, told.
        {"POSTE-B", "Oui", "POSTE-B", true, true, true},
        // No: nothing written.
        {"POSTE-B", "Non", "POSTE-B", false, false, false},
        // A name that could be more than one argument: no message, the
        // save goes on.
        {"POSTE B\"", "Oui", "POSTE B\"", true, true, false},
        // Written here: no copy, no message.
        {"", "Oui", "votre poste", true, false, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.auteur);
        sys::deleteFile(net);
        for (const sys::DirEntry& f : sys::findFiles("C:\\TAVIK_32\\Zones_Ecrasee\\*"))
            sys::deleteFile("C:\\TAVIK_32\\Zones_Ecrasee\\" + f.name);
        ASSERT_TRUE(sys::replaceFile("C:\\P\\1234A.DXF", "0\nEOF\n"));
        const std::string auteur = *c.auteur ? c.auteur : std::string(DOS::ComputerName());
        ASSERT_TRUE(sys::setFileProperties("C:\\P\\1234A.DXF", {{"author", auteur}}));
        const std::string out =
            console(ligne("A$MUR") +
                    "(tstgz \"entree\" \"C:\\\\P\\\\1234A.DXF\" \"A\" \"11I0000011\" \"tA\" \"01/01/2020 10:00:00  1\")\n"
                    "(tag \"R\" (tstgz \"sauve\" \"A\"))\n" + c.reponse + "\n");
        EXPECT_NE(out.find("Fichier C:\\P\\1234A.DXF Lu \xE0 01/01/2020 10:00:00  1 \r\nModifi\xE9/Sauvegard\xE9 par :'" +
                           std::string(c.ecrivain) + "' \xE0 '"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find(";1 Entit\xE9s SAUVEGARDE") != std::string::npos, c.sauve) << out;
        EXPECT_EQ(tavik::test::readHostFile(sys::hostPath("C:\\P\\1234A.DXF")) == "0\nEOF\n", !c.sauve);
        EXPECT_EQ(sys::findFiles("C:\\TAVIK_32\\Zones_Ecrasee\\1234A__*__.DXF").size(), c.copie ? 1u : 0u) << out;
        // The message is not waited for: its file, within ten seconds.
        std::string recu;
        for (int i = 0; c.message && i < 100 && (recu = tavik::test::readHostFile(net)).empty(); ++i) usleep(100000);
        if (c.message) EXPECT_EQ(recu, "['send', 'POSTE-B']");
        else EXPECT_FALSE(sys::fileExists(sys::windowsPath(net)));
    }
}

// A file call of the save failing, whichever: either the zone is saved
// whole (a new file, its marks gone, its entry dated) or nothing changed
// (the old file whole, the entities still marked, the entry as it was,
// the row unselected); never a mix. One call failing, or every call from
// the n-th on (which fails the save).
TEST(SauveZones, AFaultInAnyFileCallSavesWholeOrLeavesAll)
{
    projet(".DXF");
    for (const char* fichier : {"1234A.DXF", "1234A.DWG"})
        for (int depuis : {0, 1}) {
            SCOPED_TRACE(std::string(fichier) + (depuis ? " from" : " one"));
            bool passe = false;
            int echecs = 0;
            for (int n = 1, m = 1; n < 2000 && !passe; std::tie(n, m) = std::pair{n + m, n}) {
                SCOPED_TRACE(n);
                const std::string chemin = std::string("C:\\P\\") + fichier;
                ASSERT_TRUE(sys::replaceFile(chemin, "0\nEOF\n"));
                ASSERT_TRUE(sys::setFileProperties(chemin, {{"author", std::string(DOS::ComputerName())}}));
                const std::string out = console(
                    ligne("A$MUR") + ligne("A$TOIT") + "(tstgz \"entree\" \"C:\\\\P\\\\" + fichier +
                    "\" \"A\" \"11I0000011\" \"tA\" \"01/01/2020 10:00:00  1\")\n(tstgz \"marques\" 3)\n"
                    "(tstgz \"panne\" " + std::to_string(n) + " " + std::to_string(depuis) +
                    ")\n(tag \"R\" (tstgz \"sauve\" \"A\"))\nOui\n"
                    "(tag \"F\" (tstgz \"panne\"))\n(tag \"M\" (tstgz \"marques\"))\n(tag \"Z\" (tstgz \"zones\"))\n");
                passe = tag(out, "F") != "1";
                const bool ancien = tavik::test::readHostFile(sys::hostPath(chemin)) == "0\nEOF\n";
                const bool entreeGardee = tag(out, "Z").find("|tA|01/01/2020 10:00:00  1\"") != std::string::npos;
                if (ancien) {
                    ++echecs;
                    EXPECT_FALSE(passe) << out;
                    EXPECT_EQ(tag(out, "M"), "(\"3\" \"3\" \"3\")") << out;
                    EXPECT_TRUE(entreeGardee) << out;
                    EXPECT_NE(tag(out, "R").find("|A|I|0|"), std::string::npos) << out;
                } else {
                    // The new file reads whole.
                    EXPECT_EQ(python("import sys, ezdxf\n"
                                     "print(len(ezdxf.readfile(sys.argv[1]).modelspace().query('LINE')), end='')\n",
                                     chemin),
                              "2")
                        << out;
                    EXPECT_EQ(tag(out, "M"), "(\"3\" \"0\" \"0\")") << out;
                    EXPECT_FALSE(entreeGardee) << out;
                    EXPECT_NE(tag(out, "R").find("|A|I|1|d"), std::string::npos) << out;
                }
            }
            EXPECT_TRUE(passe);
            if (depuis) EXPECT_GT(echecs, 0);
        }
}

// An ATL zone goes through the KLT writer and the converter (a stand-in
// mapped in [PROGRAMMES]); a converter that fails leaves the old file, the
// marks and the row unselected.
TEST(SauveZones, AtlZonesGoThroughTheConverter)
{
    projet(".DXF");
    ASSERT_TRUE(sys::createDirectories("C:\\ATLAS"));
    for (const char* c : {"C:\\ATLAS\\WAscAtl.exe", "C:\\ATLAS\\WAtlAsc.exe"}) ASSERT_TRUE(sys::replaceFile(c, ""));
    const std::string programme =
        "/usr/bin/python3 " + std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/klt_convertisseur.py ";
    const struct {
        const char* mode;
        bool sauve;
    } cas[] = {{"klt2atl", true}, {"echec", false}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.mode);
        tavik::test::PlatformIni ini("[PROGRAMMES]\nWAscAtl.exe=" + programme + k.mode + "\nWAtlAsc.exe=" + programme +
                                     "atl2klt\n");
        ASSERT_TRUE(sys::replaceFile("C:\\P\\1234A.ATL", "ancien"));
        ASSERT_TRUE(sys::setFileProperties("C:\\P\\1234A.ATL", {{"author", std::string(DOS::ComputerName())}}));
        auto polyligne = [](const char* calque) {
            return std::string("(entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (8 . \"") + calque +
                   "\") (100 . \"AcDbPolyline\") (90 . 2) (70 . 0) (10 1.0 2.0) (10 5.0 7.0)))\n";
        };
        const std::string out = console(polyligne("A$ROUTE") + polyligne("A$MUR") + entree("A", "1234A.ATL", "11C0000011") +
                                        "(tstgz \"marques\" 3)\n(tag \"R\" (tstgz \"sauve\" \"A\"))\nOui\n"
                                        "(tag \"M\" (tstgz \"marques\"))\n");
        const std::string atl = tavik::test::readHostFile(sys::hostPath("C:\\P\\1234A.ATL"));
        if (k.sauve) {
            EXPECT_EQ(atl.rfind("FAUX-ATL\r\n", 0), 0u) << out;
            // Both lines as KLT objects, read by the format's own reader.
            const std::string lu = lanceOracle("klt_lecteur.py", {sys::hostPath("C:\\P\\1234A.ATL")});
            size_t objets = 0;
            for (size_t p = 0; (p = lu.find("\nO ", p)) != std::string::npos; ++p) ++objets;
            EXPECT_EQ(objets, 2u) << lu;
            EXPECT_EQ(tag(out, "M"), "(\"3\" \"0\" \"0\")") << out;
            EXPECT_EQ(tag(out, "R"), "(\"C:\\\\P\\\\1234A.ATL|A|I|1|d\")") << out;
        } else {
            EXPECT_EQ(atl, "ancien") << out;
            EXPECT_EQ(tag(out, "M"), "(\"3\" \"3\" \"3\")") << out;
            EXPECT_NE(tag(out, "R").find("|A|C|0|"), std::string::npos) << out;
        }
    }
}
