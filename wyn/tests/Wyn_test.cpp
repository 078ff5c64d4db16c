// The plug-in in the console host: the application messages and the load
// stage, the tables in every document, the offer to save the other
// drawings, and the dispatcher's arguments, results and faults.
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/encoding.h"
#include "testsupport/child.h"
#include "wyn/host/Commandes.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"

namespace {

using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

struct Sortie {
    int status;
    std::string out;
};

Sortie console(const std::string& script, std::vector<std::string> args)
{
    const std::string path = rootPath() + "/test.scr";
    writeHostFile(path, script);
    args.insert(args.begin(), {"-s", path});
    std::istringstream in;
    std::ostringstream out, err;
    const int rc = cad::runConsole(args, in, out, err);
    return {rc, out.str() + err.str()};
}

// A drawing of n lines on the layers given in turn (a host path).
void dessin(const std::string& hostFile, int n, const std::vector<std::u16string>& calques = {u"0"})
{
    cad::Database db(true);
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::SymbolTable> t(db.layerTableId(), cad::OpenMode::Write);
        for (const auto& nom : calques) {
            cad::ObjectId id;
            if (!t->has(nom)) {
                auto* l = new cad::LayerTableRecord();
                l->setName(nom);
                t->add(id, l);
                l->close();
            } else {
                t->getAt(nom, id);
            }
            ids.push_back(id);
        }
    }
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
    for (int i = 0; i < n; ++i) {
        auto* l = new cad::Line({double(i), 0, 0}, {double(i), 1, 0});
        l->setLayer(ids[static_cast<size_t>(i) % ids.size()]);
        ms->appendEntity(l);
        l->close();
    }
    ms->close();
    ASSERT_EQ(db.saveAs("Z:" + hostFile), cad::eOk);
}

// (defun compte ...): how many of the plug-in's LISP functions are defined.
std::string compteLisp()
{
    std::string s = "(defun compte (/ n) (setq n 0) (foreach s '(";
    for (int i = 0; i < nb_lisp_foncs; ++i) s += sys::fromUtf16(lisp_foncs[i].nom) + " ";
    return s + ") (if (eval s) (setq n (1+ n)))) n)\n";
}

size_t compte(const std::string& texte, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

TEST(Wyn, MessagesStagesAndTablesInEveryDocument)
{
    const std::string a = rootPath() + "/a.dxf", b = rootPath() + "/b.dxf";
    dessin(a, 3);
    dessin(b, 2);
    const Sortie r = console(compteLisp() +
                              "(princ (strcat \"\\nLISP=\" (itoa (compte))))\n"
                              "(tstcompte)\n"
                              "OPEN\nZ:" + b + "\n"
                              "(princ (strcat \"\\nLISP=\" (itoa (compte))))\n"
                              "(tstcompte)\n"
                              "(arxunload \"Z:" WYN_TESTPLUGIN "\")\n"
                              "(princ (strcat \"\\nLISP=\" (itoa (compte))))\n",
                          {"-k", "-i", a, "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.out.find("Sauver le modifications"), std::string::npos);
    // Start-up, the first drawing, the second (the first one closed within
    // its load, unmodified: no question), then unload.
    // The demand-load record asks for a load at start-up.
    bool enregistre = false;
    for (const auto& m : cad::demandLoadAtStartup()) enregistre |= m.find("libwyn_testplugin") != std::string::npos;
    EXPECT_TRUE(enregistre);
    const std::vector<std::string> ordre = {"MSG 1 ETAPE 3", "MSG 3 ETAPE 31", "LISP=329",
                                            "COMMANDES=119 DOCUMENTS=1", "MSG 4 ETAPE 3", "MSG 3 ETAPE 31",
                                            "LISP=329", "COMMANDES=119 DOCUMENTS=1", "MSG 2 ETAPE 0",
                                            "LISP=0"};
    size_t p = 0;
    for (const auto& m : ordre) {
        const size_t q = r.out.find(m, p);
        ASSERT_NE(q, std::string::npos) << m;
        p = q + m.size();
    }
}

TEST(Wyn, CommandsGoneAfterUnload)
{
    std::string script = "(arxunload \"Z:" WYN_MODULE "\")\n";
    for (int i = 0; i < nb_arx_cmdes; ++i) script += sys::fromUtf16(arx_cmdes[i].nom) + "\n";
    // A command and a LISP function still on the shared handler, while
    // there are any: each says so while the plug-in is loaded.
    std::string commande, fonction;
    for (int i = 0; i < nb_arx_cmdes && commande.empty(); ++i)
        if (arx_cmdes[i].fonction == cmde_non_disponible) commande = sys::fromUtf16(arx_cmdes[i].nom);
    for (int i = 0; i < nb_lisp_foncs && fonction.empty(); ++i)
        if (lisp_foncs[i].fonction == lisp_non_disponible && lisp_foncs[i].nom[1] != u':')
            fonction = sys::fromUtf16(lisp_foncs[i].nom);
    const Sortie avant = console(commande + "\nSAIDE\naide\nindex\nSTRON\n(" + fonction + ")\nSTROFF\n",
                                 {"-l", WYN_MODULE});
    if (!commande.empty())
        EXPECT_NE(avant.out.find("Commande " + commande + " non disponible dans cette version"), std::string::npos)
            << avant.out;
    if (!fonction.empty()) {
        EXPECT_NE(avant.out.find(">> " + fonction + " <<"), std::string::npos) << avant.out;
        EXPECT_NE(avant.out.find("Fonction " + fonction + " non disponible dans cette version"), std::string::npos)
            << avant.out;
    }
    const Sortie apres = console(script, {"-k", "-l", WYN_MODULE});
    EXPECT_EQ(compte(apres.out, "non disponible"), 0u) << apres.out;
    EXPECT_EQ(apres.status, 1);
}

// A modified drawing is offered for saving whatever its size when another
// loads: Oui saves and closes it, Non closes it, Annuler keeps it open; a
// run without an answer takes Oui. Several documents (SDI 0: the plug-in's
// start-up sets 1, where OPEN would replace the drawing).
TEST(Wyn, OtherModifiedDrawingsOfferedForSaving)
{
    const struct {
        const char* reponse;
        bool sauve;
        int documents;
    } cas[] = {{"O\n", true, 1}, {"Non\n", false, 1}, {"A\n", false, 2}, {"", true, 1}};
    const std::string a = rootPath() + "/a.dxf", b = rootPath() + "/b.dxf";
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponse);
        dessin(a, 2);
        dessin(b, 1);
        const std::string avant = readHostFile(a);
        const Sortie r = console(std::string("SDI\n0\nERASE\nL\n\nOPEN\nZ:") + b + "\n" + c.reponse + "(tstcompte)\n",
                              {"-k", "-i", a, "-l", WYN_TESTPLUGIN});
        SCOPED_TRACE(r.out);
        EXPECT_EQ(r.status, 0);  // the answer was taken by the question, not run
        EXPECT_EQ(readHostFile(a) != avant, c.sauve);
        EXPECT_NE(r.out.find("DOCUMENTS=" + std::to_string(c.documents)), std::string::npos);
    }
}

// The save format from DWG_SAVEAS_VERSION; MEASUREMENT made metric.
TEST(Wyn, SaveFormatAndMeasurement)
{
    const struct {
        const char* reglage;
        int format;
    } cas[] = {{nullptr, 60}, {"15.9", 12}, {"16", 24}, {"17.5", 36}, {"18.5", 48}, {"19.9", 60}, {"25", 60}};
    const std::string ini = rootPath() + "/drives/c/TAVIK_32/INI/TAVIK.ini";
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reglage ? c.reglage : "absent");
        writeHostFile(ini, c.reglage ? std::string("[ACAD]\nDWG_SAVEAS_VERSION=") + c.reglage + "\n" : "");
        const Sortie r = console("(setvar \"MEASUREMENT\" 0)\n(tstcompte)\nNEW\n\n(tstcompte)\n",
                                 {"-k", "-l", WYN_TESTPLUGIN});
        EXPECT_NE(r.out.find("FORMAT=" + std::to_string(c.format) + " MEASUREMENT=0"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("FORMAT=" + std::to_string(c.format) + " MEASUREMENT=1"), std::string::npos) << r.out;
    }
}

// An unmodified drawing is closed without a question.
TEST(Wyn, UnmodifiedDrawingClosedWithoutQuestion)
{
    const std::string a = rootPath() + "/a.dxf", b = rootPath() + "/b.dxf";
    dessin(a, 12);
    dessin(b, 1);
    const Sortie r = console("OPEN\nZ:" + b + "\n(tstcompte)\n", {"-k", "-i", a, "-l", WYN_TESTPLUGIN});
    EXPECT_EQ(r.out.find("Sauver le modifications"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DOCUMENTS=1"), std::string::npos) << r.out;
}

TEST(Wyn, ArgumentsFlattenedSelectionSetsLastToFirst)
{
    const std::string a = rootPath() + "/a.dxf";
    dessin(a, 3);
    const Sortie r = console("(tstargs 1 70000 2.5 \"été\" '(1 (2 3)) '(1.5 2.5) '(1.0 2.0 3.0) '(8 . \"0\") "
                          "(ssget \"X\" '((0 . \"LINE\"))) 9 T)\n"
                          "(tstsauve 1 2 3)\n"
                          "(tstrends 1 70000 \"été\" '(1.5 2.5) (ssget \"X\" '((0 . \"LINE\"))) 9)\n",
                          {"-k", "-i", a, "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    // The three lines of the drawing have the handles the database gave
    // them in order; the set (lines only: the drawing also holds its
    // transient drawing entity) gives the last first.
    cad::Database db(false);
    ASSERT_EQ(db.readDxf("Z:" + a), cad::eOk);
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
    std::vector<std::string> h;
    for (cad::ObjectId id : ms->entityIds()) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        h.push_back(e->handle().text());
    }
    ASSERT_EQ(h.size(), 3u);
    const std::string attendu = "ARGS short:1 long:70000 real:2.5 str:\xc3\xa9t\xc3\xa9 short:1 short:2 short:3 "
                                "point2:1.5,2.5,0 point3:1,2,3 short:8 str:0 ename:" +
                                h[2] + " ename:" + h[1] + " ename:" + h[0] + " short:9 T";
    EXPECT_NE(r.out.find(attendu), std::string::npos) << attendu;
    // The values come back as one list.
    EXPECT_NE(r.out.find("(1 70000 2.5 \"\xc3\xa9t\xc3\xa9\" 1 2 3 (1.5 2.5) (1.0 2.0 3.0) 8 \"0\" 9 T)"), std::string::npos);
    EXPECT_NE(r.out.find("SAUVE 1 2 2 1 0 0"), std::string::npos);
    // Each argument given back is read again, the set's entities too; the
    // count is of the arguments read once.
    const std::string rendus = "RENDUS short:1 long:70000 str:\xc3\xa9t\xc3\xa9 point2:1.5,2.5,0 ename:" + h[2] +
                               " ename:" + h[1] + " ename:" + h[0] + " short:9 nb:8";
    EXPECT_NE(r.out.find(rendus), std::string::npos) << rendus;
}

TEST(Wyn, CodedListReturnedAsTheLispListItHolds)
{
    const Sortie r = console("(equal (tstliste) '(7 \"\xc3\xa9t\xc3\xa9 et un texte plus long que le premier tampon\" "
                             "(2.5 70000 (1.0 2.0 3.0)) (\"Z1\" . \"BATI\")))\n"
                             "(tstentite)\n",
                             {"-k", "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find("\nT\n"), std::string::npos);
    EXPECT_NE(r.out.find("((0 . \"LINE\") (8 . \"Bati\") (10 1.0 2.0 3.0))"), std::string::npos);
}

TEST(Wyn, PendingListsBalancedBothWays)
{
    const Sortie r = console("(tstouvertes)\n(tstfermante)\n(tstpaire)\n", {"-k", "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find("((1 (2)))"), std::string::npos);
    EXPECT_NE(r.out.find("Codes RTLB et RTLE non \xc3\xa9quilibr\xc3\xa9s -> pas de retour de liste..."), std::string::npos);
    EXPECT_NE(r.out.find("((8 . \"Z1$BATI\"))"), std::string::npos);
}

TEST(Wyn, FaultsReportedAndTheNextCallWorks)
{
    const Sortie r = console("STRON\n(tstleve)\n(tstviolation)\n(tstlong)\n(tstpaire)\n", {"-k", "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find(">> TSTLEVE <<"), std::string::npos);
    EXPECT_NE(r.out.find("Probleme avec TSTLEVE"), std::string::npos);
    EXPECT_NE(r.out.find("(7)"), std::string::npos);  // what it had added before
    EXPECT_NE(r.out.find("Lecture Ecriture sur une Zone memoire erron"), std::string::npos);
    EXPECT_NE(r.out.find("Probleme avec TSTVIOLATION"), std::string::npos);
    // The abort: only the stop line, the call answers -999.
    const size_t arret = r.out.find("********** Arret Utilisateur CTRL+BREAK **********");
    ASSERT_NE(arret, std::string::npos);
    EXPECT_EQ(r.out.find("Probleme avec TSTLONG"), std::string::npos);
    EXPECT_EQ(r.out.find("FIN NON ATTEINTE"), std::string::npos);
    EXPECT_NE(r.out.find("-999", arret), std::string::npos);
    EXPECT_NE(r.out.find("((8 . \"Z1$BATI\"))", arret), std::string::npos);
}

TEST(Wyn, RubberBandShapesAnsweredFromTheScript)
{
    const Sortie r = console("(tstrayon)\n15,10\n(tstrectangle)\n20,30\n(tstrayon)\n\n(tstrectangle)\n^C\n",
                             {"-k", "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find("RAYON 5100 5."), std::string::npos);
    EXPECT_NE(r.out.find("RECTANGLE 5100 20. 30."), std::string::npos);
    EXPECT_NE(r.out.find("RAYON 5000 -1."), std::string::npos);  // Enter: the radius unchanged
    EXPECT_NE(r.out.find("RECTANGLE -5002 0. 0."), std::string::npos);
}

// The sample's TAVIKPOLY in the picture, read back with shapely: its pieces
// lie within the chord tolerance (0.2 x 1/1000) of the polyline; on each
// segment the pattern starts again (the segment's length label is a section
// of the line) and runs dash 5, gap 2 in the masking colour, the last piece
// cut at the segment's end; a symbol at each dash, a label per segment.
void SampleStyledPolyline(const std::string& image)
{
    const std::string figure = rootPath() + "/demo_figure.txt";
    writeHostFile(figure, image + "\n12 8 26 19\n2 2 0\n30 2 0.4\n40 12 0\n40 25 0\n");
    int rc = -1;
    const std::string lu = tavik::test::runProgram(
        {"/usr/bin/python3", TAVIK_SOURCE_DIR "/wyn/tests/data/carto_svg_oracle.py", figure}, &rc);
    ASSERT_EQ(rc, 0) << lu;
    SCOPED_TRACE(lu);
    std::istringstream in(lu);
    std::vector<double> sommets, symboles;
    std::vector<std::string> textes;
    struct Piece {
        int segment;
        double debut, longueur;
        std::string couleur;
    };
    std::vector<Piece> pieces;
    double ecart = 1e9;
    for (std::string mot; in >> mot;) {
        if (mot == "ECART") {
            in >> ecart;
        } else if (mot == "SOMMET") {
            double a = 0;
            in >> a;
            sommets.push_back(a);
        } else if (mot == "RUN") {
            Piece p;
            in >> p.segment >> p.debut >> p.longueur >> p.couleur;
            pieces.push_back(p);
        } else if (mot == "SYMBOLE") {
            double a = 0, d = 0, r = 0;
            in >> a >> d >> r;
            symboles.push_back(a);
            EXPECT_NEAR(d, 0, 0.002);
            EXPECT_NEAR(r, 0.3, 0.002);
        } else if (mot == "TEXTE") {
            std::string t;
            in >> t;
            textes.push_back(t);
        } else {
            std::getline(in, mot);
        }
    }
    EXPECT_LE(ecart, 0.02 + 0.001);
    EXPECT_GT(ecart, 0.01);  // the arc is drawn in chords
    ASSERT_EQ(sommets.size(), 4u);
    ASSERT_FALSE(pieces.empty());
    const double tol = 0.003, motif[2] = {5.0, 2.0};
    const char* couleurs[2] = {"#000000", "#808080"};
    std::vector<double> dashes;
    for (int seg = 0; seg < 3; ++seg) {
        SCOPED_TRACE(seg);
        double ici = sommets[seg];
        int k = 0;
        for (const Piece& p : pieces) {
            if (p.segment != seg) continue;
            EXPECT_NEAR(p.debut, ici, tol);
            EXPECT_EQ(p.couleur, couleurs[k % 2]);
            if (k % 2 == 0) dashes.push_back(p.debut);
            const bool dernier = p.debut + motif[k % 2] > sommets[seg + 1] + tol;
            if (dernier) EXPECT_NEAR(p.debut + p.longueur, sommets[seg + 1], tol);
            else EXPECT_NEAR(p.longueur, motif[k % 2], tol);
            ici += p.longueur;
            ++k;
        }
        EXPECT_NEAR(ici, sommets[seg + 1], tol);
    }
    ASSERT_EQ(symboles.size(), dashes.size());
    for (size_t i = 0; i < dashes.size(); ++i) EXPECT_NEAR(symboles[i], dashes[i], tol);
    EXPECT_EQ(textes, (std::vector<std::string>{"28.00", "15.61", "13.00"}));
}

// The main job: cadconsole loads the plug-in, opens the sample drawing,
// runs the sample script, writes the drawing and its picture.
TEST(Wyn, SampleRunInTheConsoleHost)
{
    const std::string sortie = rootPath() + "/demo.dxf", image = rootPath() + "/demo.svg";
    int rc = -1;
    // The sample drawing names its carto tables from the suite's folder,
    // where build.sh runs the job.
    char ici[4096];
    ASSERT_TRUE(getcwd(ici, sizeof ici));
    ASSERT_EQ(chdir(TAVIK_SOURCE_DIR), 0);
    const std::string out = tavik::test::runProgram(
        {CADCONSOLE, "-i", "samples/wyn/parcelle.dxf", "-l", WYN_MODULE, "-s", "samples/wyn/demo.scr", "-o", sortie,
         "--svg", image},
        &rc);
    ASSERT_EQ(chdir(ici), 0);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find(">> S_RIEN <<"), std::string::npos) << out;
    EXPECT_NE(out.find(" 10 Ligne Carto CHARGEES"), std::string::npos) << out;
    EXPECT_EQ(out.find("Probleme"), std::string::npos) << out;
    cad::Database db(false);
    ASSERT_EQ(db.readDxf("Z:" + sortie), cad::eOk);
    EXPECT_FALSE(db.recordId(cad::kRegAppTable, u"WYN").isNull());
    EXPECT_FALSE(db.recordId(cad::kRegAppTable, u"RIZEDE").isNull());
    EXPECT_EQ(db.headerInt("$MEASUREMENT"), 1);
    EXPECT_EQ(readHostFile(image).rfind("<?xml", 0), 0u);
    SampleStyledPolyline(image);
}

// SVORIG: the view centre rounded to 1000 m becomes every project's
// origin, every layer is emptied (records kept) and the beeps sound again.
TEST(Wyn, OriginCommandMovesEveryProjectToTheViewCentre)
{
    const Sortie r = console("(tstbase)\nZOOM\nC\n512499.6,6701500.4,12\n100\n(tstbaseinfo)\nSVORIG\n(tstbaseinfo)\n",
                             {"-k", "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find("PRJ 1 mode 1 origine 1000.00,0.00,0.00 couches 1 vecteurs 10"), std::string::npos);
    EXPECT_NE(r.out.find("PRJ 2 mode 1 origine 2000.00,0.00,0.00 couches 1 vecteurs 10"), std::string::npos);
    EXPECT_NE(r.out.find("BEEPS 6"), std::string::npos);
    EXPECT_NE(r.out.find("\nNouvelle Origine=512000.00,6702000.00,0.00"), std::string::npos);
    EXPECT_NE(r.out.find("PRJ 1 mode 1 origine 512000.00,6702000.00,0.00 couches 1 vecteurs 0"), std::string::npos);
    EXPECT_NE(r.out.find("PRJ 2 mode 1 origine 512000.00,6702000.00,0.00 couches 1 vecteurs 0"), std::string::npos);
    EXPECT_NE(r.out.find("BEEPS 0"), std::string::npos);
}

// JSL takes the selection set the argument fetcher is walking; the
// arguments go on after it; the listing shows it with its length.
TEST(Wyn, CurrentSelectionSetTakenFromTheArguments)
{
    const Sortie r = console("(setq ss (ssget \"X\"))\n(princ (strcat \"\\nLONGUEUR \" (itoa (sslength ss))))\n"
                             "(tstvarmod \"JSL\" ss \"NBR\" 5 \"JSL?\")\n(tstvarmod \"JSL\" 0 \"JSL?\")\n",
                             {"-i", TAVIK_SOURCE_DIR "/samples/wyn/parcelle.dxf", "-l", WYN_TESTPLUGIN});
    SCOPED_TRACE(r.out);
    const size_t l = r.out.find("\nLONGUEUR ");
    ASSERT_NE(l, std::string::npos);
    const std::string n = r.out.substr(l + 10, r.out.find_first_not_of("0123456789", l + 10) - l - 10);
    EXPECT_NE(n, "0");
    EXPECT_NE(n, "");
    EXPECT_NE(r.out.find("VARMOD JSL 1\nVARMOD NBR 1"), std::string::npos);
    // The console writes UTF-8.
    const size_t j = r.out.find("JSL| jeu de s\xC3\xA9lection courant.............. <Selection set: ");
    ASSERT_NE(j, std::string::npos);
    EXPECT_NE(r.out.find("> [" + n + "] ", j), std::string::npos);
    EXPECT_NE(r.out.find("JSL| jeu de s\xC3\xA9lection courant.............. aucun"), std::string::npos);
}

// The drawing variables through their LISP row.
TEST(Wyn, DrawingVariablesFromLisp)
{
    const Sortie r = console("(princ (s_dvarmod \"HEC\" -3 \"XYZ\" 1 \"COL\" 2.5))\n(s_dvarmod \"H?\")\n(c:s_dv)\n",
                             {"-k", "-l", WYN_MODULE});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find(" (DVARMOD \"XYZ\") inconnu... "), std::string::npos);
    EXPECT_NE(r.out.find(" (DVARMOD \"COL\") invalide... "), std::string::npos);
    EXPECT_NE(r.out.find("HEC| \xC3\xA9" "cartement des hachures............... 3.000000 m\xC3\xA8tres"),
              std::string::npos);
    EXPECT_NE(r.out.find("Variables de dessin ADS"), std::string::npos);
}

}  // namespace
