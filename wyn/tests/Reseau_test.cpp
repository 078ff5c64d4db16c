// Networks of axes and linear propagation through the console host on
// drawings python3-ezdxf writes; the polylines, the node blocks with their
// colours and the link keys read back by python3-ezdxf.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

using namespace wyntest;

namespace {

// A drawing of lines (x1 y1 x2 y2 ...) with the blocks NOEUD and EXT.
void dessin(const std::string& dxf, const std::string& lignes)
{
    int rc = -1;
    const std::string out = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, ezdxf\n"
         "d = ezdxf.new('R2000')\n"
         "for b in ('NOEUD', 'EXT'):\n"
         "    d.blocks.new(b).add_circle((0, 0), 0.5)\n"
         "m = d.modelspace()\n"
         "v = [float(x) for x in sys.argv[2].split()]\n"
         "for i in range(0, len(v), 4):\n"
         "    m.add_line((v[i], v[i + 1]), (v[i + 2], v[i + 3]))\n"
         "d.saveas(sys.argv[1])\n",
         sys::hostPath(dxf), lignes},
        &rc);
    ASSERT_EQ(rc, 0) << out;
}

// Each plug-in polyline as "P x1 y1 x2 y2 NET0 NET1" and each block
// reference as "B name x y colour NET0 NET1" ("-" for a key missing), in
// a stable order; then the nodes' agreement: every polyline end's number
// is the number of the block at that point ("ACCORD" when so).
const char* const kLecture =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "def cles(e):\n"
    "    r = {}\n"
    "    if e.has_xdata('WYN'):\n"
    "        for c, v in e.get_xdata('WYN'):\n"
    "            if c == 1000 and '$' in v:\n"
    "                k, n = v.split('$', 1)\n"
    "                r[k] = n\n"
    "    return r.get('NET0', '-'), r.get('NET1', '-')\n"
    "lignes, noeuds, bouts = [], {}, []\n"
    "for e in d.modelspace():\n"
    "    if e.dxftype() == 'TAVIKPOLY':\n"
    "        pts = [t.value for s in e.xtags.subclasses for t in s if s[0].value == 'tavik_poly' and t.code == 10]\n"
    "        a, b = pts[0], pts[-1]\n"
    "        k = cles(e)\n"
    "        lignes.append('P %g %g %g %g %s %s' % (a[0], a[1], b[0], b[1], k[0], k[1]))\n"
    "        bouts += [((round(a[0], 3), round(a[1], 3)), k[0]), ((round(b[0], 3), round(b[1], 3)), k[1])]\n"
    "    elif e.dxftype() == 'INSERT':\n"
    "        p = e.dxf.insert\n"
    "        k = cles(e)\n"
    "        lignes.append('B %s %g %g %d %s %s' % (e.dxf.name, p.x, p.y, e.dxf.color, k[0], k[1]))\n"
    "        noeuds[(round(p.x, 3), round(p.y, 3))] = [n for n in k if n != '-']\n"
    "for l in sorted(lignes):\n"
    "    print(l)\n"
    "print('ACCORD' if all(n in noeuds.get(p, [n]) for p, n in bouts) else 'DESACCORD')\n";

}  // namespace

// Three lines meeting at one point, each free at its other end: three
// polylines, an inner node (three ends, NOEUD, colour 1) and three end
// nodes (EXT, colour 2); every polyline end and node block carries the
// node's number under NET0 (a polyline starts there) or NET1 (one ends).
// With an empty end-node block no block is made at the ends, the numbers
// are still written.
TEST(Reseau, AxesNodesBlocksAndLinkKeys)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/axes.dxf", sortie = racine + "/axes_out.dxf";
    dessin(dxf, "0 0 10 0 0 0 0 10 0 0 -10 -10");
    // The lines are erased from the drawing once in the base, so that only
    // what the network draws is read back.
    const std::string effacer = "(setq s (ssget \"X\" '((0 . \"LINE\"))) i 0)\n"
                                "(repeat (sslength s) (entdel (ssname s i)) (setq i (1+ i)))\n";
    std::string out = console("(tstvarmod \"AID\" 1)\n(setq c (S_VCINIT \"AXES\" \"*\" \"\"))\n"
                              "(S_AVCOPY c (ssget \"X\" '((0 . \"LINE\"))))\n" + effacer +
                                  "(setq a (S_VAINIT \"RES\" \"*\" \"AXES\"))\n"
                                  "(S_RESEAUAXE \"RES\" \"\" \"NOEUD\" \"EXT\" \"NET\")\n",
                              {"-i", dxf, "-o", sortie});
    EXPECT_NE(out.find("Creationde Reseau d'Axes : Appli=RES ; Option= ; Noeud=NOEUD ; Noeud_Ext=EXT ; LINK=NET"),
              std::string::npos)
        << out;
    std::string lu = python(kLecture, sortie);
    // Numbered in the order the polylines meet them; the inner node's
    // block carries NET0 and NET1: polylines start and end there.
    EXPECT_EQ(lu,
              "B EXT -10 -10 2 1 -\n"
              "B EXT 0 10 2 - 3\n"
              "B EXT 10 0 2 - 4\n"
              "B NOEUD 0 0 1 2 2\n"
              "P -10 -10 0 0 1 2\n"
              "P 0 0 0 10 2 3\n"
              "P 0 0 10 0 2 4\n"
              "ACCORD\n")
        << out;

    out = console("(tstvarmod \"AID\" 1)\n(setq c (S_VCINIT \"AXES\" \"*\" \"\"))\n"
                  "(S_AVCOPY c (ssget \"X\" '((0 . \"LINE\"))))\n" + effacer +
                      "(setq a (S_VAINIT \"RES\" \"*\" \"AXES\"))\n(S_RESEAUAXE \"RES\" \"\" \"NOEUD\" \"\" \"NET\")\n",
                  {"-i", dxf, "-o", sortie});
    lu = python(kLecture, sortie);
    EXPECT_EQ(lu.find("B EXT"), std::string::npos) << lu;
    EXPECT_NE(lu.find("B NOEUD 0 0 1 2 2\n"), std::string::npos) << lu;
    EXPECT_NE(lu.find("P 0 0 10 0 2 4\n"), std::string::npos) << lu;

    // No application, or fewer than three vectors: the message, nothing.
    out = console("(tstvarmod \"AID\" 1)\n(S_RESEAUAXE \"?\")\n(S_RESEAUAXE \"ABSENTE\")\n");
    EXPECT_NE(out.find("Vous Devez avoir un Projet et faire l'intégration des Axes"), std::string::npos) << out;
    EXPECT_NE(out.find("paramètre de la fonction \"S_RESEAUAXE\""), std::string::npos) << out;
}

// Propagation: from a point of a loop every line of the loop once, no
// vertex met once (no "_RUPTURE"); from the free end of a fork every
// branch, "_RUPTURE" holding the three free ends; without a connected
// line nil and no "_propage".
TEST(Reseau, PropagationAlongLoopsAndForks)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/propage.dxf", sortie = racine + "/propage_out.dxf";
    // A loop of four lines and, apart, a fork.
    dessin(dxf, "0 0 10 0 10 0 10 10 10 10 0 10 0 10 0 0 "
                "100 0 110 0 110 0 120 5 110 0 120 -5");
    const std::string out = console(
        "(tstvarmod \"AID\" 1)\n(setq c (S_VCINIT \"L\" \"*\" \"\"))\n(S_AVCOPY c (ssget \"X\" '((0 . \"LINE\"))))\n"
        "(setq p (S_VCPROPAG c '(10.0 10.0 0.0)))\n"
        "(princ (strcat \"\\nBOUCLE \" (rtos (S_VCOMPTE p 0) 2 0) \" \" (if (S_VLOC \"_RUPTURE\") \"R\" \"-\")))\n"
        "(setq p (S_VCPROPAG c '(100.0 0.0 0.0)))\n"
        "(princ (strcat \"\\nFOURCHE \" (rtos (S_VCOMPTE p 0) 2 0) \" \" (rtos (S_VCOMPTE (S_VLOC \"_RUPTURE\") 0) 2 0)))\n"
        "(setq s (ssget \"X\") i 0)\n(repeat (sslength s) (entdel (ssname s i)) (setq i (1+ i)))\n"
        "(S_VCEMAKE (S_VLOC \"_RUPTURE\"))\n"
        "(setq p (S_VCPROPAG c '(50.0 50.0 0.0)))\n"
        "(princ (strcat \"\\nRIEN \" (if p \"p\" \"nil\") \" \" (if (S_VLOC \"_propage\") \"P\" \"-\")))\n"
        "(princ (strcat \"\\nTOUT \" (rtos (S_VCOMPTE (S_VCPROPAG c) 0) 2 0) \" \" (rtos (S_VCOMPTE c 0) 2 0)))\n",
        {"-i", dxf, "-o", sortie});
    EXPECT_NE(out.find("\nBOUCLE 4 -"), std::string::npos) << out;
    EXPECT_NE(out.find("\nFOURCHE 3 3"), std::string::npos) << out;
    EXPECT_NE(out.find("\nRIEN nil -"), std::string::npos) << out;
    // Every line of the layer, chain after chain; the source whole again.
    EXPECT_NE(out.find("\nTOUT 7 7"), std::string::npos) << out;
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "print(sorted((round(e.dxf.location.x, 3), round(e.dxf.location.y, 3)) "
                     "for e in d.modelspace().query('POINT')))\n",
                     sortie),
              "[(100.0, 0.0), (120.0, -5.0), (120.0, 5.0)]\n");
}
