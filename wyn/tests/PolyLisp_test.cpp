// The polyline's LISP vertex functions, the snap catcher, plane frames,
// rounding and the spatial mode, through cadconsole scripts; frames
// against python3-shapely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <locale>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/child.h"

namespace {

// Writes the script under the test root and runs it in cadconsole with the test plugin loaded. A
// non-zero exit code is recorded as a failure, but the text is still returned so that the caller's
// checks can show more. Names are shortened: "<Nom d'entité: 8000010000000380>" becomes
// "<8000010000000380>".
std::string console(const std::string& nom, const std::string& script)
{
    const std::string chemin = tavik::test::rootPath() + "/" + nom;
    tavik::test::writeHostFile(chemin, script);
    int rc = -1;
    const std::string out = tavik::test::runProgram({CADCONSOLE, "-l", WYN_TESTPLUGIN, "-s", chemin}, &rc);
    EXPECT_EQ(rc, 0) << out;
    // Entity names as "<word 0>", whatever the host's wording.
    return std::regex_replace(out, std::regex("<Nom d'entit[^:]*: "), "<");
}

// quoi is a label shown on failure; attendu is literal text, not a pattern, so spaces and digits
// must match what prin1 writes.
struct Cas {
    const char* quoi;
    const char* attendu;
};

// Each expected text is in the output.
void verifie(const std::string& out, const std::vector<Cas>& cas)
{
    // Each search starts again at the top of the output, so the order of the cases is not checked.
    for (const Cas& c : cas) EXPECT_NE(out.find(c.attendu), std::string::npos) << c.quoi << "\n" << out;
}

// (tstpolys) makes three polylines: p open with two vertices, q closed with
// four, r framed with three.
const char* const kDebut =
    "(tstpolys)\n"
    "(setq ss (ssget \"X\" '((0 . \"TAVIKPOLY\"))))\n"
    "(setq p (ssname ss 0) q (ssname ss 1) r (ssname ss 2))\n";

// Walks from p through its vertices, changes them, appends and inserts, then tries the same
// functions on an empty polyline and on a line. The steps build on each other: the vertex counts 4
// and 5 hold only if the earlier additions worked.
TEST(PolyLisp, VertexWalkReadWriteAndAppend)
{
    // S_ENTNEXT goes from the last vertex to a SEQEND marker and gives nil after it, whereas
    // S_VNEXT gives nil at the last vertex already. In S_VADD a group 42 standing before the first
    // 10 goes to the vertex that was last until then, and one after a 10 to the vertex just made:
    // v2 gets 0.25, v3 gets 0.5 and v4 keeps 0.0.
    const std::string out = console("vertex.scr", std::string(kDebut) +
        "(setq v1 (S_ENTNEXT p) v2 (S_ENTNEXT v1) fin (S_ENTNEXT v2))\n"
        "(prin1 (list \"WALK\" (cdr (assoc 10 (S_VGET v1))) (cdr (assoc 10 (S_VGET v2))) (S_ENTGET fin) (S_ENTNEXT fin)))\n"
        "(prin1 (list \"VNEXT\" (S_VNEXT v2) (S_VBACK v1) (S_VBACK fin) (cdr (assoc 10 (S_VGET (S_VBACK v2))))))\n"
        "(prin1 (list \"SAME\" (equal v1 v2) (eq v1 v2) (equal v1 (S_ENTNEXT p)) (eq v1 (S_ENTNEXT p))))\n"
        "(prin1 (list \"VGETPOLY\" (S_VGET p)))\n"
        "(prin1 (list \"HEADER\" (assoc 0 (S_ENTGET p)) (assoc 10 (S_ENTGET p)) (assoc 91 (S_ENTGET p))))\n"
        "(S_VMOD (list (cons -1 v1) (cons 40 0.5) (cons 71 2) (cons 72 1)))\n"
        "(S_VMOD (list (cons -1 v2) (cons 40 0.123)))\n"
        "(prin1 (list \"WIDTHS\" (assoc 40 (S_VGET v1)) (assoc 41 (S_VGET v1)) (assoc 40 (S_VGET v2)) (assoc 71 (S_VGET v1)) (assoc 72 (S_VGET v1))))\n"
        "(prin1 (list \"ADD\" (length (S_VADD (list (cons -1 p) (cons 42 0.25) '(10 7.0 8.0 0.0) (cons 42 0.5) '(10 9.0 9.0 1.0))))))\n"
        "(setq v3 (S_VNEXT v2) v4 (S_VNEXT v3))\n"
        "(prin1 (list \"AFTER\" (assoc 42 (S_VGET v2)) (assoc 42 (S_VGET v3)) (assoc 10 (S_VGET v3)) (assoc 42 (S_VGET v4)) (assoc 10 (S_VGET v4)) (S_VNEXT v4) (assoc 91 (entget p))))\n"
        "(setq n (S_VINSERT p))\n"
        "(prin1 (list \"INSHEAD\" (cdr (assoc 10 (S_VGET (S_ENTNEXT p)))) (assoc 91 (entget p))))\n"
        "(setq m (S_VINSERT p v1))\n"
        "(S_VMOD (list (cons -1 m) '(10 3.0 4.0 0.0) (cons 39 0.75) (cons 70 1) (cons 90 77)))\n"
        "(prin1 (list \"INSAFTER\" (cdr (assoc 10 (S_VGET (S_VNEXT v1)))) (assoc 39 (S_VGET m))))\n"
        "(setq e (entmakex '((0 . \"TAVIKPOLY\") (100 . \"AcDbEntity\") (100 . \"tavik_poly\"))))\n"
        "(prin1 (list \"EMPTY\" (S_ENTGET (S_VTAIL e)) (S_VNEXT e) (S_ENTGET (S_ENTNEXT e))))\n"
        "(setq l (entmakex '((0 . \"LINE\") (10 1.0 2.0 0.0) (11 5.0 6.0 0.0))))\n"
        "(prin1 (list \"LINE\" (length (S_ENTMOD (list (cons -1 l) '(10 1.5 2.5 0.0)))) (assoc 10 (entget l)) (S_VGET l) (S_VTAIL l)))\n"
        "(prin1 (list \"NEXT\" (equal (S_ENTNEXT l) (entnext l)) (equal (S_ENTNEXT) (entnext))))\n"
        "(prin1 \"FIN\")\n");
    // The name 8000010000000380 is the polyline's 10000000380 with the top bit set, and group -2
    // of the marker leads back to the polyline. In WIDTHS, 0.5 with 71 at 2 and 72 at 1 reads back
    // as 0.5021, the two values being the third and fourth decimals, while 0.123 alone reads back
    // as 0.12. ADD is 5 because the list given has five groups. The EMPTY text stops at the name,
    // which depends on the handle of the new polyline.
    verifie(out, {
        // Two vertices, the end marker, then nil past it.
        {"walk", "(\"WALK\" (0.0 0.0 0.0) (10.1235 20.9877 5.0) ((-1 . <8000010000000380>) (0 . \"SEQEND\") (-2 . <10000000380>)) nil)"},
        // Vertex names of one polyline differ in their second word only.
        {"same", "(\"SAME\" nil nil T T)"},
        {"vnext", "(\"VNEXT\" nil nil nil (0.0 0.0 0.0))"},
        {"vget on a polyline", "(\"VGETPOLY\" nil)"},
        {"entget without vertices", "(\"HEADER\" (0 . \"TAVIKPOLY\") nil (91 . 2))"},
        {"form in the widths", "(\"WIDTHS\" (40 . 0.5021) (41 . 0.5021) (40 . 0.12) (71 . 2) (72 . 1))"},
        {"vadd", "(\"ADD\" 5)"},
        {"groups before and after a 10", "(\"AFTER\" (42 . 0.25) (42 . 0.5) (10 7.0 8.0 0.0) (42 . 0.0) (10 9.0 9.0 1.0) nil (91 . 4))"},
        {"insert at the head", "(\"INSHEAD\" (0.0 0.0 0.0) (91 . 5))"},
        {"insert after", "(\"INSAFTER\" (3.0 4.0 0.0) (39 . 0.75))"},
        {"no vertices", "(\"EMPTY\" ((-1 . <"},
        {"host entmod", "(\"LINE\" 2 (10 1.5 2.5 0.0) nil nil)"},
        {"host entnext", "(\"NEXT\" T T)"},
        {"end", "\"FIN\""},
    });
    EXPECT_NE(out.find("(0 . \"SEQEND\") (-2 . <"), std::string::npos) << out;
    // This is the report of a call that met a bad name; the walk past the end, the empty polyline
    // and the line must all answer without it.
    EXPECT_EQ(out.find("Probleme avec"), std::string::npos) << out;
}

// Vertex names are plain values that a script can keep after the vertex has gone. Each use of such
// a name must be reported, change no polyline and let the script go on.
TEST(PolyLisp, StaleOrForgedVertexNamesAreReportedAndWriteNothing)
{
    // pts gathers the positions from head to tail; cons builds the list backwards, hence the
    // reverse. F1 to F4 use names put together by tstforge. Since F2 and F3 pair q's vertex v with
    // a vertex of p, SAME looks at both polylines. U1 to U3 use names that were good before the
    // undo. The points of p are compared within 1e-4 because the script holds them rounded to four
    // decimals.
    const std::string out = console("stale.scr", std::string(kDebut) +
        "(setq v (S_ENTNEXT q) w (S_ENTNEXT p))\n"
        "(defun pts (e / x l) (setq x (S_ENTNEXT e)) (while (S_VGET x) (setq l (cons (cdr (assoc 10 (S_VGET x))) l) x (S_VNEXT x))) (reverse l))\n"
        "(setq avant (pts q))\n"
        // A number never given, a live vertex of another polyline.
        "(prin1 (list \"F1\" (S_VMOD (list (cons -1 (tstforge v v 10000)) '(10 99.0 99.0 0.0)))))\n"
        "(prin1 (list \"F2\" (S_VMOD (list (cons -1 (tstforge v w 0)) '(10 99.0 99.0 0.0)))))\n"
        "(prin1 (list \"F3\" (S_VINSERT q (tstforge v w 0))))\n"
        "(prin1 (list \"F4\" (S_VBACK (tstforge v v 10000))))\n"
        "(prin1 (list \"SAME\" (equal avant (pts q)) (equal (pts p) '((0.0 0.0 0.0) (10.1235 20.9877 5.0)) 1e-4)))\n"
        // Undone: the chain is read back, every old vertex is gone, the
        // inserted one deleted.
        "(command \"_UNDO\" \"_MARK\")\n"
        "(S_VMOD (list (cons -1 v) '(10 1.0 1.0 0.0)))\n"
        "(setq n (S_VINSERT q v))\n"
        "(command \"_UNDO\" \"_BACK\")\n"
        "(prin1 (list \"UNDONE\" (equal avant (pts q))))\n"
        "(prin1 (list \"U1\" (S_VGET v)))\n"
        "(prin1 (list \"U2\" (S_VMOD (list (cons -1 n) '(10 99.0 99.0 0.0)))))\n"
        "(prin1 (list \"U3\" (S_ENTNEXT v)))\n"
        "(prin1 (list \"SAME2\" (equal avant (pts q))))\n"
        "(prin1 \"FIN\")\n");
    // One report by the access violation for each use.
    size_t n = 0;
    for (size_t i = out.find("Lecture Ecriture sur une Zone memoire erron"); i != std::string::npos;
         i = out.find("Lecture Ecriture sur une Zone memoire erron", i + 1))
        ++n;
    // Four reports come from F1 to F4 and three from U1 to U3. An exact count also shows that pts,
    // which ends by asking S_VGET about nil, adds no report of its own.
    EXPECT_EQ(n, 7u) << out;
    // Together the seven uses go through these five functions: S_VMOD in F1, F2 and U2, S_VINSERT
    // in F3, S_VBACK in F4, S_VGET in U1 and S_ENTNEXT in U3.
    for (const char* f : {"S_VMOD", "S_VINSERT", "S_VBACK", "S_VGET", "S_ENTNEXT"})
        EXPECT_NE(out.find(std::string("Probleme avec ") + f), std::string::npos) << f << "\n" << out;
    EXPECT_NE(out.find("(\"SAME\" T T)"), std::string::npos) << out;
    // After the undo the positions equal those taken at the start, so both the moved vertex and
    // the inserted one were taken back.
    EXPECT_NE(out.find("(\"UNDONE\" T)"), std::string::npos) << out;
    EXPECT_NE(out.find("(\"SAME2\" T)"), std::string::npos) << out;
    // The last line of the script was reached, so a reported call does not stop the ones after it.
    EXPECT_NE(out.find("\"FIN\""), std::string::npos) << out;
}

// A candidate is a list of point, vertex name, distance from the pick, kind and segment number.
// The kinds seen here are 1 for an end, 2 for a middle, 3 for a centre and 10 for the nearest
// point; segments count from 1.
TEST(PolyLisp, SnapCandidatesBestFirst)
{
    // The pick may have two or three coordinates. S3 picks exactly on the end of a line and still
    // gets nil, as the function answers for polylines; S4 asks for a centre where p has one
    // straight segment.
    const std::string out = console("snap.scr", std::string(kDebut) +
        "(prin1 (list \"S1\" (S_SNAP '(5.0 10.0) \"_end,_mid,_nea\" p)))\n"
        "(prin1 (list \"S2\" (S_SNAP '(150.0 139.0 0.0) \"_end\" q)))\n"
        "(setq l (entmakex '((0 . \"LINE\") (10 1.0 2.0 0.0) (11 5.0 6.0 0.0))))\n"
        "(prin1 (list \"S3\" (S_SNAP '(1.0 2.0) \"_end\" l)))\n"
        "(prin1 (list \"S4\" (S_SNAP '(1.0 2.0) \"_cen\" p)))\n"
        "(setq c (S_SNAP '(149.0 120.0) \"_end,_cen\" q))\n"
        "(prin1 (list \"S5\" (length c) (mapcar '(lambda (x) (nth 3 x)) c) (mapcar 'last c) (car (last c))))\n"
        "(prin1 (list \"S6\" (cdr (assoc 10 (S_VGET (cadr (car (S_SNAP '(150.0 139.0 0.0) \"_end\" q))))))))\n"
        "(prin1 \"FIN\")\n");
    // S1 by hand: the pick (5,10) falls on the line from (0,0) to (10.1235,20.9877) at
    // (4.85684,10.0691), 0.158946 away. For the centre in S5, the half chord is 20 and the height
    // of the arc 20 * 0.25 = 5, so the radius is (400 + 25) / 10 = 42.5 and the centre lies 37.5
    // beyond the chord, at (187.5,120). It comes last, being 38.5 from the pick.
    verifie(out, {
        // Through the polyline's own snaps: a segment of an unframed polyline
        // with an end at z 0 gives its points at z 0.
        // Nearest (distance 0.16) first, then mid, then the two ends as reported.
        {"open line", "(\"S1\" (((4.85684 10.0691 0.0) <8000010000000380> 0.158946 10 1) "
                      "((5.06173 10.4938 0.0) <8000010000000380> 0.49767 2 1) "
                      "((0.0 0.0 0.0) <8000010000000380> 11.1803 1 1) "
                      "((10.1235 20.9877 0.0) <8000010000000380> 12.1235 1 1)))"},
        // Segment 2 (150,100)-(150,140): its end is the best.
        {"closed", "(\"S2\" (((150.0 140.0 0.0) <8000010000000480> 1.0 1 2) "
                   "((150.0 100.0 0.0) <8000010000000480> 39.0 1 2)))"},
        {"not a polyline", "(\"S3\" nil)"},
        {"no candidate", "(\"S4\" nil)"},
        // Picked on the arc (150,100)-(150,140) of bulge -0.25: both ends at
        // 20.4, then its centre.
        {"arc centre", "(\"S5\" 3 (1 1 3) (2 2 2) (187.5 120.0 0.0))"},
        // The candidate at the segment's end names the vertex that ends it.
        {"end vertex", "(\"S6\" (150.0 140.0 0.0))"},
        {"end", "\"FIN\""},
    });
}

// Frames: each case is S_REPINIT's arguments after the type, the world
// points carried, and the same transform for shapely.
struct CasRepere {
    // Also chooses the branch of the Python frame(), so both sides must give a type the same
    // meaning.
    int type;
    std::string args;                         // LISP text
    std::vector<std::pair<double, double>> points;
    std::string python;                       // the matrix [a, b, d, e, xoff, yoff]
};

// The ".0" matters: LISP reads 100 as an integer and 100.0 as a real. A value printed with a dot
// or an exponent is left alone, so 100 becomes "100.0" and -7.25 stays as it is.
std::string nombre(double v)
{
    std::ostringstream o;
    o.imbue(std::locale::classic());
    o.precision(10);
    o << v;
    std::string s = o.str();
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Two numbers as the LISP printed them, whatever the locale.
bool deux(const char* texte, double& x, double& y)
{
    // Reads from the given place and stops after two numbers, so the rest of the output may
    // follow. False when either number cannot be read.
    std::istringstream l(texte);
    l.imbue(std::locale::classic());
    return static_cast<bool>(l >> x >> y);
}

TEST(PolyLisp, FramesAgainstShapely)
{
    // Type 1 takes an origin, an angle and two scales, where a first scale of 0 counts as 1 and a
    // second of 0 repeats the first: "0.7 2.0 0.0" is sx=2, sy=2. Type 2 takes an origin and four
    // matrix terms. Type 3 takes two pairs of points, the first of each pair being carried onto
    // the second.
    const CasRepere kCas[] = {
        {1, "'(100.0 200.0) 0.0 0.0 0.0", {{100, 210}, {103, 207}, {-5, 0.5}},
         "o=(100,200);a=0;sx=1;sy=1"},
        {1, "'(12.5 -3.0 4.0) 0.7 2.0 0.0", {{0, 0}, {20, 5}, {-7.25, 11}},
         "o=(12.5,-3);a=0.7;sx=2;sy=2"},
        {1, "'(1.0 2.0) 2.5 0.5 4.0", {{3, 4}, {-1, 10}, {1000.5, -2000.25}},
         "o=(1,2);a=2.5;sx=0.5;sy=4"},
        {2, "'(10.0 20.0) 0.5 -0.25 1.5 2.0", {{10, 20}, {11, 23}, {-4, 7}},
         "o=(10,20);M=(0.5,-0.25,1.5,2.0)"},
        {3, "'(0.0 0.0) '(100.0 50.0) '(10.0 0.0) '(100.0 70.0)", {{0, 0}, {10, 0}, {3, 4}, {-8, 2.5}},
         "P0=complex(0,0);P1=complex(100,50);P2=complex(10,0);P3=complex(100,70)"},
        {3, "'(5.0 5.0) '(-1.0 2.0) '(8.0 9.0) '(4.0 -3.0)", {{5, 5}, {8, 9}, {0, 0}, {12, -6}},
         "P0=complex(5,5);P1=complex(-1,2);P2=complex(8,9);P3=complex(4,-3)"},
    };
    // pf prints a line "F tag x y" with ten decimals, the same layout as the Python print, so that
    // results can be matched by tag.
    std::string script = "(defun pf (tag p) (princ (strcat \"\\nF \" tag \" \" (rtos (car p) 2 10) \" \" (rtos (cadr p) 2 10))))\n";
    // Type 1 measures its angle from the y axis: with a=0 the point (103,207) seen from (100,200)
    // becomes (7,-3). Type 3 is a turn and scale held in one complex number; for the first such
    // case z = 20i / 10 = 2i, and (3,4) goes to (100,50) + (-8,6) = (92,56). For types 1 and 2 the
    // offsets carry the origin to (0,0).
    std::string py =
        "import math\nfrom shapely.geometry import MultiPoint\nfrom shapely.affinity import affine_transform\n"
        "def frame(k, pts, **d):\n"
        "    if k == 1:\n"
        "        a, sx, sy, (ox, oy) = d['a'], d['sx'], d['sy'], d['o']\n"
        "        m = [math.sin(a)/sx, math.cos(a)/sx, -math.cos(a)/sy, math.sin(a)/sy]\n"
        "    elif k == 2:\n"
        "        (ox, oy), m = d['o'], list(d['M'])\n"
        "    else:\n"
        "        z = (d['P3'] - d['P1']) / (d['P2'] - d['P0'])\n"
        "        m = [z.real, -z.imag, z.imag, z.real]\n"
        "        ox, oy = d['P0'].real - 0, d['P0'].imag\n"
        "        t = d['P1']\n"
        "        g = affine_transform(MultiPoint(pts), [m[0], m[1], m[2], m[3], t.real - (m[0]*ox + m[1]*oy), t.imag - (m[2]*ox + m[3]*oy)])\n"
        "        return [(p.x, p.y) for p in g.geoms]\n"
        "    g = affine_transform(MultiPoint(pts), [m[0], m[1], m[2], m[3], -(m[0]*ox + m[1]*oy), -(m[2]*ox + m[3]*oy)])\n"
        "    return [(p.x, p.y) for p in g.geoms]\n";
    // Writes each case twice, as LISP and as Python, under the tag "case_point". The tag with an
    // added "i" is the way back through the frame.
    for (size_t i = 0; i < std::size(kCas); ++i) {
        const CasRepere& c = kCas[i];
        const std::string f = "f" + std::to_string(i);
        script += "(setq " + f + " (S_REPINIT " + std::to_string(c.type) + " " + c.args + "))\n";
        std::string pts;
        for (size_t j = 0; j < c.points.size(); ++j) {
            const std::string tag = std::to_string(i) + "_" + std::to_string(j);
            const std::string pt = "'(" + nombre(c.points[j].first) + " " + nombre(c.points[j].second) + " 0.0)";
            script += "(setq x (S_REPTRAN 1 " + f + " " + pt + "))\n(pf \"" + tag + "\" x)\n";
            // The way back starts from x as LISP holds it, not from the printed digits, so
            // rounding in the text does not enter.
            script += "(pf \"" + tag + "i\" (S_REPTRAN -1 " + f + " x))\n";
            pts += "(" + nombre(c.points[j].first) + "," + nombre(c.points[j].second) + "),";
        }
        // The assignments become keyword arguments of frame(): "o=(1,2);a=2.5" turns into
        // "o=(1,2),a=2.5". The semicolon exists because commas already stand inside the tuples.
        std::string args = c.python;
        for (char& ch : args)
            if (ch == ';') ch = ',';
        py += "for j, (x, y) in enumerate(frame(" + std::to_string(c.type) + ", [" + pts + "], " + args +
              ")): print('F %d_%d %.10f %.10f' % (" + std::to_string(i) + ", j, x, y))\n";
    }
    // Reuse, listing, deletion.
    script += "(setq a (S_REPINIT 1001 '(1.0 2.0) 0.5 2.0 0.0) b (S_REPINIT 1001 '(1.0 2.0) 0.5 2.0 0.0))\n"
              "(setq c (S_REPINIT 1 '(1.0 2.0) 0.5 2.0 0.0))\n"
              "(prin1 (list \"REUSE\" (equal (S_REPINIT 0 a) (S_REPINIT 0 b)) (equal (cdr (S_REPINIT 0 a)) (cdr (S_REPINIT 0 c)))))\n"
              "(prin1 (list \"LIST\" (length (S_REPINIT 0 f0)) (nth 1 (S_REPINIT 0 f0)) (nth 3 (S_REPINIT 0 f0))))\n"
              "(prin1 (list \"BAD\" (S_REPINIT 7 '(0.0 0.0)) (S_REPINIT 0 (entlast)) (S_REPTRAN 1 (entlast) '(1.0 2.0))))\n"
              "(prin1 (list \"DEL1\" (S_REPDEL f1) (S_REPDEL 12)))\n"
              "(prin1 (list \"DEL\" (S_REPDEL \"*\") (S_REPDEL \"*\")))\n"
              "(prin1 (list \"STALE\" (S_REPINIT 0 a)))\n"
              "(prin1 (list \"ROUND\" (S_EROUND '(1.23456 2.5 -2.5) 2) (S_EROUND '(1.23456 2.5 -2.5) 0) (S_EROUND '(1.23456 2.5 -2.5)) (S_EROUND '(0.125 -0.125) 2.9)))\n"
              "(setq l (entmakex '((0 . \"LINE\") (10 1.04 2.05 0.0) (11 5.26 -6.35 0.449))))\n"
              "(prin1 (list \"ROUNDE\" (S_EROUND l 1) (cdr (assoc 10 (entget l))) (cdr (assoc 11 (entget l)))))\n"
              "(prin1 (list \"ROUNDBAD\" (S_EROUND (S_ENTNEXT (ssname (ssget \"X\" '((0 . \"TAVIKPOLY\"))) 0)))))\n"
              "(setq g (S_REPINIT 1 '(100.0 0.0) 0.0 0.0 0.0))\n"
              "(prin1 (list \"TRANE\" (S_REPTRAN 1 g l) (cdr (assoc 10 (entget l)))))\n"
              "(prin1 \"FIN\")\n";
    // The polylines have to exist first: BAD hands (entlast) over as a name that is no frame, and
    // ROUNDBAD takes a vertex from the first TAVIKPOLY found.
    script = "(tstpolys)\n" + script;
    const std::string out = console("reperes.scr", script);
    const std::string racine = tavik::test::rootPath();
    tavik::test::writeHostFile(racine + "/reperes.py", py);
    int prc = -1;
    const std::string attendu = tavik::test::runProgram({"/usr/bin/python3", racine + "/reperes.py"}, &prc);
    ASSERT_EQ(prc, 0) << attendu;
    std::istringstream in(attendu);
    std::string ligne;
    int n = 0;
    while (std::getline(in, ligne)) {
        std::string f, tag;
        double x = 0, y = 0;
        std::istringstream l(ligne);
        l.imbue(std::locale::classic());
        ASSERT_TRUE(l >> f >> tag >> x >> y) << ligne;
        // The leading newline and the trailing space make the key match a whole tag, so "0_1"
        // finds neither "0_1i" nor the end of a longer tag.
        const std::string cle = "\nF " + tag + " ";
        const size_t i = out.find(cle);
        ASSERT_NE(i, std::string::npos) << cle << "\n" << out;
        double ox = 0, oy = 0;
        ASSERT_TRUE(deux(out.c_str() + i + cle.size(), ox, oy)) << cle;
        // The bound grows with the value. Case 2 carries (1000.5,-2000.25) to an x near 4404.5,
        // where about 4.4e-5 is allowed; near zero it is 1e-8.
        EXPECT_NEAR(ox, x, 1e-8 * (1 + std::fabs(x))) << tag;
        EXPECT_NEAR(oy, y, 1e-8 * (1 + std::fabs(y))) << tag;
        ++n;
    }
    // Four cases of three points and two of four make 20. Without this count an empty answer from
    // Python would pass the loop unseen.
    EXPECT_EQ(n, 20);
    // -1 gives the world points back.
    for (size_t i = 0; i < std::size(kCas); ++i)
        for (size_t j = 0; j < kCas[i].points.size(); ++j) {
            const std::string cle = "\nF " + std::to_string(i) + "_" + std::to_string(j) + "i ";
            const size_t k = out.find(cle);
            ASSERT_NE(k, std::string::npos) << cle;
            double x = 0, y = 0;
            ASSERT_TRUE(deux(out.c_str() + k + cle.size(), x, y)) << cle;
            // The way back is checked against the points of the table itself, so this part does
            // not lean on the Python side.
            EXPECT_NEAR(x, kCas[i].points[j].first, 1e-7) << cle;
            EXPECT_NEAR(y, kCas[i].points[j].second, 1e-7) << cle;
        }
    // The deletion count proves the reuse: f0 to f5, one frame shared by a and b, and c make
    // eight; DEL1 removes f1 and "*" the other seven. Halves round upwards, so 2.5 gives 3 and
    // -2.5 gives -2; three decimals apply when none are given, and 2.9 counts as 2. TRANE takes
    // the already rounded (1.0,2.1) into a frame at (100,0), which gives (2.1,99).
    verifie(out, {
        {"1001 reuses, 1 does not", "(\"REUSE\" T T)"},
        {"listing", "(\"LIST\" 14 1 (100.0 200.0 0.0))"},
        {"bad type or handle", "(\"BAD\" nil nil nil)"},
        {"delete one", "(\"DEL1\" 1 nil)"},
        {"delete all", "(\"DEL\" 7 0)"},
        {"stale frame", "(\"STALE\" nil)"},
        {"half up", "(\"ROUND\" (1.23 2.5 -2.5) (1.0 3.0 -2.0) (1.235 2.5 -2.5) (0.13 -0.12 0.0))"},
        {"entity rounded", "(\"ROUNDE\" "},
        {"entity rounded points", " (1.0 2.1 0.0) (5.3 -6.3 0.4))"},
        {"vertex name refused", "(\"ROUNDBAD\" nil)"},
        {"entity carried", "(\"TRANE\" 1 (2.1 99.0 0.0))"},
        {"end", "\"FIN\""},
    });
    EXPECT_NE(out.find("Probleme avec S_REPINIT"), std::string::npos) << out;  // the stale frame
}

// A raster image written by ezdxf, carried through a frame by S_REPTRAN:
// its insertion point and the ends of its pixel vectors go through the
// frame as points (shapely's affine map of the same frame), the vectors
// are not moved a second time, and the drawing saved keeps them.
TEST(PolyLisp, AnImageThroughAFrameKeepsItsEdges)
{
    const std::string racine = tavik::test::rootPath();
    std::string png = racine + "/carte.png", windows = "Z:" + png;
    // The drawing stores the image path in Windows form, with the drive and backslashes, while the
    // test writes the file by its host path.
    for (char& c : windows)
        if (c == '/') c = '\\';
    // The eight-byte signature is enough here, since the size in pixels is given to ezdxf by hand.
    tavik::test::writeHostFile(png, std::string("\x89PNG\r\n\x1a\n", 8));
    tavik::test::writeHostFile(racine + "/image.py",
                               "import sys, ezdxf\n"
                               "d = ezdxf.new('R2000')\n"
                               "i = d.add_image_def(filename=sys.argv[2], size_in_pixel=(4, 2))\n"
                               "d.modelspace().add_image(i, insert=(10, 20), size_in_units=(8, 2), rotation=30)\n"
                               "d.saveas(sys.argv[1])\n");
    int rc = -1;
    const std::string ecrit = tavik::test::runProgram(
        {"/usr/bin/python3", racine + "/image.py", racine + "/image.dxf", windows}, &rc);
    ASSERT_EQ(rc, 0) << ecrit;
    // The second scale of 0 repeats the first, which is why the comparison script works with a
    // single s of 2.
    tavik::test::writeHostFile(racine + "/image.scr",
                               "(setq g (S_REPINIT 1 '(100.0 200.0) 0.7 2.0 0.0))\n"
                               "(setq i (ssname (ssget \"X\" '((0 . \"IMAGE\"))) 0))\n"
                               "(prin1 (list \"TRAN\" (S_REPTRAN 1 g i)))\n");
    // The result is written by -o and compared from that file, so the check covers what was saved
    // and not just the entity in memory.
    const std::string out = tavik::test::runProgram({CADCONSOLE, "-l", WYN_TESTPLUGIN, "-i", racine + "/image.dxf",
                                                     "-s", racine + "/image.scr", "-o", racine + "/sortie.dxf"},
                                                    &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("(\"TRAN\" 1)"), std::string::npos) << out;
    // The expected vectors are differences of carried points, in which the offset of the frame
    // cancels out; a vector carried like a point would keep that offset. A pixel measures 8/4 = 2
    // by 2/2 = 1 before, and the scale of 2 leaves 1 by 0.5.
    tavik::test::writeHostFile(
        racine + "/compare.py",
        "import sys, math, ezdxf\n"
        "from shapely.geometry import MultiPoint\nfrom shapely.affinity import affine_transform\n"
        "a, s, (ox, oy) = 0.7, 2.0, (100.0, 200.0)\n"
        "m = [math.sin(a)/s, math.cos(a)/s, -math.cos(a)/s, math.sin(a)/s]\n"
        "def repere(pts):\n"
        "    g = affine_transform(MultiPoint(pts), [m[0], m[1], m[2], m[3], -(m[0]*ox + m[1]*oy), -(m[2]*ox + m[3]*oy)])\n"
        "    return [(p.x, p.y) for p in g.geoms]\n"
        "avant = next(iter(ezdxf.readfile(sys.argv[1]).modelspace().query('IMAGE')))\n"
        "apres = next(iter(ezdxf.readfile(sys.argv[2]).modelspace().query('IMAGE')))\n"
        "o, u, v = avant.dxf.insert, avant.dxf.u_pixel, avant.dxf.v_pixel\n"
        "(po, pu, pv) = repere([(o.x, o.y), (o.x + u.x, o.y + u.y), (o.x + v.x, o.y + v.y)])\n"
        "att = [po[0], po[1], pu[0] - po[0], pu[1] - po[1], pv[0] - po[0], pv[1] - po[1]]\n"
        "lu = [apres.dxf.insert.x, apres.dxf.insert.y, apres.dxf.u_pixel.x, apres.dxf.u_pixel.y,\n"
        "      apres.dxf.v_pixel.x, apres.dxf.v_pixel.y]\n"
        "print(max(abs(x - y) for x, y in zip(att, lu)), ' '.join('%.9f' % x for x in lu), '|',\n"
        "      ' '.join('%.9f' % x for x in att))\n");
    const std::string ecart =
        tavik::test::runProgram({"/usr/bin/python3", racine + "/compare.py", racine + "/image.dxf", racine + "/sortie.dxf"}, &rc);
    ASSERT_EQ(rc, 0) << ecart;
    // The first number printed is the largest gap among the six coordinates. The values after it
    // are there for the failure message.
    double e = 1;
    std::istringstream l(ecart);
    l.imbue(std::locale::classic());
    ASSERT_TRUE(l >> e) << ecart;
    EXPECT_LT(e, 1e-9) << ecart;  // drawing units
}

TEST(PolyLisp, SpatialModeCommand)
{
    // An empty line in the script is an Enter, which takes the default shown in the prompt. The
    // last call answers U and selects everything, which takes the frame off r; its normal
    // (0.48,0.6,0.64) is printed before and after to show it.
    const std::string out = console("espace.scr", std::string(kDebut) +
        "(prin1 (list \"AVANT\" (assoc 210 (entget r))))\n"
        "SP3DSPACE\n\n"
        "SP3DSPACE\nN\n"
        "SP3DSPACE\n\n"
        "SP3DSPACE\nU\n_all\n\n"
        "(prin1 (list \"APRES\" (assoc 210 (entget r)) (cdr (assoc 10 (S_VGET (S_ENTNEXT r))))))\n"
        "(prin1 \"FIN\")\n");
    const size_t on = out.find("Saisie mode spatial ON");
    const size_t n = out.find("< N >");
    // Checked apart from the order below, because npos is the largest value and would satisfy the
    // comparison on its own.
    EXPECT_NE(on, std::string::npos) << out;
    EXPECT_NE(out.find("< O >"), std::string::npos) << out;
    EXPECT_NE(n, std::string::npos) << out;
    EXPECT_LT(on, n);
    // The search starts at the first "< N >" prompt, so OFF has to come after it.
    EXPECT_NE(out.find("Saisie mode spatial OFF", n), std::string::npos) << out;
    EXPECT_NE(out.find("(\"AVANT\" (210 0.48 0.6 0.64))"), std::string::npos) << out;
    // Group 210 is gone with the frame. The text stops at nil, leaving the position of the first
    // vertex open.
    EXPECT_NE(out.find("(\"APRES\" nil"), std::string::npos) << out;
    EXPECT_NE(out.find("Entites 'TAVIKPOLY/QUORZPOLY'"), std::string::npos) << out;
    EXPECT_NE(out.find("\"FIN\""), std::string::npos) << out;
}

TEST(PolyLisp, CourtyardsAndSmoothingFromLisp)
{
    // list evaluates its arguments from left to right, so pts and the group 70 read the polyline
    // after the function named before them has changed it. L-1 likewise works on what L6 left in
    // f.
    const std::string out = console("ebati.scr", std::string(kDebut) +
        "(defun pts (e / x l) (setq x (S_ENTNEXT e)) (while (S_VGET x) (setq l (cons (cdr (assoc 10 (S_VGET x))) l) x (S_VNEXT x))) (reverse l))\n"
        "(setq e (entmakex '((0 . \"TAVIKPOLY\") (100 . \"AcDbEntity\") (100 . \"tavik_poly\"))))\n"
        "(S_VADD (list (cons -1 e) '(10 0.0 0.0 0.0) '(10 10.0 0.0 0.0) '(10 10.0 10.0 0.0) '(10 0.0 10.0 0.0)))\n"
        "(prin1 (list \"EB\" (S_EBATI e 1) (pts e) (assoc 70 (entget e))))\n"
        "(setq f (entmakex '((0 . \"TAVIKPOLY\") (100 . \"AcDbEntity\") (100 . \"tavik_poly\"))))\n"
        "(S_VADD (list (cons -1 f) '(10 0.0 0.0 0.0) '(10 10.0 0.0 0.0) '(10 20.0 5.0 0.0) '(10 30.0 0.0 0.0)))\n"
        "(prin1 (list \"L6\" (S_POLYLISS f 6 0.0) (length (pts f))))\n"
        "(prin1 (list \"L-1\" (S_POLYLISS f -1) (pts f) (mapcar '(lambda (x) (cdr (assoc 42 (S_VGET x)))) (list (S_ENTNEXT f) (S_VTAIL f)))))\n"
        "(prin1 (list \"LX\" (S_POLYLISS (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))) (S_POLYLISS f 12.5 0)))\n"
        "(prin1 \"FIN\")\n");
    // S_EBATI keeps the first corner and turns the others round, (10,0) going from second place to
    // last. L6 adds one soft vertex to each of the three segments, 4 + 3 = 7 points, and L-1
    // brings back the four originals with bulge 0 at both ends. In LX a line gives nil, and 12.5
    // on f gives 0.
    verifie(out, {
        // A lone counter-clockwise square: clockwise and closed, answer 0.
        {"ebati", "(\"EB\" 0 ((0.0 0.0 0.0) (0.0 10.0 0.0) (10.0 10.0 0.0) (10.0 0.0 0.0)) (70 . 1))"},
        {"soft vertices in", "(\"L6\" 3 7)"},
        {"soft vertices out", "(\"L-1\" 3 ((0.0 0.0 0.0) (10.0 0.0 0.0) (20.0 5.0 0.0) (30.0 0.0 0.0)) (0.0 0.0))"},
        {"not a polyline, value first", "(\"LX\" nil 0)"},
        {"end", "\"FIN\""},
    });
}

}  // namespace
