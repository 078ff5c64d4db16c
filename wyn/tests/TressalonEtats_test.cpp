// The parcel-state documents of the client-firm dialog through the control
// library's report object ("tavik.Html" of tavik64.ocx, pages in headless
// Chromium): a template whose script functions write what they are given
// into a file, the consolidation fixture read by the report object's own
// connection, the template name kept between uses, the two messages.
// Then through a report object registered in this process that records
// every call it is sent, for the order of the calls and a database the
// object does not open.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/com/Adodb.h"
#include "platform/com/Classes.h"
#include "platform/com/Variant.h"
#include "platform/db/Connection.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/tests/RemembAides.h"

using rembtest::json;
using rembtest::nombre;

namespace {

const char* const kSortie = "C:\\SORTIE88\\etat.txt";

void modeles()
{
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\MODELES88\\"), 0);
    ASSERT_TRUE(sys::createDirectories("C:\\MODELES88"));
    ASSERT_TRUE(sys::createDirectories("C:\\SORTIE88"));
    auto page = [](const std::string& nom) {
        return "<html><head><script>\n"
               "var h = new ActiveXObject('tavik.Html');\n"
               "function INITGEN() { h.OpenW('C:\\\\SORTIE88\\\\etat.txt', ''); h.Write('" + nom +
               " INITGEN ' + h.GetDouble('$Page1') + ' ' + h.GetStr('$DETAILPANC') + ' ' + h.GetStr('$ZevEPARC') + "
               "'\\n'); }\n"
               "function IMPPAPPORT(n) { h.Write('IMPPAPPORT ' + n + '\\n'); }\n"
               "function CLOSGEN() { h.Write('CLOSGEN\\n'); }\n"
               "</script></head><body></body></html>";
    };
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES88\\CC_EtatParcellaireDeProprietes.htm", page("CC")));
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES88\\ETAT DEUX.htm", page("DEUX")));
}

std::string sortie()
{
    const std::string h = sys::hostPath(kSortie);
    const std::string t = sys::fileExists(kSortie) ? tavik::test::readHostFile(h) : "(aucune)";
    std::remove(h.c_str());
    return t;
}

std::string bloc(const std::string& nom, double x, double y, const std::vector<rembtest::Attr>& a)
{
    std::string t;
    double py = y + 3;
    for (const rembtest::Attr& v : a) {
        py -= 2.5;
        t += (t.empty() ? "" : ", ") +
             ("[" + json(v.tag) + ", " + json(v.texte) + ", " + nombre(x + 3) + ", " + nombre(py) + "]");
    }
    return "{\"bloc\": " + json(nom) + ", \"x\": " + nombre(x) + ", \"y\": " + nombre(y) + ", \"attributs\": [" + t +
           "]}";
}

std::string dessin(const std::vector<std::string>& entites)
{
    static int serie = 0;
    const std::string racine = tavik::test::rootPath() + "/tres_etat" + std::to_string(++serie);
    std::string j = "[";
    for (const std::string& e : entites) j += (j.size() > 1 ? ",\n" : "\n") + e;
    tavik::test::writeHostFile(racine + ".json", j + "]");
    lanceOracle("tressalon_marques_dessin.py", {racine + ".json", racine + ".dxf"});
    return "Z:" + racine + ".dxf";
}

}  // namespace

TEST(TressalonEtats, SelectedCentroidsWithDivisionsAndARowArePrintedInOrder)
{
    modeles();
    std::remove(sys::hostPath(kSortie).c_str());
    const rembtest::Base b({
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (5, 12, 'AB', '0045')",
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (8, 12, 'AB', '0007')",
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')",
    });
    const std::string dxf = dessin({
        bloc("1TERTRES", 10, 10, {{"PAR", "12AB&45"}, {"NPAR", "2"}, {"R1", "E"}}),
        bloc("1TERTRES", 30, 10, {{"PAR", "12AB&7"}, {"NPAR", "1"}, {"R1", "E"}}),
        bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}}),          // no division
        bloc("1TERTRES", 70, 10, {{"PAR", "12AB&99"}, {"NPAR", "4"}, {"R1", "R"}}),  // no row
    });
    // Enter keeps the template; a new name is used and becomes the default.
    const std::string out = rembtest::console(b,
                                              "(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\n\n"
                                              "(tsttresb \"ETATSEL\")\nETAT DEUX\n"
                                              "(tsttresb \"ETATSEL\")\n\n",
                                              dxf);
    EXPECT_NE(out.find("Nom du Document <CC_EtatParcellaireDeProprietes.htm> : "), std::string::npos) << out;
    EXPECT_EQ(wyntest::occurrences(out, "Nom du Document <ETAT DEUX> : "), 1) << out;
    // The last run wrote last: the second template's functions.
    EXPECT_EQ(sortie(), "DEUX INITGEN 1 True ZevEtatParc\nIMPPAPPORT 8\nIMPPAPPORT 5\nCLOSGEN\n") << out;
}

TEST(TressalonEtats, NoDivisionGivesTheFrameOnlyAndUnknownTemplatesAndMissingDatabasesAreSaid)
{
    modeles();
    std::remove(sys::hostPath(kSortie).c_str());
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')"});
    const std::string dxf = dessin({bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}})});
    std::string out = rembtest::console(b, "(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\n\n", dxf);
    EXPECT_EQ(sortie(), "CC INITGEN 1 True ZevEtatParc\nCLOSGEN\n") << out;
    out = rembtest::console(b, "(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\nINCONNU\n", dxf);
    EXPECT_NE(out.find("Le Modele d'impression 'INCONNU' est introuvable"), std::string::npos) << out;
    EXPECT_EQ(sortie(), "(aucune)");
}

TEST(TressalonEtats, WithoutADatabaseNothingIsAsked)
{
    const std::string dxf = dessin({bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}})});
    const std::string out = wyntest::console("(tsttresb \"ETATSEL\")\n(tsttresb \"ETAT\")\n", {"-i", dxf});
    EXPECT_EQ(out.find("Nom du Document"), std::string::npos) << out;
    EXPECT_EQ(wyntest::occurrences(out, "Vous devez avoir une base de donnée remembrement en ligne"), 2) << out;
}

// The parcel-state page: the plot and terrier selection page shown modal
// with the database open, the default template, the options and the
// state table (with the series suffix) given to it; its OK ends the call.
// Twice in one session: the template the page chose is kept for the next
// time.
TEST(TressalonEtats, TheSelectionPageIsShownWithTheTemplateAndTheStateTable)
{
    modeles();
    std::remove(sys::hostPath(kSortie).c_str());
    ASSERT_TRUE(sys::replaceFile(
        "C:\\MODELES88\\_SelectionLotsTerriers.htm",
        "<html><body>\n<button id=\"ButtonOK\">OK</button>\n<script>\n"
        "var h = new ActiveXObject('tavik.Html');\n"
        "h.OpenW('C:\\\\SORTIE88\\\\etat.txt', '');\n"
        "h.Write('PAGE ' + h.GetStr('$MODELE') + '|' + h.GetStr('$Unique') + '|' + h.GetStr('$TriC') + '|' + "
        "h.GetStr('$ZevEPARC') + '|' + (h.GetStr('$DATABASE') != '' ? 'base' : 'sans') + '\\n');\n"
        "h.CloseW();\n"
        "h.SetStr('$MODELE', 'CHOISI.htm');\n"
        "setTimeout(function () { document.getElementById('ButtonOK').click(); }, 100);\n"
        "</script></body></html>"));
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')"});
    const std::string dxf = dessin({bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}})});
    std::string out = rembtest::console(b, "(tsttresb \"ETAT\" \"texte_b\" \"2\")\n(tag \"FIN\" 1)\n", dxf);
    EXPECT_EQ(sortie(), "PAGE CF_Etat_Propriétaire.htm|0|N|ZevEtatParc2|base\n") << out;
    EXPECT_EQ(wyntest::tag(out, "FIN"), "1") << out;
    out = rembtest::console(b, "(tsttresb \"ETAT\")\n(tsttresb \"ETAT\")\n(tag \"FIN\" 1)\n", dxf);
    EXPECT_EQ(sortie(), "PAGE CHOISI.htm|0|N|ZevEtatParc|base\n") << out;
}

namespace {

// What the recording report object was sent, one line a call, and how it
// answers: whether OpenDB opens the database, the templates OpenModele
// finds (in C:\MODELES88\).
struct Journal {
    std::vector<std::string> lignes;
    bool ouvre = true;
    std::set<std::string> modeles = {"CC_EtatParcellaireDeProprietes.htm", "ETAT DEUX"};
};
Journal& journal()
{
    static Journal j;
    return j;
}

// Lines: "OpenDB base", "GetStr name", "SetStr name=text", "SetDouble
// name=number", "OpenModele name", "LoadHtml file|options", "Exe
// script|language", "GetCon", "CloseW", "CloseDB", "IExplore page",
// "CloseModele value". Its variables are its own, as the control's are.
class HtmlEnregistre : public com::Object {
public:
    HtmlEnregistre() : Object(u"Html")
    {
        method(u"OpenDB", 1, 1, 0, [this](Call& c) {
            const std::string base = c.text(0);
            journal().lignes.push_back("OpenDB " + base);
            if (!journal().ouvre) {
                vars_["$DATABASE"] = "";
                return com::Variant();
            }
            if (con_.state()) con_.close();
            con_.open("Data Source=" + db::quoteConnectionValue(base));
            vars_["$DATABASE"] = base;
            return com::Variant(com::wrapConnection(con_).get());
        });
        method(u"GetStr", 2, 1, 0, [this](Call& c) {
            journal().lignes.push_back("GetStr " + c.text(0));
            return com::Variant::text(vars_[c.text(0)]);
        });
        method(u"SetStr", 3, 2, 0, [this](Call& c) {
            journal().lignes.push_back("SetStr " + c.text(0) + "=" + c.text(1));
            vars_[c.text(0)] = c.text(1);
            return com::Variant();
        });
        method(u"SetDouble", 4, 2, 0, [](Call& c) {
            char n[40];
            std::snprintf(n, sizeof n, "%g", c.real(1));
            journal().lignes.push_back("SetDouble " + c.text(0) + "=" + n);
            return com::Variant();
        });
        method(u"OpenModele", 5, 1, 0, [this](Call& c) {
            const std::string nom = c.text(0);
            journal().lignes.push_back("OpenModele " + nom);
            const bool trouve = journal().modeles.count(nom) != 0;
            vars_["$MODELE"] = trouve ? "C:\\MODELES88\\" + nom : "";
            return com::Variant::text(trouve ? nom : "");
        });
        method(u"LoadHtml", 6, 2, 1, [](Call& c) {
            journal().lignes.push_back("LoadHtml " + c.text(0) + "|" + c.text(1));
            return com::Variant(1);
        });
        method(u"ExeScript", 7, 2, 1, [](Call& c) {
            journal().lignes.push_back("Exe " + c.text(0) + "|" + c.text(1));
            return com::Variant();
        });
        method(u"GetCon", 8, 0, 0, [this](Call&) {
            journal().lignes.push_back("GetCon");
            if (!con_.state()) return com::Variant();
            return com::Variant(com::wrapConnection(con_).get());
        });
        method(u"CloseW", 9, 0, 0, [](Call&) {
            journal().lignes.push_back("CloseW");
            return com::Variant();
        });
        method(u"CloseDB", 10, 0, 0, [this](Call&) {
            journal().lignes.push_back("CloseDB");
            if (con_.state()) con_.close();
            return com::Variant();
        });
        method(u"IExplore", 11, 1, 0, [](Call& c) {
            journal().lignes.push_back("IExplore " + c.text(0));
            return com::Variant();
        });
        method(u"CloseModele", 12, 1, 0, [](Call& c) {
            journal().lignes.push_back("CloseModele " + c.text(0));
            return com::Variant(0);
        });
    }

private:
    std::map<std::string, std::string> vars_;
    db::Connection con_;
};

void enregistre()
{
    journal() = Journal{};
    ASSERT_EQ(com::registerClass({"{4B1AC0FB-956C-42EB-9048-A5245FA97172}", "tavik.Html", "", "Html", "Apartment", "",
                                  [] { return com::Ptr<com::Dispatch>::adopt(new HtmlEnregistre); }}),
              com::S_OK);
}

std::string lignes()
{
    std::string r;
    for (const std::string& l : journal().lignes) r += l + "\n";
    return r;
}

const char* const kPage = "_SelectionLotsTerriers.htm|HEIGHT=650;WIDTH=900;VISIBLE=1;MODAL=1;CLOSDB=1;";

}  // namespace

// The selected centroids: the template opened, its page loaded from what
// "$MODELE" names, the options, the frame, one IMPPAPPORT per centroid
// with a division and a row (in sorted order), then the end of the
// document and the database closed.
TEST(TressalonEtats, TheCallsOfTheSelectedCentroidsDocumentComeInOrder)
{
    enregistre();
    const rembtest::Base b({
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (5, 12, 'AB', '0045')",
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (8, 12, 'AB', '0007')",
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')",
    });
    const std::string dxf = dessin({
        bloc("1TERTRES", 10, 10, {{"PAR", "12AB&45"}, {"NPAR", "2"}, {"R1", "E"}}),
        bloc("1TERTRES", 30, 10, {{"PAR", "12AB&7"}, {"NPAR", "1"}, {"R1", "E"}}),
        bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}}),              // no division
        bloc("1TERTRES", 70, 10, {{"PAR", "12AB&99"}, {"NPAR", "4"}, {"R1", "R"}}),  // no row
    });
    const std::string out =
        rembtest::console(b, "(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\n\n(tag \"FIN\" 1)\n", dxf);
    EXPECT_EQ(wyntest::tag(out, "FIN"), "1") << out;
    EXPECT_EQ(lignes(), "OpenDB " + b.chemin +
                            "\n"
                            "GetStr $DATABASE\n"
                            "OpenModele CC_EtatParcellaireDeProprietes.htm\n"
                            "GetStr $MODELE\n"
                            "GetStr $MODELE\n"
                            "LoadHtml C:\\MODELES88\\CC_EtatParcellaireDeProprietes.htm|\n"
                            "SetStr $ZevEPARC=ZevEtatParc\n"
                            "SetDouble $Page1=1\n"
                            "SetStr $DETAILPNOV=True\n"
                            "SetStr $DETAILPANC=True\n"
                            "SetStr $CCATEGORIE=True\n"
                            "Exe INITGEN();|jscript\n"
                            "GetCon\n"
                            "Exe IMPPAPPORT(8);|jscript\n"
                            "Exe IMPPAPPORT(5);|jscript\n"
                            "Exe CLOSGEN();|jscript\n"
                            "CloseW\n"
                            "CloseDB\n"
                            "IExplore \n"
                            "CloseDB\n"
                            "CloseModele 22\n")
        << out;
}

// The ways the selected centroids' document stops short: each case's
// recorded calls and message. The template name typed last is kept by the
// process's copy of the plug-in from one console run to the next: the
// unknown one comes last.
TEST(TressalonEtats, TheSelectedCentroidsDocumentStopsShortWithItsMessage)
{
    struct Cas {
        const char* nom;
        bool ouvre;
        const char* reponse;
        const char* attendu;  // after OpenDB
        const char* message;
    } const cas[] = {
        {"no division: the frame only", true, "",
         "GetStr $DATABASE\n"
         "OpenModele CC_EtatParcellaireDeProprietes.htm\n"
         "GetStr $MODELE\n"
         "GetStr $MODELE\n"
         "LoadHtml C:\\MODELES88\\CC_EtatParcellaireDeProprietes.htm|\n"
         "SetStr $ZevEPARC=ZevEtatParc\n"
         "SetDouble $Page1=1\n"
         "SetStr $DETAILPNOV=True\n"
         "SetStr $DETAILPANC=True\n"
         "SetStr $CCATEGORIE=True\n"
         "Exe INITGEN();|jscript\n"
         "GetCon\n"
         "Exe CLOSGEN();|jscript\n"
         "CloseW\n"
         "CloseDB\n"
         "IExplore \n"
         "CloseDB\n",
         nullptr},
        {"database not opened", false, "",
         "GetStr $DATABASE\n"
         "CloseDB\n",
         "Probleme d'ouverture de la base de donnée :\n"},
        {"unknown template", true, "INCONNU",
         "GetStr $DATABASE\n"
         "OpenModele INCONNU\n"
         "GetStr $MODELE\n"
         "CloseDB\n",
         "Le Modele d'impression 'INCONNU' est introuvable"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        enregistre();
        journal().ouvre = c.ouvre;
        const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (6, 12, 'AB', '0050')"});
        const std::string dxf = dessin({bloc("1TERTRES", 50, 10, {{"PAR", "12AB&50"}, {"NPAR", "3"}})});
        const std::string out = rembtest::console(
            b, std::string("(tsttresb \"ETATSEL\" \"mode_centros\" \"A\")\n") + c.reponse + "\n", dxf);
        EXPECT_EQ(lignes(), "OpenDB " + b.chemin + "\n" + c.attendu + "CloseModele 22\n") << out;
        if (c.message) {
            const std::string m = c.ouvre ? std::string(c.message) : c.message + b.chemin;
            EXPECT_EQ(wyntest::occurrences(out, m), 1) << out;
        } else {
            EXPECT_EQ(out.find("introuvable"), std::string::npos) << out;
            EXPECT_EQ(out.find("Probleme d'ouverture"), std::string::npos) << out;
        }
    }
}

// The whole commune's page, twice on one object: "$MODELE" set on the
// first use only, since the object keeps it; then a database the object
// does not open ends the call with the message, before any variable.
TEST(TressalonEtats, TheCallsOfTheSelectionPageAndItsDatabaseMessage)
{
    enregistre();
    const rembtest::Base b;
    std::string out = rembtest::console(b, "(tsttresb \"ETAT\" \"texte_b\" \"2\")\n(tsttresb \"ETAT\")\n");
    const std::string une = "GetStr $DATABASE\nGetStr $MODELE\n";
    // The series suffix stays in the dialog for the second use.
    const std::string suite =
        std::string("SetStr $Unique=0\nSetStr $TriC=N\nSetStr $ZevEPARC=ZevEtatParc2\nLoadHtml ") + kPage + "\nCloseDB\n";
    EXPECT_EQ(lignes(), "OpenDB " + b.chemin + "\n" + une + "SetStr $MODELE=CF_Etat_Propriétaire.htm\n" + suite +
                            "OpenDB " + b.chemin + "\n" + une + suite + "CloseModele 22\n")
        << out;

    enregistre();
    journal().ouvre = false;
    out = rembtest::console(b, "(tsttresb \"ETAT\")\n(tag \"FIN\" 1)\n");
    EXPECT_EQ(lignes(), "OpenDB " + b.chemin + "\nGetStr $DATABASE\nCloseModele 22\n") << out;
    EXPECT_EQ(wyntest::occurrences(out, "Probleme d'ouverture de la base de donnée :\n" + b.chemin), 1) << out;
    EXPECT_EQ(wyntest::tag(out, "FIN"), "1") << out;
}
