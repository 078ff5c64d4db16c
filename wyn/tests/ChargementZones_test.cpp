// Zones loaded from drawings written by python3-ezdxf and emptied again, in
// the console host with the test plug-in; the drawings it leaves read back
// by python3-ezdxf; the side drawing merged on both routes; the cadastre
// sheets around the view centre, converted as cs2cs converts it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// The fixture drawings, once per process.
void fixtures()
{
    static bool faits = false;
    if (faits) return;
    lanceOracle("zones_fixtures.py", {tavik::test::rootPath() + "/drives/c"});
    faits = true;
}

std::string sortie(const char* nom) { return tavik::test::rootPath() + "/" + nom; }

std::string console(const std::string& script, const std::vector<std::string>& options = {})
{
    fixtures();
    return wyntest::console(wyntest::kTag + "(S_CHTDEF \"C:\\\\P\\\\1234.CHT\")\n" + script, options);
}

// Layers (name colour), entities (type layer linetype-scale, a block
// reference's block, the applications of its data), blocks, image
// definitions, one line each.
std::string lit(const std::string& dxf)
{
    return python(
        "import sys, ezdxf\n"
        "def att(e, n, d):\n"
        "    try: return e.dxf.get(n, d)\n"
        "    except Exception: return d\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for l in d.layers: print('L', l.dxf.name, l.dxf.color)\n"
        "for e in d.modelspace():\n"
        "    if e.dxftype() == 'TAVIKDRAW': continue\n"
        "    x = ' '.join(sorted(a for a, _ in e.xdata.data.items())) if e.xdata else ''\n"
        "    b = e.dxf.name if e.dxftype() == 'INSERT' else ''\n"
        "    print('E', e.dxftype(), att(e, 'layer', '?'), '%g' % att(e, 'ltscale', 1.0), b, x)\n"
        "for b in d.blocks: print('B', b.name)\n"
        "dico = d.rootdict.get('ACAD_IMAGE_DICT')\n"
        "for n, _ in (dico.items() if dico else []): print('D', n)\n",
        sys::windowsPath(dxf));
}

bool contient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

}  // namespace

TEST(ChargementZones, ZoneNamesDerivedFromTheFileNames)
{
    std::string x;
    for (int i = 1; i <= 28; ++i) x += " \"C:\\\\X" + std::to_string(i) + "\\\\1234X.DWG\"";
    const std::string out = console(
        "(tag \"N1\" (tstgz \"fichiers\" 0 \"C:\\\\P\\\\1234A.DWG\" \"C:\\\\P\\\\PLAN--EST_2.DWG\" \"C:\\\\Q\\\\1234A.DWG\""
        " \"C:\\\\P\\\\ABCDEFGHIJKLMNOP.DWG\" \"C:\\\\P\\\\1234.DWG\" \"C:\\\\R\\\\1234.DWG\" \"c:\\\\p\\\\1234a.dwg\"))\n"
        "(tag \"N2\" (tstgz \"fichiers\" 2" + x + "))\n"
        "(tag \"Z\" (tstgz \"noms\"))\n");
    EXPECT_EQ(tag(out, "N1"), "6") << out;
    EXPECT_NE(out.find("Fichier 'C:\\P\\1234A.DWG' d\xE9ja charg\xE9"), std::string::npos) << out;
    EXPECT_EQ(tag(out, "N2"), "28") << out;
    // 1234A gives A; PLAN--EST_2 PLANEST2; the second 1234A B; the last ten
    // characters; 1234 an empty name (the base drawing), then, an empty name
    // being listed, A and on (C). The 28 X: X, A to Z but the names in use,
    // then ZA.
    const std::string noms = tag(out, "Z");
    std::vector<std::string> z;
    for (size_t p = noms.find('"'); p != std::string::npos; p = noms.find('"', noms.find('"', p + 1) + 1))
        z.push_back(noms.substr(p + 1, noms.find('"', p + 1) - p - 1));
    ASSERT_EQ(z.size(), 34u) << noms;
    const std::vector<std::string> debut = {"A", "PLANEST2", "B", "GHIJKLMNOP", "", "C", "X", "D"};
    EXPECT_EQ(std::vector<std::string>(z.begin(), z.begin() + 8), debut) << noms;
    EXPECT_EQ(z[27], "Y") << noms;
    EXPECT_EQ(z[28], "Z") << noms;
    EXPECT_EQ(z[29], "ZA") << noms;
    EXPECT_EQ(z[33], "ZE") << noms;
    // Each loaded once: no name twice.
    std::vector<std::string> tries = z;
    std::sort(tries.begin(), tries.end());
    EXPECT_EQ(std::adjacent_find(tries.begin(), tries.end()), tries.end()) << noms;
}

TEST(ChargementZones, ADxfTheChannelsReadKeepsItsNameTheOtherIsImported)
{
    const std::string dxf = sortie("dxf.dxf");
    const std::string out = console("(tag \"C\" (tstgz \"charge\" \"C:\\\\P\\\\CANAL.DXF\" \"CA\" 0 1))\n"
                                    "(tag \"E\" (tstgz \"charge\" \"C:\\\\P\\\\EZ.DXF\" \"EZ\" 2 1))\n"
                                    "(tag \"V\" (tstgz \"var\" \"ACADZONES\"))\n(tag \"P\" (tstgz \"prefixe\"))\n",
                                    {"-o", dxf});
    EXPECT_EQ(tag(out, "C"), "(\"1\" \"C:\\\\P\\\\CANAL.DXF\")") << out;
    EXPECT_EQ(tag(out, "E"), "(\"1\" \"C:\\\\P\\\\EZ.DXFA\")") << out;
    const std::string v = tag(out, "V");
    EXPECT_TRUE(contient(v, "\"C:\\\\P\\\\CANAL.DXF|CA|ALI0000|Titre du Fichier |")) << v;
    // Read-only; its date is the file's on disk.
    EXPECT_TRUE(contient(v, "\"C:\\\\P\\\\EZ.DXFA|EZ|ALL0000|Titre du Fichier |")) << v;
    EXPECT_FALSE(contient(v, "Fichier ||")) << v;
    EXPECT_TRUE(contient(out, " 1 Entit\xE9s cr\xE9" "es")) << out;
    // The last interactive zone loaded became current.
    EXPECT_EQ(tag(out, "P"), "\"CA$\"") << out;
    const std::string e = lit(dxf);
    EXPECT_TRUE(contient(e, "E LINE CA$CANAL")) << e;
    EXPECT_TRUE(contient(e, "E LINE EZ$EZ")) << e;
}

TEST(ChargementZones, LoadingOptionsOnADrawingOfAnotherProgram)
{
    const std::string avec = sortie("options.dxf"), sans = sortie("sans.dxf");
    const std::string charge = "(tag \"N\" (tstgz \"charge\" \"C:\\\\P\\\\PLAN.DWG\" \"PLAN\" 0 1))\n";
    const std::string out =
        console("(tstgz \"options\" \"01111\" \"WYN\")\n" + charge + "(tag \"V\" (tstgz \"var\" \"ACADZONES\"))\n",
                {"-i", tavik::test::rootPath() + "/drives/c/BASE.DXF", "-o", avec});
    // Five entities, the proxy erased; the xref found loaded as a zone.
    EXPECT_EQ(tag(out, "N"), "(\"4\" \"C:\\\\P\\\\PLAN.DWG\")") << out;
    EXPECT_TRUE(contient(out, "\nXref :'C:\\P\\XR.DWG' charg\xE9 en tant que Zone")) << out;
    EXPECT_TRUE(contient(out, "Fichier XREF :'C:\\NULLE\\XRM.DWG' Non trouv\xE9 >> Dessin non Charg\xE9")) << out;
    const std::string v = tag(out, "V");
    EXPECT_TRUE(contient(v, "C:\\\\P\\\\XR.DWG|XR|ALI0000|")) << v;
    EXPECT_TRUE(contient(v, "C:\\\\P\\\\PLAN.DWG|PLAN|ALI0000|")) << v;
    const std::string e = lit(avec);
    // Option 5: the zone's layer made from the drawing's BATI (colour 3).
    EXPECT_TRUE(contient(e, "L PLAN$BATI 3\n")) << e;
    // Option 2: no proxy; the filter keeps WYN; option 3: linetype scales
    // times 2 (LTSCALE 2 against 1); option 4: blocks under the zone.
    EXPECT_FALSE(contient(e, "PROXY")) << e;
    EXPECT_TRUE(contient(e, "E LINE PLAN$BATI 2  WYN\n")) << e;
    EXPECT_TRUE(contient(e, "E CIRCLE PLAN$BATI 2  \n")) << e;
    EXPECT_TRUE(contient(e, "E INSERT PLAN$BATI 1 PLAN|BORNE \n")) << e;
    EXPECT_TRUE(contient(e, "B PLAN|BORNE\n")) << e;
    EXPECT_TRUE(contient(e, "E LINE XR$MUR")) << e;

    const std::string out2 = console("(tstgz \"options\" \"00000\" \"*\")\n" + charge,
                                     {"-i", tavik::test::rootPath() + "/drives/c/BASE.DXF", "-o", sans});
    EXPECT_EQ(tag(out2, "N"), "(\"5\" \"C:\\\\P\\\\PLAN.DWG\")") << out2;
    const std::string s = lit(sans);
    EXPECT_TRUE(contient(s, "L PLAN$BATI 1\n")) << s;
    EXPECT_TRUE(contient(s, "E PASCONNU ")) << s;  // the proxy kept
    EXPECT_TRUE(contient(s, "E LINE PLAN$BATI 1  AUTRE WYN\n")) << s;
    EXPECT_TRUE(contient(s, "E INSERT PLAN$BATI 1 BORNE \n")) << s;
    EXPECT_FALSE(contient(s, "XR$MUR")) << s;
}

TEST(ChargementZones, MarkingWordAndZonRestoredAfterAFaultInTheMerge)
{
    const std::string out = console("(tstgz \"options\" \"00000\")\n(tstgz \"marquage\" 5)\n(tstgz \"zon\" \"AVANT$\")\n(tstgz \"faute\" 1)\n"
                                    "(tag \"N\" (tstgz \"charge\" \"C:\\\\P\\\\1234A.DWG\" \"F\" 0 1))\n"
                                    "(tstgz \"faute\" 0)\n(tag \"M\" (tstgz \"marquage\"))\n(tag \"Z\" (tstgz \"zon\"))\n"
                                    "(tag \"V\" (tstgz \"var\" \"ACADZONES\"))\n");
    EXPECT_EQ(tag(out, "N"), "(\"0\" \"C:\\\\P\\\\1234A.DWG\")") << out;
    EXPECT_EQ(tag(out, "M"), "5") << out;
    EXPECT_EQ(tag(out, "Z"), "\"AVANT$\"") << out;
    EXPECT_EQ(tag(out, "V"), "nil") << out;
    EXPECT_TRUE(contient(out, "Wyn : Probleme de chargement du fichier :'C:\\P\\1234A.DWG' ; zone :'F'")) << out;
}

TEST(ChargementZones, EmptyingAZoneItsImagesBlocksAndLayers)
{
    const std::string vide = sortie("vide.dxf"), garde = sortie("garde.dxf"), base = sortie("base.dxf");
    const std::string entree = tavik::test::rootPath() + "/drives/c/BASE.DXF";
    const std::string out = console("(tstgz \"options\" \"10101\")\n(tag \"V\" (tstgz \"vide\" \"Z$\"))\n",
                                    {"-i", entree, "-o", vide});
    EXPECT_EQ(tag(out, "V"), "1") << out;
    const std::string e = lit(vide);
    EXPECT_FALSE(contient(e, "Z$BATI")) << e;  // its layers purged (option 1)
    EXPECT_FALSE(contient(e, "Z$PHOTO")) << e;
    EXPECT_FALSE(contient(e, "B Z|B")) << e;  // its block, unused now
    EXPECT_TRUE(contient(e, "E LINE SOL")) << e;
    EXPECT_TRUE(contient(e, "E IMAGE FOND")) << e;
    EXPECT_FALSE(contient(e, "D D1\n")) << e;  // used inside only
    EXPECT_TRUE(contient(e, "D D2\n")) << e;   // used outside too
    // Without option 1 the layers stay; "$" empties the base drawing.
    console("(tstgz \"options\" \"00000\")\n(tstgz \"vide\" \"Z$\")\n", {"-i", entree, "-o", garde});
    const std::string g = lit(garde);
    EXPECT_TRUE(contient(g, "L Z$BATI")) << g;
    EXPECT_FALSE(contient(g, "E LINE Z$BATI")) << g;
    console("(tstgz \"vide\" \"$\")\n", {"-i", entree, "-o", base});
    const std::string b = lit(base);
    EXPECT_FALSE(contient(b, "E LINE SOL")) << b;
    EXPECT_FALSE(contient(b, "E IMAGE FOND")) << b;
    EXPECT_TRUE(contient(b, "E LINE Z$BATI")) << b;
    EXPECT_TRUE(contient(b, "E IMAGE Z$PHOTO")) << b;
}

// An emptied zone comes back whole by one undo step.
TEST(ChargementZones, UndoBringsAnEmptiedZoneBack)
{
    const std::string entree = tavik::test::rootPath() + "/drives/c/BASE.DXF";
    const std::string defait = sortie("defait.dxf");
    const std::string out = console("(tstgz \"options\" \"00000\")\n(command \"_UNDO\" \"_MARK\")\n"
                                    "(tag \"V\" (tstgz \"vide\" \"Z$\"))\n"
                                    "(tag \"N\" (if (ssget \"X\" '((8 . \"Z$*\"))) 1 0))\n"
                                    "(command \"_UNDO\" \"_BACK\")\n",
                                    {"-i", entree, "-o", defait});
    EXPECT_EQ(tag(out, "V"), "1") << out;
    EXPECT_EQ(tag(out, "N"), "0") << out;
    const std::string d = lit(defait);
    EXPECT_TRUE(contient(d, "E LINE Z$BATI")) << d;
    EXPECT_TRUE(contient(d, "E IMAGE Z$PHOTO")) << d;
    EXPECT_TRUE(contient(d, "E LINE SOL")) << d;
}

TEST(ChargementZones, ModifiedEntitiesAskBeforeTheirZoneIsEmptied)
{
    const std::string entree = tavik::test::rootPath() + "/drives/c/BASE.DXF";
    const std::string question = "Attention , Vous videz une Zone avec 2 Entit\xE9s modifi\xE9" "es\nContinuer quand M\xEAme ?";
    // No modified mark: nothing asked.
    const std::string sans = console("(tstgz \"marquage\" 1)\n(tag \"R0\" (tstgz \"vide\" \"Z$\"))\n", {"-i", entree});
    EXPECT_EQ(tag(sans, "R0"), "1") << sans;
    EXPECT_FALSE(contient(sans, "Attention")) << sans;
    // Asked with "no" as the default; answered no, then yes.
    const std::string out = console("(tstgz \"marquage\" 1)\n"
                                    "(command \"_MOVE\" (ssget \"X\" '((8 . \"Z$BATI\"))) \"\" \"0,0\" \"1,1\")\n"
                                    "(tag \"R1\" (tstgz \"vide\" \"Z$\"))\nNon\n(tag \"R2\" (tstgz \"vide\" \"Z$\"))\nOui\n"
                                    "(tag \"M\" (tstgz \"marquage\"))\n",
                                    {"-i", entree});
    EXPECT_EQ(tag(out, "R1"), "0") << out;  // declined
    EXPECT_EQ(tag(out, "R2"), "1") << out;
    EXPECT_EQ(tag(out, "M"), "1") << out;
    EXPECT_EQ(wyntest::occurrences(out, question), 2) << out;
}

TEST(ChargementZones, ReloadingKeepsAReadOnlyZoneReadOnly)
{
    const std::string out = console("(tstgz \"charge\" \"C:\\\\P\\\\1234A.DWG\" \"A\" 2 1)\n"
                                    "(tstgz \"charge\" \"C:\\\\P\\\\XR.DWG\" \"XR\" 0 1)\n"
                                    "(tag \"N\" (tstgz \"recharge\" \"A\"))\nOK\n(tag \"V\" (tstgz \"var\" \"ACADZONES\"))\n"
                                    "(tag \"C\" (sslength (ssget \"X\" '((8 . \"A$*\")))))\n");
    EXPECT_EQ(tag(out, "N"), "2") << out;
    const std::string v = tag(out, "V");
    EXPECT_TRUE(contient(v, "(\"C:\\\\P\\\\XR.DWG|XR|ALI0000011|")) << v;  // the table from the rows
    EXPECT_TRUE(contient(v, "\" \"C:\\\\P\\\\1234A.DWG|A|ALL0000|")) << v;  // at the end, read-only
    EXPECT_EQ(tag(out, "C"), "1") << out;                                   // emptied, then loaded once
    EXPECT_TRUE(contient(out, "Les MODIFICATIONS que vous avez faite sur ces ZONES\r\ndepuis la derniere sauvegarde de zone "
                              "seront PERDUES"))
        << out;
}

TEST(ChargementZones, SideDrawingMergedOnBothRoutes)
{
    fixtures();
    ASSERT_TRUE(sys::copyFile("C:\\P\\1234A.DWG", "C:\\P\\CMD_.DWG", false));
    const std::string dxf = sortie("insere.dxf");
    const std::string out = console("(tstgz \"ucs\" 5 7)\n"
                                    "(tag \"B\" (tstgz \"insere\" \"C:\\\\P\\\\1234A.DWG\" 1 \"\"))\n"
                                    "(tag \"C\" (tstgz \"insere\" \"C:\\\\P\\\\CMD_.DWG\" 3 \"\"))\n"
                                    "(tag \"L\" (tstgz \"insere\" \"C:\\\\P\\\\1234A.DWG\" 3 \"\"))\n"
                                    "(tag \"O\" (getvar \"UCSORG\"))\n(tag \"U\" (tstgz \"annulation\"))\n",
                                    {"-o", dxf});
    EXPECT_EQ(tag(out, "B"), "(\"1\" \"gardee\")") << out;
    EXPECT_EQ(tag(out, "C"), "(\"1\" \"liberee\")") << out;
    EXPECT_EQ(tag(out, "L"), "(\"1\" \"liberee\")") << out;  // merged by the insert, the database let go
    EXPECT_EQ(tag(out, "O"), "(5.0 7.0 0.0)") << out;
    EXPECT_EQ(tag(out, "U"), "1") << out;
    const std::string e = lit(dxf);
    EXPECT_EQ(wyntest::occurrences(e, "E LINE TRAIT"), 3) << e;  // the command route exploded its insert
    EXPECT_FALSE(contient(e, "DWGINS")) << e;                    // its block purged
    EXPECT_TRUE(sys::findFiles("C:\\TEMP\\DWGINS*").empty());
}

TEST(ChargementZones, CadastreSheetsAroundTheViewCentre)
{
    fixtures();
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\Projections.DEF",
                                 tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF")));
    ASSERT_TRUE(sys::createDirectories("C:\\CAD"));
    ASSERT_TRUE(sys::replaceFile("C:\\P\\CC.CHT", "$VARCHT;TITRE;CC\r\n$GESULME;PROJECTION;LZ93-CC47\r\n"));
    for (const char* f : {"S1.DWG", "S3.DWG"}) ASSERT_TRUE(sys::copyFile("C:\\P\\1234A.DWG", std::string("C:\\CAD\\") + f, false));
    // The view centre in CC47; the sheets in Lambert 93 around its image.
    int code = -1;
    const std::string c = tavik::test::runProgram(
        {"/bin/sh", "-c", "echo 1650000 6170000 | /usr/bin/cs2cs -f %.3f EPSG:3947 EPSG:2154"}, &code);
    ASSERT_EQ(code, 0) << c;
    double x = 0, y = 0;
    std::istringstream s(c);
    s.imbue(std::locale::classic());
    s >> x >> y;
    const std::string base = tavik::test::rootPath() + "/drives/c/CAD/CADASTRE.MDB";
    tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sqlite3, sys\n"
         "x, y = float(sys.argv[2]), float(sys.argv[3])\n"
         "c = sqlite3.connect(sys.argv[1])\n"
         "c.execute('CREATE TABLE MinMaxSections (NomFich TEXT(50), XMin DOUBLE, YMin DOUBLE, XMax DOUBLE, YMax DOUBLE)')\n"
         "for n, d in (('S1.DWG', 0.5), ('S2.DWG', -5), ('S3.DWG', 1), ('S4.DWG', 2)):\n"
         "    c.execute('INSERT INTO MinMaxSections VALUES (?,?,?,?,?)', (n, x - 10 * d, y - 10, x + 10 * d, y + 10))\n"
         "c.commit()\n",
         base, fundal::formatC("%.3f", x), fundal::formatC("%.3f", y)},
        &code);
    ASSERT_EQ(code, 0);
    sets_ini("TAVIK", "GESULME", "L", "DIRCADASTRE", "C:\\CAD\\");
    sets_ini("TAVIK", "GESULME", "L", "DataCadastre", "C:\\CAD\\CADASTRE.MDB");
    const std::string args = tavik::test::rootPath() + "/explorer.txt";
    tavik::test::PlatformIni ini("[PROGRAMMES]\nexplorer.exe=/usr/bin/python3 -c \"import sys; open(sys.argv[1], 'w').write("
                                 "repr(sys.argv[2:]))\" " +
                                 args + "\n");
    const std::string out = wyntest::console(wyntest::kTag + "(S_CHTDEF \"C:\\\\P\\\\CC.CHT\")\n"
                                             "(command \"_ZOOM\" \"_C\" \"1650000,6170000\" 100)\n"
                                             "(tag \"K2\" (tstgz \"cadastre\" 2))\n(tag \"V\" (tstgz \"var\" \"ACADZONES\"))\n"
                                             "(tag \"K1\" (tstgz \"cadastre\" 1))\n(tag \"K3\" (tstgz \"cadastre\" 3))\n");
    // S1 and S3 hold the centre (S4's file is missing, S2 is empty).
    EXPECT_EQ(tag(out, "K2"), "2") << out;
    const std::string v = tag(out, "V");
    EXPECT_TRUE(contient(v, "C:\\\\CAD\\\\S1.DWG|S1|")) << v;
    EXPECT_TRUE(contient(v, "C:\\\\CAD\\\\S3.DWG|S3|")) << v;
    EXPECT_EQ(tag(out, "K1"), "1") << out;
    EXPECT_EQ(tag(out, "K3"), "0") << out;
    // The explorer is not waited for: its file, within ten seconds.
    std::string recu;
    for (int i = 0; i < 100 && (recu = tavik::test::readHostFile(args)).empty(); ++i) usleep(100000);
    EXPECT_EQ(recu, "['" + tavik::test::rootPath() + "/drives/c/CAD']");
    // A folder holding a quote is refused with the setting's message.
    sets_ini("TAVIK", "GESULME", "L", "DIRCADASTRE", "C:\\CA\"D\\");
    const std::string out2 = wyntest::console(wyntest::kTag + "(tag \"Q\" (tstgz \"cadastre\" 1))\n");
    EXPECT_EQ(tag(out2, "Q"), "0") << out2;
    EXPECT_TRUE(contient(out2, "Vous devez avoir initialiser les Champs [GESULME]:DIRCADASTRE dans TAVIK.INI")) << out2;
    sets_ini("TAVIK", "GESULME", "L", "DIRCADASTRE", nullptr);
    sets_ini("TAVIK", "GESULME", "L", "DataCadastre", nullptr);
}
