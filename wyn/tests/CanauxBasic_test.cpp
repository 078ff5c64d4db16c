// The BASIC channel functions through the console host and basicrun:
// records written to a DXF channel and read back, positions given back to
// DSETPOS, the selection set of channel 49, records made and drawn; the
// outputs against Python's struct, the files read by python3-ezdxf.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/tests/B2cAides.h"
#include "wyn/tests/Python.h"

namespace {

using b2ctest::tour;

const std::string kLignes =
    "(setq e1 (entmakex '((0 . \"LINE\") (8 . \"0\") (10 0.0 0.0 0.0) (11 10.0 0.0 0.0))))\n"
    "(setq e2 (entmakex '((0 . \"LINE\") (8 . \"0\") (10 0.0 5.0 0.0) (11 10.0 5.0 0.0))))\n"
    "(setq e3 (entmakex '((0 . \"LINE\") (8 . \"0\") (10 0.0 10.0 0.0) (11 10.0 10.0 0.0))))\n";

// One script takes the three lines through a full cycle: records made from the entities, written
// on channel 2, read back on channel 3, partly copied to channel 4, while channel 5 is opened and
// then given up. The checks look at the statuses first, then at what LISP gets back, and last at
// the files on disk.
TEST(CanauxBasic, WrittenReadAndPositioned)
{
    const std::string d = b2ctest::dossierTest();
    const std::string f = d + "\\sortie.dxf", g = d + "\\copie.dxf";
    // An old file must stand here before channel 5 opens the same path. The script never gives
    // that channel a DWCLOSE, so the text is expected to survive.
    ASSERT_TRUE(sys::replaceFile(d + "\\jete.dxf", "ANCIEN"));
    // The numbers at the right count the calls from 1, and r:N passes on the output of call N.
    // Adding or removing a call therefore shifts the later r: references and the c(N) checks
    // below. Calls 34 to 39 put each record between its own 5016 and 5017, so LISP receives two
    // separate lists, read as (car r) and (cadr r).
    const b2ctest::Tour t = tour(
        "AREAD\nAREAD\nAREAD\n"                                   // 1-3 the entities
        "AGETES 1 x:0000000000000000 r:1\n"                       // 4
        "AGETES 1 x:0000000000000000 r:2\n"                       // 5
        "AGETES 1 x:0000000000000000 r:3\n"                       // 6
        "DWOPEN 2 \"" + f + "|A|autre|TITRE$Essai\"\n"            // 7
        "DPUTES 2 r:4\n"                                          // 8
        "DPUTE 2 r:5\n"                                           // 9
        "DPUTES 2 r:6\n"                                          // 10
        "DWGETPOS 2\n"                                            // 11
        "DWSETPOS 11 x:0000000000000000\n"                        // 12
        "DWINFO 2 cap=30000\n"                                    // 13
        "DWINFO 11\n"                                             // 14
        "DWCLOSE 2\n"                                             // 15
        "DROPEN 3 \"" + f + "|reste\"\n"                          // 16
        "DRINFO 3 cap=5000\n"                                     // 17
        "DRTEST 3 \"L||||\"\n"                                    // 18
        "DGETES 3\n"                                              // 19
        "DGETPOS 3\n"                                             // 20
        "DGETES 3\n"                                              // 21
        "DSETPOS 3 r:20\n"                                        // 22
        "DGETPOS 3\n"                                             // 23
        "DGETES 3\n"                                              // 24
        "DGETES 3\n"                                              // 25
        "DGETES 3\n"                                              // 26
        "DGETES 3 x:01010000ffffff7f\n"                           // 27
        "DGETES 50\n"                                             // 28
        "DRINFO 51\n"                                             // 29
        "DRINFO 4\n"                                              // 30
        "DZCOPY 3 x:0102\n"                                       // 31
        "DZCOPY 3 x:0102000020202020\n"                           // 32
        "DZCOPY 3 x:010200002020202000000000\n"                   // 33
        "AWRITE 5016 x:00\nAPUTE 1 r:21\nAWRITE 5017 x:00\n"      // 34-36
        "AWRITE 5016 x:00\nAPUTE 1 r:24\nAWRITE 5017 x:00\n"      // 37-39
        "DSETPOS 3 r:20\n"                                        // 40
        "DWOPEN 4 \"" + g + "\"\n"                                // 41
        "DCOPY 3 x:0400\n"                                        // 42
        "DWOPEN 5 \"" + d + "\\jete.dxf\"\n"                      // 43
        "DWCLOSE 4\n"                                             // 44
        "DRTITRE 3 \"TITRE$Nouveau\"\n"                          // 45
        "DRCLOSE -11\n"                                           // 46
        "DRINFO 3\n"                                              // 47
        "DWINFO 5\n"                                              // 48
        "RETACAD 1\n",
        kLignes + "(setq r (S_B2C e1 e2 e3))\n"
                  "(tag \"EGAL\" (equal (cdr (assoc 10 (car r))) (cdr (assoc 10 (cadr r)))))\n"
                  "(tag \"Y\" (cdr (assoc 10 (car r))))\n");
    // The console text and the call log are attached to each failure reported from here on, which
    // shows where the script went astray.
    SCOPED_TRACE(t.console + t.lignes);
    // A script that ended early must stop the test here, since the lookups below would otherwise
    // throw on a missing call.
    ASSERT_GE(t.appels.size(), 48u);
    // Takes the number written beside the script and finds the call one place lower: c(20) is
    // appels[19], the first DGETPOS.
    auto c = [&](int ligne) -> const b2ctest::Appel& { return t.appels.at(static_cast<size_t>(ligne - 1)); };
    EXPECT_EQ(c(7).statut, 2);
    EXPECT_EQ(c(8).statut, 2);
    // The second record goes out through DPUTE, the other two through DPUTES; the file must hold
    // all three alike, as the ezdxf reading below confirms.
    EXPECT_EQ(c(9).statut, 2);
    EXPECT_EQ(c(10).statut, 2);
    EXPECT_EQ(c(11).statut, 2);
    // The script never opens channel 11: setting a position there answers -2, and asking for its
    // information answers -1.
    EXPECT_EQ(c(12).statut, -2);
    EXPECT_EQ(c(13).statut, 20494);
    EXPECT_EQ(c(14).statut, -1);
    // Channel 2 has to be closed before call 16 opens the same path for reading on channel 3.
    EXPECT_EQ(c(15).statut, 2);
    EXPECT_EQ(c(16).statut, 3);
    EXPECT_EQ(c(17).statut, 4034);
    EXPECT_EQ(c(18).statut, 3);
    // Call 19 reads the first line and call 20 notes the position after it. Call 21 reads the
    // second line, call 22 goes back, call 24 reads the second again and call 25 the third, which
    // leaves call 26 at the end.
    EXPECT_EQ(c(19).statut, 3);
    EXPECT_EQ(c(20).statut, 3);
    EXPECT_EQ(c(22).statut, 3);
    EXPECT_EQ(c(23).sortie, c(20).sortie);  // back where it was
    EXPECT_EQ(c(24).statut, 3);
    EXPECT_EQ(c(25).statut, 3);
    // The end of the entities is a status of -1 with the empty key as output, not a repeat of the
    // last record.
    EXPECT_EQ(c(26).statut, -1);
    EXPECT_EQ(c(26).sortie, "2020202000000000");
    // On the same exhausted channel, a call given an explicit key answers -2, so this case stays
    // distinct from the plain end.
    EXPECT_EQ(c(27).statut, -2);
    EXPECT_EQ(c(28).statut, -2);
    EXPECT_EQ(c(29).statut, -1);
    // Channel 4 is still closed at this point; call 41 opens it later, and for writing.
    EXPECT_EQ(c(30).statut, -2);
    // The argument grows from 2 to 8 to 12 bytes: the first two sizes answer -1, the last one -2.
    EXPECT_EQ(c(31).statut, -1);
    EXPECT_EQ(c(32).statut, -1);
    EXPECT_EQ(c(33).statut, -2);
    EXPECT_EQ(c(42).statut, 3);  // entities read, and written to the first output
    EXPECT_EQ(c(44).statut, 4);
    EXPECT_EQ(c(45).statut, 3);
    // DRCLOSE -11 returns its own argument. Channels 3 and 5 were not closed by number before it,
    // yet both answer -2 afterwards, as channel 4 did before it was opened.
    EXPECT_EQ(c(46).statut, -11);
    EXPECT_EQ(c(47).statut, -2);
    EXPECT_EQ(c(48).statut, -2);
    // Calls 21 and 24 lie on either side of the DSETPOS, so equal start points show that the same
    // entity was read twice; the y of 5 shows that it is the second one.
    EXPECT_EQ(t.tag("EGAL"), "T");
    EXPECT_EQ(t.tag("Y"), "(0.0 5.0 0.0)");

    // The file as ezdxf reads it: the three lines, two of them copied, the
    // abandoned output's old file whole; its title rewritten; DWOPEN's title and
    // DROPEN's information as the file holds them; the position after the
    // first entity where the reader stands: the line end before the
    // second entity's group 0.
    const std::string lu = python(
        "import ezdxf, os, re, struct, sys\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "ls = [e for e in doc.modelspace() if e.dxftype() == 'LINE']\n"
        "print(len(ls), ','.join('%g' % e.dxf.start.y for e in ls))\n"
        "copie = ezdxf.readfile(sys.argv[2])\n"
        "print(','.join('%g' % e.dxf.start.y for e in copie.modelspace() if e.dxftype() == 'LINE'))\n"
        "print(open(sys.argv[3], 'rb').read().decode())\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "print(re.search(rb'\\nTITRE\\$([^\\r]*)\\r', data).group(1).rstrip(b'* ').decode())\n"
        "print(re.search(rb'\\nLIMIT\\$,([^\\r]*)\\r', data).group(1).rstrip(b'* ').decode())\n"
        "print([m.start() + 1 for m in re.finditer(rb'\\r\\n0\\r\\nLINE\\r\\n', data)][1])\n",
        f, {sys::hostPath(g), sys::hostPath(d + "\\jete.dxf")});
    // The fields are split on white space, so each printed value must be free of spaces and none
    // may be empty. The first print gives two fields, the count and the y list joined by commas.
    std::istringstream in(lu);
    std::string n, ys, copies, jete, titre, limites;
    // Stays at -1 when the output runs out before this field, a value that no byte offset can
    // take.
    long position = -1;
    in >> n >> ys >> copies >> jete >> titre >> limites >> position;
    EXPECT_EQ(n + " " + ys, "3 0,5,10");
    // Call 40 put the reader back after the first line, so DCOPY finds only the second and third.
    // Without that step the reader would still be at the end, where call 26 left it.
    EXPECT_EQ(copies, "5,10");
    EXPECT_EQ(jete, "ANCIEN");  // the abandoned output left the old file whole
    // DWOPEN wrote the title Essai; DRTITRE replaced it through channel 3, which was opened for
    // reading.
    EXPECT_EQ(titre, "Nouveau");
    // The limits are parsed from the file and printed again with fixed decimals, so only their
    // values count, not how the file spells them; exactly seven are needed by the format. TITRE$
    // and 74 spaces make 80 bytes, so LIMIT$ starts at byte 80, and each text is filled with
    // spaces to 256 bytes.
    const auto a = b2ctest::python("v = [float(x) for x in sys.argv[1].split(',')]\n"
                                   "t = ('TITRE$' + ' ' * 74 + 'LIMIT$, %.1f,%.1f,%.1f,%.2f,%.1f,%.1f,%.1f' % tuple(v))\n"
                                   "out('INFO', t.encode().ljust(256, b' '))\n"
                                   "out('TITRE', b'TITRE$Essai'.ljust(256, b' '))\n"
                                   "out('POS', cle(103 * 256, 0, int(sys.argv[2])))\n",
                                   {limites, std::to_string(position)});
    EXPECT_EQ(c(16).sortie, a.at("INFO"));
    EXPECT_EQ(c(7).sortie, a.at("TITRE"));
    // For a DXF file the last field of the key is a byte offset. The search matches from the
    // carriage return, and adding 1 moves to the line feed just before the second entity's group
    // 0.
    EXPECT_EQ(c(20).sortie, a.at("POS"));
}

// Channel 49 walks the entity buffer of the BASIC link from its last
// entity to its first, then -1 with the empty key; DSETPOS 49 starts it
// again. DPUTES 100 makes the record in the drawing, 101 draws it.
TEST(CanauxBasic, SelectionChannelAndTheDrawing)
{
    // S_BPICK fills the buffer from the selection set before S_B2C runs the script. Here the three
    // records share a single 5016 to 5017 pair, so they arrive as one flat list. The loop gathers
    // each group 5 with cons, which reverses them, and the final reverse restores the order of
    // reading.
    const b2ctest::Tour t = tour("DGETES 49\nDGETES 49\nDGETES 49\nDGETES 49\n"     // 1-4
                                 "DSETPOS 49\nDGETES 49\n"                          // 5-6
                                 "AWRITE 5016 x:00\nAPUTE 1 r:1\nAPUTE 1 r:2\nAPUTE 1 r:3\nAWRITE 5017 x:00\n"  // 7-11
                                 "DPUTES 100 r:1\n"                                 // 12
                                 "DPUTES 101 r:1\n"                                 // 13
                                 "DPUTES 5 r:1\n"                                   // 14
                                 "DPUTES 100 x:2020202000000000\n"                  // 15
                                 "RETACAD 1\n",
                                 kLignes + "(setq ss (ssget \"X\" '((0 . \"LINE\"))))\n"
                                           "(tag \"N\" (S_BPICK ss))\n"
                                           "(setq r (car (S_B2C)))\n"
                                           "(foreach p r (if (= (car p) 5) (setq o (cons (cdr p) o))))\n"
                                           "(tag \"ORDRE\" (reverse o))\n"
                                           "(tag \"SET\" (list (cdr (assoc 5 (entget (ssname ss 2)))) "
                                           "(cdr (assoc 5 (entget (ssname ss 1)))) (cdr (assoc 5 (entget (ssname ss 0))))))\n"
                                           "(tag \"FAIT\" (cdr (assoc 10 (entget (entlast)))))\n"
                                           "(tag \"NB\" (sslength (ssget \"X\" '((0 . \"LINE\")))))\n");
    SCOPED_TRACE(t.console + t.lignes);
    // The checks below index appels directly, without a bounds check, so a short run has to stop
    // here.
    ASSERT_GE(t.appels.size(), 15u);
    EXPECT_EQ(t.tag("N"), "3");
    // The status counts down with the entities left, the current one included: 3, 2, 1, then -1 at
    // the end.
    EXPECT_EQ(t.appels[0].statut, 3);
    EXPECT_EQ(t.appels[1].statut, 2);
    EXPECT_EQ(t.appels[2].statut, 1);
    EXPECT_EQ(t.appels[3].statut, -1);
    EXPECT_EQ(t.appels[3].sortie, "2020202000000000");
    EXPECT_EQ(t.appels[4].statut, 49);
    // Back to 3 after DSETPOS 49: the walk starts over from the last entity.
    EXPECT_EQ(t.appels[5].statut, 3);
    // SET lists the handles at indexes 2, 1 and 0 of the selection set, the reverse of its own
    // order.
    EXPECT_EQ(t.tag("ORDRE"), t.tag("SET"));  // last to first
    EXPECT_EQ(t.appels[11].statut, 100);
    EXPECT_EQ(t.appels[12].statut, 101);
    // Channel 5 is not open in this script, so a good record is still refused; the next call has a
    // valid channel but the empty key for a record, and gets -2.
    EXPECT_EQ(t.appels[13].statut, -1);
    EXPECT_EQ(t.appels[14].statut, -2);
    // Call 1 read the line at y 10, so its copy starts there too. The original e3 has the same
    // start point, so this check needs the count that follows to show that a new entity was made.
    EXPECT_EQ(t.tag("FAIT"), "(0.0 10.0 0.0)");
    // Three lines and the one made by DPUTES 100. Drawing with 101 adds no entity, and neither do
    // the two refused calls.
    EXPECT_EQ(t.tag("NB"), "4");
}


// A drawing held in a side database: positions are the handles of its
// entities (the next to read), DSETPOS puts the reader back on one.
TEST(CanauxBasic, SideDrawingPositionedByHandles)
{
    const std::string d = b2ctest::dossierTest();
    const std::string f = d + "\\cote.dwg";
    // Call 15 notes the position once the first line has been read. Calls 16 and 18 then both read
    // the second line, the latter after going back, and call 20 reads the first after a position
    // of zero. Those three records return in one flat list, from which LISP takes each group 10 in
    // order.
    const b2ctest::Tour t = tour("AREAD\nAREAD\nAREAD\n"                                   // 1-3
                                 "AGETES 1 x:0000000000000000 r:1\n"                       // 4
                                 "AGETES 1 x:0000000000000000 r:2\n"                       // 5
                                 "AGETES 1 x:0000000000000000 r:3\n"                       // 6
                                 "DWOPEN 2 \"" + f + "\"\n"                                 // 7
                                 "DPUTES 2 r:4\nDPUTES 2 r:5\nDPUTES 2 r:6\n"                // 8-10
                                 "DWGETPOS 2\n"                                            // 11
                                 "DWCLOSE 2\n"                                             // 12
                                 "DROPEN 3 \"" + f + "\"\n"                                 // 13
                                 "DGETES 3\n"                                              // 14
                                 "DGETPOS 3\n"                                             // 15
                                 "DGETES 3\n"                                              // 16
                                 "DSETPOS 3 r:15\n"                                        // 17
                                 "DGETES 3\n"                                              // 18
                                 "DSETPOS 3 x:0000000000000000\n"                          // 19
                                 "DGETES 3\n"                                              // 20
                                 "DSETPOS 3 x:00000000ffffff7f\n"                          // 21
                                 "AWRITE 5016 x:00\nAPUTE 1 r:16\nAPUTE 1 r:18\nAPUTE 1 r:20\nAWRITE 5017 x:00\n"
                                 "RETACAD 1\n",
                                 kLignes + "(setq r (car (S_B2C e1 e2 e3)))\n"
                                           "(foreach p r (if (= (car p) 10) (setq o (cons (cdr p) o))))\n"
                                           "(tag \"Y\" (reverse o))\n");
    SCOPED_TRACE(t.console + t.lignes);
    ASSERT_GE(t.appels.size(), 21u);
    auto c = [&](int ligne) -> const b2ctest::Appel& { return t.appels.at(static_cast<size_t>(ligne - 1)); };
    EXPECT_EQ(c(7).statut, 2);
    EXPECT_EQ(c(10).statut, 2);
    EXPECT_EQ(c(11).statut, 2);
    EXPECT_EQ(c(12).statut, 2);
    EXPECT_EQ(c(13).statut, 3);
    EXPECT_EQ(c(15).statut, 3);
    EXPECT_EQ(c(17).statut, 3);
    EXPECT_EQ(c(19).statut, 3);  // handle 0: the first entity
    // The status 0 sets this case apart from a position that was found, which answers with the
    // channel number, 3.
    EXPECT_EQ(c(21).statut, 0);  // beyond the last handle
    // The second entity read twice, the first after the handle 0.
    EXPECT_EQ(t.tag("Y"), "((0.0 5.0 0.0) (0.0 5.0 0.0) (0.0 0.0 0.0))");
    // The handles are taken from the saved drawing itself, in model space order, so the test does
    // not depend on particular values.
    const std::string h = python("import ezdxf, sys\n"
                                 "d = ezdxf.readfile(sys.argv[1])\n"
                                 "print(' '.join(e.dxf.handle for e in d.modelspace() if e.dxftype() == 'LINE'))\n",
                                 f);
    std::istringstream in(h);
    std::string h1, h2;
    in >> h1 >> h2;
    // The handle is read as hexadecimal and split over the key: bits 32 to 47 go in the first
    // field, the low 32 bits in the last. A handle 2A, for example, is 42 and gives cle(0, 0, 42).
    const auto a = b2ctest::python("h = int(sys.argv[1], 16)\nout('POS', cle((h >> 32) & 0xFFFF, 0, h & 0xFFFFFFFF))\n", {h2});
    EXPECT_EQ(c(15).sortie, a.at("POS"));  // the second entity's handle: the next to read
}

}  // namespace
