// (tstcal operation arguments...): the plug-in's calibration dialog seen
// from LISP, for the calibration tests (the test process holds its own
// copy of the plug-in's code, so the dialog is reached through here).
//   "pilote"      the installed ui::Driver run on the dialog's window
//   "charge" path a .CAL file read into a new sheet (the dialog made
//                 without its window when SCAL has not run); the sheets'
//                 count
//   "etat"        the records printed, one line each:
//                 "CAL courante <name> mesure <number> points <count>"
//                 "FEUILLE <index> <name> <selected> <type> <scale> A B Tx EMQ"
//                 "MESURE <sheet> <number> <kind> <weight> <selected>"
//   "point" n X Y a terrain point of the table
//   "action" n    the pending action stored, the window hidden, SCALCMDE
//                 sent
//   "courante"    the current sheet's name (FeuilleCourante), nil none
//   "choisit" nom SelectionneFeuille: the sheet's name, nil none
//   "zone"        CalageZoneCourante: the sheet's name, nil none
//   "visible"     T when the window is shown
//   "calcule"     the current sheet estimated: its unknowns
//   "dessine"     the links of the selected sheets drawn: their count
//   "associe"     the current sheet bound to its image (FeuilleCourante):
//                 "COEFACAD <six> ECHELLE <scale> IMAGE oui|-"
//   "image" file layer x y w h  an image placed in the drawing
#include <cstring>
#include <string>

#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Driver.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "platform/cad/Entities.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Wyn.h"

namespace {

// An integer argument (short or long); false for anything else.
bool entier(int& n)
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    if (t == cad::RTSHORT) n = *static_cast<int16_t*>(v);
    else if (t == cad::RTLONG) n = *static_cast<int32_t*>(v);
    else return false;
    return true;
}

int nom(const CCalPlani::CFeuille* f)
{
    return f ? cad::retStr(sys::toUtf16(f->NomFichier())) : cad::retNil();
}

}  // namespace

int tstCal()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR) return cad::retNil();
    const std::string op = static_cast<const char*>(v);
    if (!g_pCalPlani) g_pCalPlani = new CCalPlani;
    CCalPlani& c = *g_pCalPlani;
    if (op == "pilote") {
        CCalPlaniFenetre* w = cal_fenetre(c);
        ui::Driver* d = ui::Driver::current();
        if (!w || !d) return cad::retNil();
        d->run(w->hwnd());
        return cad::retT();
    }
    if (op == "charge") {
        if (arg_suivant(&v) != cad::RTSTR) return cad::retNil();
        c.LitCal(static_cast<const char*>(v), 1);
        c.Rafraichit(7);
        return cad::retInt(static_cast<int>(c.m_Feuilles.size()));
    }
    if (op == "etat") {
        int points = 0, i = CTbl::iBOF;
        while (c.m_Points->iNext(i)) ++points;
        _print("\nCAL courante %s mesure %d points %d", c.m_pFeuille ? c.m_pFeuille->NomFichier().c_str() : "-",
               c.m_pMesure ? c.m_pMesure->m_Numero : 0, points);
        for (const auto& f : c.m_Feuilles) {
            _print("\nFEUILLE %d %s %d %d %d %.10f %.10f %.10f %.6f", f->m_Index, f->NomFichier().c_str(),
                   f->m_Selection, f->m_Type, f->m_Echelle, f->A(), f->B(), f->Tx(), f->m_Emq);
            for (const auto& m : f->m_Mesures)
                _print("\nMESURE %d %d %d %.4f %d", f->m_Index, m->m_Numero, m->m_Genre, m->m_Poids, m->m_Selection);
        }
        return cad::retT();
    }
    if (op == "point") {
        int n = 0;
        double xy[2] = {0, 0};
        if (!entier(n)) return cad::retNil();
        for (double& d : xy) {
            if (arg_suivant(&v) != cad::RTREAL) return cad::retNil();
            d = *static_cast<double*>(v);
        }
        CCalPlani::CElementPoint* p = c.Point(n, true);
        if (!p) return cad::retNil();
        p->X = xy[0];
        p->Y = xy[1];
        p->m_Genre = PT_NUMEROTE;
        return cad::retT();
    }
    if (op == "action") {
        int n = 0;
        if (!entier(n)) return cad::retNil();
        c.LanceAction(n);
        return cad::retT();
    }
    if (op == "courante") return nom(c.FeuilleCourante(0));
    if (op == "dessine") return cad::retInt(c.DessineLiens());
    if (op == "calcule") {
        CCalPlani::CFeuille* f = c.FeuilleCourante(0);
        return f ? cad::retInt(c.CalculeFeuille(f, 0)) : cad::retNil();
    }
    if (op == "associe") {
        CCalPlani::CFeuille* f = c.FeuilleCourante(1);
        if (!f) return cad::retNil();
        _print("\nCOEFACAD %.10f %.10f %.10f %.10f %.10f %.10f ECHELLE %d IMAGE %s", f->m_CoefAcad[0], f->m_CoefAcad[1],
               f->m_CoefAcad[2], f->m_CoefAcad[3], f->m_CoefAcad[4], f->m_CoefAcad[5], f->m_Echelle,
               f->m_Image.isNull() ? "-" : "oui");
        return cad::retT();
    }
    if (op == "image") {
        // (tstcal "image" file layer x y width height): the image placed
        // in the current drawing, its lower left corner at (x, y).
        std::string fichier, calque;
        if (arg_suivant(&v) != cad::RTSTR) return cad::retNil();
        fichier = static_cast<const char*>(v);
        if (arg_suivant(&v) != cad::RTSTR) return cad::retNil();
        calque = static_cast<const char*>(v);
        double d[4] = {0, 0, 0, 0};
        for (double& x : d) {
            if (arg_suivant(&v) != cad::RTREAL) return cad::retNil();
            x = *static_cast<double*>(v);
        }
        cad::RasterImage* image = ut_image_attache(fichier.c_str());
        if (!image) return cad::retNil();
        image->setImageOrientation({d[0], d[1], 0}, {d[2], 0, 0}, {0, d[3], 0});
        image->setLayer(sys::toUtf16(calque), true);
        image->close();
        return cad::retT();
    }
    if (op == "visible") {
        CCalPlaniFenetre* w = cal_fenetre(c);
        return w && w->isVisible() ? cad::retT() : cad::retNil();
    }
    if (op == "choisit") return nom(arg_suivant(&v) == cad::RTSTR ? c.SelectionneFeuille(static_cast<const char*>(v))
                                                                   : nullptr);
    if (op == "zone") return nom(c.CalageZoneCourante());
    return cad::retNil();
}
