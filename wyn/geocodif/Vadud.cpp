// The drawing callbacks of the survey library, the survey main window and
// the commands that open it (STOPO, SCODIF), and the unload hooks.
#include <cmath>
#include <memory>

#include "fundal/geometry/angles.h"
#include "geomesure/com/CGeomesureApp.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/sys/encoding.h"
#include "platform/sys/window.h"
#include "widgal/mfc/ModuleState.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Vues.h"
#include "wyn/geocodif/CDialCodif.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/geocodif/Parametres.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

// Static, because STOPO leaves its address in g_pVAdudAcad, which must stay valid after the
// command returns.
VAdudAcadDef acad_def;
// Owns the single survey window. STOPO fills it and topo_decharge empties it; before and after,
// the accessors below answer null or an empty string.
std::unique_ptr<CDialGeomesure> fenetre_topo;

// Tests x alone: a point whose height is unset still counts as given.
bool vide(const double* p) { return !p || p[0] == _RVIDE; }

// Appends an entity to the space in use on a layer (created when
// missing), closes it and makes it the last created entity.
void ajoute(cad::Entity* e, const char* calque)
{
    e->setLayer(sys::toUtf16(calque), true);
    cad::ObjectId id;
    // Once appended, the entity belongs to the drawing and must be closed, not deleted. When the
    // append fails it is still owned here, hence the delete.
    if (espace_ajoute(id, e, -1, nullptr) && !id.isNull()) {
        e->close();
        e_dernier_id = id;
    } else {
        delete e;
    }
}

sys::Hwnd principale() { return static_cast<sys::Hwnd>(cad::mainWindow()); }

}  // namespace

VAdudAcad* vadud_acad_dessin() { return &acad_def; }

// Answers 0 without moving the view when x is exactly 0, unset or beyond 1e9 in size, so a blank
// point does not send the user far from the drawing.
int VAdudAcadDef::ZoomC(double* point, double factor)
{
    if (!point || point[0] == 0 || point[0] == _RVIDE || std::fabs(point[0]) > 1e9) return 0;
    return ut_zoom_point(point, nullptr, factor) ? 1 : 0;
}

int VAdudAcadDef::DrawPt(double* point, std::string name, void*, double size)
{
    int v = 0;
    // INSUNITS 6 means metres and PDMODE 3 shows points as an X. Both are written just when they
    // differ.
    if (getvar_short(u"INSUNITS", v) == 5100 && v != 6) setvar_short(u"INSUNITS", 6);
    if (getvar_short(u"PDMODE", v) == 5100 && v != 3) setvar_short(u"PDMODE", 3);
    const cad::Point3 p{point[0], point[1], point[2]};
    ajoute(new cad::PointEntity(p), "$PTSEMI");
    auto* t = new cad::Text;
    t->setPosition(p);
    t->setRotation(0);
    t->setHeight(size);
    t->setTextString(sys::toUtf16(name));
    ajoute(t, "$NOSEMI");
    return 1;
}

// Any non-zero flags draws the line as a header, two vertices and an end-of-sequence entity; bit 2
// adds an arrowhead, so 1 gives the bare line.
int VAdudAcadDef::DrawVisee(double* from, double* to, int flags)
{
    if (flags == 0 || vide(from) || vide(to)) return 0;
    _UENT* r = e_alloc(1, nullptr);
    if (!r) return 0;
    r->type = T_POLYLINE;
    char calque[] = "POLYGO";
    e_write(r, 8, calque);
    const int16_t rouge = 1;
    e_write(r, 62, &rouge);
    for (const double* p : {from, to}) {
        _UENT* v = e_ajoute(2, r);
        if (!v) break;
        v->type = T_VERTEX;
        for (int k = 0; k < 3; ++k) v->v.pt[k] = p[k] == _RVIDE ? 0 : p[k];
    }
    if (_UENT* fin = e_ajoute(2, r)) fin->type = T_SEQEND;
    e_make(r);
    e_libere(&r);
    if (flags & 2) {
        const double dx = to[0] - from[0], dy = to[1] - from[1];
        const double d = std::hypot(dx, dy);
        if (d > 0) {
            double s = 0;
            // PDSIZE, which InitSize sets, scales the arrowhead. AutoCAD gives zero and negative
            // values another meaning than a length, so 0.1 replaces them.
            if (getvar_real(u"PDSIZE", s) != 5100 || !(s > 0)) s = 0.1;
            const double ux = dx / d, uy = dy / d;
            double m[3] = {from[0] + dx / 3, from[1] + dy / 3, from[2] + (to[2] - from[2]) / 3};
            // With one height unset, the interpolation above has mixed in the marker value and
            // must be dropped.
            if (from[2] == _RVIDE || to[2] == _RVIDE) m[2] = 0;
            // The tip m lies a third of the way along; each barb runs 1.5 s back and 0.75 s
            // sideways. From (0,0) to (30,0) with s = 1, the tip is (10,0) and the barbs end at
            // (8.5,-0.75) and (8.5,0.75).
            for (const double cote : {0.75, -0.75}) {
                double b[3] = {m[0] - 1.5 * s * ux + cote * s * uy, m[1] - 1.5 * s * uy - cote * s * ux, m[2]};
                // Flags 1 draws a plain line, which ends the recursion after one level.
                DrawVisee(m, b, 1);
            }
        }
    }
    return 1;
}

void VAdudAcadDef::InitSize(double size)
{
    double s = 0;
    if (getvar_real(u"PDSIZE", s) != 5100 || s != size) setvar_real(u"PDSIZE", size);
}

CDialGeomesure* geomesure_fenetre() { return fenetre_topo.get(); }

CLinesPoints* geomesure_points() { return fenetre_topo ? fenetre_topo->m_DialPoints.m_pLinesPoints : nullptr; }

CLinesCarnet* geomesure_carnet() { return fenetre_topo ? fenetre_topo->m_DialCarnet.m_pLinesCarnet : nullptr; }

std::string geomesure_fichier_points() { return fenetre_topo ? fenetre_topo->m_DialPoints.m_FilePath : std::string(); }

std::string geomesure_fichier_carnet() { return fenetre_topo ? fenetre_topo->m_DialCarnet.m_FilePath : std::string(); }

// Creates the window at the first call and reuses it later, showing it again if hidden. The
// chantier files are opened before the window is created; if creation fails the object is dropped,
// so the next call starts afresh.
void STOPO()
{
    AFX_MANAGE_STATE(GeomesureModuleState());
    g_pVAdudAcad = &acad_def;
    if (!fenetre_topo) {
        fenetre_topo = std::make_unique<CDialGeomesure>(nullptr);
        fenetre_topo->OpenChtFiles(6);
        if (!fenetre_topo->createModeless(principale(), false)) {
            fenetre_topo.reset();
            return;
        }
    }
    if (!sys::isWindowVisible(fenetre_topo->hwnd())) sys::showWindow(fenetre_topo->hwnd(), sys::SW_SHOWNORMAL);
}

void SCODIF()
{
    // Noted before STOPO runs, since STOPO shows the window: one that was absent or hidden is
    // hidden again below, and the codification dialog opens without it.
    const bool existait = fenetre_topo != nullptr;
    const bool visible = existait && sys::isWindowVisible(fenetre_topo->hwnd());
    if (!existait) STOPO();
    if (!fenetre_topo) return;
    if (!visible) sys::showWindow(fenetre_topo->hwnd(), sys::SW_HIDE);
    codif_dialogue_ouvre();
}

// OnClose runs while the object and its window still exist, then the object is destroyed. The
// inner block ends the module-state switch before the message is printed.
void topo_decharge()
{
    if (!fenetre_topo) return;
    {
        AFX_MANAGE_STATE(GeomesureModuleState());
        fenetre_topo->OnClose();
        if (fenetre_topo->hwnd()) sys::showWindow(fenetre_topo->hwnd(), sys::SW_HIDE);
        fenetre_topo.reset();
    }
    _print("\nModule TOPO Dechargé\n");
}
