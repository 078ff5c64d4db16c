/*
 * Draws a measured distance between two picked points as one block reference, then fits its
 * attributes to the measure. Nothing is drawn unless both points are given. After the insertion
 * the attributes are opened one by one: the ends go onto the picked points, and the distance text
 * is turned to read upright in the view.
 */
#include "wyn/cadastre/CoteDMPC.h"

#include <cmath>
#include <cstring>
#include <string>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"

namespace {

// Only the tag is folded to capitals, so debut must be given in capitals: "ext1" matches "EXT".
bool commence(const std::u16string& tag, const char* debut)
{
    const size_t n = std::strlen(debut);
    if (tag.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = tag[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<char16_t>(debut[i])) return false;
    }
    return true;
}

}  // namespace

void SDMPCCOTE()
{
    double a[3], b[3];
    if (get_point_wcs(nullptr, u"\nPoint de départ de la cote : ", a) != cad::RTNORM) return;
    if (get_point_wcs(a, u"\nPoint Final de la cote : ", b) != cad::RTNORM) return;
    const CPoint3d depart(a[0], a[1], a[2]), fin(b[0], b[1], b[2]);
    double distance = 0;
    const double gisement = depart.gisTo(fin, &distance);
    const double milieu[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    const std::string calque = std::string(vfVar.ZoneCourante) + "DMPCCOTE";
    const cad::ObjectId id = acad_insert_bloc("2COTEDMPC", milieu, gisement, 1, 1, 1, 200, calque.c_str());
    if (id.isNull()) return;
    cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::Write);
    if (!ref) return;
    double torsion = 0;
    cad::getVarReal(u"VIEWTWIST", torsion);
    int extremites = 0;
    for (const cad::ObjectId& aid : ref->attributeIds()) {
        cad::ObjectPtr<cad::Attribute> at(aid, cad::OpenMode::Write);
        if (!at) continue;
        const std::u16string tag = at->tag();
        if (commence(tag, "EXT")) {
            // The attribute order in the block decides: the first EXT takes the start, a later one
            // the final point.
            const double* p = extremites++ == 0 ? a : b;
            at->setAlignmentPoint(cad::Point3(p[0], p[1], p[2]));
            at->setRotation(gisement + _25rd);
        } else if (commence(tag, "DIST")) {
            at->setTextString(sys::toUtf16(fundal::formatC("%.2f m", distance)));
            double rotation = gisement;
            // A text too tall for the measure is set across the line: height 0.5 and distance 1.5
            // give 2 > 1.5, so 100 grads are added.
            if (4 * at->height() > distance) {
                rotation += _100rd;
                at->setHorizontalMode(0);
                at->setVerticalMode(2);
            }
            // Read upright in the current view.
            if (std::cos(torsion - rotation) < 0) {
                rotation += _200rd;
                // The half turn would throw the crosswise text to the other side of its point, so
                // the horizontal mode is swapped too.
                if (at->verticalMode() == 2) at->setHorizontalMode(2);
            }
            at->setRotation(rotation);
        } else {
            continue;
        }
        // Comes last because the alignment depends on the point, modes and rotation set above.
        at->adjustAlignment(ref->database());
    }
}
