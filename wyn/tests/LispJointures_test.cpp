// The LISP joining, merging, selection, extension and area-adjustment
// functions through the console host; the selection against shapely.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;
using wyntest::verifie;

// Joins, extends, selects, reverses, adjusts and merges entities through LISP scripts, then checks
// the tagged results, with outside Python oracles for the selection and the merges. These helpers
// go before every script: ligne and carre draw a line and a closed square, sv lists the vertices
// of a record, and poignees lists the handles of the drawing, so that a difference in its length
// shows how many entities came or went. Results are read back from the drawing through entlast,
// which must therefore run before anything else is drawn.
const std::string kAides =
    "(defun ligne (a b) (entmakex (list '(0 . \"LINE\") (cons 10 a) (cons 11 b))))\n"
    // The vertices of a polyline record.
    "(defun sv (r / l i v) (setq i 1)"
    " (while (and (setq v (S_EPOS r i)) (= (cdr (S_EREAD 0 v)) \"VERTEX\"))"
    " (setq l (cons (cdr (S_EREAD 10 v)) l) i (1+ i))) (reverse l))\n"
    "(defun poignees (/ e l) (setq e (entnext))"
    " (while e (setq l (cons (cdr (assoc 5 (entget e))) l) e (entnext e))) (reverse l))\n"
    "(defun carre (x y c) (S_EMAKE (S_POLYPTL (list x y) (list x (+ y c)) (list (+ x c) (+ y c))"
    " (list (+ x c) y) (list x y))))\n";

// A, C, B in a row: C waits for a later pass. A line whose start touches
// the chain's start is reversed and put before; one whose end touches it
// is put before as it is; the first entity given twice counts once; a
// line touching nothing stays.
TEST(LispJointures, JoinOrderAndItsRules)
{
    // The result counts the entities joined to the first one: c and b give 2, and J3H expects a
    // single entity in place of the three lines. That polyline is deleted before the second case
    // so that n0 stays a valid base. There, d is reversed to put (0, -10) at the head, and only
    // then does the end of e touch the chain; the polyline and the untouched x make J2H 2.
    const std::string script = kAides +
                               "(setq n0 (length (poignees)))\n"
                               "(setq a (ligne '(0.0 0.0 0.0) '(10.0 0.0 0.0)))\n"
                               "(setq c (ligne '(20.0 0.0 0.0) '(30.0 0.0 0.0)))\n"
                               "(setq b (ligne '(10.0 0.0 0.0) '(20.0 0.0 0.0)))\n"
                               "(tag \"J3\" (S_JOIND a c b))\n"
                               "(tag \"J3V\" (sv (S_AGETES (entlast))))\n"
                               "(tag \"J3H\" (- (length (poignees)) n0))\n"
                               "(entdel (entlast))\n"
                               "(setq a (ligne '(0.0 0.0 0.0) '(10.0 0.0 0.0)))\n"
                               "(setq d (ligne '(0.0 0.0 0.0) '(0.0 -10.0 0.0)))\n"
                               "(setq e (ligne '(-10.0 -20.0 0.0) '(0.0 -10.0 0.0)))\n"
                               "(setq x (ligne '(50.0 50.0 0.0) '(60.0 50.0 0.0)))\n"
                               "(tag \"J2\" (S_JOIND a d a e x))\n"
                               "(tag \"J2V\" (sv (S_AGETES (entlast))))\n"
                               "(tag \"J2X\" (cdr (assoc 0 (entget x))))\n"
                               "(tag \"J2H\" (- (length (poignees)) n0))\n"
                               "(tag \"JN\" (S_JOIND x))\n"
                               "(setq f (carre 100.0 100.0 10.0))\n"
                               "(setq g (ligne '(100.0 100.0 0.0) '(90.0 90.0 0.0)))\n"
                               "(setq avant (poignees))\n"
                               "(tag \"JF\" (S_JOIND f g))\n"
                               "(tag \"JFH\" (equal avant (poignees)))\n"
                               "(tag \"JC\" (S_JOIND (entmakex '((0 . \"CIRCLE\") (10 0.0 0.0 0.0) (40 . 1.0))) g))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // A single entity gives nil. So does the closed square f, although g starts on its corner, and
    // JFH checks that such a refusal leaves the drawing's handles as they were.
    verifie(out, {{"J3", "2"},
                  {"J3V", "((0.0 0.0 0.0) (10.0 0.0 0.0) (20.0 0.0 0.0) (30.0 0.0 0.0))"},
                  {"J3H", "1"},
                  {"J2", "2"},
                  {"J2V", "((-10.0 -20.0 0.0) (0.0 -10.0 0.0) (0.0 0.0 0.0) (10.0 0.0 0.0))"},
                  {"J2X", "\"LINE\""},
                  {"J2H", "2"},
                  {"JN", "nil"},
                  {"JF", "nil"},
                  {"JFH", "T"},
                  // A circle converts into a closed polyline.
                  {"JC", "nil"}});
}

// The end nearest to the point moves: onto the foot of the point (the
// start when both are as far), onto a boundary line, onto the crossing of
// a boundary polyline nearest to the point.
TEST(LispJointures, EndExtension)
{
    // Each call starts from the line left by the one before. The point (5, 3) is as far from both
    // ends, so the start goes to x = 5; (14, 3) takes the end to 14, and the boundary line takes
    // it to 20. The open polyline u crosses y = 0 at x = 30 and x = 40: from (37, 1) the nearer
    // crossing is 40, from (33, 1) it is 30, so the end also moves back. P6 extends the last
    // segment of a polyline from y = 110 to 120.
    const std::string script = kAides +
                               "(defun bouts (l) (list (cdr (assoc 10 (entget l))) (cdr (assoc 11 (entget l)))))\n"
                               "(setq l (ligne '(0.0 0.0 0.0) '(10.0 0.0 0.0)))\n"
                               "(tag \"P1\" (S_PROLONGE l '(5.0 3.0)))\n"
                               "(tag \"P1V\" (equal (bouts l) '((5.0 0.0 0.0) (10.0 0.0 0.0)) 1e-9))\n"
                               "(tag \"P2\" (S_PROLONGE l '(14.0 3.0)))\n"
                               "(tag \"P2V\" (equal (bouts l) '((5.0 0.0 0.0) (14.0 0.0 0.0)) 1e-9))\n"
                               "(tag \"P3\" (S_PROLONGE l '(14.0 3.0) (ligne '(20.0 -5.0 0.0) '(20.0 5.0 0.0))))\n"
                               "(tag \"P3V\" (equal (cadr (bouts l)) '(20.0 0.0 0.0) 1e-9))\n"
                               "(setq u (S_EMAKE (S_POLYPTL '(30.0 -5.0) '(30.0 5.0) '(40.0 5.0) '(40.0 -5.0))))\n"
                               "(tag \"P4\" (S_PROLONGE l '(37.0 1.0) u))\n"
                               "(tag \"P4V\" (equal (cadr (bouts l)) '(40.0 0.0 0.0) 1e-9))\n"
                               "(tag \"P5\" (S_PROLONGE l '(33.0 1.0) u))\n"
                               "(tag \"P5V\" (equal (cadr (bouts l)) '(30.0 0.0 0.0) 1e-9))\n"
                               "(setq p (S_EMAKE (S_POLYPTL '(0.0 100.0) '(10.0 100.0) '(10.0 110.0))))\n"
                               "(tag \"P6\" (S_PROLONGE p '(10.0 120.0)))\n"
                               "(tag \"P6V\" (sv (S_AGETES p)))\n"
                               "(tag \"P7\" (S_PROLONGE (entmakex '((0 . \"CIRCLE\") (10 0.0 0.0 0.0) (40 . 1.0))) '(1.0 1.0)))\n"
                               "(setq c (ligne '(0.0 200.0 0.0) '(0.001 200.0 0.0)))\n"
                               "(tag \"P8\" (S_PROLONGE c '(1.0 1.0)))\n"
                               "(tag \"P8V\" (bouts c))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    verifie(out, {{"P1", "T"}, {"P1V", "T"}, {"P2", "T"}, {"P2V", "T"}, {"P3", "T"}, {"P3V", "T"},
                  {"P4", "T"}, {"P4V", "T"}, {"P5", "T"}, {"P5V", "T"}, {"P6", "T"},
                  {"P6V", "((0.0 100.0 0.0) (10.0 100.0 0.0) (10.0 120.0 0.0))"},
                  {"P7", "nil"}, {"P8", "0"}, {"P8V", "((0.0 200.0 0.0) (0.001 200.0 0.0))"}});
}

// Random points and segments around an L-shaped parcel, and lines and a
// polyline that cross it with every vertex outside: the set holds what
// shapely finds inside or across, never the parcel itself.
TEST(LispJointures, SelectionInsideAgainstShapely)
{
    // The oracle prints one case a line: a kind, the coordinates, then 1 if shapely keeps the
    // entity and 0 if not.
    std::istringstream cas(lanceOracle("aselect_oracle.py", {"71", "80"}));
    std::string script = kAides +
                         "(setq parc (S_EMAKE (S_POLYPTL '(0.0 0.0) '(20.0 0.0) '(20.0 10.0) '(10.0 10.0)"
                         " '(10.0 20.0) '(0.0 20.0) '(0.0 0.0))))\n"
                         "(setq ents nil)\n";
    // One character for each case, in the oracle's order.
    std::string attendu;
    std::string ligne;
    while (std::getline(cas, ligne)) {
        std::istringstream l(ligne);
        std::string genre;
        l >> genre;
        // The oracle's own digits: the process locale writes commas.
        std::string x1, y1, x2, y2;
        // Read last on the line, after two, four or six coordinates depending on the kind.
        int garde;
        if (genre == "P") {
            l >> x1 >> y1 >> garde;
            script += "(setq ents (cons (entmakex (list '(0 . \"POINT\") (list 10 " + x1 + " " + y1 +
                      " 0.0))) ents))\n";
        } else if (genre == "L") {
            l >> x1 >> y1 >> x2 >> y2 >> garde;
            script += "(setq ents (cons (ligne (list " + x1 + " " + y1 + " 0.0) (list " + x2 + " " + y2 +
                      " 0.0)) ents))\n";
        } else {
            // Any other kind is an open polyline of three points, drawn from a record.
            std::string x3, y3;
            l >> x1 >> y1 >> x2 >> y2 >> x3 >> y3 >> garde;
            script += "(setq ents (cons (S_EMAKE (S_POLYPTL (list " + x1 + " " + y1 + ") (list " + x2 + " " + y2 +
                      ") (list " + x3 + " " + y3 + "))) ents))\n";
        }
        // The script conses each entity at the head of ents, so the list runs backwards; it is
        // reversed before the comparison so that both strings follow the oracle's order.
        attendu += garde ? '1' : '0';
    }
    // The random cases, then those whose vertices all lie outside.
    ASSERT_EQ(attendu.size(), 85u);
    // The text is drawn after the first selection, so that it does not disturb SEL; standing at
    // (1, 1), it lies inside the parcel. ARG leaves out one argument and gives nil. The set js
    // holds the parcel alone before it is handed over as JSL.
    script += "(setq s (S_ASELECT parc \"\" \"\" \"\" \"\" \"\"))\n"
              "(tag \"SEL\" (apply 'strcat (mapcar '(lambda (e) (if (ssmemb e s) \"1\" \"0\")) (reverse ents))))\n"
              "(tag \"PARC\" (ssmemb parc s))\n"
              "(entmakex '((0 . \"TEXT\") (8 . \"TXT\") (10 1.0 1.0 0.0) (40 . 1.0) (1 . \"A\")))\n"
              "(tag \"TXT\" (sslength (S_ASELECT parc \"\" \"TXT\" \"\" \"\" \"\")))\n"
              "(tag \"TYP\" (S_ASELECT parc \"T\" \"PAS_ICI\" \"\" \"\" \"\"))\n"
              "(tag \"ARG\" (S_ASELECT parc \"\" \"\" \"\" \"\"))\n"
              // With a current set of the plug-in, that set takes them.
              "(setq js (ssadd parc))\n"
              "(tstvarmod \"JSL\" js)\n"
              "(tag \"JR\" (S_ASELECT parc \"\" \"TXT\" \"\" \"\" \"\"))\n"
              "(tag \"JN\" (sslength js))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // The quotes are those LISP prints around a string. When the two differ, the position of the
    // character gives the case.
    EXPECT_EQ(tag(out, "SEL"), "\"" + attendu + "\"");
    // With JSL set, the call itself gives nil and the found text goes into js, whose length passes
    // from 1 to 2.
    verifie(out, {{"PARC", "nil"}, {"TXT", "1"}, {"TYP", "nil"}, {"ARG", "nil"}, {"JR", "nil"}, {"JN", "2"}});
}

// Reversal of a polyline without break marks, whole and without a
// prompt; the area adjustment of a closed square and its messages.
TEST(LispJointures, ReversalAndAreaAdjustment)
{
    // The square is marked closed through its group 70 before the adjustment. The point (10, 5)
    // lies on its side x = 10, and that side moves: for an area of 150 with a height of 10 the
    // width must be 15, so x goes from 10 to 15 and the other side stays at 0. The three last rows
    // each spoil one argument.
    const std::string script = kAides +
                               "(setq r (S_POLYPTL '(0.0 0.0) '(10.0 0.0) '(10.0 10.0)))\n"
                               "(tag \"R\" (S_RETOURNE r))\n"
                               "(tag \"RV\" (sv r))\n"
                               "(tag \"RX\" (S_RETOURNE (S_AGETES (ligne '(0.0 0.0 0.0) '(1.0 1.0 0.0)))))\n"
                               "(setq c (S_POLYPTL '(0.0 0.0) '(0.0 10.0) '(10.0 10.0) '(10.0 0.0) '(0.0 0.0)))\n"
                               "(S_EMODIF c 70 1)\n"
                               "(setq a (S_PAJUSTE c '(10.0 5.0) 150.0))\n"
                               "(tag \"PA\" (S_ESUP a))\n"
                               "(tag \"PAV\" (sv a))\n"
                               "(tag \"PX1\" (S_PAJUSTE 3 '(10.0 5.0) 150.0))\n"
                               "(tag \"PX2\" (S_PAJUSTE c 3 150.0))\n"
                               "(tag \"PX3\" (S_PAJUSTE c '(10.0 5.0) \"A\"))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // The reversed polyline keeps its three vertices in the opposite order; the record of a line
    // is refused. The adjusted outline keeps its direction but now starts, and closes, on the
    // moved side at (15, 0).
    verifie(out, {{"R", "3"},
                  {"RV", "((10.0 10.0 0.0) (10.0 0.0 0.0) (0.0 0.0 0.0))"},
                  {"RX", "nil"},
                  {"PA", "150.0"},
                  {"PAV", "((15.0 0.0 0.0) (0.0 0.0 0.0) (0.0 10.0 0.0) (15.0 10.0 0.0) (15.0 0.0 0.0))"},
                  {"PX1", "nil"},
                  {"PX2", "nil"},
                  {"PX3", "nil"}});
    // The rank in these messages is one above the LISP argument's: the entity is the first
    // argument, the point the second and the area the third.
    EXPECT_NE(out.find("Il faut une entite en 2eme "), std::string::npos);
    EXPECT_NE(out.find("Il faut un point en 3eme"), std::string::npos);
    EXPECT_NE(out.find("Il faut une surface en 4eme "), std::string::npos);
}

// Two squares sharing a side merge into the rectangle shapely's union
// gives; apart, or alone, nothing is merged; TOL and the contour limit
// come back after the merge, merged or not.
TEST(LispJointures, SurfaceMerge)
{
    // The three settings get marked values first, so that a merge which changed them without
    // putting them back would show. They are printed twice, after the successful merge and after
    // the one that merges nothing. SH is -1 because two squares give way to one outline; S0H
    // checks that two squares apart keep their handles.
    const std::string script = kAides +
                               "(defun xy (r / l) (foreach p (sv r) (setq l (append l (list (car p) (cadr p))))) l)\n"
                               "(tstvarmod \"TOL\" 0.002 \"NBC\" 77 \"MRQ\" 2)\n"
                               "(setq a (carre 0.0 0.0 10.0))\n"
                               "(setq b (carre 10.0 0.0 10.0))\n"
                               "(setq n0 (length (poignees)))\n"
                               "(tag \"S\" (S_SJOIND a b))\n"
                               "(tag \"SH\" (- (length (poignees)) n0))\n"
                               "(tag \"SV\" (xy (S_AGETES (entlast))))\n"
                               "(tstvarmod \"TOL?\" \"NBC?\" \"MRQ?\")\n"
                               "(setq c (carre 100.0 0.0 10.0))\n"
                               "(setq d (carre 200.0 0.0 10.0))\n"
                               "(setq avant (poignees))\n"
                               "(tag \"S0\" (S_SJOIND c d))\n"
                               "(tag \"S0H\" (equal avant (poignees)))\n"
                               "(tstvarmod \"TOL?\" \"NBC?\" \"MRQ?\")\n"
                               "(tag \"S1\" (S_SJOIND c))\n"
                               "(tag \"SX\" (S_SJOIND (ligne '(0.0 0.0 0.0) '(1.0 1.0 0.0)) c))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // The result counts the surfaces merged into the first: 1 for b, 0 when the squares are apart
    // or c is alone. A plain line as first entity gives nil.
    verifie(out, {{"S", "1"}, {"SH", "-1"}, {"S0", "0"}, {"S0H", "T"}, {"S1", "0"}, {"SX", "nil"}});
    std::string xy = tag(out, "SV");
    // A row that was not printed can be shorter than two characters, and size() - 2 below would
    // wrap around.
    ASSERT_GE(xy.size(), 2u);
    // Drops the outer parentheses, leaving the x y pairs separated by blanks as the oracle takes
    // them.
    xy = xy.substr(1, xy.size() - 2);
    // The merged outline comes first, then the source squares, written in the vertex order that
    // carre uses.
    const std::string ref =
        lanceOracle("union_oracle.py", {xy, "0 0 0 10 10 10 10 0 0 0", "10 0 10 10 20 10 20 0 10 0"});
    // The area of the union: 2 x 100.
    EXPECT_EQ(ref, "200.000000 1\n");
    // One line from each of the two readings, so both the merge and the attempt without a merge
    // are covered.
    EXPECT_EQ(wyntest::occurrences(out, "0.002000 m"), 2);
    EXPECT_EQ(wyntest::occurrences(out, "par contour........ 77"), 2);
    EXPECT_EQ(wyntest::occurrences(out, "actif (segments liaison inclus)"), 2);
}

// A 3 x 3 grid merged square after square into the first, with a square
// apart that is passed over at every scan: the outline is shapely's union.
TEST(LispJointures, SurfaceMergeOfAGrid)
{
    // LISP's integer division places square i at column i rem 3 and row i / 3. The list is built
    // backwards, with the square apart consed on at the end, then reversed: the grid squares are
    // passed in order from (0, 0), and the one apart comes last.
    std::string script = kAides +
                         "(defun xy (r / l) (foreach p (sv r) (setq l (append l (list (car p) (cadr p))))) l)\n"
                         "(setq l nil i 0)\n"
                         "(repeat 9 (setq l (cons (carre (* 10.0 (rem i 3)) (* 10.0 (/ i 3)) 10.0) l) i (1+ i)))\n"
                         "(setq l (reverse (cons (carre 100.0 100.0 10.0) l)))\n"
                         "(tag \"G\" (apply 'S_SJOIND l))\n"
                         "(tag \"GV\" (xy (S_AGETES (entlast))))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // The eight other grid squares joined the first; the one apart is not counted.
    verifie(out, {{"G", "8"}});
    std::string xy = tag(out, "GV");
    ASSERT_GE(xy.size(), 2u);
    xy = xy.substr(1, xy.size() - 2);
    // The oracle gets the outline and the nine grid squares. The square apart is left out, since
    // it must not be part of the merged surface.
    std::vector<std::string> carres = {xy};
    for (int i = 0; i < 9; ++i) {
        // The same placement as in the script: i = 5 gives x = 20, y = 10.
        const int x = 10 * (i % 3), y = 10 * (i / 3);
        auto n = [](int v) { return std::to_string(v); };
        carres.push_back(n(x) + " " + n(y) + " " + n(x) + " " + n(y + 10) + " " + n(x + 10) + " " + n(y + 10) + " " +
                         n(x + 10) + " " + n(y) + " " + n(x) + " " + n(y));
    }
    // Nine squares of 100 each.
    EXPECT_EQ(lanceOracle("union_oracle.py", carres), "900.000000 1\n");
}

}  // namespace
