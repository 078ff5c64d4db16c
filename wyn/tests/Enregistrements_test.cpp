// The BASIC entity-record functions through the console host and
// basicrun, against bytes built by Python's struct.
#include <gtest/gtest.h>

#include <string>

#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::Script;
using b2ctest::cle;
using b2ctest::tour;

// EINIT by kind and type; EADD before the SEQEND; EPOS along the chain and
// to the polyline's ends; EMAJ -2 closing by dropping the repeated vertex.
TEST(Enregistrements, RecordsMadeWalkedAndCompleted)
{
    Script s;
    const int ligne = s("EINIT 1");
    const int poly = s("EINIT 1008");
    s("EINIT 3000");
    s("EREAD 0 " + Script::cle(poly));
    int v[4];
    const char* pts[4] = {"f:0 f:0 f:0", "f:10 f:0 f:0", "f:10 f:10 f:0", "f:0 f:0 f:0"};
    for (int i = 0; i < 3; ++i) {
        v[i] = s("EADD 2009 " + Script::cle(poly));
        s("EWRITE 10 " + Script::cle(v[i]) + " " + pts[i]);
    }
    s("EMAJ 0 " + Script::cle(poly));  // the SEQEND; open: 0
    v[3] = s("EADD 2009 " + Script::cle(poly));
    s("EWRITE 10 " + Script::cle(v[3]) + " " + pts[3]);
    s("EPOS 1 " + Script::cle(v[2]));     // the fourth vertex, before the SEQEND
    s("EPOS 2 " + Script::cle(v[0]));     // the third record from the first vertex
    s("EPOS -100 " + Script::cle(v[1]));  // the last vertex
    s("EPOS -101 " + Script::cle(v[2]));
    s("EPOS 9 " + Script::cle(v[0]));
    s("EPOS 1 x:01");
    s("EMAJ -2 " + Script::cle(poly));
    s("EPOS -100 " + Script::cle(poly));
    s("EREAD 70 " + Script::cle(poly));
    s("EMAJ -2 " + Script::cle(v[0]));
    s("EMAJ -2 x:0102");
    s("EADD 2009 " + Script::cle(v[0]));  // not a main record: 0
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("EINIT", 0).statut, 1);
    EXPECT_EQ(t.appel("EINIT", 1).statut, 1);
    EXPECT_EQ(t.appel("EINIT", 2).statut, 0);
    EXPECT_EQ(t.appel("EREAD", 0).sortie, "504f4c594c494e4520");  // "POLYLINE " in 9 bytes
    EXPECT_EQ(t.appel("EADD", 0).statut, 2);
    EXPECT_EQ(t.appel("EMAJ", 0).statut, 0);
    EXPECT_EQ(cle(t.appel("EPOS", 0)), cle(t.appel("EADD", 3)));
    EXPECT_EQ(t.appel("EPOS", 1).statut, 2);
    EXPECT_EQ(cle(t.appel("EPOS", 1)), cle(t.appel("EADD", 2)));
    EXPECT_EQ(cle(t.appel("EPOS", 2)), cle(t.appel("EADD", 3)));
    EXPECT_EQ(cle(t.appel("EPOS", 3)), cle(t.appel("EADD", 0)));
    EXPECT_EQ(t.appel("EPOS", 4).statut, -1);
    EXPECT_EQ(t.appel("EPOS", 5).statut, -2);
    // Closed: the repeated last vertex gone, bit 0 of 70 set.
    EXPECT_EQ(t.appel("EMAJ", 1).statut, 1);
    EXPECT_EQ(cle(t.appel("EPOS", 6)), cle(t.appel("EADD", 2)));
    EXPECT_EQ(std::stoi(t.appel("EREAD", 1).sortie, nullptr, 16) & 1, 1);
    EXPECT_EQ(t.appel("EMAJ", 2).statut, -3);
    EXPECT_EQ(t.appel("EMAJ", 3).statut, -2);
    EXPECT_EQ(t.appel("EADD", 4).statut, 0);
}

// Values by group code: a layer name in 32 bytes, a key of the plug-in's
// extended data, group lists both ways, copies and swaps.
TEST(Enregistrements, ValuesListsAndCopies)
{
    Script s;
    const int e = s("EINIT 1001");
    s("EWRITE 10 " + Script::cle(e) + " f:1 f:2 f:3");
    s("EWRITE 11 " + Script::cle(e) + " f:4 f:5 f:6");
    s("EWRITE 8 " + Script::cle(e) + " \"ROUTE\"");
    s("EREAD 8 " + Script::cle(e));
    s("EWRITE 1001 " + Script::cle(e) + " \"WYN\"");
    s("EWRITE 1000 " + Script::cle(e) + " \"NUM$A12\"");
    s("EREAD 1000 " + Script::cle(e) + " \"NUM$\"");
    s("EREAD 1000 " + Script::cle(e) + " \"AUTRE$\"");
    const int f = s("EINIT 1001");
    s("EREAD 1000 " + Script::cle(f) + " \"NUM$\"");
    s("ELCOPY 1 " + Script::cle(e) + " \"10,11|8\"");
    s("ECOPY 0 " + Script::cle(e) + " " + Script::cle(f));
    s("EREAD 11 " + Script::cle(f));
    const int g = s("ECOPY 0 " + Script::cle(e));
    s("ECOPY 0 x:0102");
    s("ECOPY 0 " + Script::cle(e) + " x:0100000000000000");
    s("EWRITE 8 " + Script::cle(g) + " \"AUTRE\"");
    s("EPERMUTE 1 " + Script::cle(e) + " " + Script::cle(g));  // by content
    s("EREAD 8 " + Script::cle(e));
    s("XDTDEL 2 " + Script::cle(e) + " \"ABSENT\"");
    s("XDTDEL 2 " + Script::cle(g) + " \"WYN\"");
    s("EREAD 1000 " + Script::cle(g) + " \"NUM$\"");
    s("TRACEDEL 0 " + Script::cle(e));
    s("EIMP 7 " + Script::cle(e));
    s("EDEL 0 " + Script::cle(f));
    s("EREAD 8 " + Script::cle(f));
    s("ELCOPY 0 " + Script::cle(e) + " \"8\"");  // a misuse: the help, the end
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    const auto attendu = python("out('ROUTE', txt('ROUTE', 32))\n"
                                "out('AUTRE', txt('AUTRE', 32))\n"
                                "out('LISTE', liste(elem(10, dbl(1) + dbl(2) + dbl(3)), elem(11, dbl(4) + dbl(5) + dbl(6)),"
                                " elem(8, txt('ROUTE', 32))))\n"
                                "out('P11', dbl(4) + dbl(5) + dbl(6))\n");
    EXPECT_EQ(t.appel("EREAD", 0).statut, 32);
    EXPECT_EQ(t.appel("EREAD", 0).sortie, attendu.at("ROUTE"));
    EXPECT_EQ(t.appel("EREAD", 1).statut, 2);
    EXPECT_EQ(t.appel("EREAD", 1).sortie, "413132");  // "A12"
    EXPECT_EQ(t.appel("EREAD", 2).statut, -11);
    EXPECT_EQ(t.appel("EREAD", 3).statut, -10);
    EXPECT_EQ(t.appel("ELCOPY", 0).statut, 1);
    EXPECT_EQ(t.appel("ELCOPY", 0).sortie, attendu.at("LISTE"));
    EXPECT_EQ(t.appel("ECOPY", 0).statut, 1);
    EXPECT_EQ(cle(t.appel("ECOPY", 0)), cle(t.appel("EINIT", 1)));
    EXPECT_EQ(t.appel("EREAD", 4).sortie, attendu.at("P11"));
    EXPECT_EQ(t.appel("ECOPY", 1).statut, 1);  // a new record
    EXPECT_EQ(t.appel("ECOPY", 2).statut, -1);
    EXPECT_EQ(t.appel("ECOPY", 3).statut, -2);
    EXPECT_GT(t.appel("EPERMUTE").statut, 0);
    EXPECT_EQ(t.appel("EREAD", 5).sortie, attendu.at("AUTRE"));
    EXPECT_EQ(t.appel("XDTDEL", 0).statut, -1);
    EXPECT_EQ(t.appel("XDTDEL", 1).statut, 1);
    EXPECT_EQ(t.appel("EREAD", 6).statut, -10);
    EXPECT_EQ(t.appel("TRACEDEL").statut, 0);
    EXPECT_EQ(t.appel("EIMP").statut, 7);
    EXPECT_GT(t.appel("EDEL").statut, 0);
    EXPECT_EQ(t.appel("EREAD", 7).statut, 0);
    EXPECT_EQ(t.appel("ELCOPY", 1).statut, 0);
}

// A list written into a record by LECOPY (a code-800 key names it); the
// numbered records: EINIT -1 outside the list, EMEMINUM 5 twice from 0.
TEST(Enregistrements, ListsInAndRecordsKeptInMemory)
{
    const auto l = python("reste = elem(8, txt('CALQ ')) + elem(62, be16(3))\n"
                          "out('TETE', be16(4 + 12 + len(reste)) + b'\\xfe\\xfe' + be16(800) + be16(12))\n"
                          "out('RESTE', reste)\n"
                          "out('BORNES', struct.pack('<hh', 7000, 7000))\n");
    Script s;
    s("EMEMENUM 7000");
    const int a = s("EINIT 1001");
    const int hors = s("EINIT -1");
    s("EINIT 1005");
    s("EMEMLST 0 x:" + l.at("BORNES"));
    s("LECOPY 1 x:" + l.at("TETE") + " " + Script::cle(a) + " x:" + l.at("RESTE"));
    s("EREAD 8 " + Script::cle(a));
    s("EREAD 62 " + Script::cle(a));
    s("LECOPY 1 x:" + l.at("TETE") + " x:0100000000000000 x:" + l.at("RESTE"));
    s("EMEMVIDE 7000");
    s("EMEMLST 7000");
    s("EMEMVIDE 0 w:10 w:3");
    s("EMEMENUM 0");
    s("EMEMINUM 5");
    s("EMEMINUM 5");
    s("EMEMENUM 1000");
    s("EDEL " + Script::cle(hors));  // a record outside the list is the program's to free
    s("LECOPY 0 x:" + l.at("TETE"));  // a misuse: the help, the end
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("EMEMLST", 0).statut, 2);
    EXPECT_EQ(t.appel("EMEMLST", 0).sortie, cle(t.appel("EINIT", 0)) + cle(t.appel("EINIT", 2)));
    EXPECT_EQ(t.appel("LECOPY", 0).statut, 2);
    EXPECT_EQ(t.appel("EREAD", 0).sortie.substr(0, 8), "43414c51");
    EXPECT_EQ(t.appel("EREAD", 1).sortie, "0003");
    EXPECT_EQ(t.appel("LECOPY", 1).statut, 0);  // a bad key first: minus 0 values
    EXPECT_EQ(t.appel("EMEMVIDE", 0).statut, 2);
    EXPECT_EQ(t.appel("EMEMLST", 1).statut, 0);
    EXPECT_EQ(t.appel("EMEMVIDE", 1).statut, -1);
    EXPECT_EQ(t.appel("EMEMINUM", 0).statut, 5);
    EXPECT_EQ(t.appel("EMEMINUM", 1).statut, 10);
    EXPECT_EQ(t.appel("LECOPY", 2).statut, 0);
}

}  // namespace
