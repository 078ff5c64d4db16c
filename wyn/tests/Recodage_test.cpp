// SRECODIF and SATTCOPY through the console host with the test plug-in on
// drawings written by python3-ezdxf, read back by ezdxf and compared with
// an ezdxf script applying the same rules; the processing-file reader
// against a table of lines.
#include <gtest/gtest.h>

#include <string>

#include "wyn/drafting/RecodageLecture.h"
#include "wyn/drafting/Zones.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// Has ezdxf write a small drawing, runs a command on it in the console host, and has ezdxf list
// the result as text, in which the tests look for the expected lines. The recoding tests share one
// path through lance: drawing, processing file, command, counters of the end line, listing. Files
// are named after the case, so several cases can run in the same root folder. The line reader and
// the zone name function are called directly, without a drawing, and the attribute copy builds a
// drawing of its own.
bool contient(const std::string& s, const std::string& x) { return s.find(x) != std::string::npos; }

// Blocks 1S12 (attribute NUM) and, when asked, POTEAU; a reference of 1S12
// in model space (linetype DASHED, attribute linetype DASHED, style A) and
// one in paper space; texts of styles A on layers A, Z1$A, $A and C.
const char* const kFixture =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "d.linetypes.add('DASHED', [0.6, 0.5, -0.1])\n"
    "d.styles.new('A')\n"
    "b = d.blocks.new('1S12')\n"
    "b.add_attdef('NUM', (0, 0))\n"
    "if len(sys.argv) > 2: d.blocks.new('POTEAU').add_point((0, 0))\n"
    "m = d.modelspace()\n"
    "r = m.add_blockref('1S12', (1, 1), dxfattribs={'layer': 'A', 'linetype': 'DASHED'})\n"
    "r.add_auto_attribs({'NUM': '7'})\n"
    "for a in r.attribs: a.dxf.linetype = 'DASHED'; a.dxf.style = 'A'; a.dxf.layer = 'Z1$A'\n"
    "for i, c in enumerate(('A', 'Z1$A', '$A', 'C')):\n"
    "    m.add_text('T' + c, dxfattribs={'layer': c, 'style': 'A', 'insert': (i, 5)})\n"
    "d.layouts.get('Layout1').add_blockref('1S12', (2, 2))\n"
    "d.saveas(sys.argv[1])\n";

// Every reference, attribute and text: type, block, layer, linetype, style.
const char* const kLecture =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "for l in d.layouts:\n"
    "    for e in l:\n"
    "        t = e.dxftype()\n"
    "        if t == 'INSERT':\n"
    "            print(t, e.dxf.name, e.dxf.layer, e.dxf.get('linetype', 'BYLAYER'))\n"
    "            for a in e.attribs: print(' ATTRIB', a.dxf.layer, a.dxf.get('linetype', 'BYLAYER'), a.dxf.style)\n"
    "        elif t == 'TEXT': print(t, e.dxf.text, e.dxf.layer, e.dxf.style)\n"
    "print('BLOCKS', sorted(b.name for b in d.blocks if not b.name.startswith('*')))\n"
    "print('LAYERS', sorted(l.dxf.name for l in d.layers))\n"
    "print('STYLES', sorted(s.dxf.name for s in d.styles))\n";

// nom becomes the base name of the case's files, so two cases of one test need different names.
// compte is searched for right after "Fin de traitement, " and has to match the printed text to
// the letter, spaces included.
struct Cas {
    const char* nom;
    const char* fichier;  // the processing file
    bool poteau;
    const char* compte;  // the end line's counters
};

std::string lance(const Cas& c, std::string* out = nullptr)
{
    const std::string racine = tavik::test::rootPath();
    const std::string f = racine + "/" + c.nom + ".dxf", sortie = racine + "/" + c.nom + "_r.dxf",
                      asc = racine + "/" + c.nom + ".ASC";
    // The value "1" is not looked at: the fixture only tests whether an argument follows the path,
    // and then adds POTEAU.
    python(kFixture, f, c.poteau ? std::vector<std::string>{"1"} : std::vector<std::string>{});
    tavik::test::writeHostFile(asc, c.fichier);
    // With FILEDIA at 0 the command asks for its file on the command line rather than in a dialog,
    // so the next script line can answer it.
    const std::string o = console("(setvar \"FILEDIA\" 0)\nSRECODIF\n" + sys::hostPath(asc) + "\n", {"-i", f, "-o", sortie});
    EXPECT_TRUE(contient(o, std::string("Fin de traitement, ") + c.compte)) << c.nom << "\n" << o;
    if (out) *out = o;
    return python(kLecture, sortie);
}

TEST(Recodage, BlockRenamedOrItsReferencesMoved)
{
    // POTEAU does not exist, so the block itself is renamed: one renaming and no entity modified,
    // since the references follow their block.
    const std::string seul = lance({"s1", "S,1S12,POTEAU\n", false, "Nbre Renomme=1 : 0 Err ;  Nbre Modifs sur Entités=0 : 0 Err"});
    EXPECT_TRUE(contient(seul, "BLOCKS ['POTEAU']")) << seul;
    EXPECT_TRUE(contient(seul, "INSERT POTEAU A DASHED")) << seul;
    // Here the name is already taken. Both blocks stay and the references are moved instead: two
    // modifications, one in model space and one in paper space.
    const std::string deux = lance({"s2", "S,1S12,POTEAU\n", true, "Nbre Renomme=0 : 0 Err ;  Nbre Modifs sur Entités=2 : 0 Err"});
    EXPECT_TRUE(contient(deux, "BLOCKS ['1S12', 'POTEAU']")) << deux;
    EXPECT_FALSE(contient(deux, "INSERT 1S12")) << deux;  // paper space too
}

TEST(Recodage, LinetypeOnAttributesOnlyAndStyleOnMainTexts)
{
    // The star takes whatever linetype is there, yet one modification is counted: the attribute
    // goes to BYLAYER while its insert, also DASHED, keeps its own.
    const std::string la = lance({"la", "LA,*,BYLAYER\n", false, "Nbre Renomme=0 : 0 Err ;  Nbre Modifs sur Entités=1 : 0 Err"});
    EXPECT_TRUE(contient(la, "INSERT 1S12 A DASHED\n ATTRIB Z1$A BYLAYER A")) << la;
    // The four modifications are the four texts of model space, all of style A. Style B is not in
    // the fixture, so it has to be created beside A.
    const std::string tp = lance({"tp", "TP,A,B\n", false, "Nbre Renomme=0 : 0 Err ;  Nbre Modifs sur Entités=4 : 0 Err"});
    EXPECT_TRUE(contient(tp, "TEXT TA A B")) << tp;
    EXPECT_TRUE(contient(tp, " ATTRIB Z1$A DASHED A")) << tp;  // attributes keep theirs
    EXPECT_TRUE(contient(tp, "'A', 'B'")) << tp;                // A not renamed
}

// BYRENAME,0: the entities of A and Z1$A move to B and Z1$B, the layers
// stay; comments, two fields, another kind letter and "*" lines of S/T/P
// change nothing; PRINT prints. Compared with the same rules applied by
// an ezdxf script.
TEST(Recodage, LayersWithoutRenamingAgainstEzdxf)
{
    std::string out;
    // The last line, P,A,B, is the one that modifies entities. The four counted are the insert on
    // A, its attribute on Z1$A, and the texts on A and Z1$A; those on $A and C stay.
    const std::string lu = lance({"p", "' un commentaire\nBYRENAME,0\nA,B\nX,A,B\nS,*,POTEAU\nT,*,B\nP,*,Q\nPRINT,Bonjour\nP,A,B\n",
                                  false, "Nbre Renomme=0 : 0 Err ;  Nbre Modifs sur Entités=4 : 0 Err"},
                                 &out);
    EXPECT_TRUE(contient(out, "\nBonjour")) << out;
    const std::string f = tavik::test::rootPath() + "/p_oracle.dxf";
    python(kFixture, f);
    // The rule written a second time: a name starting with $ is kept, A becomes B, and otherwise
    // only the part after the first $ is compared, so Z1$A gives Z1$B. The listing includes the
    // layer table, hence the layers added by hand: old names stay beside the new ones, and the
    // fixture had declared none.
    const std::string attendu = python("import sys, ezdxf\n"
                                       "d = ezdxf.readfile(sys.argv[1])\n"
                                       "def recode(c):\n"
                                       "    if c.startswith('$'): return c\n"
                                       "    if c.upper() == 'A': return 'B'\n"
                                       "    z, s, p = c.partition('$')\n"
                                       "    return z + '$B' if s and p.upper() == 'A' else c\n"
                                       "for l in d.layouts:\n"
                                       "    for e in l:\n"
                                       "        e.dxf.layer = recode(e.dxf.layer)\n"
                                       "        for a in getattr(e, 'attribs', []): a.dxf.layer = recode(a.dxf.layer)\n"
                                       "for n in ('A', 'Z1$A', '$A', 'C', 'B', 'Z1$B'): d.layers.add(n)\n"
                                       "d.saveas(sys.argv[1])\n",
                                       f);
    EXPECT_EQ(attendu, "");
    EXPECT_EQ(lu, python(kLecture, f));
}

TEST(Recodage, ProcessingFileLines)
{
    struct L {
        const char* ligne;
        RecodifLigne::Genre genre;
        const char* texte;
        int renomme;
    };
    // The last column is 1 unless BYRENAME is followed by 0; a missing or empty value leaves it at
    // 1. Keywords are recognised in either case, and the text after the first comma is kept whole,
    // further commas included. A,B has too few fields to be a recoding line.
    const L cas[] = {{"  ' commentaire", RecodifLigne::Commentaire, "", 1},
                     {"byrename,0", RecodifLigne::Renomme, "", 0},
                     {"BYRENAME", RecodifLigne::Renomme, "", 1},
                     {"BYRENAME,", RecodifLigne::Renomme, "", 1},
                     {"SSGET", RecodifLigne::SsgetFin, "", 1},
                     {"ssget,X;0=INSERT;2=1S10,1S12", RecodifLigne::Ssget, "X;0=INSERT;2=1S10,1S12", 1},
                     {"PRINT,Test De Print ?", RecodifLigne::Print, "Test De Print ?", 1},
                     {"A,B", RecodifLigne::Ignoree, "", 1},
                     {"", RecodifLigne::Vide, "", 1}};
    for (const L& c : cas) {
        const RecodifLigne l = recodif_lit(c.ligne);
        EXPECT_EQ(l.genre, c.genre) << c.ligne;
        EXPECT_EQ(l.texte, c.texte) << c.ligne;
        EXPECT_EQ(l.renomme, c.renomme) << c.ligne;
    }
    // Blanks around the fields and the final carriage return are dropped. The kind is put in
    // capitals while the two names keep their case. The two letters of TP are then returned
    // separately, T by table() and P by objets().
    const RecodifLigne r = recodif_lit(" tp , STYLEDep ,STyleNouv \r");
    EXPECT_EQ(r.genre, RecodifLigne::Recodage);
    EXPECT_EQ(r.type, "TP");
    EXPECT_EQ(r.ancien, "STYLEDep");
    EXPECT_EQ(r.nouveau, "STyleNouv");
    EXPECT_EQ(r.table(), 'T');
    EXPECT_EQ(r.objets(), 'P');
}

TEST(Recodage, ZoneNameModes)
{
    // Mode 4 cuts only at a doubled $, keeping the second one: Z$$X gives $X while Z$MURS is
    // unchanged. Mode 5 returns what precedes the first $, mode 6 what follows it, so Z1$BATI$X
    // gives BATI$X; without a $ both return an empty string.
    EXPECT_EQ(zone_nom_separe("Z$MURS", 4), "Z$MURS");
    EXPECT_EQ(zone_nom_separe("Z$$X", 4), "$X");
    EXPECT_EQ(zone_nom_separe("$X", 4), "$X");
    EXPECT_EQ(zone_nom_separe("MURS", 4), "MURS");
    EXPECT_EQ(zone_nom_separe("Z1$BATI", 5), "Z1");
    EXPECT_EQ(zone_nom_separe("BATI", 5), "");
    EXPECT_EQ(zone_nom_separe("Z1$BATI$X", 6), "BATI$X");
    EXPECT_EQ(zone_nom_separe("BATI", 6), "");
}

// A reference lacking either attribute is neither treated nor modified;
// with "Oui" the origin is emptied.
TEST(Recodage, AttributeCopy)
{
    const std::string f = tavik::test::rootPath() + "/att.dxf", sortie = tavik::test::rootPath() + "/att_r.dxf";
    // Two references of B2 carry both ALTI and NUM, the one of B1 only ALTI. In the second B2 the
    // two values are already equal, which tells whether such a reference still counts as modified.
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "b = d.blocks.new('B2')\n"
           "b.add_attdef('ALTI', (0, 0)); b.add_attdef('NUM', (0, 1))\n"
           "d.blocks.new('B1').add_attdef('ALTI', (0, 0))\n"
           "m = d.modelspace()\n"
           "m.add_blockref('B2', (0, 0)).add_auto_attribs({'ALTI': '12.5', 'NUM': '3'})\n"
           "m.add_blockref('B2', (5, 0)).add_auto_attribs({'ALTI': '4', 'NUM': '4'})\n"
           "m.add_blockref('B1', (9, 0)).add_auto_attribs({'ALTI': '8'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    // The answers in order: "Oui" to empty the origin, the origin tag, the destination tag, then a
    // window from -1,-1 to 20,20 that takes in the inserts at 0, 5 and 9, and an empty line to end
    // the selection. The tags are typed in lower case although the drawing has them in capitals.
    const std::string out = console("SATTCOPY\nOui\nalti\nnum\nW\n-1,-1\n20,20\n\n", {"-i", f, "-o", sortie});
    EXPECT_TRUE(contient(out, "\n 2 Entités traitées ; 2 Modifiées  ")) << out;
    // 12.5 has moved from ALTI to NUM, replacing 3. B1 lies within the window but has no NUM, so
    // it keeps its 8 and is absent from both counts.
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT'):\n"
                     "    print(e.dxf.name, ' '.join(a.dxf.tag + '=' + a.dxf.text for a in e.attribs))\n",
                     sortie),
              "B2 ALTI= NUM=12.5\nB2 ALTI= NUM=4\nB1 ALTI=8\n");
}

}  // namespace
