// The BASIC functions of the vector base's projects, applications and
// layers through the console host and basicrun, against bytes built by
// Python's struct and a layer read from a DXF file written by
// python3-ezdxf.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::cle;
using b2ctest::tour;

// The key of a call's output (its first 8 bytes, hexadecimal).
// A project by a title of two characters or more, else by number; a title
// nobody bears leaves the current project; PRJINFO's eight elements with
// its three applications unset.
TEST(BaseVecteurs, ProjectsByNumberAndTitle)
{
    // The whole program runs before the first check, and the expectations then read its recorded
    // calls: appel(name, n) is the n-th call of that name, counted from 0. The numbers at the line
    // ends are program lines. Adding a PRJ or PRJINFO in the middle therefore shifts the indices
    // used below.
    const b2ctest::Tour t = tour("BASEINIT 0\n"                  // 1
                                 "PRJINIT 5 \"Essai cinq\"\n"    // 2
                                 "PRJINIT 7 \"Autre\"\n"         // 3
                                 "PRJ 5 \"X\"\n"                 // 4
                                 "PRJ 0 \"Inconnu\"\n"           // 5
                                 "PRJINFO 0\n"                   // 6
                                 "PRJ 0 \"autre\"\n"             // 7
                                 "PRJINFO 9\n"                   // 8
                                 "PRJDEL 0 \"essai cinq\"\n"     // 9
                                 "PRJ 5\n"                       // 10
                                 "PRJDEL 0 \"Aucun\"\n"          // 11
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    // The program's lines are attached to each failure message below, since a bare status mismatch
    // would not tell which call went wrong.
    SCOPED_TRACE(t.lignes);
    // PRJ hands back the title padded with zeros to 80 bytes. In INFO the three 5006 elements are
    // null 8-byte keys, followed by the values a new project holds before PRJMOD touches it: a
    // blank text, 0.0, 0.0005 and -1, then the title with a trailing space.
    const auto attendu = python("out('TITRE', txt('Essai cinq').ljust(80, b'\\0'))\n"
                                "z = b'\\0' * 8\n"
                                "out('INFO', liste(elem(5006, z), elem(5006, z), elem(5006, z), elem(5005, b' '),\n"
                                "     elem(5001, dbl(0.0)), elem(5001, dbl(0.0005)), elem(5003, be16(-1)),\n"
                                "     elem(5005, txt('Essai cinq '))))\n");
    // PRJINIT answers the number of the project it made.
    EXPECT_EQ(t.appel("PRJINIT", 0).statut, 5);
    EXPECT_EQ(t.appel("PRJ", 0).statut, 5);  // one character: by number
    EXPECT_EQ(t.appel("PRJ", 0).sortie, attendu.at("TITRE"));
    // A failed search must have no side effect. The PRJINFO that follows depends on it: it still
    // describes project 5, chosen one call earlier, and not 7, the last one created.
    EXPECT_EQ(t.appel("PRJ", 1).statut, 0);  // no such title
    EXPECT_EQ(t.appel("PRJINFO", 0).sortie, attendu.at("INFO"));  // 5 still current
    EXPECT_EQ(t.appel("PRJ", 2).statut, 7);  // case ignored
    // Project 9 was never created, so the answer is 0 rather than an empty description.
    EXPECT_EQ(t.appel("PRJINFO", 1).statut, 0);
    // The deletion goes by title with the number left at 0, again ignoring case. The status is the
    // number of the project found, 5, and the next call shows that this number no longer selects
    // anything.
    EXPECT_EQ(t.appel("PRJDEL", 0).statut, 5);
    EXPECT_EQ(t.appel("PRJ", 3).statut, 0);
    EXPECT_EQ(t.appel("PRJDEL", 1).statut, 0);  // the help instead
}

// VAINIT of an existing application: the negated status and its key;
// VALOC cut at 10 characters and by kind; VPLOC's 8 bytes; VAINFO's head.
TEST(BaseVecteurs, ApplicationsAndLayersFound)
{
    const b2ctest::Tour t = tour("BASEINIT 0\n"                              // 1
                                 "PRJINIT 2 \"Base\"\n"                      // 2
                                 "VAINIT 3 \"APP|*|ROUTE*\"\n"               // 3
                                 "VAINIT 3 \"APP|*|ROUTE*\"\n"               // 4
                                 "VCINIT 1 \"ABCDEFGHIJ|X*|1\"\n"            // 5
                                 "VCINIT 1 \"ROUTES|ROUTE*|1,8\"\n"          // 6
                                 "VALOC 0 \"ROUTES\"\n"                      // 7
                                 "VALOC 82 \"ROUTES\"\n"                     // 8
                                 "VALOC 0 \"ABCDEFGHIJKLMN\"\n"              // 9
                                 "VALOC 0 \"APP\"\n"                         // 10
                                 "VPLOC 4 r:3:0:8 \"ROUTE1\"\n"              // 11
                                 "VPLOC 4 r:3:0:8 \"R\"\n"                   // 12
                                 "VPLOC 4 r:6:0:8 \"ROUTE1\"\n"              // 13
                                 "VPLOC 4 r:3:0:8 \"CHEMIN\"\n"              // 14
                                 "VAINFO 0 r:3:0:8\n"                        // 15
                                 "VAINFO 0 x:0102\n"                         // 16
                                 "EINIT 1\n"                                 // 17
                                 "VAINFO 0 r:17:0:8\n"                       // 18
                                 "VAINIT 3 \"APP||X\"\n"                     // 19: help, the end
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // Mind the order: abc is the key of the first VCINIT and routes that of the second. The names
    // are compared as hexadecimal text, not as raw bytes.
    const std::string app = cle(t.appel("VAINIT", 0)), routes = cle(t.appel("VCINIT", 1)),
                      abc = cle(t.appel("VCINIT", 0));
    EXPECT_EQ(t.appel("VAINIT", 0).statut, 3);
    // The sign alone tells an existing application from a new one: 3 when created, -3 when found
    // again. The key is the same both times, so a program may call VAINIT without first looking
    // for the record.
    EXPECT_EQ(t.appel("VAINIT", 1).statut, -3);
    EXPECT_EQ(cle(t.appel("VAINIT", 1)), app);
    EXPECT_EQ(t.appel("VAINIT", 2).statut, 0);
    // The status is the kind of record found, 81 for a layer and 82 for an application.
    EXPECT_EQ(t.appel("VALOC", 0).statut, 81);
    EXPECT_EQ(cle(t.appel("VALOC", 0)), routes);
    // ROUTES exists, but as a layer. Asking for kind 82 hides it and gives 0, the same answer as
    // for an unknown name.
    EXPECT_EQ(t.appel("VALOC", 1).statut, 0);
    EXPECT_EQ(t.appel("VALOC", 2).statut, 81);  // read to 10 characters
    EXPECT_EQ(cle(t.appel("VALOC", 2)), abc);
    EXPECT_EQ(t.appel("VALOC", 3).statut, 82);
    // ROUTE1 fits ROUTE*, the pattern given to both the application and the layer ROUTES, so that
    // layer's key comes back. The other layer has X* and cannot be the one chosen.
    EXPECT_EQ(t.appel("VPLOC", 0).statut, 4);
    EXPECT_EQ(t.appel("VPLOC", 0).sortie, routes);  // exactly its 8 bytes
    // Three different failures are kept apart: -1 for the name "R", -2 when the key is that of a
    // layer instead of an application, and 0 for CHEMIN, which fits no pattern here.
    EXPECT_EQ(t.appel("VPLOC", 1).statut, -1);
    EXPECT_EQ(t.appel("VPLOC", 2).statut, -2);
    EXPECT_EQ(t.appel("VPLOC", 3).statut, 0);
    // In the script r is the second argument, which is abc: the description names the layer
    // ABCDEFGHIJ, created first, and not ROUTES.
    const auto attendu = python("import binascii\n"
                                "a, r = (binascii.unhexlify(x) for x in sys.argv[1:3])\n"
                                "corps = elem(5006, a) + elem(5006, r) + elem(5005, txt('APP ')) +"
                                " elem(5010, be32(-1)) + elem(5003, be16(2))\n"
                                "out('TETE', corps)\n",
                                {app, abc});
    const b2ctest::Appel info = t.appel("VAINFO", 0);
    EXPECT_EQ(info.statut, 82);
    // Outputs are hexadecimal text, two digits a byte, so position 8 skips the list's 4 leading
    // bytes. Only the head is compared; whatever follows it in the description is left open.
    EXPECT_EQ(info.sortie.substr(8, attendu.at("TETE").size()), attendu.at("TETE"));
    // Two bytes are too short for a key and give -2. The next call passes a full 8 bytes, taken
    // from EINIT's output, which name neither a layer nor an application and give -3.
    EXPECT_EQ(t.appel("VAINFO", 1).statut, -2);
    EXPECT_EQ(t.appel("VAINFO", 2).statut, -3);
}

// The shortcuts 1-4 name the current project's records; without a project
// they give their messages and name nothing.
TEST(BaseVecteurs, ShortcutKeys)
{
    // A shortcut has the shape of a key: two 32-bit words, low byte first, the kind and then the
    // shortcut's number. 5100000001000000 reads as kind 0x51 = 81, number 1; 5200000002000000 as
    // kind 82, number 2; a kind of 0 goes with number 4.
    const b2ctest::Tour t = tour("BASEINIT 0\n"                   // 1
                                 "PRJINIT 2 \"Base\"\n"           // 2
                                 "VCINIT 1 \"ROUTES|*|1\"\n"      // 3
                                 "VAINFO 0 x:5100000001000000\n"  // 4
                                 "VAINFO 0 x:0000000004000000\n"  // 5
                                 "PRJDEL 2\n"                     // 6
                                 "VAINFO 0 x:5100000001000000\n"  // 7
                                 "VAZERO 0 x:5200000002000000\n"  // 8
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("VAINFO", 0).statut, 81);
    // The 24 digits after the list's head are the first element: 138e is 5006, 000c is its length
    // of 12, made of 4 header bytes and 8 key bytes. The key is the layer's real one, as VCINIT
    // gave it, and not the shortcut.
    EXPECT_EQ(t.appel("VAINFO", 0).sortie.substr(8, 24), "138e000c" + cle(t.appel("VCINIT")));
    EXPECT_EQ(t.appel("VAINFO", 1).statut, -3);
    EXPECT_NE(t.console.find("pas d'application de Faces dans le projet 2 "), std::string::npos);
    EXPECT_EQ(t.appel("PRJDEL").statut, 2);
    // The same shortcut that found the layer in the first call fails once project 2 is deleted: it
    // is resolved at each call against the current project, which the message now gives as 0.
    EXPECT_EQ(t.appel("VAINFO", 2).statut, -3);
    EXPECT_NE(t.console.find("pas de couches dans le projet 0 "), std::string::npos);
    // VAZERO reports an unresolved shortcut with -1 where VAINFO uses -3; the codes belong to each
    // function and are not shared.
    EXPECT_EQ(t.appel("VAZERO").statut, -1);
    EXPECT_NE(t.console.find("pas d'application courante dans le projet 0 "), std::string::npos);
}

// VAZERO on a layer resets every layer of the current project and deletes
// its "$" and "#" layers.
TEST(BaseVecteurs, ZeroOnALayerResetsTheProject)
{
    // Each of the three layers receives one vector. The key passed to VAZERO is that of A, so what
    // happens to B and $TMP shows how far the reset reaches.
    const b2ctest::Tour t = tour("BASEINIT 0\n"                 // 1
                                 "PRJINIT 2 \"Base\"\n"         // 2
                                 "VCINIT 1 \"A|*|1\"\n"         // 3
                                 "VCINIT 1 \"B|*|1\"\n"         // 4
                                 "VCINIT 1 \"$TMP|*|1\"\n"      // 5
                                 "VADD 52 r:3:0:8\n"            // 6
                                 "VADD 52 r:4:0:8\n"            // 7
                                 "VADD 52 r:5:0:8\n"            // 8
                                 "VCOMPTE 1 r:4:0:8\n"          // 9
                                 "VAZERO 0 r:3:0:8\n"           // 10
                                 "VCOMPTE 1 r:4:0:8\n"          // 11
                                 "VCOMPTE 1 r:3:0:8\n"          // 12
                                 "VALOC 0 \"$TMP\"\n"           // 13
                                 "VALOC 0 \"B\"\n"              // 14
                                 "VAZERO 0 x:01\n"              // 15
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // This count, taken before the reset, proves that B held something; without it the 0 found
    // afterwards would prove nothing.
    EXPECT_EQ(t.appel("VCOMPTE", 0).statut, 1);
    // Only a lower bound is asked of the status, so the test does not fix exactly what it counts.
    EXPECT_GE(t.appel("VAZERO", 0).statut, 2);
    EXPECT_EQ(t.appel("VCOMPTE", 1).statut, 0);
    EXPECT_EQ(t.appel("VCOMPTE", 2).statut, 0);
    EXPECT_EQ(t.appel("VALOC", 0).statut, 0);
    // B is emptied but remains as a record, unlike $TMP, which can no longer be found by name.
    EXPECT_EQ(t.appel("VALOC", 1).statut, 81);
    EXPECT_EQ(t.appel("VAZERO", 1).statut, -2);
}

// Two lines equal in plan, 0.0006 apart in height: VCEPURE 23 compares in
// 3D (mode 2) with tolerances of one unit, -13 reads its tolerances (1 and
// 7 units) from the input (mode 1), 1 compares in plan.
TEST(BaseVecteurs, EpurationOptions)
{
    // The program is built in a loop because the r: references must be computed. These two lines
    // are numbers 1 and 2, hence the 3 in the formula below.
    std::string s = "BASEINIT 0\nPRJINIT 2 \"Base\"\n";  // 1-2
    // Layers at 3, 10, 17: each VCINIT then two lines.
    for (const char* nom : {"L1", "L2", "L3"}) {
        const int c = 3 + 7 * (nom[1] - '1');
        const std::string k = "r:" + std::to_string(c) + ":0:8";
        s += std::string("VCINIT 1 \"") + nom + "|*|1\"\n";
        s += "VADD 52 " + k + "\n";
        s += "VWRITE 10 r:" + std::to_string(c + 1) + ":0:8 f:0 f:0 f:0\n";
        s += "VWRITE 11 r:" + std::to_string(c + 1) + ":0:8 f:10 f:0 f:0\n";
        s += "VADD 52 " + k + "\n";
        s += "VWRITE 10 r:" + std::to_string(c + 4) + ":0:8 f:0 f:0 f:0.0006\n";
        s += "VWRITE 11 r:" + std::to_string(c + 4) + ":0:8 f:10 f:0 f:0.0006\n";
    }
    s += "VCEPURE 23 r:3:0:8\n"            // 24
         "VCEPURE -13 r:10:0:8 l:1 l:7\n"  // 25
         "VCEPURE 1 r:17:0:8\n"            // 26
         "VCOMPTE 1 r:3:0:8\n"             // 27
         "VCOMPTE 1 r:10:0:8\n"            // 28
         "VCEPURE 1 x:01\n"                // 29
         "EINIT 1\n"                       // 30
         "VCEPURE 1 r:30:0:8\n"            // 31
         "RETACAD 0\n";
    const b2ctest::Tour t = tour(s, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("VWRITE", 0).statut, 12);
    // With tolerances of one unit the 0.0006 in height keeps the two lines of L1 apart, so nothing
    // is removed and the later count still finds both.
    EXPECT_EQ(t.appel("VCEPURE", 0).statut, 0);
    // Mode 1: the repeat and the vector it repeats.
    EXPECT_EQ(t.appel("VCEPURE", 1).statut, 2);
    // In plan the heights do not matter, and the lines of L3 are a repeat. One vector goes, where
    // mode 1 took both of L2 and left that layer empty.
    EXPECT_EQ(t.appel("VCEPURE", 2).statut, 1);
    EXPECT_EQ(t.appel("VCOMPTE", 0).statut, 2);
    EXPECT_EQ(t.appel("VCOMPTE", 1).statut, 0);
    // A one-byte key gives -2. EINIT's output has the length of a key but is not a layer's: that
    // gives -1 and the message checked below.
    EXPECT_EQ(t.appel("VCEPURE", 3).statut, -2);
    EXPECT_EQ(t.appel("VCEPURE", 4).statut, -1);
    EXPECT_NE(t.console.find("CE N'EST PAS UNE COUCHE"), std::string::npos);
}

// DVCOPY 1005 clears the origin (the project's other layer, which holds a
// vector, emptied), reads channel 5 and takes the new origin from the
// entities: Lambert-93 coordinates kept to the unit; 1050 is refused.
TEST(BaseVecteurs, ChannelCopyWithANewOrigin)
{
    // Python needs the path as the host sees it, hence hostPath, while the program opens the same
    // file under the test directory's own form.
    const std::string d = b2ctest::dossierTest(), dxf = d + "\\lignes.dxf";
    // This script must run before the program, which opens the file it saves. Pairing the points
    // with the same list shifted by one closes the triangle, so 3 points give 3 lines. The
    // expected frame is the minima of x, y, z followed by the maxima, six doubles: x runs from
    // 651000.25 to 651040, y from 6862000.5 to 6862055.
    const auto attendu = python("import ezdxf\n"
                                "doc = ezdxf.new('R2000')\n"
                                "m = doc.modelspace()\n"
                                "pts = [(651000.25, 6862000.5), (651040.0, 6862010.75), (651020.5, 6862055.0)]\n"
                                "for a, b in zip(pts, pts[1:] + pts[:1]): m.add_line(a, b)\n"
                                "doc.saveas(sys.argv[1])\n"
                                "xs = [p[0] for p in pts]; ys = [p[1] for p in pts]\n"
                                "out('CADRE', b''.join(dbl(v) for v in (min(xs), min(ys), 0.0, max(xs), max(ys), 0.0)))\n",
                                {sys::hostPath(dxf)});
    // Layer A gets a vector at (100, 100) before the copy, far from the file's coordinates. Its
    // only use is to show that DVCOPY 1005 into B also empties A, since a vector placed from the
    // old origin would be wrong under the new one.
    const b2ctest::Tour t = tour("BASEINIT 0\n"                              // 1
                                 "PRJINIT 2 \"Base\"\n"                      // 2
                                 "VCINIT 1 \"A|*|1\"\n"                      // 3
                                 "VCINIT 1 \"B|*|1\"\n"                      // 4
                                 "VADD 52 r:3:0:8\n"                         // 5
                                 "VWRITE 10 r:5:0:8 f:100 f:100 f:0\n"       // 6
                                 "DROPEN 5 \"" + dxf + "\"\n"                // 7
                                 "DVCOPY 1005 r:4:0:8\n"                     // 8
                                 "VCOMPTE 1 r:3:0:8\n"                       // 9
                                 "VCOMPTE 1 r:4:0:8\n"                       // 10
                                 "VCCADRE 6 r:4:0:8\n"                       // 11
                                 "DVCOPY 1050 r:4:0:8\n"                     // 12
                                 "DVCOPY 5 x:0102\n"                         // 13
                                 "DRCLOSE 5\n"                               // 14
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("DROPEN").statut, 5);
    // 1005 is channel 5 plus 1000, the part that asks for the new origin. The status is the number
    // of entities copied, the triangle's three sides.
    EXPECT_EQ(t.appel("DVCOPY", 0).statut, 3);
    EXPECT_EQ(t.appel("VCOMPTE", 0).statut, 0);
    EXPECT_EQ(t.appel("VCOMPTE", 1).statut, 3);
    EXPECT_EQ(t.appel("VCCADRE").statut, 6);
    // The comparison is byte for byte, so a shift of even one unit by the change of origin would
    // show. The coordinates are multiples of 0.25, which a double holds exactly.
    EXPECT_EQ(t.appel("VCCADRE").sortie, attendu.at("CADRE"));
    EXPECT_EQ(t.appel("DVCOPY", 1).statut, -1);
    // Here the channel is valid and still open, so the refusal comes from the two-byte key alone.
    EXPECT_EQ(t.appel("DVCOPY", 2).statut, -2);
}

// PRJMOD and VAMOD by text and by list; PRJPLACE; VADEL of a layer and of
// an application; VCDEL and VCINIT's mode 2.
TEST(BaseVecteurs, FieldsChangedAndRecordsDeleted)
{
    // A list whose first element is a key handed back before (line 4).
    const auto l = python("reste = elem(5005, b'PLN') + elem(5005, b'PLAN')\n"
                          "out('TETE', be16(4 + 12 + len(reste)) + b'\\xfe\\xfe' + be16(5006) + be16(12))\n"
                          "out('RESTE', reste)\n");
    // Project 3 is made last and so is current when APP and C are created: both belong to it,
    // which the PRJPLACE calls rely on.
    const b2ctest::Tour t = tour("BASEINIT 0\n"                                          // 1
                                 "PRJINIT 2 \"Base\"\n"                                  // 2
                                 "PRJINIT 3 \"Trois\"\n"                                 // 3
                                 "VAINIT 1 \"APP|52,53|*\"\n"                            // 4
                                 "VCINIT 1 \"C|*|1\"\n"                                  // 5
                                 "PRJMOD 3 \"TITRE=Nouveau;PEXT=texte;X;TOL=0.01\"\n"    // 6
                                 "PRJMOD 3 L[5005:\"AIRE\" 5001:f:12.5 5005:\"NBC\" 5003:w:40]\n"  // 7
                                 "PRJINFO 3\n"                                           // 8
                                 "PRJMOD 3 \"?\"\n"                                      // 9
                                 "VAMOD 0 r:4:0:8 \"TIT=Titre;TLI=TIRETS\"\n"            // 10
                                 "VAMOD 0 x:" + l.at("TETE") + " r:4:0:8 x:" + l.at("RESTE") + "\n"  // 11
                                 "VAMOD 0 r:5:0:8 \"TIT=x\"\n"                           // 12
                                 "VAMOD 0 x:01\n"                                        // 13
                                 "PRJPLACE 0 r:5:0:8\n"                                  // 14
                                 "PRJ 2\n"                                               // 15
                                 "PRJPLACE 0 r:5:0:8\n"                                  // 16
                                 "VADEL 2 r:5:0:8\n"                                     // 17
                                 "VCINIT 2 \"C|X|2\"\n"                                  // 18
                                 "VCDEL 2 r:5:0:8\n"                                     // 19
                                 "VALOC 0 \"C\"\n"                                       // 20
                                 "VADEL 2 r:4:0:8\n"                                     // 21
                                 "VALOC 82 \"APP\"\n"                                    // 22
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    // The status counts the fields changed: TITRE, PEXT and TOL make 3, and X, which has no value,
    // is passed over without stopping those after it. The list form pairs each name with the
    // element that follows it, giving 2 for AIRE and NBC.
    EXPECT_EQ(t.appel("PRJMOD", 0).statut, 3);
    EXPECT_EQ(t.appel("PRJMOD", 1).statut, 2);
    // The description keeps its own order whatever order the changes came in: PEXT, 12.5 for AIRE,
    // 0.01 for TOL, 40 for NBC, then the title. Both PRJMOD calls must therefore have held, the
    // second without undoing the first.
    const auto attendu = python("out('FIN', elem(5005, txt('texte ')) + elem(5001, dbl(12.5)) + elem(5001, dbl(0.01)) +"
                                " elem(5003, be16(40)) + elem(5005, txt('Nouveau ')) + b'\\0')\n");
    const std::string info = t.appel("PRJINFO").sortie;
    // This must be an ASSERT: with a shorter output the unsigned subtraction below would wrap and
    // substr would throw instead of reporting a clean failure.
    ASSERT_GT(info.size(), attendu.at("FIN").size());
    EXPECT_EQ(info.substr(info.size() - attendu.at("FIN").size()), attendu.at("FIN"));
    EXPECT_EQ(t.appel("PRJMOD", 2).statut, 3);  // the listing
    EXPECT_EQ(t.appel("VAMOD", 0).statut, 2);
    EXPECT_EQ(t.appel("VAMOD", 1).statut, 1);
    // VAMOD changes applications only: a layer's key gives -3 and a key of one byte -1.
    EXPECT_EQ(t.appel("VAMOD", 2).statut, -3);
    EXPECT_EQ(t.appel("VAMOD", 3).statut, -1);
    EXPECT_EQ(t.appel("PRJPLACE", 0).statut, 3);
    EXPECT_EQ(t.appel("PRJ").statut, 2);
    // The answer is still 3 after PRJ 2 made another project current: it depends on where the
    // layer lives, not on the current project.
    EXPECT_EQ(t.appel("PRJPLACE", 1).statut, 3);
    // The layer survives the refused VADEL, which the following VCINIT and VCDEL need, as both
    // still work on it.
    EXPECT_EQ(t.appel("VADEL", 0).statut, 0);
    EXPECT_NE(t.console.find("CE N'EST PAS UNE APPLICATION"), std::string::npos);
    EXPECT_EQ(cle(t.appel("VCINIT", 1)), cle(t.appel("VCINIT", 0)));  // mode 2: the same layer
    EXPECT_GT(t.appel("VCDEL").statut, 0);
    EXPECT_EQ(t.appel("VALOC", 0).statut, 0);
    EXPECT_GE(t.appel("VADEL", 1).statut, 1);
    // The lookup is limited to kind 82, so the 0 says that no application named APP is left after
    // VADEL.
    EXPECT_EQ(t.appel("VALOC", 1).statut, 0);
}

}  // namespace
