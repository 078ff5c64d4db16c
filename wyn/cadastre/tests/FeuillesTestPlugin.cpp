// (tstdmpcfeuilles operation arguments...): the DMPC sheets of a DMPC
// dialog's document seen from LISP, for the tests (the test process holds
// its own copy of the plug-in's code). Every operation works on a new
// document over the project "PARCELLAIRE_VEK_et_DMPC" (made with its
// applications 1PARDMPC and 1LOTDMPC when missing), every centroid of the
// drawing as its source, the project file C:\DMPCF\AFF.CHT and a fixed
// clock (2026-12-27):
//   "PRESENTATION" mode commune surveyor scale [section [zone]]
//                 Presentation; "PRESENTATION <result>" printed
//   "ECHELLE" answer commune surveyor scale
//                 the current viewport scaled 1000 / max(50, answer) and
//                 the title block refreshed (the menu's scale change)
//   "FICHES" commune surveyor [section]
//                 the green sheets; "FICHES <result>" printed
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Layouts.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"

namespace {

std::time_t horloge() { return 1798372800; }  // 2026-12-27 12:00 UTC

std::string texte(const char* defaut = "")
{
    void* v = nullptr;
    return arg_suivant(&v) == cad::RTSTR ? static_cast<char*>(v) : defaut;
}

double nombre()
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    if (t == cad::RTSHORT) return *static_cast<int16_t*>(v);
    if (t == cad::RTLONG) return *static_cast<int32_t*>(v);
    if (t == cad::RTREAL) return *static_cast<double*>(v);
    return 0;
}

// The first viewport of the current layout but its sheet's own.
cad::ObjectId fenetre_courante()
{
    cad::Database* db = cad::workingDatabase();
    cad::ObjectPtr<cad::BlockTableRecord> b(db->paperSpaceId(), cad::OpenMode::Read);
    if (!b) return {};
    int n = 0;
    for (cad::ObjectId id : b->entityIds())
        if (cad::ObjectPtr<cad::Viewport> v(id, cad::OpenMode::Read); v && n++ == 1) return id;
    return {};
}

}  // namespace

int tstDmpcFeuilles()
{
    const std::string op = texte();
    const char* kProjet = "PARCELLAIRE_VEK_et_DMPC";
    if (!prj_cherche_nom(kProjet)) prj_cree(0, kProjet);
    Projet* p = prj_cherche_nom(kProjet);
    prj_rend_courant(p);
    va_init("1PARDMPC", -1, "PARCS", nullptr, p);
    va_init("1LOTDMPC", -1, "LOTS", nullptr, p);
    chtdef.m_NomCht = "C:\\DMPCF\\AFF.CHT";
    CDialDMPC d;
    d.source_traitement = "A";
    d.projet_cadastre = kProjet;
    dmpc_horloge = horloge;
    int r = 0;
    if (op == "PRESENTATION") {
        const int mode = static_cast<int>(nombre());
        d.commune = texte();
        d.geometre = texte();
        d.echelle_plan = nombre();
        d.section = texte();
        d.zone_cadastre = texte();
        r = d.Presentation(mode);
    } else if (op == "ECHELLE") {
        const double reponse = nombre();
        d.commune = texte();
        d.geometre = texte();
        d.echelle_plan = nombre();
        if (cad::ObjectPtr<cad::Viewport> v(fenetre_courante(), cad::OpenMode::Write); v) {
            v->setCustomScale(1000 / std::max(50.0, reponse));
            r = 1;
        }
        d.RemplitCartouche();
    } else if (op == "FICHES") {
        d.commune = texte();
        d.geometre = texte();
        d.section = texte();
        r = d.FichesVertes();
    }
    dmpc_horloge = nullptr;
    _print("\n%s %d", op.c_str(), r);
    return 1;
}
