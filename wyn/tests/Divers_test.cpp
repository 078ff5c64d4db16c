// The BASIC mesh and contour front ends (their calls recorded by the test
// plug-in's terrain recorder), dynamic variables, redirection and the
// small functions, through the console host and basicrun.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "wyn/tests/B2cAides.h"

namespace {

std::string octets(const std::string& hex)
{
    std::string o;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) o += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return o;
}

TEST(Divers, MeshFrontEndsVariablesAndSmallFunctions)
{
    const b2ctest::Tour t = b2ctest::tour(
        "BASEINIT 0\n"                                                    // 1
        "PRJINIT 2 \"Base\"\n"                                            // 2
        "VCINIT 1 \"L|*|1\"\n"                                            // 3
        "3DVCMAIL 0 r:3:0:8 f:1.5 f:2.5\n"                                // 4
        "3DVCMAIL 3112 r:3:0:8 f:1.5 f:2.5 \" TIN    \" f:0.5 f:0.02\n"   // 5
        "3DVCMAIL 0 r:3:0:8\n"                                            // 6
        "3DZFACE 0 r:3:0:8 f:10 f:20\n"                                   // 7
        "IOREDIR 409855\n"                                                // 8
        "CRBMAKE 0 r:3:0:8 f:0 f:0\n"                                     // 9
        "IOREDIR 409600\n"                                                // 10
        "BVWRITE 0 \"nom=ABCD\"\n"                                        // 11
        "BVREAD 0 \"NOM\"\n"                                              // 12
        "BVREAD 0 \"nom\"\n"                                              // 13
        "BVWRITE 0 \"NOM\"\n"                                             // 14
        "BVREAD 0 \"NOM\"\n"                                              // 15
        "BVWRITE -1 \"X=1\"\n"                                            // 16
        "BVWRITE 3 \"V=abcdef\"\n"                                        // 17
        "BVREAD 0 \"V\"\n"                                                // 18
        "DLISTFIC 1 \"$L_FICH\"\n"                                        // 19
        "FXN 5\n"                                                         // 20
        "CPOS 0\n"                                                        // 21
        "WYN 0\n"                                                         // 22
        "TESTASC 0 \"ABC;A*\"\n"                                          // 23
        "TESTASC 0 \"AB\"\n"                                              // 24
        "TBVINIT 4 \"VARS\"\n"                                            // 25
        "TBVWRITE 0 r:25:0:8 \"A=xy\"\n"                                  // 26
        "TBVREAD 0 r:25:0:8 \"A\"\n"                                      // 27
        "TBVLISTE 0 r:25:0:8\n"                                           // 28
        "TBVDEL 0 r:25:0:8\n"                                             // 29
        "TBVREAD 0 r:25:0:8 \"A\"\n"                                      // 30
        "BVDEL 0\n"                                                       // 31
        "CMOVE 0 \"12345\"\n"                                             // 32
        "EINIT 1008\n"                                                   // 33
        "3DEPOSE 0 r:3:0:8 r:33:0:8\n"                                   // 34
        "3DEPOSE 1 r:3:0:8 r:33:0:8\n"                                   // 35
        "RETACAD 0\n",
        "(tstterrain 1)(tstzfaces 2 -9999)(S_B2C)(tstterrain 0)\n");
    SCOPED_TRACE(t.console + t.lignes);
    ASSERT_GE(t.appels.size(), 32u);
    // Line numbers start at 1 and the vector at 0. at() throws on a missing line instead of
    // reading past the end.
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    auto sortie = [&](int ligne) { return octets(t.appels.at(static_cast<size_t>(ligne - 1)).sortie); };
    // Mode 2, the second flag on, the first off, 50 passes, 1 m and 0.02 m.
    EXPECT_EQ(statut(4), 1);
    EXPECT_EQ(sortie(4), sortie(3));
    // Lengths are recorded in ten-thousandths: 1 m is 10000 and 0.02 m is 200. The 1.5 and 2.5
    // pass unchanged, and without a name in the call LPENTE is used.
    EXPECT_NE(t.console.find("TERRAIN maille_calcule L 1.5 2 1 0 50 2.5 0 10000 200 'LPENTE'"), std::string::npos);
    // 3112: 3 passes, the first flag set, the second cleared, mode 1.
    EXPECT_NE(t.console.find("TERRAIN maille_calcule L 1.5 1 0 1 3 2.5 0 5000 200 'TIN'"), std::string::npos);
    EXPECT_EQ(statut(6), -1);
    EXPECT_EQ(statut(7), 0);
    EXPECT_EQ(sortie(7), "");
    EXPECT_EQ(statut(8), 1);
    EXPECT_EQ(statut(9), -2);
    // The status -2 comes from the front end itself, as no crb_cree line means that the engine was
    // not called.
    EXPECT_EQ(t.console.find("TERRAIN crb_cree"), std::string::npos);
    EXPECT_GT(statut(11), 0);
    EXPECT_EQ(statut(12), 5);
    // The status counts the ending zero byte, 4 letters and 1 making 5. The explicit length is
    // needed because a std::string made from the literal alone would stop at that byte.
    EXPECT_EQ(sortie(12), std::string("ABCD\0", 5));
    EXPECT_EQ(statut(13), -2);  // names are read as given
    EXPECT_EQ(statut(14), 0);
    EXPECT_EQ(statut(15), -2);
    EXPECT_EQ(statut(16), -3);
    EXPECT_EQ(statut(18), 3);
    EXPECT_EQ(sortie(18), "abc");
    EXPECT_EQ(statut(19), 7);
    EXPECT_EQ(statut(20), 0);
    EXPECT_EQ(statut(21), 1);
    EXPECT_EQ(sortie(21), std::string(5, '\0'));
    EXPECT_EQ(statut(22), 0);
    EXPECT_NE(t.console.find("Fonction de test"), std::string::npos);
    EXPECT_EQ(statut(23), 1);
    EXPECT_EQ(statut(24), -2);
    EXPECT_EQ(statut(25), 4);
    EXPECT_GT(statut(26), 0);
    EXPECT_EQ(statut(27), 3);
    EXPECT_EQ(sortie(27), std::string("xy\0", 3));
    EXPECT_EQ(statut(28), 1);
    EXPECT_EQ(statut(29), 1);
    // After TBVDEL the table itself is gone, and the read answers -4, not the -2 of a missing
    // variable.
    EXPECT_EQ(statut(30), -4);
    EXPECT_EQ(statut(31), 1);
    EXPECT_EQ(statut(32), 1);
    // Draping inserts the vertices where the faces cut the polyline; any
    // status but 1 sets the option.
    EXPECT_NE(t.console.find("TERRAIN poly_pose #1 L 1 1"), std::string::npos);
    EXPECT_NE(t.console.find("TERRAIN poly_pose #1 L 0 1"), std::string::npos);
}


// BTOE copies a zone packed by Python's struct into an entity record, read
// back by EREAD; ETOB answers the engine's -2 (no zone is written) and
// writes nothing; a wrong marker and a short zone are refused.
TEST(Divers, ZoneIntoEntityRecord)
{
    // BTOE's zone is 486 bytes and is passed in three parts: 89 bytes of T, the 8 bytes that
    // designate the entity, then 389 of Q, so 89 + 8 + 389 = 486. Q packs 124 bytes and is filled
    // up with zeros. The "<" in the formats turns off alignment, without which the offsets would
    // move.
    const auto z = b2ctest::python(
        "def zone(marque0=0):\n"
        "    t = struct.pack('<BB8s8s8s8sbbbb10xbb39x', 5, 4, b'ROUTE   ', b'STANDARD', b'        ', b'AXE  X  ',\n"
        "                    0, 0, 2, 0, 1, 0)\n"
        "    q = struct.pack('<2xB5B4x3d3d4d4d', 255, marque0, 0, 0, 0, 0, 1.5, 2.5, 3.5, 4, 5, 6,\n"
        "                    2.25, 0.8, 0, 0, 50.0, 10.0, 0.5, 7.0)\n"
        "    return t, q + bytes(486 - 97 - len(q))\n"
        "t, q = zone()\n"
        "out('T', t)\nout('Q', q)\n"
        "out('QX', zone(1)[1])\n"
        "out('P10', dbl(1.5) + dbl(2.5) + dbl(3.5))\n"
        "out('A50', dbl(50.0))\n"
        "out('A51', dbl(-10.0))\n"
        "out('R40', dbl(2.25))\n"
        "out('C39', dbl(7.0))\n");
    // Two hexadecimal digits for each byte; a format edited to another size stops here, before it
    // can be mistaken for an error of BTOE.
    ASSERT_EQ(z.at("T").size(), 2u * 89);
    ASSERT_EQ(z.at("Q").size(), 2u * (486 - 97));
    const std::string k = " r:1:0:8 ";
    const b2ctest::Tour t = b2ctest::tour(
        "EINIT 1\n"                                                       // 1
        "ETOB 0" + k + "\n"                                                // 2
        "ETOB 0 x:0102\n"                                                 // 3
        "BTOE 0 x:" + z.at("T") + k + "x:" + z.at("Q") + "\n"              // 4
        "EREAD 0" + k + "\n"                                               // 5
        "EREAD 8" + k + "\n"                                               // 6
        "EREAD 6" + k + "\n"                                               // 7
        "EREAD 10" + k + "\n"                                              // 8
        "EREAD 50" + k + "\n"                                              // 9
        "EREAD 51" + k + "\n"                                              // 10
        "EREAD 40" + k + "\n"                                              // 11
        "EREAD 39" + k + "\n"                                              // 12
        "EREAD 62" + k + "\n"                                              // 13
        "BTOE 0 x:" + z.at("T") + k + "x:" + z.at("QX") + "\n"             // 14
        "BTOE 0 x:" + z.at("T") + "\n"                                    // 15
        "RETACAD 0\n",
        "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    ASSERT_GE(t.appels.size(), 15u);
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    // Left in hexadecimal here, to be compared directly with the doubles packed by Python; only
    // the text fields go through octets().
    auto sortie = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).sortie; };
    EXPECT_EQ(statut(2), -2);
    EXPECT_EQ(sortie(2), "");
    EXPECT_EQ(statut(3), -3);
    EXPECT_EQ(statut(4), 1);
    EXPECT_EQ(octets(sortie(5)).substr(0, 4), "TEXT");
    // The 8-byte field of the zone comes back as a name of 32 characters filled with blanks: 5
    // letters and 27 blanks.
    EXPECT_EQ(octets(sortie(6)), "ROUTE" + std::string(27, ' '));
    EXPECT_EQ(octets(sortie(7)), "AXE" + std::string(29, ' '));  // a blank ends a name
    EXPECT_EQ(sortie(8), z.at("P10"));
    // The orientation comes back in grads; 51 with the frame's grads sign.
    EXPECT_EQ(sortie(9), z.at("A50"));
    // Packed as 10.0 and read back as -10.0: the sign is turned over on the way into the record.
    EXPECT_EQ(sortie(10), z.at("A51"));
    EXPECT_EQ(sortie(11), z.at("R40"));
    EXPECT_EQ(sortie(12), z.at("C39"));
    EXPECT_EQ(sortie(13), "0004");
    // QX differs from Q in one byte only, the one after the 255, which is 1 instead of 0.
    EXPECT_EQ(statut(14), -1);
    EXPECT_EQ(statut(15), -3);
}


// COURBES hands the contour engine the spacing, the module's definition (made
// by the engine beside the recorder), no selection filter and the real at
// 16 truncated as its edge mode.
TEST(Divers, ContourFrontEndArguments)
{
    const b2ctest::Tour t = b2ctest::tour(
        "RIEN 0\n"                                               // 1
        "BASEINIT 0\n"                                           // 2
        "PRJINIT 2 \"Base\"\n"                                   // 3
        "VCINIT 1 \"L|*|1\"\n"                                   // 4
        "COURBES 0 r:4:0:8 f:2.5 f:7.9\n"                        // 5
        "RETACAD 0\n",
        "(tstterrain 1)(tag \"D\" (tstcrbbasic \"1,CRB\"))(S_B2C)(tstterrain 0)\n");
    SCOPED_TRACE(t.console + t.lignes);
    ASSERT_EQ(t.tag("D"), "1");
    // The position is checked before the text is cut, since adding to npos would give a
    // meaningless offset.
    const size_t crb = t.console.find("TERRAIN crb_calcule L 2.5 ");
    ASSERT_NE(crb, std::string::npos);
    // 26 is the length of the text searched for, up to its last blank, so the stream starts at the
    // first field after the 2.5 and ends with that console line.
    std::istringstream champs(t.console.substr(crb + 26, t.console.find('\n', crb) - crb - 26));
    // The filter starts at -1 because 0 is the value expected: a field absent from the line leaves
    // -1 and fails the check.
    double pas = 0, nombre = 0, filtre = -1, aretes = -1;
    champs >> pas >> nombre >> filtre >> aretes;
    EXPECT_EQ(pas, 1);
    EXPECT_EQ(nombre, 1);
    EXPECT_EQ(filtre, 0);
    // 7.9 becomes 7: the fraction is dropped, where rounding would give 8.
    EXPECT_EQ(aretes, 7);
}

}  // namespace
