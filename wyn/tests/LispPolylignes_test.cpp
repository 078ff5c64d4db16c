// The LISP polyline functions through the console host: each row's
// result and printed lines.
#include <gtest/gtest.h>

#include <string>

#include "wyn/tests/ConsoleAides.h"

namespace {

using wyntest::tag;
using wyntest::verifie;

// Walks the drawing with entnext and gathers each entity's handle (group 5). The setq builds l
// from the current e before it moves e on, so the order of its pairs matters. cons puts the newest
// handle in front, and the final reverse restores drawing order. e and l are locals after the
// slash, so a script's own e survives the call.
const std::string kPoignees =
    "(defun poignees (/ e l) (setq e (entnext))"
    " (while e (setq l (cons (cdr (assoc 5 (entget e))) l) e (entnext e))) (reverse l))\n";

// Building from points, cutting at 0, arcs, lengths, conversion and the
// messages of the invalid handles.
TEST(LispPolylignes, RowsAndTheirLines)
{
    // The rows share p, q, c and l, so their order matters. The refused cut at 0.0 leaves q whole,
    // which COUP0V checks by reading its third vertex. The cut at 5.0 then shortens q to
    // (0,0)-(5,0) and gives the rest, starting at (5,0). CLOSQ and the inversion work on that
    // shortened q: reversed in place, its first vertex becomes (5,0), the value INVV expects.
    const std::string script =
        "(tag \"PTL1\" (S_POLYPTL '(0.0 0.0)))\n"
        "(setq p (S_POLYPTL '(0.0 0.0) '(10.0 0.0 5.0)))\n"
        "(tag \"PTLV\" (list (S_EREAD 10 (S_EPOS p 1)) (S_EREAD 10 (S_EPOS p 2)) (S_EREAD 0 (S_EPOS p 3))))\n"
        "(tag \"PTLX\" (S_POLYPTL '(0.0 0.0) 3 '(1.0 1.0)))\n"
        "(tag \"TARC\" (S_POLYTARC p))\n"
        "(setq q (S_POLYPTL '(0.0 0.0) '(10.0 0.0) '(10.0 10.0)))\n"
        "(tag \"COUP0\" (S_POLYCOUP q 0.0))\n"
        "(tag \"COUP0V\" (S_EREAD 10 (S_EPOS q 3)))\n"
        "(tag \"COUP5\" (S_EREAD 10 (S_EPOS (S_POLYCOUP q 5.0) 1)))\n"
        "(setq c (S_POLYPTL '(0.0 0.0) '(0.0 10.0) '(10.0 10.0) '(10.0 0.0) '(0.0 0.0)))\n"
        "(tag \"LONG\" (S_POLYLONG c))\n"
        "(setq l (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 4.0 3.0 0.0))))\n"
        "(tag \"LONGL\" (S_POLYLONG l))\n"
        "(tag \"LACL\" (S_POLYLAC (S_AGETES l)))\n"
        "(tag \"LACP\" (S_POLYLAC c))\n"
        "(tag \"DUR\" (S_POLYDUR (S_AGETES l)))\n"
        "(tag \"TSEG\" (S_POLYTSEG c 0))\n"
        "(tag \"EP\" (S_POLYEP 3 2.0))\n"
        "(tag \"RETR\" (S_POLYRETR 3))\n"
        "(setq tx (S_AGETES (entmakex '((0 . \"TEXT\") (10 0.0 0.0 0.0) (40 . 1.0) (1 . \"A\")))))\n"
        "(tag \"EPUR\" (S_POLYEPUR tx))\n"
        "(tag \"CLOS\" (S_POLYCLOS c))\n"
        // q keeps two vertices after its cut: too few to close.
        "(tag \"CLOSQ\" (S_POLYCLOS q))\n"
        "(tag \"INV\" (S_POLYINV q))\n"
        "(tag \"INVV\" (S_EREAD 10 (S_EPOS q 1)))\n"
        "(tag \"FIN\" 1)\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    // Attaches the whole console output to a failure below, since one run serves every row.
    SCOPED_TRACE(out);
    // A point given without a third coordinate gets 0.0, while 5.0 is kept. A lone point or an
    // argument that is no point gives nil instead of a polyline. The expected 40.0 is four sides
    // of 10, and the area 10 x 10 = 100; the line from (0,0) to (4,3) gives 5.0 and no area.
    verifie(out, {{"PTL1", "nil"},
                  {"PTLV", "((10 0.0 0.0 0.0) (10 10.0 0.0 5.0) (0 . \"SEQEND\"))"},
                  {"PTLX", "nil"},
                  {"TARC", "0"},
                  {"COUP0", "nil"},
                  {"COUP0V", "(10 10.0 10.0 0.0)"},
                  {"COUP5", "(10 5.0 0.0 0.0)"},
                  // 2D length, 3D length and area of the 10 m square; the
                  // 3-4-5 line.
                  {"LONG", "(40.0 40.0 100.0)"},
                  {"LONGL", "(5.0 5.0 0.0)"},
                  {"LACL", "T"},
                  {"LACP", "1"},
                  {"DUR", "nil"},
                  {"TSEG", "nil"},
                  {"EP", "nil"},
                  {"RETR", "nil"},
                  {"EPUR", "nil"},
                  {"CLOS", "0"},
                  {"CLOSQ", "nil"},
                  {"INV", "T"},
                  {"INVV", "(10 5.0 0.0 0.0)"},
                  {"FIN", "1"}});
    // The searched text includes the line breaks on both sides, so each message must stand alone
    // on its line. The counts cover the whole script: another row that passes a wrong entity can
    // change them.
    EXPECT_EQ(wyntest::occurrences(out, "\nUNE POLYLIGNE EST ATTENDUE\n"), 1);
    EXPECT_EQ(wyntest::occurrences(out, "\nAUCUN TRAITEMENT DEMANDE\n"), 1);
    EXPECT_EQ(wyntest::occurrences(out, "\nCE N'EST PAS UNE ENTITE VALIDE\n"), 1);
    EXPECT_EQ(wyntest::occurrences(out, "\nENTITE INVALIDE\n"), 1);
    EXPECT_EQ(wyntest::occurrences(out, "\nPOLYLIGNE DEMANDEE\n"), 1);
}

// The width written: the same width touches nothing; another one makes
// the entity again (the old one gone); a record handle is only written.
TEST(LispPolylignes, Widths)
{
    // The width 0.5 is put in the record p before S_EMAKE, so the entity e starts with it. Asking
    // for 0.5 again must leave the handle list equal; 0.75 must keep its length but drop the old
    // handle. After that e names the replaced entity, which is why W and RL go through entlast. p
    // is still a separate record and takes 0.25 by itself. The last row leaves out the width and
    // gets nil.
    const std::string script = kPoignees +
                               "(setq p (S_POLYPTL '(0.0 0.0) '(10.0 0.0) '(10.0 5.0)))\n"
                               "(S_EMODIF p 42 0.5)\n"
                               "(setq e (S_EMAKE p))\n"
                               "(setq avant (poignees))\n"
                               "(tag \"EW\" (S_EWLARG e 0.5))\n"
                               "(tag \"SAME\" (equal avant (poignees)))\n"
                               "(tag \"EW2\" (S_EWLARG e 0.75))\n"
                               "(setq apres (poignees))\n"
                               "(tag \"NB\" (= (length avant) (length apres)))\n"
                               "(tag \"OLD\" (member (cdr (assoc 5 (entget e))) apres))\n"
                               "(tag \"W\" (S_EREAD 42 (S_AGETES (entlast))))\n"
                               "(tag \"RL\" (S_ERLARG (entlast) 0 0 100.0 1.0))\n"
                               "(tag \"EWH\" (S_EWLARG p 0.25))\n"
                               "(tag \"RH\" (S_EREAD 42 p))\n"
                               "(tag \"EWX\" (S_EWLARG (S_POLYPTL '(0.0 0.0) '(1.0 1.0))))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    verifie(out, {{"EW", "nil"},
                  {"SAME", "T"},
                  {"EW2", "1"},
                  {"NB", "T"},
                  {"OLD", "nil"},
                  {"W", "(42 . 0.75)"},
                  {"RL", "0.75"},
                  {"EWH", "1"},
                  {"RH", "(42 . 0.25)"},
                  {"EWX", "nil"}});
}

// The drawing's output sent nowhere (S_IOREDIR 100 255): the re-creation
// of S_ERLARG and S_EWLARG fails, nil and -1, and the old entity stays as
// it was; once restored, the width coded by the short first segment makes
// the entity again.
TEST(LispPolylignes, WidthsWhenTheEntityCannotBeMade)
{
    // The first segment runs from (0,0) to (0,0.5), so the width to find is its length, 0.5. h is
    // read while e is still alive, because the handle is looked for after the replacement. S_IOSTD
    // must come before the RL row, or that call would fail as RLX did. SAME and NV are read
    // between the two, to see e as the failed calls left it.
    const std::string script = kPoignees +
                               "(setq e (S_EMAKE (S_POLYPTL '(0.0 0.0) '(0.0 0.5) '(10.0 0.5) '(10.0 5.0))))\n"
                               "(setq h (cdr (assoc 5 (entget e))))\n"
                               "(setq avant (poignees))\n"
                               "(S_IOREDIR 100 255)\n"
                               "(tag \"RLX\" (S_ERLARG e 0 0 1.0 1.0))\n"
                               "(tag \"EWX\" (S_EWLARG e 0.75))\n"
                               "(S_IOSTD)\n"
                               "(tag \"SAME\" (equal avant (poignees)))\n"
                               "(tag \"NV\" (S_EREAD 10 (S_EPOS (S_AGETES e) 1)))\n"
                               "(tag \"RL\" (S_ERLARG e 0 0 1.0 1.0))\n"
                               "(tag \"OLD\" (member h (poignees)))\n"
                               "(tag \"NB\" (= (length avant) (length (poignees))))\n"

                               "(tag \"W\" (S_EREAD 42 (S_AGETES (entlast))))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // The RLX and EWX rows are printed during the redirection and still arrive here, so it leaves
    // the text output alone.
    verifie(out, {{"RLX", "nil"},
                  {"EWX", "-1"},
                  {"SAME", "T"},
                  {"NV", "(10 0.0 0.0 0.0)"},
                  {"RL", "0.5"},
                  {"OLD", "nil"},
                  {"NB", "T"},
                  {"W", "(42 . 0.5)"}});
}

// Trimming: the boundaries of the first S_AJUSTERC call serve the next
// ones until the flag frees them; a slope cut at the first vertex of its
// form keeps both vertices of a two-vertex piece.
TEST(LispPolylignes, TrimmingAndSlopeCuts)
{
    // The boundaries stand at x=5 and x=7 across lines that run from 0 to 10. Both together give
    // three pieces (0-5, 5-7, 7-10), b1 alone gives two. S_NULNAME separates boundaries from lines
    // to cut; AJX leaves it out and gets nil. In S_AJUSTERC the number separates them: 0 keeps the
    // boundaries for the next call, 1 frees them after the cut. t2 gives two pieces and later
    // three, so cutting leaves the source line whole.
    const std::string script =
        "(setq b1 (S_POLYPTL '(5.0 -5.0) '(5.0 5.0)))\n"
        "(setq b2 (S_POLYPTL '(7.0 -5.0) '(7.0 5.0)))\n"
        "(setq t1 (S_POLYPTL '(0.0 0.0) '(10.0 0.0)))\n"
        "(setq t2 (S_POLYPTL '(0.0 1.0) '(10.0 1.0)))\n"
        "(tag \"AJ\" (length (S_AJUSTER b1 b2 (S_NULNAME) t1)))\n"
        "(tag \"AJX\" (S_AJUSTER b1 b2 t1))\n"
        "(tag \"AJC1\" (length (S_AJUSTERC b1 0 t1)))\n"
        "(tag \"AJC2\" (length (S_AJUSTERC 0 t2)))\n"
        "(tag \"AJC3\" (length (S_AJUSTERC b1 b2 1 t2)))\n"
        "(tag \"AJC4\" (S_AJUSTERC 1 t2))\n"
        "(tag \"AJC5\" (S_AJUSTERC 0 t2))\n"
        "(setq s (S_POLYPTL '(0.0 0.0) '(10.0 0.0) '(20.0 0.0)))\n"
        "(S_EMODIF (S_EPOS s 2) 822 \"50\")\n"
        "(setq m (S_POLYTALU s -5))\n"
        "(tag \"TA1\" (list (S_EREAD 10 (S_EPOS m 1)) (S_EREAD 10 (S_EPOS m 2)) (S_EREAD 0 (S_EPOS m 3))))\n"
        "(tag \"TA0\" (list (S_EREAD 10 (S_EPOS s 2)) (S_EREAD 0 (S_EPOS s 3))))\n"
        "(tag \"TAX\" (S_POLYTALU s 7))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // AJC4 and AJC5 come after the flag 1 of AJC3 and name no boundary, so there is nothing to cut
    // with. The slope cut shares the vertex at x=10: s keeps 0-10 and m takes 10-20.
    verifie(out, {{"AJ", "3"},
                  {"AJX", "nil"},
                  {"AJC1", "2"},
                  {"AJC2", "2"},
                  {"AJC3", "3"},
                  {"AJC4", "nil"},
                  {"AJC5", "nil"},
                  {"TA1", "((10 10.0 0.0 0.0) (10 20.0 0.0 0.0) (0 . \"SEQEND\"))"},
                  {"TA0", "((10 10.0 0.0 0.0) (0 . \"SEQEND\"))"},
                  {"TAX", "nil"}});
}

// Escape held down when the filters end (the plug-in's key watcher runs in
// the console host): both give 1, whatever they did; released, their
// counts and nil come back.
TEST(LispPolylignes, EscapeDownWhenTheFiltersEnd)
{
    // Evaluated four times below, this text builds four separate polylines. Each filter row needs
    // its own, because S_POLYTEND removes vertices from the polyline it is given.
    const std::string aligne = "(S_POLYPTL '(0.0 0.0) '(1.0 0.0) '(2.0 0.0) '(3.0 0.0) '(4.0 0.0))";
    const std::string script = "(setq a " + aligne + " b " + aligne + " c " + aligne + " d " + aligne + ")\n" +
                               "(tstechap 1)\n"
                               "(tag \"TUBE1\" (S_ETUBE a 0.0 0.0 0.0 0))\n"
                               "(tag \"TEND1\" (S_POLYTEND b 0.01))\n"
                               "(tag \"TEND1X\" (S_POLYTEND (S_POLYPTL '(0.0 0.0) '(1.0 1.0)) 0.01))\n"
                               "(tstechap 0)\n"
                               "(tag \"TUBE0\" (S_ETUBE c 0.0 0.0 0.0 0))\n"
                               "(tag \"TEND0\" (S_POLYTEND d 0.01))\n"
                               "(tag \"TEND0V\" (list (S_EREAD 10 (S_EPOS d 2)) (S_EREAD 0 (S_EPOS d 3))))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // TEND0 counts the vertices removed: those at 1, 2 and 3 lie on the straight line from 0 to 4,
    // so the second vertex left is the one at 4.0.
    verifie(out, {{"TUBE1", "1"},
                  {"TEND1", "1"},
                  {"TEND1X", "1"},
                  {"TUBE0", "5"},
                  {"TEND0", "3"},
                  {"TEND0V", "((10 4.0 0.0 0.0) (0 . \"SEQEND\"))"}});
}

}  // namespace
