// The LISP entity-record functions through the console host: each row's
// result and printed lines.
#include <gtest/gtest.h>

#include <string>

#include "wyn/tests/B2cAides.h"

namespace {

using wyntest::tag;

struct Cas {
    const char* nom;
    const char* attendu;
};

TEST(LispEntites, RowsAndTheirLines)
{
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
    const Cas cas[] = {{"R10", "(10 1.0 2.0 3.0)"}, {"R8", "(8 . \"ROUTE\")"},
                       {"P0", "T"},                {"P5", "nil"},               {"N0", "T"},
                       {"N1", "T"},                {"N7", "7"},                 {"N9", "9"},
                       {"LD", "nil"},              {"Q", "\"entite normale \\\"LINE\\\"\""},
                       {"QK", "1"},                {"Q0", "nil"},               {"QX", "nil"},
                       {"D", "1"},                 {"MK", "\"ROUTE\""},       {"MK0", "nil"},                 {"QD", "nil"},               {"VIVANT", "1"}};
    for (const Cas& c : cas) EXPECT_EQ(tag(out, c.nom), c.attendu) << c.nom;
    EXPECT_NE(out.find("CE N'EST PAS UNE LISTE"), std::string::npos);
    EXPECT_EQ(wyntest::occurrences(out, "ERREUR : adresse inconnue"), 3);
}

// The area of the 10 m square and the perimeter in USERR1.
TEST(LispEntites, SquareArea)
{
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

}  // namespace
