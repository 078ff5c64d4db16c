// The numbered files of BASIC programs through the console host and
// basicrun: the opening modes, positions given back to FSEEK, lines, reads,
// the close of every number and the devices of the allow list; the
// outputs against Python's struct, the files as Python reads them.
#include <gtest/gtest.h>

#include <string>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;

// The script is one sequence on shared file numbers: each call depends on the opens, seeks and
// closes before it. The results are then looked up by the call numbers written beside the lines,
// so adding a line shifts the later ones.
TEST(Fichiers, ModesPositionsLinesAndDevices)
{
    const std::string d = b2ctest::dossierTest();
    std::string long_;
    // Byte i has the value i, so the first 100 include a zero, line ends and control characters; a
    // read that stopped at or translated one of them would not return the 100 bytes expected.
    for (int i = 0; i < 250; ++i) long_ += static_cast<char>(i);
    ASSERT_TRUE(sys::replaceFile(d + "\\dix.bin", "0123456789"));
    ASSERT_TRUE(sys::replaceFile(d + "\\vieux.bin", "ancien contenu"));
    ASSERT_TRUE(sys::replaceFile(d + "\\lignes.txt", "AB\r\n\r\nCD"));
    ASSERT_TRUE(sys::replaceFile(d + "\\long.bin", long_));
    ASSERT_TRUE(sys::replaceFile(d + "\\disque.img", "0000000000"));
    // The entry has blanks around the separator and the file name in capitals, while the script
    // opens disque.img: the list has to match in spite of both. long.bin is absent from it and is
    // refused with 0.
    ASSERT_EQ(sets_ini("tavik", "BASIC2C", "L", "Peripheriques", (" C:\\AUTRE ; " + d + "\\DISQUE.IMG").c_str()), 1);
    const std::string f = "\"" + d + "\\";
    // The thousands of FOPEN's argument are the mode and the rest the file number: 2005 appends to
    // file 5, 1003 empties and writes file 3, 4 reads file 4, 3009 opens a device as file 9. r:2
    // hands the output of call 2 back to FSEEK, and x: gives the position's bytes directly. FCLOSE
    // -11 closes all the files, so the calls on 5 after it fail.
    const b2ctest::Tour t = b2ctest::tour("FOPEN 2005 " + f + "dix.bin\"\n"   // 1
                                          "FTELL 5\n"                             // 2
                                          "FSEEK 5 r:2\n"                         // 3
                                          "FWRITE 5 \"ab\"\n"                     // 4
                                          "FOPEN 2006 " + f + "neuf.bin\"\n"     // 5
                                          "FWRITE 6 \"xy\"\n"                     // 6
                                          "FOPEN 1003 " + f + "vieux.bin\"\n"    // 7
                                          "FWRITE 3 \"z\"\n"                      // 8
                                          "FOPEN 51 " + f + "a.bin\"\n"          // 9
                                          "FOPEN 1051 " + f + "b.bin\"\n"        // 10
                                          "FOPEN 4 " + f + "lignes.txt\"\n"      // 11
                                          "FLINPUT -4 cap=8\n"                    // 12
                                          "FLINPUT -4 cap=8\n"                    // 13
                                          "FLINPUT 4 cap=8\n"                     // 14
                                          "FLINPUT -4 cap=8\n"                    // 15
                                          "FOPEN 7 " + f + "long.bin\"\n"        // 16
                                          "FREAD 7 cap=100\n"                     // 17
                                          "FTELL 7\n"                             // 18
                                          "FCLOSE 9\n"                            // 19
                                          "FCLOSE 60\n"                           // 20
                                          "FOPEN 3008 " + f + "long.bin\"\n"     // 21
                                          "FOPEN 3009 " + f + "disque.img\"\n"   // 22
                                          "FWRITE 9 \"DISK\"\n"                   // 23
                                          "FSEEK 9 x:0900000001000000\n"          // 24
                                          "FREAD 9 cap=3\n"                       // 25
                                          "FLINPUT 9 cap=3\n"                     // 26
                                          "FSEEK 9 x:0903000001000000\n"          // 27
                                          "FSEEK 9 x:09000000\n"                  // 28
                                          "FCLOSE -11\n"                          // 29
                                          "FTELL 5\n"                             // 30
                                          "FSEEK 5 r:2\n"                         // 31
                                          "PRINT 1 \"bonjour\"\n"                 // 32
                                          "FTYPE 0 " + f + "lignes.txt\"\n"      // 33
                                          "RETACAD 0\n",
                                          "(S_B2C)\n");
    SCOPED_TRACE(t.console + t.lignes);
    // Runs after the script has closed its files, so that the contents read here are the final
    // ones. The results are in hexadecimal, like the outputs they are compared with.
    const auto a = python("out('T10', cle(5, 0, 10))\n"
                          "out('T100', cle(7, 0, 100))\n"
                          "out('T1', cle(9, 0, 1))\n"
                          "out('AB', txt('AB', 8))\n"
                          "out('VIDE', txt(' ', 8))\n"
                          "out('CD', txt('CD', 8))\n"
                          "out('DEBUT', bytes(range(100)))\n"
                          "out('ISK', b'ISK')\n"
                          "for n in ['dix.bin', 'neuf.bin', 'vieux.bin', 'disque.img']:\n"
                          "    out(n, open(sys.argv[1] + '/' + n, 'rb').read())\n",
                          {sys::hostPath(d)});
    // Takes the call number as written beside the script, from 1, while the calls are stored from
    // 0.
    auto statut = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).statut; };
    auto sortie = [&](int ligne) { return t.appels.at(static_cast<size_t>(ligne - 1)).sortie; };
    // Stops here if the script ended early, before the lookups below go past the last call.
    ASSERT_GE(t.appels.size(), 33u);
    EXPECT_EQ(statut(1), 5);
    EXPECT_EQ(sortie(2), a.at("T10"));  // after FOPEN 2005 of 10 bytes: {5, 0, 10}
    EXPECT_EQ(statut(3), 5);
    EXPECT_EQ(sortie(3), a.at("T10"));
    EXPECT_EQ(statut(4), 2);
    EXPECT_EQ(statut(5), 6);
    EXPECT_EQ(statut(7), 3);
    EXPECT_EQ(statut(9), 0);
    EXPECT_EQ(statut(10), 0);
    EXPECT_EQ(statut(12), 2);
    EXPECT_EQ(sortie(12), a.at("AB"));
    // The empty line comes back as one blank with status 1, which keeps it apart from the 0 of the
    // end of the file.
    EXPECT_EQ(statut(13), 1);
    EXPECT_EQ(sortie(13), a.at("VIDE"));
    EXPECT_EQ(statut(14), 2);
    EXPECT_EQ(sortie(14), a.at("CD"));
    EXPECT_EQ(statut(15), 0);
    EXPECT_EQ(statut(17), 100);
    EXPECT_EQ(sortie(17), a.at("DEBUT"));
    EXPECT_EQ(sortie(18), a.at("T100"));
    // Number 9 is within range but not open yet, hence -1; 60 is answered with 0.
    EXPECT_EQ(statut(19), -1);
    EXPECT_EQ(statut(20), 0);
    EXPECT_EQ(statut(21), 0);  // not on the allow list
    EXPECT_EQ(statut(22), 9);
    EXPECT_EQ(sortie(22), "");  // a file gives no geometry
    EXPECT_EQ(statut(23), 4);
    EXPECT_EQ(statut(24), 9);
    EXPECT_EQ(sortie(24), a.at("T1"));
    // The position given was offset 1, so the three bytes read from "DISK" start at its second
    // letter.
    EXPECT_EQ(sortie(25), a.at("ISK"));
    EXPECT_EQ(statut(26), 0);  // no lines on a device
    // The same position as in call 24 except for its second byte, 3 instead of 0, is refused; the
    // next one is refused for having 4 bytes instead of 8.
    EXPECT_EQ(statut(27), -13);
    EXPECT_EQ(statut(28), -12);
    EXPECT_EQ(statut(29), -11);
    EXPECT_EQ(statut(30), -1);
    EXPECT_EQ(statut(31), -11);
    EXPECT_EQ(statut(32), 7);
    EXPECT_NE(t.console.find("bonjour"), std::string::npos);
    // The size of lignes.txt: two letters, two line ends of two bytes each, two letters.
    EXPECT_EQ(statut(33), 8);
    // The ten old bytes are kept and "ab" follows them, whereas vieux.bin below holds nothing but
    // its new byte.
    EXPECT_EQ(a.at("dix.bin"), "30313233343536373839" "6162");
    EXPECT_EQ(a.at("neuf.bin"), "7879");
    EXPECT_EQ(a.at("vieux.bin"), "7a");
    // Writing to the device replaces the first four bytes and leaves the other six, without
    // shortening the file.
    EXPECT_EQ(a.at("disque.img"), "4449534b303030303030");
}

}  // namespace
