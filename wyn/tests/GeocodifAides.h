// What the geocodification tests share: a chantier "Rue Neuve" whose
// points and field book are written by the survey library's own writer, a
// small WAU table, an input drawing with the blocks the codes insert, a
// command TPILOTE that runs the test's code while the console host runs
// its script, and the windows of the survey library and of the dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/cad/Commands.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace geotest {

// The chantier's files.
inline const std::string kCht = "C:\\CH\\RUE.CHT";
inline const std::string kPoints = "C:\\CH\\VADUD\\Rue Neuve.Points";
inline const std::string kCarnet = "C:\\CH\\VADUD\\Rue Neuve.Carnet";

// Page 3 (SYMTOPO) and 5 (SYMDRAVO) number their symbols from 1000, page 4
// (LIGTOPO) its lines from 2000.
inline const std::string kWau =
    "N,1,1,BATI\r\n"
    "N,2,3,VOIRIE\r\n"
    "N,3,2,VEGETAL\r\n"
    "P,3,SYMTOPO,0,1000,5,8{TIT!Symboles; terrain}\r\n"
    "P,4,LIGTOPO,0,2000,3,6{TIT!Lignes}\r\n"
    "P,5,SYMDRAVO,0,1000,0,0\r\n"
    "S,1005,1,1NUL\r\n"
    "S,1006,1,1BORNE,BATI{TIT!Borne; limite}\r\n"
    "S,1007,1,1REGARD,VOIRIE\r\n"
    "S,1007,1,2REGARD,VOIRIE\r\n"
    "S,1012,1,1ARBRE,VEGETAL{TIT!Arbre}\r\n"
    "S,1012,1,2ARBRE,VEGETAL\r\n"
    "S,1012,1,3ARBRE,VEGETAL\r\n"
    "S,1028,1,1POTEAU,VOIRIE\r\n"
    "S,1038,1,1DEPART,VOIRIE\r\n"
    "S,1190,1,1DA,VOIRIE\r\n"
    "S,1191,1,1DB,VOIRIE\r\n"
    "S,1192,1,1DC,VOIRIE\r\n"
    "S,1193,1,1DD,VOIRIE\r\n"
    "S,1194,1,1DE,VOIRIE\r\n"
    "S,1197,1,1DRAVO,VOIRIE\r\n"
    "L,2003,1,BORDURE,VOIRIE{TIT!Bordure}\r\n"
    "L,2005,1,SMUR,BATI{TIT!Mur}\r\n";

// The blocks the codes and the semi insert, written by python3-ezdxf.
inline void dessin_blocs(const std::string& dxf)
{
    python(
        "import sys, ezdxf\n"
        "d = ezdxf.new('R2000')\n"
        "for n in ['1NUL','1BORNE','1REGARD','2REGARD','1ARBRE','2ARBRE','3ARBRE','1POTEAU','1DEPART',\n"
        "          '1DA','1DB','1DC','1DD','1DE','1DRAVO']:\n"
        "    b = d.blocks.new(n)\n"
        "    b.add_line((0, 0), (1, 0))\n"
        "    if n == '1ARBRE': b.add_attdef('NOM', (0, 0))\n"
        "b = d.blocks.new('1TOPOPT')\n"
        "b.add_point((0, 0))\n"
        "b.add_attdef('NOM', (0, 0))\n"
        "b.add_attdef('ALTI', (0, -1))\n"
        "d.saveas(sys.argv[1])\n",
        sys::windowsPath(dxf));
}

// The survey tables in the library's own format: lines of points and of the
// field book ("TY=S;02=S1", "TY=V;05=101;60=12" ...).
inline void tables(const std::vector<std::string>& points, const std::vector<std::string>& carnet)
{
    ASSERT_TRUE(sys::createDirectories("C:\\CH\\VADUD"));
    CLinesPoints p;
    for (const std::string& l : points) p.Add(l.c_str(), 0);
    ASSERT_GT(p.SaveToFile(kPoints.c_str(), 0), 0);
    CLinesCarnet c;
    for (const std::string& l : carnet) c.Add(l.c_str(), 0);
    ASSERT_GT(c.SaveToFile(kCarnet.c_str(), 0), 0);
}

// The chantier with the tables and the WAU table; extra lines appended.
inline void chantier(const std::vector<std::string>& points, const std::vector<std::string>& carnet,
                     const std::string& extra = "")
{
    wyntest::chantier_socle();
    tables(points, carnet);
    ASSERT_TRUE(sys::replaceFile("C:\\CH\\TABL0020.WAU", kWau));
    ASSERT_TRUE(sys::replaceFile(kCht, "$VARCHT;TITRE;Rue Neuve\r\n$VARCHT;TABLES_DEF;TABL0020.WAU;TABLE.LGN\r\n"
                                       "$Geomesure;FILES;" + kPoints + ";" + kCarnet + "\r\n" + extra));
}

inline const std::string kChtdef = "(S_CHTDEF \"C:\\\\CH\\\\RUE.CHT\")\n";

// TPILOTE runs the function given (the console host's command).
inline std::function<void()>& pilote()
{
    static std::function<void()> f;
    return f;
}
inline void tpilote()
{
    if (pilote()) pilote()();
}
struct Pilote {
    explicit Pilote(std::function<void()> f)
    {
        pilote() = std::move(f);
        cad::addCommand(u"GEOTEST", u"TPILOTE", u"TPILOTE", 0, tpilote);
    }
    ~Pilote()
    {
        cad::removeGroup(u"GEOTEST");
        pilote() = nullptr;
    }
};

// The top-level window of this thread that holds children of these ids.
inline sys::Hwnd fenetre_avec(std::initializer_list<int> ids)
{
    for (sys::Hwnd h : sys::enumWindows()) {
        bool tous = true;
        for (int id : ids) tous = tous && sys::getDlgItem(h, id) != 0;
        if (tous) return h;
    }
    return 0;
}
// The geocodification dialog (status 1315, lists 1003 and 1004) and the
// survey main window (its file-name button 1117).
inline sys::Hwnd dialogue_codif() { return fenetre_avec({1315, 1003, 1004, 1308}); }
inline sys::Hwnd fenetre_topo() { return fenetre_avec({1117}); }

inline std::string sortie(const char* nom) { return tavik::test::rootPath() + "/" + nom; }

// The plug-in's polylines (TAVIKPOLY) read from their groups: layer,
// linetype, colour, flags (1 closed), default width (42) and vertices
// [x, y, z, bulge, form, qualifier]; the extended data's GEOCODE.
inline const std::string kPolys = R"(
def polys(m):
    r = []
    for e in m:
        if e.dxftype() != 'TAVIKPOLY':
            continue
        ent = {8: '0', 6: 'BYLAYER', 62: 256}
        for t in e.xtags.subclasses[1]:
            ent[t.code] = t.value
        flags, largeur, vs = 0, 0.0, []
        for sous in e.xtags.subclasses[2:]:
            for t in sous:
                if t.code == 10:
                    vs.append([t.value[0], t.value[1], t.value[2] if len(t.value) > 2 else 0.0, 0.0, 0, 0])
                elif t.code == 42:
                    if vs: vs[-1][3] = t.value
                    else: largeur = t.value
                elif t.code == 70 and not vs:
                    flags = t.value
                elif t.code == 71 and vs:
                    vs[-1][4] = t.value
                elif t.code == 72 and vs:
                    vs[-1][5] = t.value
        r.append(dict(layer=ent[8], ltype=ent[6], color=ent[62], flags=flags, largeur=largeur, v=vs,
                      geocode=geocode(e)))
    return r
def geocode(e):
    for t in e.xtags.xdata if hasattr(e, 'xtags') else []:
        for x in t:
            if x.code == 1000 and str(x.value).startswith('GEOCODE'):
                return str(x.value)[8:]
    return ''
)";

// python3-ezdxf on the drawing: the script's output.
inline std::string ezdxf(const std::string& dxf, const std::string& corps, const std::vector<std::string>& args = {})
{
    return python("import sys, ezdxf, math\nd = ezdxf.readfile(sys.argv[1])\nm = d.modelspace()\n" + kPolys + corps,
                  sys::windowsPath(dxf), args);
}

// Runs the script with the blocks' drawing as input; the dialog driven by
// the steps at each TPILOTE.
inline std::string lance(const std::string& script, const std::string& dxf, std::function<void(ui::Driver&)> etapes)
{
    const std::string blocs = sortie("blocs.dxf");
    dessin_blocs(blocs);
    Pilote p([&] {
        const sys::Hwnd h = dialogue_codif();
        ASSERT_NE(h, 0u);
        ui::Driver d;
        etapes(d);
        d.run(h);
    });
    return wyntest::console(wyntest::kTag + kChtdef + "(setvar \"FILEDIA\" 0)\n" + script,
                            {"-i", sys::windowsPath(blocs), "-o", dxf});
}

}  // namespace geotest
