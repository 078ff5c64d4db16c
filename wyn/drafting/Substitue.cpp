/*
 * Gives selected polylines the linetype and layer derived from the current cell, then hands them
 * one at a time to a LISP function. The presence of that function is tested once, ahead of the
 * loop, and only the LISP step depends on it. An entity that does not open is left out of both
 * steps.
 */
#include "wyn/drafting/Substitue.h"

#include <string>
#include <vector>

#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "wyn/drafting/Zones.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CDialCasesWau.h"

namespace {

bool lisp_definie(const char16_t* nom)
{
    cad::ResBuf* v = nullptr;
    const int r = cad::getSym(nom, &v);
    const bool definie = r == cad::RTNORM && v && v->restype != cad::RTNIL;
    if (v) cad::relRb(v);
    return definie;
}

// Vertices and attributes have a layer and linetype of their own, so a change on the owner is
// repeated on them. Other types give an empty list.
std::vector<cad::ObjectId> sous_entites(const cad::Entity* e)
{
    if (e->isKindOf(cad::BlockReference::desc())) return static_cast<const cad::BlockReference*>(e)->attributeIds();
    if (e->isKindOf(cad::PolylineBase::desc())) return static_cast<const cad::PolylineBase*>(e)->vertexIds();
    return {};
}

}  // namespace

void SSUBSTITUE()
{
    const wau_case* c = wau_case_courante;
    if (!c) return;
    // Copied before the selection prompt, so the loop works with the cell as it was at the start.
    const std::string nom = c->nom, plan = c->nom_plan;
    _print("\nEntités à mettre en '%s':%s : ", c->nom, c->titre);
    std::vector<cad::ObjectId> ids;
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre("0=TAVIKPOLY,POLYLINE,LWPOLYLINE", ss, 0) <= 0) {
        if (ss[0] || ss[1]) cad::ssFree(ss);
        return;
    }
    ss_ids_visibles(ss, ids, 0);
    const bool stoxdt = lisp_definie(u"C:STOXDT");
    if (!stoxdt) _print("\nFonction LISP C:stoxdt non définie");
    for (size_t k = ids.size(); k-- > 0;) {
        {
            cad::ObjectPtr<cad::Entity> e(ids[k], cad::OpenMode::Write);
            if (!e) continue;
            const std::u16string calque =
                sys::toUtf16(zone_nom_separe(sys::fromUtf16(e->layer()), 7) + plan);
            const std::u16string ltype = sys::toUtf16(nom);
            e->setLinetype(ltype);
            e->setLayer(calque);
            for (const cad::ObjectId& x : sous_entites(e.get())) {
                cad::ObjectPtr<cad::Entity> sous(x, cad::OpenMode::Write);
                if (!sous) continue;
                sous->setLinetype(ltype);
                sous->setLayer(calque);
            }
        }
        // The block above has ended, so the entity is no longer held open for write when the LISP
        // function runs on it.
        if (!stoxdt) continue;
        cad::AdsName n = {0, 0};
        if (cad::getAdsName(n, ids[k]) != cad::eOk) continue;
        // The list reads as a call: the function name, then the entity as its argument. A failed
        // call does not stop the loop.
        cad::ResBuf* a = cad::newRbString(cad::RTSTR, u"C:stoxdt");
        cad::rbAppend(a, cad::rbName(cad::RTENAME, n));
        cad::ResBuf* r = nullptr;
        cad::invoke(a, &r);
        cad::relRb(a);
        if (r) cad::relRb(r);
    }
}
