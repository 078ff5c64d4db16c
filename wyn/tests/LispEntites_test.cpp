// The LISP entity-record functions through the console host: each row's
// result and printed lines.
#include <gtest/gtest.h>

#include <string>

#include "wyn/tests/B2cAides.h"

namespace {

using wyntest::tag;

// Runs LISP scripts about entity records in the console host and compares what they print. Each
// test builds one script in which (tag "NAME" value) prints a value under a name, runs it whole
// after kTag, then looks the values up by name. The lines of a script share their variables and
// the drawing, so their order matters: a record is made before it is moved, written back or
// deleted. Cas pairs a tag name with the text expected for it.
struct Cas {
    const char* nom;
    // The value as LISP prints it: strings keep their quotes and escapes, reals their decimal
    // part.
    const char* attendu;
};

TEST(LispEntites, RowsAndTheirLines)
{
    // The counter rows depend on each other: S_EMEMENUM 7 gives 7, then S_EMEMINUM 2 gives 7 + 2 =
    // 9. S_EDEL comes after the rows that use r, and QD then expects nil for the deleted record.
    // VIVANT stands last to show that the host still evaluates after the bad addresses and the
    // deletion.
    const std::string script =
        "(setq l (entmakex '((0 . \"LINE\") (8 . \"ROUTE\") (10 1.0 2.0 3.0) (11 4.0 5.0 6.0))))\n"
        "(setq r (S_AGETES l))\n"
        "(tag \"R10\" (S_EREAD 10 r))\n"
        "(tag \"R8\" (S_EREAD 8 r))\n"
        "(tag \"P0\" (eq (S_EPOS r 0) r))\n"
        "(tag \"P5\" (S_EPOS r 5))\n"
        "(setq n (S_EMEMENUM))\n"
        "(tag \"N0\" (= (S_EMEMINUM) n))\n"
        "(tag \"N1\" (= (S_EMEMENUM) n))\n"
        "(tag \"N7\" (S_EMEMENUM 7))\n"
        "(tag \"N9\" (S_EMEMINUM 2))\n"
        "(tag \"LD\" (S_LDEL r))\n"
        "(setq q (S_QUOI r))\n"
        "(tag \"Q\" (cadr q))\n"
        "(tag \"QK\" (nth 3 q))\n"
        "(tag \"Q0\" (S_QUOI 0.0))\n"
        "(tag \"QX\" (S_QUOI 123456789.0))\n"
        "(tag \"RIEN\" (S_RIEN))\n"
        "(setq m (S_EMAKE r))\n"
        "(tag \"MK\" (cdr (assoc 8 (entget m))))\n"
        "(tag \"MK0\" (S_EMAKE 3))\n"
        "(tag \"D\" (S_EDEL r))\n"
        "(tag \"QD\" (S_QUOI r))\n"
        "(tag \"VIVANT\" 1)\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // Rows are looked up by name, so their order here is free: D stands before MK although the
    // script runs S_EMAKE first.
    const Cas cas[] = {{"R10", "(10 1.0 2.0 3.0)"}, {"R8", "(8 . \"ROUTE\")"},
                       {"P0", "T"},                {"P5", "nil"},               {"N0", "T"},
                       {"N1", "T"},                {"N7", "7"},                 {"N9", "9"},
                       {"LD", "nil"},              {"Q", "\"entite normale \\\"LINE\\\"\""},
                       {"QK", "1"},                {"Q0", "nil"},               {"QX", "nil"},
                       {"D", "1"},                 {"MK", "\"ROUTE\""},       {"MK0", "nil"},                 {"QD", "nil"},               {"VIVANT", "1"}};
    for (const Cas& c : cas) EXPECT_EQ(tag(out, c.nom), c.attendu) << c.nom;
    EXPECT_NE(out.find("CE N'EST PAS UNE LISTE"), std::string::npos);
    // The count covers the whole output. Three S_QUOI rows give nil: 0.0, 123456789.0 and r once
    // deleted. One more message from another row would fail the test too.
    EXPECT_EQ(wyntest::occurrences(out, "ERREUR : adresse inconnue"), 3);
}

// The area of the 10 m square and the perimeter in USERR1.
TEST(LispEntites, SquareArea)
{
    // The closing flag (70 . 1) stands in for a repeated first vertex, so the side from the fourth
    // vertex back to the first must be counted: 4 x 10 = 40, where an open outline would give 30.
    // USERR1 is read after S_ESUP.
    const std::string script =
        "(setq p (entmakex '((0 . \"POLYLINE\") (66 . 1) (70 . 1))))\n"
        "(foreach pt '((0.0 0.0 0.0) (0.0 10.0 0.0) (10.0 10.0 0.0) (10.0 0.0 0.0))\n"
        "  (entmakex (list '(0 . \"VERTEX\") (cons 10 pt))))\n"
        "(entmakex '((0 . \"SEQEND\")))\n"
        "(setq r (S_AGETES (entlast)))\n"
        "(tag \"S\" (S_ESUP r))\n"
        "(tag \"U\" (getvar \"USERR1\"))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "S"), "100.0");
    EXPECT_EQ(tag(out, "U"), "40.0");
}

// Moving a record and writing it back to its drawing entity, alone or
// with its vertices.
TEST(LispEntites, MoveAndWriteBack)
{
    // The record is a copy: AVANT still reads 1, 2, 3 in the drawing after the move, and APRES
    // changes once S_EMOD has run, the end going from 4, 5, 6 to 14, 25, 6.5. The polyline is read
    // again into q2 so that SV shows the drawing and not the moved record q; its positions 1 and 3
    // are the vertices (0, 0) and (10, 10), each shifted by 1.
    const std::string script =
        "(setq l (entmakex '((0 . \"LINE\") (10 1.0 2.0 3.0) (11 4.0 5.0 6.0))))\n"
        "(setq r (S_AGETES l))\n"
        "(tag \"DEP\" (S_EDEPLACE r 10.0 20.0 0.5))\n"
        "(tag \"R10\" (S_EREAD 10 r))\n"
        "(tag \"AVANT\" (cdr (assoc 10 (entget l))))\n"
        "(tag \"MOD\" (eq (S_EMOD r) r))\n"
        "(tag \"APRES\" (list (cdr (assoc 10 (entget l))) (cdr (assoc 11 (entget l)))))\n"
        "(tag \"MODX\" (S_EMOD 3))\n"
        "(setq p (S_EMAKE (S_POLYPTL '(0.0 0.0) '(10.0 0.0) '(10.0 10.0))))\n"
        "(setq q (S_AGETES p))\n"
        "(S_EDEPLACE q 1.0 1.0 0.0)\n"
        "(tag \"SMOD\" (eq (S_ESMOD q) q))\n"
        "(setq q2 (S_AGETES p))\n"
        "(tag \"SV\" (list (S_EREAD 10 (S_EPOS q2 1)) (S_EREAD 10 (S_EPOS q2 3))))\n"
        "(tag \"DEPX\" (S_EDEPLACE q 1.0 1.0))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    const Cas cas[] = {{"R10", "(10 11.0 22.0 3.5)"},
                       {"AVANT", "(1.0 2.0 3.0)"},
                       {"MOD", "T"},
                       {"APRES", "((11.0 22.0 3.5) (14.0 25.0 6.5))"},
                       {"MODX", "nil"},
                       {"SMOD", "T"},
                       {"SV", "((10 1.0 1.0 0.0) (10 11.0 11.0 0.0))"},
                       {"DEPX", "nil"}};
    for (const Cas& c : cas) EXPECT_EQ(tag(out, c.nom), c.attendu) << c.nom;
    EXPECT_NE(tag(out, "DEP"), "nil");
}

// The surface, length and value attributes from three reals or from a
// polyline record; the ALTI attribute from the insert's height.
TEST(LispEntites, AreaAndHeightAttributes)
{
    // The function att walks from the insert over its ATTRIB entities and stops at the first
    // entity of another type. It gives the text of the attribute with the wanted tag, or nil.
    const std::string script =
        "(entmake '((0 . \"BLOCK\") (2 . \"B\") (70 . 2) (10 0.0 0.0 0.0)))\n"
        "(entmake '((0 . \"ATTDEF\") (10 0.0 0.0 0.0) (40 . 1.0) (1 . \"S=0\") (3 . \"p\") (2 . \"SUR\") (70 . 0)))\n"
        "(entmake '((0 . \"ATTDEF\") (10 0.0 2.0 0.0) (40 . 1.0) (1 . \"Z=0.00\") (3 . \"p\") (2 . \"ALTI\") (70 . 0)))\n"
        "(entmake '((0 . \"ENDBLK\")))\n"
        "(entmake '((0 . \"INSERT\") (2 . \"B\") (66 . 1) (10 5.0 5.0 12.5)))\n"
        "(entmake '((0 . \"ATTRIB\") (10 5.0 5.0 12.5) (40 . 1.0) (1 . \"S=0\") (2 . \"SUR\") (70 . 0)))\n"
        "(entmake '((0 . \"ATTRIB\") (10 5.0 7.0 12.5) (40 . 1.0) (1 . \"Z=0.00\") (2 . \"ALTI\") (70 . 0)))\n"
        "(entmake '((0 . \"SEQEND\")))\n"
        "(setq ins (entlast))\n"
        "(defun att (e tg / v r) (setq v (entnext e))"
        " (while v (if (equal (cdr (assoc 2 (entget v))) tg) (setq r (cdr (assoc 1 (entget v)))))"
        " (setq v (if (equal (cdr (assoc 0 (entget v))) \"ATTRIB\") (entnext v)))) r)\n"
        "(tag \"SLV\" (S_EMAJSLV ins 100.0 40.0 0.0))\n"
        "(tag \"SUR\" (att ins \"SUR\"))\n"
        "(setq c (S_POLYPTL '(0.0 0.0) '(0.0 20.0) '(10.0 20.0) '(10.0 0.0) '(0.0 0.0)))\n"
        "(tag \"SLVP\" (S_EMAJSLV ins c))\n"
        "(tag \"SURP\" (att ins \"SUR\"))\n"
        "(tag \"SLVX\" (S_EMAJSLV 3 c))\n"
        "(tag \"SLVY\" (S_EMAJSLV ins 1.0 2.0))\n"
        "(tag \"ALT\" (S_EMAJALTI 2 46 ins))\n"
        "(tag \"ALTV\" (att ins \"ALTI\"))\n"
        "(tag \"ALTX\" (S_EMAJALTI 2))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    // The new value replaces what follows the attribute's prefix: "S=0" becomes "S=100" from the
    // real, then "S=200" from the 10 x 20 polyline. The height 12.5 is written "12.50".
    const Cas cas[] = {{"SLV", "137"},    {"SUR", "\"S=100\""}, {"SLVP", "1"},          {"SURP", "\"S=200\""},
                       {"SLVX", "nil"},   {"SLVY", "nil"},      {"ALT", "1"},           {"ALTV", "\"Z=12.50\""},
                       {"ALTX", "nil"}};
    for (const Cas& c : cas) EXPECT_EQ(tag(out, c.nom), c.attendu) << c.nom;
    // SLVX and SLVY both give nil, yet the message about the first argument is expected once.
    EXPECT_EQ(wyntest::occurrences(out, "emajslv ->1er = SSNAME )"), 1);
}

}  // namespace
