// The vector base's LISP functions through cadconsole scripts: a table of
// (script line, answer, printed lines, alerts) run in order on one base,
// the terrain rows through the recording fake of the test plug-in; the
// record edits and the cadastre's services in the test's process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "platform/cad/Lisp.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "platform/cad/Database.h"
#include "fundal/state/fVar.h"
#include "wyn/zones/GestionZone.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// One row: the line (its answer kept in r), the answer as prin1 writes it
// ("*": not checked), lines the call prints, and the alerts it shows, in
// order.
struct Cas {
    // The first line must be one LISP expression, since it is put inside a setq. Lines after it go
    // to the script as they stand, to answer a prompt or to run a command.
    std::string ligne;
    // Compared after normalise, so an entity name is written <NOM>, and the null one keeps its own
    // text.
    std::string reponse;
    // Each one is looked for anywhere in the row's output, with no order between them; extra
    // printed lines do not fail the row.
    std::vector<std::string> lignes;
    // Compared as a whole list, so leaving it empty states that the row shows no alert.
    std::vector<std::string> alertes;
};

using wyntest::console;

// Entity names other than the null one read as <NOM>.
std::string normalise(const std::string& t)
{
    // The first digit of the pattern excludes 0, so <Nom d'entité: 0> is left alone and a row can
    // tell a null name from a real one. Real names change from run to run and could not be written
    // in a table.
    return std::regex_replace(t, std::regex("<Nom d'entité: [1-9a-f][0-9a-f]*>"), "<NOM>");
}

// Runs the rows in order after the set-up lines and checks each one.
void execute(const std::string& prefixe, const std::vector<Cas>& cas)
{
    // One script holds the set-up and the rows, so variables, layers and projects made by one row
    // are there for the next. Moving or removing a row can change the answers of those after it.
    std::string script = prefixe;
    for (size_t i = 0; i < cas.size(); ++i) {
        // The mark is built by strcat from pieces, so the joined "##CAS 0##" is in the printed
        // result and not in the text of the script line, which an echo would repeat.
        script += "(princ (strcat \"\\n#\" \"#CAS " + std::to_string(i) + "#\" \"#\"))\n";
        // Lines after the first answer the call's prompts.
        const size_t nl = cas[i].ligne.find('\n');
        // Without a newline nl is npos, and substr then takes the whole text.
        script += "(setq r " + cas[i].ligne.substr(0, nl) + ")\n";
        if (nl != std::string::npos) script += cas[i].ligne.substr(nl + 1) + "\n";
        // The answer is set between <<R and @@E, cut in pieces for the same reason as the row
        // marks. It is written by prin1, so strings keep their quotes, and the closing (princ)
        // keeps the console from printing a value after it.
        script += "(progn (princ (strcat \"\\n<\" \"<R\")) (prin1 r) (princ (strcat \"@\" \"@E\")) (princ))\n";
    }
    // One mark more than there are rows: the last row needs an end too.
    script += "(princ (strcat \"\\n#\" \"#CAS " + std::to_string(cas.size()) + "#\" \"#\"))\n";
    const std::string out = console(script);
    for (size_t i = 0; i < cas.size(); ++i) {
        const std::string debut = "##CAS " + std::to_string(i) + "##", fin = "##CAS " + std::to_string(i + 1) + "##";
        const size_t a = out.find(debut), b = out.find(fin);
        // A missing mark means that the script stopped or swallowed a line, so the remaining rows
        // could not be read; the ASSERT leaves with the output at hand.
        ASSERT_NE(a, std::string::npos) << cas[i].ligne << "\n" << out;
        ASSERT_NE(b, std::string::npos) << cas[i].ligne << "\n" << out.substr(a);
        const std::string segment = out.substr(a, b - a);
        SCOPED_TRACE(cas[i].ligne + "\n" + segment);
        // The search for the end starts at r. When r is npos this one fails too, and both are
        // tested before substr uses them.
        const size_t r = segment.find("<<R"), rf = segment.find("@@E", r);
        ASSERT_NE(r, std::string::npos);
        ASSERT_NE(rf, std::string::npos);
        // With BASELISP_TRACE set in the environment, the answers are printed raw, before
        // normalise, which helps when writing new rows.
        if (getenv("BASELISP_TRACE")) std::cout << cas[i].ligne << " => " << segment.substr(r + 3, rf - r - 3) << "\n";
        if (cas[i].reponse != "*") {
            EXPECT_EQ(normalise(segment.substr(r + 3, rf - r - 3)), cas[i].reponse);
        }
        for (const std::string& l : cas[i].lignes) EXPECT_NE(segment.find(l), std::string::npos) << l;
        std::vector<std::string> alertes;
        for (size_t p = segment.find("Wyn : "); p != std::string::npos; p = segment.find("Wyn : ", p + 1)) {
            // "Wyn : " is six characters long, so the alert's text starts at p + 6 and runs to the
            // end of its line. A first line ending in " : ", such as "Erreur Vectorielle : ",
            // takes the next line with it, and the expected strings therefore hold a newline.
            size_t f = segment.find('\n', p + 6);
            // A box with a detail holds two lines.
            if (f != std::string::npos && f >= 3 && segment.compare(f - 3, 3, " : ") == 0) f = segment.find('\n', f + 1);
            // The newline is left out, and an alert that ends the segment without one runs to the
            // segment's end.
            alertes.push_back(segment.substr(p + 6, f == std::string::npos ? std::string::npos : f - p - 6));
        }
        EXPECT_EQ(alertes, cas[i].alertes);
    }
}

// Builds the alert for a refused argument: position 1 gives "1er", others "2ème", "3ème".
// Positions count from 1 after the function's name. The blank at the end belongs to the message,
// as alerts are compared exactly.
std::string report(int position, const char* fonction)
{
    return "Erreur ADS sur " + std::to_string(position) + (position == 1 ? "er" : "ème") +
           " paramètre de la fonction \"" + fonction + "\" ";
}

// These three end their first line in " : ", which is what makes execute join the second line to
// the alert.
const std::string kCouche = "Erreur Vectorielle : \nUne couche est demandée...";
const std::string kCoucheOuAppli = "Erreur Vectorielle : \nUne couche ou application est demandée...";
const std::string kAucune = "Erreur Vectorielle : \nAucune couche répertoriée ...";

// A LISP line that draws a LINE on layer "0" at height 0. The newline at the end lets several
// calls be joined into a script, or followed by a command in a table row. %g keeps six significant
// digits, enough for the coordinates used here.
std::string ligne(double x1, double y1, double x2, double y2)
{
    char t[200];
    std::snprintf(t, sizeof t, "(entmake '((0 . \"LINE\") (8 . \"0\") (10 %g %g 0.0) (11 %g %g 0.0)))\n", x1, y1, x2, y2);
    return t;
}

// A square of 10 m cut in two cells by a line at x = 5, and a line apart.
std::string reseau()
{
    // The lower and upper sides are each drawn in two pieces meeting at x = 5, so the dividing
    // line ends on shared end points. That makes eight lines: six around the square, one inside
    // and one apart. Hence the many answers of 8.0 and the frame from (0, 0) to (30, 10).
    std::string s;
    s += ligne(0, 0, 5, 0) + ligne(5, 0, 10, 0) + ligne(10, 0, 10, 10) + ligne(10, 10, 5, 10);
    s += ligne(5, 10, 0, 10) + ligne(0, 10, 0, 0) + ligne(5, 0, 5, 10) + ligne(20, 0, 30, 0);
    return s;
}

// Leaves the layer LIGNES in the variable c, holding the eight lines of the drawing. The layer has
// to be made before S_AVCOPY can fill it. The NBC of 50 set here comes back as a default in the
// mesh rows.
const std::string kBase = "(tstvarmod \"AID\" 1 \"NBC\" 50)\n(setq c (S_VCINIT \"LIGNES\" \"*\" \"*\"))\n" + reseau() +
                          "(S_AVCOPY c (ssget \"X\"))\n";

}  // namespace

// The drawing holds a line but the base has no layer. An entity name raises three alerts in turn:
// no layer recorded, a layer or application wanted, then the report on the argument. A nil or
// absent argument is refused on its type and gives the report alone.
TEST(BaseLisp, ArgumentsOfLayersWithoutAnyLayer)
{
    execute("(tstvarmod \"AID\" 1)\n" + ligne(0, 0, 1, 1),
            {
                {"(S_VCOMPTE (entlast))", "nil", {}, {kAucune, kCoucheOuAppli, report(1, "S_VCOMPTE")}},
                {"(S_VCOMPTE nil)", "nil", {}, {report(1, "S_VCOMPTE")}},
                {"(S_VCOMPTE)", "nil", {}, {report(1, "S_VCOMPTE")}},
            });
}

// With nothing drawn, the limits are the view centre plus and minus 0.108. The second case draws
// from (10, 20) to (110, 20): x grows by half of 100 on both sides, from -40 to 160, and y, which
// has no extent, by 0.108, from 19.892 to 20.108. The lines after the entmake are typed to the
// console as a zoom to the extents.
TEST(BaseLisp, LimitsAroundTheExtentsOrTheViewCentre)
{
    // The carto parameters are loaded: the margin is 0.1 x 0.08 + 0.1.
    execute("",
            {
                {"(C:S_LIMITES)", "nil", {}, {}},
                {"(list (getvar \"VIEWCTR\") (getvar \"LIMMIN\") (getvar \"LIMMAX\"))",
                 "((0.0 0.0 0.0) (-0.108 -0.108) (0.108 0.108))", {}, {}},
                // Extents of 100 x 0: half the width in x, the margin in y.
                {ligne(10, 20, 110, 20) + "ZOOM\nE", "*", {}, {}},
                {"(progn (C:S_LIMITES) (list (getvar \"LIMMIN\") (getvar \"LIMMAX\")))",
                 "((-40.0 19.892) (160.0 20.108))", {}, {}},
            });
}

// The rows build on one another: c comes from the set-up, a is the application and d a second
// layer. Renaming d to a name already taken answers nil and changes nothing. An application given
// where a layer is wanted is reported, except by S_VCREN, which answers nil with no alert.
TEST(BaseLisp, LayersApplicationsAndProjects)
{
    // Longer than a layer name may be. After the renaming, the layer is found under 32 capital
    // N's: the name was cut at 32 characters and put in capitals.
    const std::string nom40(40, 'n');
    // In the deletion rows, 309.0 is the number of bytes freed for the record of a layer with no
    // vector. The count of layers printed before and after shows that the record has gone: 2, then
    // 1, and 1 again once TROIS is made and deleted in a single row. S_VCINIT on an existing name
    // returns the same layer; its fourth argument decides the contents, 2 keeping the eight
    // vectors and 1 dropping them.
    execute(kBase,
            {
                {"(S_VCOMPTE c 0)", "8.0", {}, {}},
                // The real in the flag's place is the filter: the flag keeps
                // its default and the counts are printed.
                {"(S_VCOMPTE c 1.0)", "8.0", {"52"}, {}},
                {"(S_VCOMPTE c 0 1.0)", "0.0", {}, {}},
                {"(S_VCOMPTE nil)", "nil", {}, {report(1, "S_VCOMPTE")}},
                {"(S_VCOMPTE 0)", "nil", {}, {report(1, "S_VCOMPTE")}},
                {"(S_VCOMPTE \"LIGNES\")", "nil", {}, {report(1, "S_VCOMPTE")}},
                {"(S_VCOMPTE (entlast))", "nil", {}, {kCoucheOuAppli, report(1, "S_VCOMPTE")}},
                {"(S_VCOMPTE 1 0)", "8.0", {}, {}},
                {"(S_VCOMPTE 2 0)", "nil", {"pas d'application courante dans le projet 1"},
                 {kCoucheOuAppli, report(1, "S_VCOMPTE")}},
                {"(setq a (S_VAINIT \"APP\" \"*\" \"LIG*\"))", "<NOM>", {}, {}},
                {"(S_VAINIT \"APP\" \"*\" \"LIG*\")", "<NOM>", {"ATTENTION : L'APPLICATION APP EXISTE DEJA"}, {}},
                {"(S_VCOMPTE a 0)", "8.0", {}, {}},
                {"(S_VCDEL a 0)", "nil", {}, {kCouche, report(1, "S_VCDEL")}},
                {"(S_VCDEL c 0 5)", "nil", {}, {report(3, "S_VCDEL")}},
                {"(S_VCREN a \"AUTRE\")", "nil", {}, {}},
                {"(setq d (S_VCINIT \"DEUX\" \"CALQ1,CALQ2 CALQ3\" \"8,1,5\"))", "<NOM>", {}, {}},
                {"(S_VCTEST d)", "nil", {}, {}},
                {"(S_VCTEST c)", "T", {}, {}},
                {"(S_VCPLANS d)", "(\"CALQ1\" \"CALQ2\" \"CALQ3\")", {}, {}},
                {"(S_VCREN d \"LIGNES\")", "nil", {}, {}},
                {"(S_VCREN d \"" + nom40 + "\")", "1", {}, {}},
                {"(equal (S_VLOC \"" + std::string(32, 'N') + "\") d)", "T", {}, {}},
                {"(equal (S_VCINIT \"LIGNES\" \"=\" \"=\" 2) c)", "T", {}, {}},
                {"(S_VCOMPTE c 0)", "8.0", {}, {}},
                {"(equal (S_VALOC \"lignes\" 81) c)", "T", {}, {}},
                {"(S_VALOC 7 \"LIGNES\" 81)", "nil", {}, {}},
                {"(S_VALOC 1 \"APP\")", "<NOM>", {}, {}},
                {"(length (S_VCTIT))", "2", {}, {}},
                {"(length (S_VCTIT a))", "1", {}, {}},
                {"(length (S_VCTIT nil))", "2", {}, {}},
                {"(S_VCTIT \"APP\")", "nil", {}, {report(1, "S_VCTIT")}},
                {"(S_VCCADRE c)", "(0.0 0.0 0.0 30.0 10.0 0.0)", {}, {}},
                {"(S_VCCADRE d)", "nil", {}, {}},
                // A layer and an application described; the current
                // project's first item for any integer.
                {"(mapcar 'car (S_VAINFO c))", "(\"code\" \"prj\" \"vname\" \"pnext\" \"nom\" \"t_vect\")", {}, {}},
                {"(mapcar '(lambda (k) (cdr (assoc k (S_VAINFO c)))) '(\"code\" \"prj\" \"nom\" \"t_vect\"))",
                 "(81 1 \"LIGNES\" 4.29497e+09)", {}, {}},
                {"(list (equal (cdr (assoc \"vname\" (S_VAINFO c))) c) (equal (cdr (assoc \"pnext\" (S_VAINFO c))) a))",
                 "(T T)", {}, {}},
                {"(equal (S_VAINFO 7) (S_VAINFO c))", "T", {}, {}},
                {"(mapcar 'car (S_VAINFO a))",
                 "(\"code\" \"prj\" \"vname\" \"pnext\" \"nom\" \"t_vect\" \"integr\" \"tol\" \"nbc\" \"titre\" "
                 "\"ligne\" \"plan\" \"tc3\" \"tc4\" \"filtre\")",
                 {}, {}},
                {"(mapcar '(lambda (k) (cdr (assoc k (S_VAINFO a)))) '(\"code\" \"nom\" \"integr\" \"filtre\"))",
                 "(82 \"APP\" 0 <Nom d'entité: 0>)", {}, {}},
                {"(S_VAINFO nil)", "nil", {}, {report(1, "S_VAINFO")}},
                // Deleting the record (modes 2 and 3): the base holds one
                // layer fewer; an empty layer frees its record only.
                {"(tstvarmod \"nvc?\")", "*", {"nombre de couches dans la base........ 2"}, {}},
                {"(S_VCDEL d 2)", "309.0", {"\n309 octets libérés\n"}, {}},
                {"(tstvarmod \"nvc?\")", "*", {"nombre de couches dans la base........ 1"}, {}},
                {"(S_VCDEL (S_VCINIT \"TROIS\" \"*\" \"*\") 3)", "309.0", {}, {}},
                {"(tstvarmod \"nvc?\")", "*", {"nombre de couches dans la base........ 1"}, {}},
                // Mode 1 empties the layer and keeps its record.
                {"(equal (S_VCINIT \"LIGNES\" \"=\" \"=\" 1) c)", "T", {}, {}},
                {"(S_VCOMPTE c 0)", "0.0", {}, {}},
                {"(S_VLOC \"" + std::string(32, 'N') + "\")", "nil", {}, {}},
                {"(S_PRJINIT 5 \"CHANTIER\")", "5", {}, {}},
                {"(S_PRJTIT)", "((5 . \"CHANTIER\"))", {}, {}},
                {"(cdr (assoc \"titre\" (S_PRJINFO 5)))", "\"CHANTIER\"", {}, {}},
                {"(S_PRJ 9)", "nil", {}, {}},
                {"(S_PRJ \"CHANTIER\")", "nil", {}, {report(1, "S_PRJ")}},
                {"(S_PRJDEL 5)", "5", {}, {}},
                // A title after the number names the project.
                {"(S_PRJINIT 6 \"AUTRE\")", "6", {}, {}},
                {"(S_PRJDEL 0 \"AUTRE\")", "6", {}, {}},
                {"(S_PRJDEL \"AUTRE\")", "nil", {}, {report(1, "S_PRJDEL")}},
                {"(S_NULNAME)", "<Nom d'entité: 0>", {}, {}},
            });
}

// Project 1 is made current before the set-up runs, so c belongs to it. The copy into project 2
// keeps the name LIGNES, the eight vectors and the frame, and differs by its "prj". Copying into
// project 1, the layer's own, or into 9, which was not made, answers nil without an alert. An
// argument of the wrong kind gives a report: the second for an application, the first for a layer
// in the number's place.
TEST(BaseLisp, LayerCopiedIntoAnotherProject)
{
    // Two projects of the user's: the default one would give way to the
    // first project made.
    execute("(S_PRJINIT 1 \"UN\")\n(S_PRJINIT 2 \"AUTRE\")\n(S_PRJ 1)\n" + kBase,
            {
                {"(setq a (S_VAINIT \"APP\" \"*\" \"LIG*\"))", "<NOM>", {}, {}},
                // A layer copied into another project, never into its own.
                {"(setq k (S_PRJVCCOP 2 c))", "<NOM>", {}, {}},
                {"(list (S_VCOMPTE k 0) (cdr (assoc \"prj\" (S_VAINFO k))) (cdr (assoc \"nom\" (S_VAINFO k))))",
                 "(8.0 2 \"LIGNES\")", {}, {}},
                {"(S_VCCADRE k)", "(0.0 0.0 0.0 30.0 10.0 0.0)", {}, {}},
                {"(S_PRJVCCOP 1 c)", "nil", {}, {}},
                {"(S_PRJVCCOP 9 c)", "nil", {}, {}},
                {"(S_PRJVCCOP 2 a)", "nil", {}, {kCouche, report(2, "S_PRJVCCOP")}},
                {"(S_PRJVCCOP c c)", "nil", {}, {report(1, "S_PRJVCCOP")}},
                {"(S_PRJ 1)", "1", {}, {}},
            });
}

// The two cells are aimed at by inner points, (2.5, 5) on the left and (7.5, 5) on the right,
// while (50, 50) lies outside and finds none. With NBC at 0 the search is refused with a message,
// so the next row sets it back to 50 for the rest of the table. Rows holding a second line give
// the point that S_CONTOUR, S_VCPOINT or S_INCLUS prompts for.
TEST(BaseLisp, ContoursChannelsAndNumbers)
{
    // The folder must exist before the script opens its DXF channel there. The channel is opened
    // for writing as RESEAU, and the file is read back as RESEAU.DXF.
    sys::createDirectories("C:\\BASELISP");
    // Two cells of 5 by 10 with a point in each give the cumulated area of 100. S_DRLIBRE and
    // S_DWLIBRE look after the number given: 3 answers 4, and from 1 with channel 2 open the
    // answer is 3. With the fifty read channels open it is nil, until they are closed. S_ARRONDI
    // takes halves away from zero, 2.5 to 3 and -2.5 to -3, and a step of 0 leaves 7.3 as it is.
    execute(kBase,
            {
                // The prompt answered by the script's next line.
                {"(S_CONTOUR c \"CALQ\" \"\" 3)\n2.5,5", "<NOM>", {"Entrez le point :"}, {}},
                {"(S_CONTOUR c \"CALQ\" \"\" '(7.5 5.0 0.0))", "<NOM>", {}, {}},
                {"(S_CONTOUR c \"CALQ\" \"\" 3 0 '(7.5 5.0))", "<NOM>", {}, {}},
                {"(S_CONTOUR c \"CALQ\" \"\" '(50.0 50.0 0.0))", "nil", {"-> Pas de contour trouvé."}, {}},
                {"(progn (tstvarmod \"NBC\" 0) (S_CONTOUR c \"\" \"\" '(2.5 5.0 0.0)))", "nil",
                 {"METTEZ D'ABORD A JOUR LA TOLERANCE ET LE NOMBRE DE CONTOURS (FONCTION VARMAJ)"}, {}},
                {"(tstvarmod \"NBC\" 50)", "*", {}, {}},
                // Every contour once, the null name, the lines, nil; the same
                // after S_VCRAZ.
                {"(progn (setq l nil) (while (setq e (S_VCONTS c)) (setq l (cons (if (equal e (S_NULNAME)) 0 1) l))) (reverse l))",
                 "(1 1 0 1 1)", {"Pas de contour trouvé", "pas de polyligne trouvée"}, {}},
                {"(S_VCRAZ c)", "*", {}, {}},
                {"(progn (setq l nil) (while (setq e (S_VCONTS c)) (setq l (cons (if (equal e (S_NULNAME)) 0 1) l))) (reverse l))",
                 "(1 1 0 1 1)", {}, {}},
                {"(S_PINCLUS (S_POLYFAB (S_CONTOUR c \"\" \"\" '(2.5 5.0 0.0))) '(1.0 1.0))", "1", {}, {}},
                {"(S_VCSENS c 0)", "0", {}, {}},
                {"(S_VCSENS c -1)", "0", {}, {}},
                {"(S_VCSENS c 1)", "1", {}, {}},
                {"(S_VCSENS c 2)", "1", {}, {}},
                {"(S_VCSENS c -2)", "1", {}, {}},
                {"(S_IOREDIR -1)", "nil",
                 {"\nN° d'origine      : 1 à 50 : DXF ouvert en écriture (DPUTES),",
                  "\n                    100    : base AutoCAD (EMAKE),",
                  "\n                    101    : écran graphique (EDRAW).\n\n",
                  "\nN° de destination : 0      : annule la redirection du numéro d'origine,",
                  "\n                    1 à 50 : DXF ouvert en écriture (DPUTES),",
                  "\n                    101    : écran graphique (EDRAW),",
                  "\n                    255    : fonction nulle."},
                 {}},
                {"(S_IOREDIR 100 300)", "nil", {"Erreur de redirection ..."}, {}},
                {"(S_IOREDIR 100 255)", "nil", {}, {}},
                {"(S_IOLISTE)", "1", {"sortie AutoCAD", " -> inhibée"}, {}},
                {"(S_IOSTD)", "nil", {}, {}},
                {"(S_IOLISTE)", "0", {}, {}},
                {"(S_DRLIBRE)", "1", {}, {}},
                {"(S_DWLIBRE 3)", "4", {}, {}},
                // The layer written to a DXF channel and read back into
                // another layer.
                {"(tstcanal \"W\" 1 \"C:\\\\BASELISP\\\\RESEAU\")", "1", {}, {}},
                {"(S_VDCOPY c 1)", "nil", {"  8 vecteurs transformés\n"}, {}},
                {"(S_VDCOPY c 1 1.0)", "nil", {"  0 vecteurs transformés\n"}, {}},
                {"(S_VDCOPY c)", "nil", {}, {report(2, "S_VDCOPY")}},
                {"(tstcanal \"F\" 1)", "1", {}, {}},
                {"(tstcanal \"R\" 2 \"C:\\\\BASELISP\\\\RESEAU.DXF\")", "1", {}, {}},
                {"(setq e (S_VCINIT \"RELUS\" \"*\" \"\"))", "<NOM>", {}, {}},
                {"(S_DVCOPY 2 e)", "8.0", {"\n8 vecteurs copiés\n"}, {}},
                {"(S_VCCADRE e)", "(0.0 0.0 0.0 30.0 10.0 0.0)", {}, {}},
                {"(S_DVCOPY e 2)", "nil", {}, {report(1, "S_DVCOPY")}},
                {"(S_DRLIBRE 1)", "3", {}, {}},
                // Every read channel open: none free.
                {"(progn (setq i 1) (while (<= i 50) (tstcanal \"R\" i \"C:\\\\BASELISP\\\\RESEAU.DXF\") (setq i (1+ i))) (S_DRLIBRE))",
                 "nil", {}, {}},
                {"(S_DRLIBRE 10)", "nil", {}, {}},
                {"(progn (tstcanal \"T\" 0) (S_DRLIBRE 10))", "11", {}, {}},
                // The point asked, then the layer's vectors near it.
                {"(S_VCPOINT c 1)\n2.5,0", "nil", {"Entrez le point :"}, {}},
                {"(S_VCPOINT c)", "nil", {}, {report(2, "S_VCPOINT")}},
                {"(S_VCPOINT nil 1)", "nil", {}, {report(1, "S_VCPOINT")}},
                // A contour as a filter; the areas of the contours around
                // centroid points.
                {"(setq k (S_POLYFAB (S_CONTOUR c \"\" \"\" '(2.5 5.0 0.0))))", "<NOM>", {}, {}},
                {"(S_INCLUS k)\n2.5,5", "1", {"Entrez le point :"}, {}},
                {"(S_INCLUS k)\n7.5,5", "0", {}, {}},
                {"(S_EINCLUS k (S_CONTOUR c \"\" \"\" '(2.5 5.0 0.0)))", "1", {}, {}},
                {"(S_EINCLUS k (S_CONTOUR c \"\" \"\" '(7.5 5.0 0.0)))", "2", {}, {}},
                {"(progn (setq q (S_VCINIT \"QUATRE\" \"*\" \"\")) (S_EVCOPY q (S_CONTOUR c \"\" \"\" '(2.5 5.0 0.0))))",
                 "4.0", {}, {}},
                {"(S_VCCADRE q)", "(0.0 0.0 0.0 5.0 10.0 0.0)", {}, {}},
                {"(progn (setq s (S_VCINIT \"CENTRES\" \"*\" \"\")) (entmake '((0 . \"POINT\") (10 2.5 5.0 0.0))) "
                 "(S_AVCOPY s (entlast)) (entmake '((0 . \"POINT\") (10 7.5 5.0 0.0))) (S_AVCOPY s (entlast)) (S_VCUMUL c s))",
                 "100.0", {"\nsuperficie cumulée 100.000000\n"}, {}},
                {"(S_ARRONDI 2.5 1.0)", "3.0", {"2.500000000000000 ->", "3.000000000000000"}, {}},
                {"(S_ARRONDI -2.5 1)", "-3.0", {"-2.500000000000000 ->", "-3.000000000000000"}, {}},
                {"(S_ARRONDI 7.3 0.0)", "7.3", {}, {}},
                {"(S_VCSELTT c)", "8.0", {}, {}},
                {"(S_VCOMPTE c 0 1.0)", "8.0", {}, {}},
                {"(S_VCDSELTT c)", "8.0", {}, {}},
                {"(S_VCDG0 c)", "nil", {}, {}},
                {"(S_VCSELDG0 c)", "8.0", {"8 vecteurs sélectionnés"}, {}},
                {"(S_VCSELDG1 c)", "0.0", {}, {}},
                {"(S_VCDECALE c 1.0 2.0 0.0)", "8.0", {}, {}},
                {"(S_VCCADRE c)", "(1.0 2.0 0.0 31.0 12.0 0.0)", {}, {}},
            });
}

TEST(BaseLisp, MeshRowsReachTheEnginesInBaseUnits)
{
    // tstterrain sets what the fake engine answers. It is 1 for nearly the whole table; 0 makes
    // S_VCFRUPT answer nil and S_VCFVERT 0, and -1 makes S_POLYPOSE stop with its message on arcs.
    // Those rows come last because the setting stays in force for the rows after them. Text has
    // limits too: NOM_TROP_LONG is cut to eight characters, and a definition of 1008 characters is
    // refused as too long.
    execute(kBase + "(tstterrain 1)\n",
            {
                {"(S_VCMAILLE c \"CRIT\" 1.5 1 2 3 4.5)", "<NOM>",
                 {"TERRAIN maille_calcule LIGNES 1.5 1 2 3 50 4.5 0 5000 200 'CRIT'"}, {}},
                {"(S_VCMAILLE c \"CRIT\" 1.5 1 2 3 7 4.5 9 0.25 0.001)", "<NOM>",
                 {"TERRAIN maille_calcule LIGNES 1.5 1 2 3 7 4.5 9 2500 10 'CRIT'"}, {}},
                {"(S_VCMAILLE c \"CRIT\" 1.5 1 2)", "nil", {}, {report(6, "S_VCMAILLE")}},
                {"(S_VOLUME c 100.0 3 2.7)", "(1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0)",
                 {"TERRAIN maille_volume LIGNES 100 2 3", "superficie globale 2.000000"}, {}},
                {"(S_VCFSUP c 4 7.9)", "1.0", {"TERRAIN maille_surface LIGNES 4 7"}, {}},
                {"(S_COURBES c 1.0 2.9 3.1 0 100.25 nil nil -50.5 0 0)", "<NOM>",
                 {"TERRAIN crb_calcule LIGNES 1 50.5 2 2 3 1002500 -505000"}, {}},
                {"(S_COURBES c 1.0 0)", "<NOM>", {"TERRAIN crb_calcule LIGNES 1 1e+33 0 0 0"}, {}},
                {"(S_COURBES c 1.0 0 \"x\")", "nil", {}, {report(4, "S_COURBES")}},
                {"(S_ISOBATHE c 12.5 10.0 0 0)", "<NOM>", {"TERRAIN maille_couche_temp LIGNES 12.5",
                                                         "TERRAIN crb_isobathe LIGNES - 10 1 100000"}, {}},
                {"(S_ISOBATHE c 12.5)", "nil", {}, {}},
                {"(S_ISOBATHE 1.0 2.0 3.0 0 0)", "nil", {}, {report(2, "S_ISOBATHE")}},
                {"(S_PRJINTER c 12.5 7 6.9)", "<NOM>",
                 {"TERRAIN maille_couche_temp LIGNES 12.5", "TERRAIN maille_intersection LIGNES - 5 4"}, {}},
                {"(S_PRJINTER c nil 3)", "<NOM>", {"TERRAIN maille_intersection LIGNES - 3 0"}, {}},
                {"(S_PRJINTER c \"x\")", "nil", {}, {report(2, "S_PRJINTER")}},
                {"(S_PRJINTEC c nil c 7)", "1", {"TERRAIN maille_inter_eclate LIGNES - LIGNES 1"}, {}},
                {"(S_ZFACE c '(1.0 2.0 3.0) 1)", "1.0", {"TERRAIN maille_z_point LIGNES 1 2 3 1"}, {}},
                {"(S_ZFACE c '(1.0 2.0))", "1.0", {"TERRAIN maille_z_point LIGNES 1 2 0 0"}, {}},
                {"(S_ZFACE c 1.0)", "nil", {}, {report(2, "S_ZFACE")}},
                {"(S_VCFETIRE c 1.5 2 3 4 5.9)", "1", {"TERRAIN maille_etire LIGNES 1.5 0 2 3 4 5"}, {}},
                {"(S_PRJBORD c \"bord\" 3.7)", "<NOM>", {"TERRAIN maille_bord LIGNES 3 'BORD'"}, {}},
                {"(S_VCAJUSTE c nil 0.5)", "1.0", {"TERRAIN maille_ajuste LIGNES - 0.5"}, {}},
                {"(S_CREECRB c 1.0 2.0 1 0 \"NOM_TROP_LONG\" \"texte\")", "1",
                 {"TERRAIN crb_cree LIGNES 1 2 1 'NOM_TROP' 'texte' '' ''"}, {}},
                {"(S_DEFCRB \"a,b\" \"c,d\")", "1", {"TERRAIN crb_definit 'a,b;c,d'"}, {}},
                {"(S_DEFCRB \"" + std::string(1008, 'x') + "\")", "nil", {"trop longue"}, {}},
                {"(S_VCMLISTE)", "1", {"TERRAIN maille_criteres_liste"}, {}},
                {"(S_PRJINTMR c c 3)", "1", {"TERRAIN maille_inter_marque LIGNES LIGNES 0 3"}, {}},
                {"(S_PRJINTMR c 12.5 3)", "1", {"TERRAIN maille_inter_marque LIGNES - 12.5 3"}, {}},
                {"(S_PRJINTMR c 12.5)", "nil", {}, {report(3, "S_PRJINTMR")}},
                {"(S_VCFACE43 c 2.7)", "1", {"TERRAIN maille_face43 LIGNES 2"}, {}},
                {"(S_VCFACE43 c 3)", "1", {"TERRAIN maille_face43 LIGNES 3"}, {}},
                {"(S_VCFACE43 c)", "1", {"TERRAIN maille_face43 LIGNES 0"}, {}},
                {"(S_VCPOSE c c 4)", "1", {"TERRAIN maille_vc_pose LIGNES LIGNES 4"}, {}},
                {"(S_VCPOSE c c)", "1", {"TERRAIN maille_vc_pose LIGNES LIGNES 0"}, {}},
                {"(S_VCPOSE c)", "nil", {}, {report(2, "S_VCPOSE")}},
                {"(S_VCFVERT c)", "1", {"TERRAIN maille_faces_verticales LIGNES"}, {}},
                {"(S_VCFVERT)", "nil", {}, {report(1, "S_VCFVERT")}},
                {"(S_VCFRUPT c 1.5 2)", "<NOM>", {"TERRAIN maille_rupture LIGNES 1.5 2"}, {}},
                {"(S_VCFRUPT c 1.5)", "nil", {}, {report(3, "S_VCFRUPT")}},
                {"(progn (tstterrain 0) (S_VCFRUPT c 1.5 2))", "nil", {"TERRAIN maille_rupture LIGNES 1.5 2"}, {}},
                {"(S_VCFVERT c)", "0", {}, {}},
                {"(progn (tstterrain -1) (S_POLYPOSE c (tstrecord \"POLYLINE\") 1))", "nil",
                 {"TERRAIN poly_pose #1 LIGNES 1 1", "POLYPOSE NE GERE PAS LES ARCS -> STOP (SOMMETS DURS POSES)"}, {}},
            });
}

// ---- In the test's process.

namespace {

// Wraps a record of the base in a result buffer of type RTENAME, as an entity name would arrive
// from LISP. The buffer joins the chain, which appelle releases; the record stays with the test.
cad::ResBuf* nom(const void* record)
{
    ent_handle h;
    eh_pose(h, record);
    return cad::rbName(cad::RTENAME, h);
}

// The handler run on an argument chain (freed after).
void appelle(int (*f)(), cad::ResBuf* args)
{
    // Handles are read as the plug-in reads them once the host runs.
    const int mode = mode_acad;
    // mode_acad is a global of the process, so the former value is put back after the call and the
    // other tests see it unchanged.
    mode_acad = 1;
    // The handlers take no parameter: arg_debut sets the chain they read from and arg_fin ends
    // that. f has to run between the two.
    arg_debut(args);
    f();
    arg_fin();
    mode_acad = mode;
    // Released after arg_fin, once the argument reader is done with it. The caller must not touch
    // the chain afterwards, which is why each call below builds a new one.
    cad::relRb(args);
}

// Appends in the order of the list. The head returned by rbAppend is kept at each step, since t
// starts null; an empty list gives a null chain.
cad::ResBuf* chaine(std::initializer_list<cad::ResBuf*> l)
{
    cad::ResBuf* t = nullptr;
    for (cad::ResBuf* r : l) t = cad::rbAppend(t, r);
    return t;
}

// e_write upper-cases a type name in place.
void type(_UENT* r, const char* nom)
{
    // The copy gives e_write a buffer it may change: the names passed in are string literals,
    // which must not be written to.
    std::string t = nom;
    e_write(r, 0, t.data());
}

// A code that the record does not hold reads as null and comes out as an empty string, so an
// absent text and an empty one look the same here.
std::string texte(_UENT* r, int code)
{
    const auto* t = static_cast<const char*>(e_read(r, code));
    return t ? t : "";
}

}  // namespace

// Three edits on one record follow each other: refused before writing, refused during writing,
// then accepted. The first two must leave the layer name at AVANT, and the third shows that the
// same pair of code 8 and text does go through when nothing else in the call is wrong.
TEST(BaseLisp, RecordEditsAreCheckedFirstAndUndoneWhenRefused)
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, "LINE");
    // A named string rather than a literal, because e_write takes a pointer to memory it may
    // change.
    std::string avant = "AVANT";
    e_write(r, 8, avant.data());
    // A value of the wrong type: nothing written.
    appelle(S_EMODIF, chaine({nom(r), cad::rbShort(cad::RTSHORT, 8), cad::newRbString(cad::RTSTR, u"APRES"),
                              cad::rbShort(cad::RTSHORT, 62), cad::newRbString(cad::RTSTR, u"rouge")}));
    // The pair for code 8 is good and comes first, yet it is not applied: the text given for code
    // 62 fails the check made over the arguments before the first write.
    EXPECT_EQ(texte(r, 8), "AVANT");
    // A write refused midway: the earlier ones undone.
    appelle(S_EMODIF, chaine({nom(r), cad::rbShort(cad::RTSHORT, 8), cad::newRbString(cad::RTSTR, u"APRES"),
                              cad::rbShort(cad::RTSHORT, 870), cad::rbShort(cad::RTSHORT, -1)}));
    // Here the types are right, and it is the value -1 for code 870 that the write refuses. Code 8
    // had already been written by then, so AVANT shows that it was put back.
    EXPECT_EQ(texte(r, 8), "AVANT");
    appelle(S_EMODIF, chaine({nom(r), cad::rbShort(cad::RTSHORT, 8), cad::newRbString(cad::RTSTR, u"APRES"),
                              cad::rbShort(cad::RTSHORT, 62), cad::rbShort(cad::RTSHORT, 5)}));
    EXPECT_EQ(texte(r, 8), "APRES");
    // Code 62 is read through a pointer to a 16-bit integer; reading it with another width would
    // give a wrong colour.
    EXPECT_EQ(*static_cast<const int16_t*>(e_read(r, 62)), 5);
    e_libere(&r);

    // A polyline's linetype goes to its vertices.
    _UENT* p = e_alloc(1, nullptr);
    type(p, "POLYLINE");
    const int16_t un = 1;
    // Code 66 set to 1 marks the polyline as followed by vertices, as in DXF. The value is passed
    // by address, so it needs a variable.
    e_write(p, 66, &un);
    // The chain is the polyline, two VERTEX records, then SEQEND, in the order they are added. The
    // checks below walk it through suivant.
    for (int i = 0; i < 2; ++i) {
        _UENT* v = e_ajoute(2, p);
        type(v, "VERTEX");
    }
    _UENT* fin = e_ajoute(2, p);
    type(fin, "SEQEND");
    // The handle names the polyline alone; the vertices are reached by the handler itself.
    appelle(S_EMODIF, chaine({nom(p), cad::rbShort(cad::RTSHORT, 6), cad::newRbString(cad::RTSTR, u"TIRETS")}));
    EXPECT_EQ(texte(p, 6), "TIRETS");
    // The vertices were made without a linetype, so TIRETS can have come from the edit alone. The
    // end record is not checked here.
    EXPECT_EQ(texte(p->suivant, 6), "TIRETS");
    EXPECT_EQ(texte(p->suivant->suivant, 6), "TIRETS");
    e_libere(&p);
}

// The same rules as the test on records in memory, seen from LISP. tstcodes lists a code's value
// for each record of the chain: the polyline, two vertices and the end. A new layer shows on the
// four of them; a new colour shows on the first three, and the end stays nil. TIRETS replaces the
// AXE of the vertices and reaches the end too.
TEST(BaseLisp, RecordEditsThroughTheConsole)
{
    // S_EMODIF answers the number of codes written: 2 for a layer and a colour, 0 when no pair is
    // given. Report positions count the record as the first argument, so in (pl 8 "APRES" 62
    // "rouge") the bad value is the fifth. The write refused midway shows no alert, just nil, and
    // the next row reads the three codes back unchanged. A point given with two coordinates gets
    // 0.0 as its third.
    execute("(tstvarmod \"AID\" 1)\n",
            {
                // A polyline record with two vertices of linetype AXE and its
                // end. A vertex shows the polyline's layer and colour.
                {"(setq pl (tstrecord \"POLYLINE\" \"\" 2))", "<NOM>", {}, {}},
                {"(list (tstcodes pl 6) (tstcodes pl 62))", "((nil \"AXE\" \"AXE\" nil) (nil nil nil nil))", {}, {}},
                {"(S_EMODIF pl 8 \"AVANT\" 62 4)", "2", {}, {}},
                {"(list (tstcodes pl 8) (tstcodes pl 62))", "((\"AVANT\" \"AVANT\" \"AVANT\" \"AVANT\") (4 4 4 nil))", {}, {}},
                // A value of the wrong type: nothing written.
                {"(S_EMODIF pl 8 \"APRES\" 62 \"rouge\")", "nil", {}, {report(5, "S_EMODIF")}},
                {"(S_EMODIF pl 8)", "nil", {}, {report(3, "S_EMODIF")}},
                {"(S_EMODIF pl \"8\" \"APRES\")", "nil", {}, {report(2, "S_EMODIF")}},
                // A write refused midway: the earlier ones undone.
                {"(S_EMODIF pl 8 \"APRES\" 62 5 870 -1)", "nil", {}, {}},
                {"(list (tstcodes pl 8) (tstcodes pl 62) (tstcodes pl 6))",
                 "((\"AVANT\" \"AVANT\" \"AVANT\" \"AVANT\") (4 4 4 nil) (nil \"AXE\" \"AXE\" nil))", {}, {}},
                // Colour and linetype reach the vertices too.
                {"(S_EWRITE pl 62 3 6 \"TIRETS\")", "2", {}, {}},
                {"(list (tstcodes pl 62) (tstcodes pl 6))", "((3 3 3 nil) (\"TIRETS\" \"TIRETS\" \"TIRETS\" \"TIRETS\"))", {}, {}},
                {"(S_EMODIF pl)", "0", {}, {}},
                {"(progn (setq l (tstrecord \"LINE\")) (S_EMODIF l 10 '(1.0 2.0 3.0) 11 '(4.0 5.0)))", "2", {}, {}},
                {"(list (tstcodes l 10) (tstcodes l 11))", "(((1.0 2.0 3.0)) ((4.0 5.0 0.0)))", {}, {}},
                {"(S_EMODIF 5 8 \"X\")", "nil", {}, {report(1, "S_EMODIF")}},
            });
}

TEST(BaseLisp, SelectionsBySideMarksAndTheCurrentZone)
{
    // The base is shared by the tests of the process, so it is emptied before the layer is made
    // and again at the end of this part.
    prj_reinit_base();
    Couche* c = vc_init("DG", "*", "*", nullptr, 0);
    // One row a vector, holding its two side marks: none, first side, second side, both. The
    // values 2, 4 and 6 contain neither bit 8 nor bit 128, so those bits can be told apart from
    // the marks when they are tested below.
    const uint8_t marques[4][2] = {{0, 0}, {2, 0}, {0, 4}, {6, 6}};
    for (const auto& m : marques) {
        Vecteur* v = vect_alloue(c, VC_POINT);
        v->dg[0] = m[0];
        v->dg[1] = m[1];
    }
    // One vector, the first, has both marks at zero. The next call counts the other three, with a
    // mark on one side or on both.
    EXPECT_EQ(vc_sel_dg0(c), 1);
    EXPECT_EQ(vc_sel_dg1(c), 3);
    int i = 0;
    // The walk gives the vectors in the order they were allocated, which is what lets i stand for
    // the row of marques.
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v), ++i) {
        // The blank one keeps 128 after both; a one-side mark is taken by dg1.
        EXPECT_EQ((v->dg[0] & 128) != 0, i == 0) << i;
        EXPECT_EQ((v->dg[0] & 8) != 0, i != 0) << i;
    }
    prj_reinit_base();

    // ZON from the current zone of the drawing's zones manager.
    GestionZone* avant = gestionZone;
    // The size comes from the field itself, so the copy and its restoring at the end cover it
    // whole, whatever bytes it holds.
    char prefixe[sizeof vfVar.ZoneCourante];
    std::memcpy(prefixe, vfVar.ZoneCourante, sizeof prefixe);
    // Declared before z, which keeps its address: locals are destroyed in reverse order, so the
    // database outlives the manager.
    cad::Database dessin;
    GestionZone z(0, &dessin);
    // The global now points to a local object. It has to be put back before the test returns, or
    // later code would follow a dangling pointer.
    gestionZone = &z;
    std::strcpy(variables_generales.ZON, "ANCIENNE");
    // The drawing has no zone list yet, so the name in ZON is returned and left as it was.
    EXPECT_EQ(zon_courante(), "ANCIENNE");
    EXPECT_STREQ(variables_generales.ZON, "ANCIENNE");
    Dicwvar("VAR_ZONES", std::vector<std::string>{"255", "Essai,X", "Z12"}, &dessin);
    // The return value is the name held before the call, still ANCIENNE, while ZON itself takes
    // the new one.
    EXPECT_EQ(zon_courante(), "ANCIENNE");
    // The zone stored is Z12, the last item of the list set above, with a $ added to it.
    EXPECT_STREQ(variables_generales.ZON, "Z12$");
    gestionZone = avant;
    variables_generales.ZON[0] = 0;
    std::memcpy(vfVar.ZoneCourante, prefixe, sizeof prefixe);
}

TEST(BaseLisp, FacePlaneAndTriangleArea)
{
    // Mode 0 is positive for a clockwise triangle (the faces of a mesh);
    // any other mode is the 3D area.
    const double p[3][3] = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}};
    // The points run counterclockwise along sides of 3 and 4: the area is 3 x 4 / 2 = 6, negative
    // in mode 0. The next call gives the same points in another mode, which drops the sign.
    EXPECT_DOUBLE_EQ(triangle_surface(p, 0), -6);
    EXPECT_DOUBLE_EQ(triangle_surface(p, 1), 6);
    // The same triangle with two points swapped, now clockwise: the sign turns over and the value
    // stays 6.
    const double q[3][3] = {{0, 0, 0}, {0, 4, 0}, {3, 0, 0}};
    EXPECT_DOUBLE_EQ(triangle_surface(q, 0), 6);
    const double r[3][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}};
    // The edges (1, 0, 1) and (0, 1, 0) have the cross product (-1, 0, 1), of length root 2, and
    // half of it is the area, about 0.707. Seen in plan the triangle would give 0.5, so the height
    // does count. Modes 2 and -1 must agree with mode 1.
    EXPECT_NEAR(triangle_surface(r, 1), std::sqrt(2.0) / 2, 1e-12);
    EXPECT_NEAR(triangle_surface(r, 2), std::sqrt(2.0) / 2, 1e-12);
    EXPECT_NEAR(triangle_surface(r, -1), std::sqrt(2.0) / 2, 1e-12);

    prj_reinit_base();
    Couche* c = vc_init("F", "*", "*", nullptr, 0);
    Vecteur* v = vect_alloue(c, VC_FACE3);
    // Coordinates are whole numbers in base units. The plane rises by 10000 in z over 10000 in y
    // and is level along x, hence a slope of 45 degrees.
    const int32_t pts[3][3] = {{0, 0, 0}, {10000, 0, 0}, {0, 10000, 10000}};
    // Copies nine 32-bit integers, x y z for three points, to the place of pts in the record. The
    // vector must have been allocated as VC_FACE3 to have room for them.
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), pts, sizeof pts);
    double nx, ny, nz;
    // An ASSERT, because the three components have no value until face_plan has set them. The sign
    // of nz is not tested below, just its size: the normal is (0, -1, 1) over root 2, or its
    // opposite.
    ASSERT_EQ(face_plan(v, &nx, &ny, &nz, 0), 1);
    // Slope 45 degrees: |nz| is its cosine.
    EXPECT_NEAR(std::fabs(nz), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(nx, 0, 1e-12);
    Vecteur* pt = vect_alloue(c, VC_POINT);
    // A point has no plane: the answer is 0, and the components are not looked at again.
    EXPECT_EQ(face_plan(pt, &nx, &ny, &nz, 0), 0);
    // c, v and pt point into the base and are not to be used after this.
    prj_reinit_base();
}

// The forty thousand points exceed 32767, so a count kept in 16 bits would show at once. Freed
// bytes are a record of 309 plus groups of 3672: the large layer must leave no remainder and hold
// more than one group, and a layer with a single group gives 3672 + 309 = 3981. Selections carry
// over between rows, which is why S_VCSELTT answers 0.0 after S_VCSELDXF has taken the eight
// vectors, and why S_VCDSELTT comes before a new selection.
TEST(BaseLisp, EditingSelectionAndTheOtherRows)
{
    // Layer d gets the eight lines twice. S_VCEPURE with "mrq" finds 8 duplicates and leaves 16
    // vectors; with "MRQX" and 0 it removes them and 8 remain. S_VCINITS adds a number to the name
    // it is given, so two calls with "$T" make two layers. S_PRJVCI0 counts the five layers,
    // deletes the two whose names start with "_" and empties the three others. The application is
    // deleted last, as S_ALOC and S_VPLOC need it before that.
    execute(kBase,
            {
                {"(setq p (S_VCINIT \"POINTS\" \"PTS\" \"8,1,5\" 1 \"51\"))", "<NOM>", {}, {}},
                {"(tstpoints p 40000)", "*", {}, {}},
                // Counts beyond 16 bits are answered whole.
                {"(S_VCSELTT p)", "40000.0", {}, {}},
                {"(S_VCINVTT p)", "40000.0", {}, {}},
                {"(S_VCOUI p nil \"*\" 0)", "40000.0", {"\n40000 vecteurs sélectionnés\n"}, {}},
                {"(S_VCOMPTE p 0 1.0)", "40000.0", {}, {}},
                {"(S_VCNON p nil \"*\" 0)", "40000.0", {"\n40000 vecteurs désélectionnés\n"}, {}},
                {"(S_VCOUI p nil 5 0)", "nil", {}, {report(3, "S_VCOUI")}},
                {"(S_VCOUI p nil \"*\")", "nil", {}, {report(4, "S_VCOUI")}},
                // The fifth argument is read and not passed.
                {"(S_VCINV p nil \"*\" 0 1)", "40000.0", {"\n40000 vecteurs inversés\n"}, {}},
                {"(S_VCOUI p nil \"*\" 0 1)", "0.0", {}, {}},
                {"(S_VCNON p nil \"*\" 0 1)", "40000.0", {}, {}},
                // Whole groups of 3672 bytes and the record's 309.
                {"(progn (setq o (S_VCDEL p 2)) (list (type o) (rem (- o 309.0) 3672.0) (> o 3981.0)))", "(REAL 0.0 T)", {}, {}},
                {"(setq a (S_VAINIT \"APP\" \"*\" \"LIG*\"))", "<NOM>", {}, {}},
                {"(S_VAMOD a \"TOL\" 0.01 \"XYZ\" 1)", "1", {"(VAMOD \"XYZ\") inconnu..."}, {}},
                {"(S_VAMOD a 5 1)", "nil", {}, {report(2, "S_VAMOD")}},
                {"(S_VAMOD a)", "0", {"\nITG| intégration des vecteurs"}, {}},
                {"(S_VCOUI c nil \"*\" 0 0 a)", "nil", {}, {kCouche, report(6, "S_VCOUI")}},
                {"(equal (S_VPLOC a \"*\") c)", "T", {}, {}},
                {"(equal (S_ALOC \"app\") a)", "T", {}, {}},
                {"(S_APPTIT 0)", "((\"APP\" . \"\"))", {}, {}},
                {"(S_PRJMOD 1 \"TITRE\" \"NOUVEAU\" \"ZZZ\" 1)", "nil", {"(PRJMOD \"ZZZ\") inconnu..."}, {}},
                {"(S_PRJMOD 1)", "nil", {"\nAIR| aire"}, {}},
                {"(S_PRJMOD 1 \"TITRE\" \"NOUVEAU\" 5 1)", "nil", {}, {report(4, "S_PRJMOD")}},
                {"(cdr (assoc \"titre\" (S_PRJINFO 1)))", "\"NOUVEAU\"", {}, {}},
                {"(S_PRJORIGINE 9 1)", "nil", {}, {report(1, "S_PRJORIGINE")}},
                {"(setq t1 (S_VCINITS \"$T\" \"*\" \"8,6\"))", "<NOM>", {}, {}},
                {"(setq t2 (S_VCINITS \"$T\" \"*\" \"8,6\"))", "<NOM>", {}, {}},
                {"(equal t1 t2)", "nil", {}, {}},
                {"(S_VCCOPY c t1)", "8.0", {}, {}},
                {"(S_VCCOPY c t1 1.0)", "0.0", {}, {}},
                {"(S_VCCOMPRS t1)", "8.0", {}, {}},
                {"(S_VCINVERS t1)", "8.0", {}, {}},
                {"(S_VCINVERS nil)", "nil", {}, {report(1, "S_VCINVERS")}},
                {"(S_VCMOD68 t1 \"CALQUE\" \"TIRETS\")", "8", {}, {}},
                // A code the layer does not hold changes nothing.
                {"(S_VCMODDXF t1 62 3)", "0", {}, {}},
                {"(S_VCMODDXF t1 6 \"CONTINU\")", "8", {}, {}},
                {"(S_VCSELDXF t1 6 \"CONTINU\")", "8.0", {}, {}},
                {"(S_VCDSELTT t1)", "8.0", {}, {}},
                {"(S_VCMODDXF t1 62 \"rouge\")", "nil", {}, {report(3, "S_VCMODDXF")}},
                {"(S_VCSELDXF t1 8 \"CALQUE\")", "8.0", {}, {}},
                {"(S_VCSELDXF t1 8 \"AUTRE\")", "nil", {}, {}},
                // Already selected by S_VCSELDXF: none newly taken.
                {"(S_VCSELTT t1)", "0.0", {}, {}},
                {"(S_VCEXTR t2 t1 1)", "8.0", {"8 vecteurs extraits"}, {}},
                {"(list (S_VCOMPTE t1 0) (S_VCOMPTE t2 0))", "(0.0 8.0)", {}, {}},
                // The last one (its one group and record), then the rest.
                {"(S_VCDELS \"$T\" \"D\")", "3981.0", {}, {}},
                {"(progn (setq o (S_VCDELS \"$T\" \"*\")) (list (type o) (rem (- o 309.0) 3672.0)))", "(REAL 0.0)", {}, {}},
                {"(S_VCDELS \"$T\" \"*\")", "0.0", {}, {}},
                {"(S_VLOC \"$T1\")", "nil", {}, {}},
                {"(S_VCEPURE c 0 0.001 0.001)", "0.0", {}, {}},
                {"(setq d (S_VCINIT \"DOUBLE\" \"*\" \"\"))", "<NOM>", {}, {}},
                {"(progn (S_VCCOPY c d) (S_VCCOPY c d) (S_VCEPURE d 0 0.001 0.001 \"mrq\"))", "8.0", {}, {}},
                {"(S_VCOMPTE d 0)", "16.0", {}, {}},
                {"(S_VCEPURE d 0 0.001 0.001 \"MRQX\" 0)", "8.0", {}, {}},
                {"(S_VCOMPTE d 0)", "8.0", {}, {}},
                {"(setq s (S_VCINIT \"SOMMETS\" \"*\" \"\"))", "<NOM>", {}, {}},
                {"(S_VCSOMMET s c 1e300 \"52\")", "8", {}, {}},
                {"(S_VCEMAKE s 0 1.0)", "0", {}, {}},
                {"(S_MAJB c)", "nil", {"vecteurs balayés"}, {}},
                {"(S_VCDGSAUV c)", "nil", {}, {}},
                {"(S_VCDGINV c)", "nil", {}, {}},
                {"(S_VCDGREST c)", "nil", {}, {}},
                // Integrated from the layer "0", each line has a contour
                // mark on one side only.
                {"(mapcar '(lambda (x) (if (equal x (S_NULNAME)) -1 (S_VCOMPTE x 0))) (S_VCDGFAUX c))", "(8.0 -1)", {}, {}},
                {"(length (S_VCDGFAUX c))", "2", {}, {}},
                {"(S_VCSELDD c)", "0.0", {"0 vecteurs sélectionnés"}, {}},
                {"(S_VCSELFA c \"[\" 0.0 100.0 \"]\")", "0.0", {}, {}},
                {"(S_VCSELPOL c c 1.0 0)", "8", {}, {}},
                {"(S_VCSELPOL c c 1.0 0)", "0", {}, {}},
                // Two points for each line; none of them has a contour mark.
                {"(S_VCEFFDG0 s)", "16.0", {"\n16 vecteurs effacés"}, {}},
                {"(S_VCJSL c)", "nil", {}, {}},
                {"(S_VPOLYS c 1)", "<NOM>", {}, {}},
                {"(S_VCUMUL c s)", "0.0", {"\nsuperficie cumulée 0.000000\n"}, {}},
                {"(S_EINCLUS c (tstrecord \"LINE\"))", "1", {}, {}},
                {"(S_EINCLUS c 5)", "nil", {}, {}},
                {"(S_PINCLUS c \"x\")", "nil", {}, {}},
                {"(S_INCLUS c)\n2.5,5", "1", {"Entrez le point :"}, {}},
                {"(S_POLYFAB 3)", "nil", {"CE N'EST PAS UNE ENTITE VALIDE"}, {}},
                {"(S_IOSTD)", "nil", {}, {}},
                {"(S_IOLISTE)", "0", {}, {}},
                {"(S_EVCOPY c (tstrecord \"LINE\"))", "1.0", {}, {}},
                {"(S_VCOMPTE c 0)", "9.0", {}, {}},
                {"(S_EVCOPY c 5)", "nil", {}, {report(2, "S_EVCOPY")}},
                // An entity without a group-2 name: the layer given.
                {"(equal (S_VALOC (entlast) c 81) c)", "T", {}, {}},
                {"(S_VALOC (entlast))", "nil", {}, {}},
                // A handle of the base answers nothing; a drawing insert the
                // layer named after its block, else the given one.
                {"(S_VALOC (tstrecord \"INSERT\" \"LIGNES\") c 81)", "nil", {}, {}},
                {"(progn (entmake '((0 . \"BLOCK\") (2 . \"LIGNES\") (70 . 0) (10 0.0 0.0 0.0))) (entmake '((0 . \"ENDBLK\"))) (entmake '((0 . \"INSERT\") (2 . \"LIGNES\") (10 1.0 1.0 0.0))) (equal (S_VALOC (entlast) nil 81) c))",
                 "T", {}, {}},
                {"(progn (entmake '((0 . \"BLOCK\") (2 . \"NULLE\") (70 . 0) (10 0.0 0.0 0.0))) (entmake '((0 . \"ENDBLK\"))) (entmake '((0 . \"INSERT\") (2 . \"NULLE\") (10 1.0 1.0 0.0))) (S_VALOC (entlast)))",
                 "nil", {}, {}},
                {"(equal (S_VALOC (entlast) c 81) c)", "T", {}, {}},
                // Every layer counts; those of '#', '$' or '_' are deleted.
                {"(progn (S_VCINITS \"_Z\" \"*\" \"\") (mapcar '(lambda (x) (cdr (assoc \"nom\" (S_VAINFO x)))) (S_VCTIT)))",
                 "(\"LIGNES\" \"DOUBLE\" \"SOMMETS\" \"_VCUMUL1X\" \"_Z1\")", {}, {}},
                {"(S_PRJVCI0 1)", "5", {}, {}},
                {"(list (length (S_VCTIT)) (S_VCOMPTE c 0) (S_VCOMPTE d 0))", "(3 0.0 0.0)", {}, {}},
                {"(S_PRJVCI0 8)", "nil", {}, {}},
                // Mode 3 deletes the application and keeps its layers.
                {"(S_VADEL a 3)", "1.0", {}, {}},
                {"(S_ALOC \"APP\")", "nil", {}, {}},
                {"(length (S_VCTIT))", "3", {}, {}},
            });
}
