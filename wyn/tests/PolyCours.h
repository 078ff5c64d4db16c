// A plug-in polyline of an outline with two courtyards joined to it by
// fictitious links, as the plug-in's own ring linking makes it; and the
// check of rings written by an export against shapely.
#pragma once

#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Invites.h"
#include "wyn/polyline/CPolyVertex.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/tests/Python.h"

namespace wyntest {

// The set-up of a courtyard export: an empty source drawing with the
// linetype PARC (written by ezdxf) in the folder, the plug-in's polyline
// classes registered and made by the polyline factory while the returned
// guard lives.
struct CoursPrepare {
    explicit CoursPrepare(const std::string& dossier)
    {
        sys::createDirectories(dossier);
        python("import sys, ezdxf\n"
               "doc = ezdxf.new('R2000')\n"
               "doc.linetypes.add('PARC', [0.0])\n"
               "doc.saveas(sys.argv[1])\n",
               dossier + "\\SRC.DXF");
        enregistrePolys();
        poly_fabrique = [] { return static_cast<CPolyArc3D*>(new tavik_poly()); };
    }
    ~CoursPrepare() { poly_fabrique = nullptr; }
    CoursPrepare(const CoursPrepare&) = delete;
    CoursPrepare& operator=(const CoursPrepare&) = delete;
};

// The outline 30 x 20 with the courtyards 3 x 3 at (2, 2) and 4 x 4 at
// (10, 8), separated by TalusInt vertices, then linked (ent_ebati mode 3):
// the links become Fictif vertices. Appended to the model space of db with
// the given linetype; false when something failed.
inline bool ajoutePolyligneCours(cad::Database* db, const char16_t* ltype)
{
    const double pts[][3] = {{0, 0, 0},  {0, 20, 0}, {30, 20, 0}, {30, 0, 0},  {0, 0, 2},   {2, 2, 0},   {2, 5, 0},
                             {5, 5, 0},  {5, 2, 2},  {10, 8, 0},  {10, 12, 0}, {14, 12, 0}, {14, 8, 0}};
    _UENT* m = e_alloc(1, nullptr);
    m->type = T_POLYLINE;
    m->e.c66 = 1;
    for (const auto& p : pts) {
        _UENT* v = e_ajoute(2, m);
        v->type = T_VERTEX;
        v->v.pt[0] = p[0];
        v->v.pt[1] = p[1];
        v->v.forme = static_cast<uint8_t>(p[2]);
    }
    e_ajoute(2, m)->type = T_SEQEND;
    const bool lie = ent_ebati(m, 3, nullptr) == 3;
    auto* poly = new tavik_poly();
    int fictifs = 0;
    for (_UENT* v = m->suivant; v && v->type == T_VERTEX; v = v->suivant) {
        CPolyVertex s;
        s.m_Pt = CPoint3d(v->v.pt[0], v->v.pt[1], v->v.pt[2]);
        s.m_Bulge = v->v.renflement;
        s.forme = v->v.forme;
        s.qualif = v->v.qualificatif;
        fictifs += s.forme == 6;
        poly->ajouteVertex(&s);
    }
    e_libere(&m);
    cad::ObjectId id;
    if (!espace_ajoute(id, poly, 1, db)) {
        delete poly;
        return false;
    }
    const bool ok = poly->setLinetype(ltype) == cad::eOk;
    poly->close();
    return lie && ok && fictifs >= 2;
}

// shapely's answer on rings (x y pairs, one ring a line, kept in the
// Windows file given): the largest as the shell, the others its holes;
// "valid area equal rings", equal meaning the same region as the outline
// with its two courtyards.
inline std::string anneauxSelonShapely(const std::vector<std::vector<double>>& anneaux, const std::string& fichier)
{
    std::string texte;
    for (const auto& a : anneaux) {
        for (double x : a) {
            char b[32];
            texte += std::string(b, std::to_chars(b, b + sizeof b, x).ptr) + " ";
        }
        texte += "\n";
    }
    return python("import sys\n"
                  "from shapely.geometry import Polygon\n"
                  "rings = []\n"
                  "for l in open(sys.argv[1]).read().splitlines():\n"
                  "    v = [float(x) for x in l.split()]\n"
                  "    if v: rings.append(list(zip(v[0::2], v[1::2])))\n"
                  "rings.sort(key=lambda r: -abs(Polygon(r).area))\n"
                  "p = Polygon(rings[0], rings[1:])\n"
                  "ref = Polygon([(0, 0), (30, 0), (30, 20), (0, 20)],\n"
                  "              [[(2, 2), (5, 2), (5, 5), (2, 5)], [(10, 8), (14, 8), (14, 12), (10, 12)]])\n"
                  "print(p.is_valid, round(p.area, 6), p.symmetric_difference(ref).area < 1e-9, len(rings))\n",
                  sys::replaceFile(fichier, texte) ? fichier : std::string());
}

}  // namespace wyntest
