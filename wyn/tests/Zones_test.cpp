// The zone list of a drawing: entries split and completed, look-ups,
// additions and their refusals, the state record and the status line, the
// current zone and its prefix, file dates against Python's strftime, in the
// console host with the test plug-in (the per-drawing variables read back);
// one manager per document across activation, in the test's process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fundal/state/fVar.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/zones/GestionZone.h"

namespace {

using wyntest::tag;

// (ent '("a" "b" ...)) joins its texts with the byte 1.
const std::string kEnt = "(defun ent (l / r) (setq r (car l)) (foreach x (cdr l) (setq r (strcat r (chr 1) x))) r)\n";

// The helper functions go in front of each script because LISP must have evaluated a defun before
// it is called.
std::string console(const std::string& script) { return wyntest::console(wyntest::kTag + kEnt + script); }

// A zone list written into the drawing, the manager's table read afresh.
std::string liste(const std::vector<std::string>& entrees)
{
    // Each entry is LISP source with its quotes, the inside of a list: "A" "B" becomes (ent '("A"
    // "B")). The closing "oublie" makes the manager drop the table it holds; otherwise it could go
    // on answering from the previous list.
    std::string s = "(tstgz \"ecritvar\" \"ACADZONES\"";
    for (const std::string& e : entrees) s += " (ent '(" + e + "))";
    return s + ")\n(tstgz \"oublie\")\n";
}

}  // namespace

TEST(Zones, EntriesSplitAndTheirFlagsCompleted)
{
    // The answer has five fields: file, name, flags, title and date, the last empty when the entry
    // has none. Short flags are completed from the same position of 1111111011: "L" takes nine
    // characters and gives L111111011, "ALC0000" takes the last three, 011. Flags of ten
    // characters or more stay as they are. The third separator must be at index 4 or later,
    // counted from 0 in the joined text.
    const struct {
        const char* entree;  // LISP texts joined by the byte 1
        const char* attendu;
    } cas[] = {
        {"\"C:\\\\A.DWG\" \"A\" \"L\" \"T\"", "(\"C:\\\\A.DWG\" \"A\" \"L111111011\" \"T\" \"\")"},
        {"\"C:\\\\Z.DXF\" \"Z\" \"ALC0000\" \"Titre\"", "(\"C:\\\\Z.DXF\" \"Z\" \"ALC0000011\" \"Titre\" \"\")"},
        {"\"C:\\\\B.DWG\" \"B\" \"ALI0000\" \"T\" \"01/02/2023 10:11:12  1 234 567\"",
         "(\"C:\\\\B.DWG\" \"B\" \"ALI0000011\" \"T\" \"01/02/2023 10:11:12  1 234 567\")"},
        {"\"C:\\\\C.DWG\" \"C\" \"0L C0012001\" \"T\"", "(\"C:\\\\C.DWG\" \"C\" \"0L C0012001\" \"T\" \"\")"},
        {"\"C:\\\\A.DWG\" \"A\" \"L\"", "nil"},           // two separators
        {"\"A\" \"\" \"\" \"T\"", "nil"},                  // the third at index 3
        {"\"AB\" \"\" \"\" \"T\"", "(\"AB\" \"\" \"1111111011\" \"T\" \"\")"},  // at index 4
        {"\"\" \"\" \"\" \"T\"", "nil"},
    };
    // All cases run in one console session, each under the tag L and its index.
    std::string script;
    int i = 0;
    for (const auto& c : cas) script += "(tag \"L" + std::to_string(i++) + "\" (tstgz \"lit\" (ent '(" + c.entree + "))))\n";
    const std::string out = console(script);
    // The index restarts so that the second pass pairs each answer with the case that produced it.
    i = 0;
    for (const auto& c : cas) EXPECT_EQ(tag(out, "L" + std::to_string(i++)), c.attendu) << c.entree << out;
}

TEST(Zones, LookUpsByNameAndField)
{
    // The number given to "cherche" picks what is compared: 0 the file, 1 the name, 3 the title, 5
    // the date and size. The third flag letter makes R and no other zone here read-only (ALL
    // against ALI).
    const std::string out = console(
        liste({"\"C:\\\\P\\\\R.DWG\" \"R\" \"ALL0000\" \"lecture\"", "\"C:\\\\P\\\\I.DXF\" \"I\" \"ALI0000\" \"inter\"",
               "\"C:\\\\P\\\\X.DWG\" \"I2\" \"ALI0000\" \"lecture\" \"01/01/2020 00:00:00          9\""}) +
        "(tag \"LR\" (tstgz \"lit\" \"R\"))\n(tag \"CR\" (tstgz \"cherche\" \"r\" 1))\n"
        "(tag \"LI\" (tstgz \"lit\" \"i\"))\n(tag \"CF\" (tstgz \"cherche\" \"c:\\\\p\\\\i.dxf\" 0))\n"
        "(tag \"CT\" (tstgz \"cherche\" \"lecture\" 3))\n(tag \"CD\" (tstgz \"cherche\" \"01/01/2020 00:00:00          9\" 5))\n"
        "(tag \"CX\" (tstgz \"cherche\" \"LECTURE\" 3))\n(tag \"C4\" (tstgz \"cherche\" \"R\" 4))\n");
    // A read-only zone is left out of the look-up by name, not of ChercheZone.
    EXPECT_EQ(tag(out, "LR"), "nil") << out;
    // "cherche" gives the stored entry with the separators shown as "|" and its flags uncompleted,
    // unlike "lit". The name was asked in small letters: names and files ignore case.
    EXPECT_EQ(tag(out, "CR"), "\"C:\\\\P\\\\R.DWG|R|ALL0000|lecture\"") << out;
    EXPECT_EQ(tag(out, "LI"), "(\"C:\\\\P\\\\I.DXF\" \"I\" \"ALI0000011\" \"inter\" \"\")") << out;
    EXPECT_EQ(tag(out, "CF"), "\"C:\\\\P\\\\I.DXF|I|ALI0000|inter\"") << out;
    EXPECT_EQ(tag(out, "CT"), "\"C:\\\\P\\\\R.DWG|R|ALL0000|lecture\"") << out;  // the first of the title
    // The date is the fifth text of the entry but has the number 5, not 4, in this search.
    EXPECT_EQ(tag(out, "CD"), "\"C:\\\\P\\\\X.DWG|I2|ALI0000|lecture|01/01/2020 00:00:00          9\"") << out;
    EXPECT_EQ(tag(out, "CX"), "\"\"") << out;  // titles compare exactly
    // 4 selects no field, so even an existing name gives an empty answer.
    EXPECT_EQ(tag(out, "C4"), "\"\"") << out;
}

TEST(Zones, AddingRefusesEmptyTooLongUsedFilesAndNames)
{
    // A space before the name and a "$" after it are taken off and the rest is put in capitals
    // before any check. So " $" is an empty name, "ab$" is the listed AB and " neuve$" is stored
    // as NEUVE.
    const std::string out = console(
        liste({"\"C:\\\\Z\\\\AB.DWG\" \"AB\" \"ALI0000\" \"t\""}) + "(tag \"A0\" (tstgz \"ajoute\" \" $\" \"C:\\\\Z\\\\N.DWG\" \"t\"))\n"
        "(tag \"A1\" (tstgz \"ajoute\" \"N\" \"C:\\\\Z\\\\A\" \"t\"))\n"
        "(tag \"A2\" (tstgz \"ajoute\" \"ab$\" \"C:\\\\Z\\\\C.DWG\" \"t\"))\n"
        "(tag \"A3\" (tstgz \"ajoute\" \"ABCDEFGHIJABCDEFGHIJABCDEFGHIJK\" \"C:\\\\Z\\\\L.DWG\" \"t\"))\n"
        "(tag \"A4\" (tstgz \"ajoute\" \"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ\" \"C:\\\\Z\\\\L.DWG\" \"t\"))\n"
        "(tag \"A5\" (tstgz \"ajoute\" \" neuve$\" \"C:\\\\Z\\\\N.DWG\" \"titre\"))\n"
        "(tag \"V\" (tstgz \"var\" \"ACADZONES\"))\n(tag \"R1\" (tstgz \"retire\" \"neuve\"))\n"
        "(tag \"R2\" (tstgz \"retire\" \"neuve\"))\n(tag \"W\" (tstgz \"var\" \"ACADZONES\"))\n");
    EXPECT_EQ(tag(out, "A0"), "0") << out;
    EXPECT_EQ(tag(out, "A1"), "0") << out;
    // The file counts as loaded although it is not listed itself: C:\Z\A is the beginning of the
    // listed C:\Z\AB.DWG. The escaped byte is "é" in the single-byte code page of the console.
    EXPECT_NE(out.find("\n Fichier :'C:\\Z\\A' D\xE9ja charg\xE9 "), std::string::npos) << out;
    EXPECT_EQ(tag(out, "A2"), "0") << out;
    // The literal is cut after the escape because the next letter, e, is also a hexadecimal digit
    // and would be read as part of it.
    EXPECT_NE(out.find("\n Zone  :'AB' D\xE9ja utilis\xE9" "e "), std::string::npos) << out;
    EXPECT_EQ(tag(out, "A3"), "0") << out;
    // The refused name has 31 characters; the one of A4 has exactly 30 and passes.
    EXPECT_NE(out.find("\n Zone  :'ABCDEFGHIJABCDEFGHIJABCDEFGHIJK' Nom trop long (30 car. maxi) "), std::string::npos)
        << out;
    // A4 uses the same file as the refused A3, so this also shows that a refusal leaves no entry
    // behind.
    EXPECT_EQ(tag(out, "A4"), "1") << out;
    EXPECT_EQ(tag(out, "A5"), "1") << out;
    // Additions go to the end of the drawing's list at once, with the flags ALC0000.
    EXPECT_EQ(tag(out, "V"),
              "(\"C:\\\\Z\\\\AB.DWG|AB|ALI0000|t\" \"C:\\\\Z\\\\L.DWG|ABCDEFGHIJABCDEFGHIJABCDEFGHIJ|ALC0000|t\" "
              "\"C:\\\\Z\\\\N.DWG|NEUVE|ALC0000|titre\")")
        << out;
    // Removal ignores case as well. The second attempt finds nothing and gives 0.
    EXPECT_EQ(tag(out, "R1"), "1") << out;
    EXPECT_EQ(tag(out, "R2"), "0") << out;
    // The other entries keep their order and content after the removal.
    EXPECT_EQ(tag(out, "W"),
              "(\"C:\\\\Z\\\\AB.DWG|AB|ALI0000|t\" \"C:\\\\Z\\\\L.DWG|ABCDEFGHIJABCDEFGHIJABCDEFGHIJ|ALC0000|t\")")
        << out;
}

TEST(Zones, StateRecordRoundTripCurrentZoneAndStatusLine)
{
    // The third flag letter differs on purpose: Z1 is I, Z3 is C, and Z2 and Z4 are the read-only
    // L. Z4 stands last, so that taking simply the last zone would give a wrong answer.
    const std::string zones = liste({"\"C:\\\\1.DWG\" \"Z1\" \"ALI0000\" \"\"", "\"C:\\\\2.DWG\" \"Z2\" \"ALL0000\" \"\"",
                                     "\"C:\\\\3.DWG\" \"Z3\" \"ALC0000\" \"\"", "\"C:\\\\4.DWG\" \"Z4\" \"ALL0000\" \"\""});
    // The state record holds six strings in this order: mode, title, current zone, base directory,
    // five switches, filter. "etat" with 0 reads it; with 1 the manager writes it and the status
    // line out, after settling which zone is current.
    const std::string out = console(
        zones +
        // Written: the six strings; read back into the manager.
        "(tstgz \"ecritvar\" \"VAR_ZONES\" \"6\" \"Mon titre,X\" \"Z1\" \"C:\\\\BASE\\\\\" \"11\" \"WYN,AUTRE\")\n"
        "(tag \"E0\" (tstgz \"etat\" 0))\n(tag \"P0\" (tstgz \"prefixe\"))\n"
        "(setvar \"MODEMACRO\" \"abc P=PROJET 2\")\n(tag \"E1\" (tstgz \"etat\" 1))\n"
        "(tag \"M1\" (getvar \"MODEMACRO\"))\n(tag \"V1\" (tstgz \"var\" \"VAR_ZONES\"))\n"
        // Not listed: the last zone of another type than L.
        "(tstgz \"fixe\" \"XX\")\n(setvar \"MODEMACRO\" \"sans projet\")\n(tag \"E2\" (tstgz \"etat\" 1))\n"
        "(tag \"M2\" (getvar \"MODEMACRO\"))\n"
        // A read-only zone never stays current.
        "(tstgz \"fixe\" \"Z4\")\n(tag \"E3\" (tstgz \"etat\" 1))\n"
        // Two strings: no current zone, mode -1; a title without "," made.
        "(tstgz \"ecritvar\" \"VAR_ZONES\" \"4\" \"titre\")\n(tag \"E4\" (tstgz \"etat\" 0))\n"
        // Nothing listed but read-only zones: none current.
        + liste({"\"C:\\\\2.DWG\" \"Z2\" \"ALL0000\" \"\""}) +
        "(tstgz \"fixe\" \"Z2\")\n(tag \"E5\" (tstgz \"etat\" 1))\n(tag \"M5\" (getvar \"MODEMACRO\"))\n"
        // A default title without "," becomes the project's name and ",DOROVEVOR".
        "(tstgz \"ecritvar\" \"VAR_ZONES\" \"4\" \"titre\" \"\")\n(tag \"E6\" (tstgz \"etat\" 0))\n");
    // The switches were written as "11" and are completed to five characters with zeros.
    EXPECT_EQ(tag(out, "E0"), "(\"6\" \"Mon titre,X\" \"Z1\" \"C:\\\\BASE\\\\\" \"11000\" \"WYN,AUTRE\")") << out;
    EXPECT_EQ(tag(out, "P0"), "\"Z1$\"") << out;
    EXPECT_EQ(tag(out, "E1"), "(\"6\" \"Mon titre,X\" \"Z1\" \"C:\\\\BASE\\\\\" \"11000\" \"WYN,AUTRE\")") << out;
    // What stands before "P=" in the status line is replaced by the zone, and the project part is
    // kept: "abc P=PROJET 2" becomes "Z=Z1 P=PROJET 2".
    EXPECT_EQ(tag(out, "M1"), "\"Z=Z1 P=PROJET 2\"") << out;
    // The stored record now has the completed switches too, where the script had written "11".
    EXPECT_EQ(tag(out, "V1"), "(\"6\" \"Mon titre,X\" \"Z1\" \"C:\\\\BASE\\\\\" \"11000\" \"WYN,AUTRE\")") << out;
    const std::string suite = " \"C:\\\\BASE\\\\\" \"11000\" \"WYN,AUTRE\")";
    // XX is not in the list, so the choice falls on Z3: Z4 comes later but is read-only.
    EXPECT_EQ(tag(out, "E2"), "(\"6\" \"Mon titre,X\" \"Z3\"" + suite) << out;
    // This status line had no "P=", so nothing of the old text is kept.
    EXPECT_EQ(tag(out, "M2"), "\"Z=Z3 \"") << out;
    EXPECT_EQ(tag(out, "E3"), "(\"6\" \"Mon titre,X\" \"Z3\"" + suite) << out;
    // Fewer than three strings: the title and the filter stay.
    EXPECT_EQ(tag(out, "E4"), "(\"-1\" \"Mon titre,X\" \"\" \"\" \"10101\" \"WYN,AUTRE\")") << out;
    // With no zone left to choose, the name stays empty. The other values are those E4 had set, as
    // no record was written in between.
    EXPECT_EQ(tag(out, "E5"), "(\"-1\" \"Mon titre,X\" \"\" \"\" \"10101\" \"WYN,AUTRE\")") << out;
    // Three strings, even with the third empty, are enough for the title to be taken. "titre" has
    // no comma, so it is replaced, and the part before the comma is empty here because the project
    // has no name.
    EXPECT_EQ(tag(out, "E6"), "(\"4\" \",DOROVEVOR\" \"\" \"\" \"10101\" \"WYN,AUTRE\")") << out;
    // The status line is written even without a current zone, with an empty name after "Z=".
    EXPECT_EQ(tag(out, "M5"), "\"Z= \"") << out;
}

TEST(Zones, OneLetterZoneCurrentAndTheComboLines)
{
    // Fixing an empty name first makes sure that "active" alone sets the zone. The second list
    // replaces the first in the same session, so the colour calls see C1 to C3 only.
    const std::string out = console(
        liste({"\"C:\\\\A.DWG\" \"A\" \"ALI0000\" \"titre a\"", "\"C:\\\\L.DWG\" \"L\" \"ALL0000\" \"titre l\""}) +
        "(tstgz \"fixe\" \"\")\n(tag \"AA\" (tstgz \"active\" \"a\"))\n(tag \"PA\" (tstgz \"prefixe\"))\n"
        "(tag \"NC\" (tstgz \"nomcalque\"))\n(tag \"GZ\" GZoneCourante)\n"
        // A read-only or unlisted zone leaves the current one.
        "(tag \"AL\" (tstgz \"active\" \"L\"))\n(tag \"AX\" (tstgz \"active\" \"X\"))\n"
        "(tag \"CB\" (tstgz \"combo\" \"$%s$ %s\"))\n(tag \"C3\" (tstgz \"combo\" \"%s;%s;%s\"))\n"
        // Colours: flag characters 4 to 7, 256 and more counting as 0.
        + liste({"\"C:\\\\C1.DWG\" \"C1\" \"ALI0012\" \"\"", "\"C:\\\\C2.DWG\" \"C2\" \"ALI0300\" \"\"",
                 "\"C:\\\\C3.DWG\" \"C3\" \"ALL0255\" \"\""}) +
        "(tag \"K1\" (tstgz \"couleur\" \"c1\"))\n(tag \"K2\" (tstgz \"couleur\" \"C2\"))\n"
        "(tag \"K3\" (tstgz \"couleur\" \"C3\"))\n(tag \"K4\" (tstgz \"couleur\" \"C9\"))\n");
    EXPECT_EQ(tag(out, "AA"), "\"A$\"") << out;
    // The layer name above always carries its "$" in these answers, but the prefix drops it for a
    // one-letter zone. The two cannot be used for each other.
    EXPECT_EQ(tag(out, "PA"), "\"A\"") << out;  // no "$" for one character
    EXPECT_EQ(tag(out, "NC"), "\"A$\"") << out;
    // The LISP variable holds the bare name, without "$".
    EXPECT_EQ(tag(out, "GZ"), "\"A\"") << out;
    EXPECT_EQ(tag(out, "AL"), "\"A$\"") << out;
    EXPECT_EQ(tag(out, "AX"), "\"A$\"") << out;
    // The format receives name, file and title in that order, and may use fewer of them. The
    // read-only zone L is listed too, although it cannot be made current.
    EXPECT_EQ(tag(out, "CB"), "(\"garde\" \"$A$ C:\\\\A.DWG\" \"$L$ C:\\\\L.DWG\")") << out;
    EXPECT_EQ(tag(out, "C3"), "(\"garde\" \"A;C:\\\\A.DWG;titre a\" \"L;C:\\\\L.DWG;titre l\")") << out;
    // The colour is the number in the flags after the three letters: ALI0012 gives 12. ALI0300 is
    // above 255 and gives 0, as does the unlisted C9, while the read-only C3 still answers.
    EXPECT_EQ(tag(out, "K1"), "12") << out;
    EXPECT_EQ(tag(out, "K2"), "0") << out;
    EXPECT_EQ(tag(out, "K3"), "255") << out;
    EXPECT_EQ(tag(out, "K4"), "0") << out;
}

TEST(Zones, FileDateAndSizeAgainstPythonStrftime)
{
    ASSERT_TRUE(sys::createDirectories("C:\\INFO"));
    // The sizes test the grouping by thousands: one fills all three groups, the other leaves two
    // of them blank.
    ASSERT_TRUE(sys::replaceFile("C:\\INFO\\A.DWG", std::string(1234567, 'x')));
    ASSERT_TRUE(sys::replaceFile("C:\\INFO\\B.DWG", std::string(999, 'x')));
    ASSERT_TRUE(sys::replaceFile("C:\\INFO\\C.TXT", std::string(5, 'x')));
    // The times are set after the contents, since writing a file would change its time again.
    // C.TXT is the newest of all, so it would show up if the pattern *.DWG were not respected.
    ASSERT_TRUE(sys::setFileTime("C:\\INFO\\A.DWG", 1700000000));
    ASSERT_TRUE(sys::setFileTime("C:\\INFO\\B.DWG", 1600000123));
    ASSERT_TRUE(sys::setFileTime("C:\\INFO\\C.TXT", 1800000000));
    // Python builds the same text on its own, in the same local time zone. The size has three
    // groups of three digits with leading zeros blanked: 1234567 is 001 234 567, then "  1 234
    // 567". The loop stops before the last character, so a size of 0 would still show one digit.
    const std::string py = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import time\n"
         "def taille(n):\n"
         "    s = '%03d %03d %03d' % (n // 1000000, n // 1000 % 1000, n % 1000)\n"
         "    i = 0\n"
         "    while i < len(s) - 1 and s[i] in '0 ': i += 1\n"
         "    return ' ' * i + s[i:]\n"
         "for t, n in ((1700000000, 1234567), (1600000123, 999)):\n"
         "    print(time.strftime('%d/%m/20%y %H:%M:%S', time.localtime(t)) + taille(n))\n"},
        nullptr);
    const size_t nl = py.find('\n');
    const std::string a = py.substr(0, nl), b = py.substr(nl + 1, py.find('\n', nl + 1) - nl - 1);
    // The date takes 19 characters and the size follows without a separator; the two spaces here
    // are blanked zeros.
    EXPECT_EQ(a.substr(19), "  1 234 567");
    const std::string out = console("(tag \"I\" (tstgz \"info\" \"C:\\\\INFO\\\\*.DWG\"))\n"
                                    "(tag \"B\" (tstgz \"info\" \"C:\\\\INFO\\\\B.DWG\"))\n"
                                    "(tag \"R\" (tstgz \"info\" \"C:\\\\INFO\\\\*.XYZ\"))\n");
    // Both DWG files match the pattern, and the answer is A, the later of the two.
    EXPECT_EQ(tag(out, "I"), "(\"" + a + "\" \"C:\\\\INFO\\\\A.DWG\")") << out;
    EXPECT_EQ(tag(out, "B"), "(\"" + b + "\" \"C:\\\\INFO\\\\B.DWG\")") << out;
    // When nothing matches, the date and the file are both empty texts, not nil.
    EXPECT_EQ(tag(out, "R"), "(\"\" \"\")") << out;
}

// Two drawings, each with its own manager and zones; the current one's
// follows activation, and the process's prefix with it.
TEST(Zones, EachDocumentKeepsItsOwnManager)
{
    cad::Document* a = cad::newDocument();
    cad::Document* b = cad::newDocument();
    ASSERT_TRUE(a && b);
    // The variables are written before the managers are made, so that these find them. The title
    // has its comma, which keeps it from being replaced. Drawing b gets a current zone but no zone
    // list.
    Dicwvar("VAR_ZONES", std::vector<std::string>{"255", "t,", "ZA"}, a->database());
    Dicwvar("ACADZONES", std::vector<std::string>{zone_entree("C:\\A.DWG", "ZA", "ALI0000", "")}, a->database());
    Dicwvar("VAR_ZONES", std::vector<std::string>{"255", "t,", "ZB"}, b->database());
    // Following the active document is switched on before the managers exist, and off again at the
    // end of the test.
    gestion_zone_suivi(true);
    GestionZone* ga = gestion_zone_cree(a);
    GestionZone* gb = gestion_zone_cree(b);
    ASSERT_NE(ga, gb);
    EXPECT_EQ(gestion_zone_cree(a), ga);  // made once
    // Making a manager does not make it current: the global pointer belongs to the active
    // document, whichever manager was made last.
    EXPECT_EQ(gestionZone, gestion_zone_de(cad::curDocument()));
    cad::activateDocument(a);
    EXPECT_EQ(gestionZone, ga);
    EXPECT_STREQ(vfVar.ZoneCourante, "ZA$");
    EXPECT_EQ(gestionZone->NombreZones(), 1);
    cad::activateDocument(b);
    EXPECT_EQ(gestionZone, gb);
    // The prefix comes from the state record of b, so it is there although b lists no zone yet.
    EXPECT_STREQ(vfVar.ZoneCourante, "ZB$");
    EXPECT_EQ(gestionZone->NombreZones(), 0);
    EXPECT_EQ(gb->AjouteZone("ZB", "C:\\B.DWG", ""), 1);
    std::vector<std::string> v;
    EXPECT_EQ(DicrvarTab("ACADZONES", v, b->database()), 1);
    // The same vector is read again from a, and its one entry is still ZA: the addition went into
    // the drawing of gb alone.
    EXPECT_EQ(DicrvarTab("ACADZONES", v, a->database()), 1);
    EXPECT_EQ(v[0], zone_entree("C:\\A.DWG", "ZA", "ALI0000", ""));
    // The unloading document's own goes; the other one's stays current.
    cad::activateDocument(a);
    gestion_zone_supprime(b);
    EXPECT_EQ(gestion_zone_de(b), nullptr);
    EXPECT_EQ(gestionZone, ga);
    // The manager of b was removed before its document is closed, and closing it must not disturb
    // the current manager.
    cad::closeDocument(b);
    EXPECT_EQ(gestionZone, ga);
    gestion_zone_supprime(a);
    // Removing the current manager clears the global pointer, so code that runs without a manager
    // has to check for null.
    EXPECT_EQ(gestionZone, nullptr);
    cad::closeDocument(a);
    gestion_zone_suivi(false);
    // The prefix is a global of the process and outlives the documents; it is cleared so that
    // later tests start without a zone.
    std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
}
