// The DMPC green sheets in cadconsole with the plug-in loaded, through a
// report object "tavik.Html" registered in this process that records what
// it is sent; the recorded lines then run in headless Chromium against the
// sample template.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/Classes.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/web/Page.h"
#include "platform/com/Variant.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

// Checks what the plug-in sends to its report object, then whether those scripts really work in
// the page. Centro values become a drawing through a generated ezdxf script, the console runs the
// command on it, and the registered COM object appends one line per call to a shared static
// journal. The tests compare that journal as text, since order matters as much as content. The
// first test then replays the recorded assignments and scripts in the sample template and reads
// the rendered result. A test calls enregistre() before a run, because it empties the journal and
// restores the default answers.
struct Journal {
    std::vector<std::string> lignes;
    std::string bvalid = "OK";
    bool trouve = true;
};
Journal& journal()
{
    // The COM object is created by the plug-in, out of the tests' reach, so both sides meet in
    // this one static. A reference taken to its lignes stays valid across enregistre() but then
    // shows the next run's lines.
    static Journal j;
    return j;
}

// The calls that the plug-in makes, one line each: "SetStr name=value",
// "Exe script", "OpenModele name", "GetStr name", "LoadHtml", "CloseW",
// "IExplore page".
class HtmlEnregistre : public com::Object {
public:
    HtmlEnregistre() : Object(u"Html")
    {
        method(u"OpenModele", 1, 1, 0, [](Call& c) {
            journal().lignes.push_back("OpenModele " + c.text(0));
            // The trouve flag drives this answer and the one for $MODELE below, so the two agree
            // about whether the template exists.
            return com::Variant::text(journal().trouve ? c.text(0) : "");
        });
        method(u"GetStr", 2, 1, 0, [](Call& c) {
            const std::string nom = c.text(0);
            journal().lignes.push_back("GetStr " + nom);
            if (nom == "$MODELE") return com::Variant::text(journal().trouve ? "C:\\TAVIK_32\\ACCESS\\DMPC\\DMPC.HTM" : "");
            // The plug-in reads this after showing the form: with "OK" it goes on to the pages,
            // with "CANCEL" it stops there.
            if (nom == "$BVALID") return com::Variant::text(journal().bvalid);
            return com::Variant::text("");
        });
        method(u"SetStr", 3, 2, 0, [](Call& c) {
            journal().lignes.push_back("SetStr " + c.text(0) + "=" + c.text(1));
            return com::Variant();
        });
        method(u"ExeScript", 4, 2, 1, [](Call& c) {
            // The script is recorded without being run, and the second argument is dropped;
            // scripts are executed later, when the first test replays the journal in a real page.
            journal().lignes.push_back("Exe " + c.text(0));
            return com::Variant();
        });
        method(u"LoadHtml", 5, 2, 1, [](Call&) {
            journal().lignes.push_back("LoadHtml");
            return com::Variant(1);
        });
        method(u"CloseW", 6, 0, 0, [](Call&) {
            journal().lignes.push_back("CloseW");
            return com::Variant();
        });
        method(u"IExplore", 7, 1, 0, [](Call& c) {
            journal().lignes.push_back("IExplore " + c.text(0));
            return com::Variant();
        });
    }
};

// Changes to bvalid or trouve belong after this call, since the assignment of a new Journal puts
// back "OK" and true. The ASSERT leaves this helper alone on failure: the calling test carries on.
void enregistre()
{
    journal() = Journal{};
    ASSERT_EQ(com::registerClass({"{4B1AC0FB-956C-42EB-9048-A5245FA97172}", "tavik.Html", "", "Html", "Apartment", "",
                                  [] { return com::Ptr<com::Dispatch>::adopt(new HtmlEnregistre); }}),
              com::S_OK);
}

// A centroid: reference, position, FOL text, SCA, divisions (R, SR, PR)
// and the technical text of its extended data ("" none).
struct Centro {
    // The reference joins section and parcel number: "45AB&1" is sent as section "AB" and parcel
    // "0001". In fol, the number and colon before the name are not sent: "2:MARTIN" gives MARTIN.
    std::string par;
    int x, y;
    std::string fol, sca;
    // One inner vector per division, in the order R, SR, PR. The first item is required because
    // dessin() reads it unchecked; the other two may be left out or empty, and then no attribute
    // is written.
    std::vector<std::vector<std::string>> divisions;
    std::string technique;
};

// Makes a single-quoted literal that both Python and JavaScript accept, which is why the drawing
// script and the page replay can share it. A byte of 0x80 or more is written as \x and two hex
// digits, so 0xE9 gives \xe9. Line breaks are copied as they are, so the text must be a single
// line.
std::string litteral(const std::string& t)
{
    std::string r = "'";
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index for high bytes too.
    for (unsigned char c : t) {
        if (c == '\\' || c == '\'') r += '\\';
        if (c < 0x80) r += static_cast<char>(c);
        else r += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return r + "'";
}

std::string dessin(const std::string& nom, const std::vector<Centro>& centros)
{
    // The application name WYN is registered before extended data is attached under it, and the
    // block is defined before it is inserted.
    std::string s = "import sys, ezdxf\n"
                    "d = ezdxf.new('R2010')\nd.appids.new('WYN')\n"
                    "d.blocks.new('1PARDMPC').add_circle((0, 0), 0.5)\nm = d.modelspace()\n";
    for (const Centro& c : centros) {
        s += "r = m.add_blockref('1PARDMPC', (" + std::to_string(c.x) + ", " + std::to_string(c.y) + "))\n";
        auto attrib = [&](const std::string& tag, const std::string& v) {
            s += "r.add_attrib('" + tag + "', " + litteral(v) + ", (" + std::to_string(c.x + 5) + ", " + std::to_string(c.y + 3) +
                 "), dxfattribs={'height': 1})\n";
        };
        attrib("PAR", c.par);
        if (!c.fol.empty()) attrib("FOL", c.fol);
        if (!c.sca.empty()) attrib("SCA", c.sca);
        // Tags are numbered from 1 in the order of the vector, not by division letter: for parcel
        // 1 of section_ab(), R1 is "b" and R2 is "A". The sorting seen in the sheets is therefore
        // the plug-in's work.
        for (size_t i = 0; i < c.divisions.size(); ++i) {
            const auto& d = c.divisions[i];
            attrib("R" + std::to_string(i + 1), d[0]);
            if (d.size() > 1 && !d[1].empty()) attrib("SR" + std::to_string(i + 1), d[1]);
            if (d.size() > 2 && !d[2].empty()) attrib("PR" + std::to_string(i + 1), d[2]);
        }
        if (!c.technique.empty()) s += "r.set_xdata('WYN', [(1000, " + litteral("STECHNIQUE$" + c.technique) + ")])\n";
    }
    s += "d.saveas(sys.argv[1])\n";
    // A host path; fiches() puts "Z:" in front of it to name the same file to the console.
    const std::string chemin = tavik::test::rootPath() + "/" + nom;
    python(s, chemin);
    return chemin;
}

// Returns the console's text; the calls to the report object go to the journal instead. Commune
// and surveyor are pasted into a Lisp string without escaping, so they must hold no double quote
// or backslash.
std::string fiches(const std::string& chemin, const std::string& commune, const std::string& geometre)
{
    return wyntest::console("(tstdmpcfeuilles \"FICHES\" \"" + commune + "\" \"" + geometre + "\")\n",
                            {"-i", "Z:" + chemin});
}

// Ends each line with a newline, the last included, so expected texts must end with one too. A
// debut at or past the end gives an empty text.
std::string joint(const std::vector<std::string>& v, size_t debut = 0)
{
    std::string r;
    for (size_t i = debut; i < v.size(); ++i) r += v[i] + "\n";
    return r;
}

// The apostrophe tests the literals written here, the double quotes and "</" those written by the
// plug-in, and the whole name must come back unchanged in the page.
const std::string kProprietaire = "D'ARC \"Jean\" </script>";

// Parcel 1 lists "b" before "A", and its technical text names "A" alone, which shows both the
// sorting and the two kinds of surface. Plot P1 occurs in parcels 1 and 3 but is expected once on
// the front page.
std::vector<Centro> section_ab()
{
    return {
        {"45AB&1", 10, 20, "1:" + kProprietaire, "S=500", {{"b", "b=200", "P2"}, {"A", "A=300", "P1"}}, "A=301:-1;"},
        {"45AB&2", 30, 20, "2:MARTIN", "S=100", {{"A", "A=100"}}, ""},
        {"45AB&3", 50, 20, "3:DURAND", "S=100", {{"A", "A=100", "P1"}}, ""},
        {"45AB&4", 70, 20, "4:PETIT", "S=100", {{"A", "A=100"}}, ""},
    };
}

TEST(FichesVertes, SectionsPagesOwnersAndSurfacesAsSent)
{
    enregistre();
    std::vector<Centro> c = section_ab();
    Centro grand{"45AC&5", 100, 20, "5:BERNARD", "S=3000", {}, ""};
    // The zero padding makes text order equal to number order, A01 to A30, whichever way the
    // divisions are sorted.
    for (int i = 1; i <= 30; ++i) grand.divisions.push_back({"A" + std::string(i < 10 ? "0" : "") + std::to_string(i), "=10"});
    c.push_back(grand);
    const std::string chemin = dessin("fiches.dxf", c);
    const std::string out = fiches(chemin, "45123:ORLEANS", "A/B & C");
    EXPECT_NE(out.find("\nFICHES 0"), std::string::npos) << out;
    const std::vector<std::string>& l = journal().lignes;
    ASSERT_GT(l.size(), 12u) << out;
    // Guards the slice of 33 lines below, which would run past the end of a shorter journal.
    ASSERT_GT(l.size(), 40u) << out;
    std::vector<std::string> debut(l.begin(), l.begin() + 33);
    // The thread's number varies.
    ASSERT_EQ(debut[8].rfind("Exe INITGEN('#", 0), 0u) << debut[8];
    ASSERT_EQ(debut[8].substr(debut[8].size() - 3), "');");
    debut[8] = "Exe INITGEN('#n');";
    // These 33 lines are the opening, the form and the whole AB section. Parcel 1 counts one
    // division of each kind, 1 and 1, because only "A" has an entry in its technical text; the
    // other parcels have none and count 1 and 0.
    EXPECT_EQ(joint(debut),
              "OpenModele C:\\TAVIK_32\\ACCESS/DMPC/DMPC.HTM\n"
              "GetStr $MODELE\n"
              "LoadHtml\n"
              "SetStr $ChtDirDmpc=C:\\DMPCF\\DMPC\\\n"
              // HTML-escaped, then its lines.
              "SetStr $Geometre=A<br>B &amp; C\n"
              "SetStr $NoAffaire=Aff:AFF\n"
              // No "/": no department.
              "SetStr $TCommune=45123:ORLEANS\n"
              "Exe Parametres();\n"
              "Exe INITGEN('#n');\n"
              "GetStr $BVALID\n"
              "SetStr $NomFichier=45123AB0001.txt\n"
              "SetStr $CurrentPage= 1/1\n"
              // Four owners in three entries, the fourth after the first;
              // the owner's quotes and "</" escaped in the literal.
              "Exe RECTO(\"AB\",\"D'ARC \\\"Jean\\\" <\\/script>; PETIT<br>MARTIN<br>DURAND<br>\",\"P1<br>P2<br>\");\n"
              "Exe VersoTete();\n"
              "Exe NbreArpent=1;NbreGraphique=1;\n"
              // Divisions by their letter; the parcel's own values on the
              // block's first division ("b"); "b" is not in the technical
              // text: both surfaces 0.
              "Exe SurfGraphique=301;SurfCompensation=-1;\n"
              "Exe VersoParc(\"\",\"\",\"\",\"\",\"\",\"A\",\"P1\",300)\n"
              "Exe SurfGraphique=0;SurfCompensation=0;\n"
              "Exe VersoParc(\"AB\",\"10,20\",\"0001\",500,\"\",\"b\",\"P2\",200)\n"
              "Exe VersoParcT();\n"
              "Exe NbreArpent=1;NbreGraphique=0;\n"
              "Exe SurfGraphique=0;SurfCompensation=0;\n"
              "Exe VersoParc(\"AB\",\"30,20\",\"0002\",100,\"\",\"A\",\"\",100)\n"
              "Exe VersoParcT();\n"
              "Exe NbreArpent=1;NbreGraphique=0;\n"
              "Exe SurfGraphique=0;SurfCompensation=0;\n"
              "Exe VersoParc(\"AB\",\"50,20\",\"0003\",100,\"\",\"A\",\"P1\",100)\n"
              "Exe VersoParcT();\n"
              "Exe NbreArpent=1;NbreGraphique=0;\n"
              "Exe SurfGraphique=0;SurfCompensation=0;\n"
              "Exe VersoParc(\"AB\",\"70,20\",\"0004\",100,\"\",\"A\",\"\",100)\n"
              "Exe VersoParcT();\n"
              "Exe VersoFin();\n")
        << joint(l);
    // The second section: its scripts run after the first's, its pages
    // numbered from 1; 30 divisions on two pages, "VersoParcT();" after
    // the 30th line.
    const std::string suite = joint(l, 33);
    EXPECT_EQ(wyntest::occurrences(suite, "Exe RECTO("), 2) << suite;
    // Found at position 0, so nothing comes between the two sections. The file name keeps AB0001,
    // from the first section, although the sheet is now AC.
    EXPECT_EQ(suite.find("SetStr $NomFichier=45123AB0001.txt\nSetStr $CurrentPage= 1/2\nExe RECTO(\"AC\",\"BERNARD<br>\",\"\");\n"
                         "Exe VersoTete();\nExe NbreArpent=30;NbreGraphique=0;\n"),
              0u)
        << suite;
    // The page breaks after A23, leaving seven lines for page 2. As the parcel is not finished, no
    // "VersoParcT();" precedes the break, and page 2 repeats neither the owner nor the division
    // counts.
    EXPECT_NE(suite.find("Exe VersoParc(\"\",\"\",\"\",\"\",\"\",\"A23\",\"\",10)\nExe VersoFin();\n"
                         "SetStr $CurrentPage= 2/2\nExe RECTO(\"AC\",\"\",\"\");\nExe VersoTete();\n"
                         "Exe SurfGraphique=0;SurfCompensation=0;\nExe VersoParc(\"\",\"\",\"\",\"\",\"\",\"A24\",\"\",10)\n"),
              std::string::npos)
        << suite;
    // Start of the last five lines, found by subtracting their length, so that the comparison
    // shows the actual ending when it fails.
    const size_t fin = suite.size() - std::string("Exe VersoParc(\"\",\"\",\"\",\"\",\"\",\"A30\",\"\",10)\nExe VersoParcT();\n"
                                                  "Exe VersoFin();\nCloseW\nIExplore \n")
                                          .size();
    EXPECT_EQ(suite.substr(fin), "Exe VersoParc(\"\",\"\",\"\",\"\",\"\",\"A30\",\"\",10)\nExe VersoParcT();\n"
                                 "Exe VersoFin();\nCloseW\nIExplore \n");
    EXPECT_EQ(wyntest::occurrences(suite, "Exe VersoParc("), 30);

    // The lines run in the sample template: no script error, the owner's
    // name as typed.
    const std::vector<std::string> lignes = l;
    const std::string page = "C:\\TAVIK_32\\ACCESS\\DMPC\\DMPC.HTM";
    sys::createDirectories("C:\\TAVIK_32\\ACCESS\\DMPC");
    ASSERT_TRUE(sys::replaceFile(page, tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                                                 "/samples/TAVIK_32/ACCESS/DMPC/DMPC.HTM")));
    web::Page p;
    ASSERT_TRUE(p.alive());
    ASSERT_EQ(p.load(page), com::S_OK);
    // The SetStr lines store their values in this object, so it has to exist before the first of
    // them. The final 1 gives the script a plain number as its result.
    ASSERT_EQ(p.runScript("window.valeursDMPC = {}; 1"), com::S_OK) << p.lastError().text;
    for (const std::string& ligne : lignes) {
        // Only assignments and scripts are replayed; lines such as GetStr, LoadHtml or CloseW mean
        // nothing to the page and are skipped.
        if (ligne.rfind("SetStr ", 0) == 0) {
            // The first "=" separates name and value, so a value may contain others: "SetStr
            // $CurrentPage= 1/1" gives $CurrentPage and " 1/1", space kept.
            const size_t egal = ligne.find('=');
            ASSERT_EQ(p.runScript("window.valeursDMPC[" + litteral(ligne.substr(7, egal - 7)) + "] = " +
                                  litteral(ligne.substr(egal + 1)) + "; 1"),
                      com::S_OK)
                << p.lastError().text;
        } else if (ligne.rfind("Exe ", 0) == 0) {
            // Some recorded scripts end with a semicolon and some do not; the added "; 1" suits
            // both, at worst leaving an empty statement. EXPECT lets the remaining lines run, so
            // one failure does not hide the next.
            EXPECT_EQ(p.runScript(ligne.substr(4) + "; 1"), com::S_OK) << ligne << "\n" << p.lastError().text;
        }
    }
    com::Variant texte;
    // innerText is the text as rendered: <br> becomes a line break and &amp; a plain "&", hence
    // "A\nB & C" for the surveyor below.
    ASSERT_EQ(p.runScript("document.body.innerText", &texte), com::S_OK) << p.lastError().text;
    const std::string vu = texte.narrow();
    EXPECT_NE(vu.find(kProprietaire + "; PETIT\nMARTIN\nDURAND"), std::string::npos) << vu;
    EXPECT_NE(vu.find("A\nB & C"), std::string::npos) << vu;
    EXPECT_NE(vu.find("Page 2/2"), std::string::npos) << vu;
    com::Variant n;
    ASSERT_EQ(p.runScript("String(document.querySelectorAll('.feuille').length)", &n), com::S_OK);
    // One sheet for section AB and two for AC.
    EXPECT_EQ(n.narrow(), "3");
    ASSERT_EQ(p.runScript("String(document.querySelectorAll('tr.division').length)", &n), com::S_OK);
    // Five divisions in AB (2 + 1 + 1 + 1) and thirty in AC.
    EXPECT_EQ(n.narrow(), "35");
}

TEST(FichesVertes, DepartmentCancelledFormAndMissingTemplate)
{
    const std::string chemin = dessin("fiches_b.dxf", section_ab());
    // The form cancelled: nothing after "$BVALID".
    enregistre();
    journal().bvalid = "CANCEL";
    std::string out = fiches(chemin, "45123:ORLEANS/Loiret", "G");
    EXPECT_NE(out.find("\nFICHES 0"), std::string::npos) << out;
    // An alias of the live journal, so the checks through it come before the next enregistre();
    // later ones read journal().lignes afresh.
    const std::vector<std::string>& l = journal().lignes;
    ASSERT_FALSE(l.empty()) << out;
    EXPECT_EQ(l.back(), "GetStr $BVALID");
    EXPECT_NE(std::find(l.begin(), l.end(), "SetStr $TDepartement=Loiret"), l.end()) << joint(l);
    EXPECT_NE(std::find(l.begin(), l.end(), "SetStr $TCommune=45123:ORLEANS"), l.end()) << joint(l);
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("Exe RECTO", 0) == 0; }), 0);
    // The file name's parts from the commune cleaned: nothing that leaves
    // the folder.
    enregistre();
    // The name keeps "4/../" as "4____", one underscore for each slash or dot, and the X after it
    // does not appear.
    out = fiches(chemin, "4/../X", "G");
    EXPECT_NE(std::find(journal().lignes.begin(), journal().lignes.end(), "SetStr $NomFichier=4____AB0001.txt"),
              journal().lignes.end())
        << joint(journal().lignes);
    // Nine plots fold into seven entries, the 8th and 9th after the 1st
    // and 2nd.
    Centro neuf{"45AD&9", 10, 20, "9:NEUF", "S=900", {}, ""};
    for (int i = 1; i <= 9; ++i) neuf.divisions.push_back({"A" + std::to_string(i), "=100", "P" + std::to_string(i)});
    enregistre();
    out = fiches(dessin("fiches_c.dxf", {neuf}), "45123:ORLEANS", "G");
    // Entries are filled in turn and start again after the seventh: P8 joins P1, P9 joins P2, and
    // P3 to P7 stay alone.
    EXPECT_NE(std::find(journal().lignes.begin(), journal().lignes.end(),
                        "Exe RECTO(\"AD\",\"NEUF<br>\",\"P1; P8<br>P2; P9<br>P3<br>P4<br>P5<br>P6<br>P7<br>\");"),
              journal().lignes.end())
        << joint(journal().lignes);
    // No template: its box, nothing sent.
    enregistre();
    journal().trouve = false;
    out = fiches(chemin, "45123:ORLEANS", "G");
    EXPECT_NE(out.find("introuvable"), std::string::npos) << out;
    // Comparing the whole journal proves that the run stops once $MODELE has been read: no
    // LoadHtml and no form.
    EXPECT_EQ(joint(journal().lignes), "OpenModele C:\\TAVIK_32\\ACCESS/DMPC/DMPC.HTM\nGetStr $MODELE\n");
}

}  // namespace
