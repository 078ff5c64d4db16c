// Projection conversions of a project: plane to plane through the datums,
// geographic to plane and back, datum shifts and scale factors, over the
// base library's projections (CtesProj) and ellipsoids (Ellipsoide).
#include <cmath>
#include <cstring>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/Ellipsoide.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CComboBox.h"

namespace {

// WGS84, for a missing datum.
Ellipsoide gEllipsoideDefaut(6378137.0, 0.08181919104280767, 0, 0, 0);

}  // namespace

int Cchantier::UpdateComboProjection(const char* name, CComboBox* combo)
{
    if (!combo) return -1;
    if (combo->GetCount() < 2) {
        if (!CtesProj::g_pFirstCtesProj) CtesProj::GetProjection("*");
        if (name && std::strncmp(name, "*A", 2) == 0) combo->AddString("_AUTO (Lambert)");
        combo->AddString(GetNomProj(0));
        combo->AddString(GetNomProj(7));
        for (const CtesProj* p = CtesProj::g_pFirstCtesProj; p; p = p->m_pNext)
            combo->AddString(p->m_Nom);
    }
    const int i = combo->FindStringExact(-1, name ? name : "");
    if (i < 0) return -1;
    combo->SetCurSel(i);
    return i;
}

int Cchantier::Lambert(double* point, CtesProj* from, CtesProj* to, double* scale)
{
    if (!point) return 0;
    if (!from) from = CtesProj::GetProjection(m_Projection.c_str(), point);
    else if (!to) to = CtesProj::GetProjection(m_Projection.c_str());
    if (!from || !to || !from->m_pEllipsoide) return 0;
    if (from == to) return 1;
    double geo[3];
    if (!from->XyToGeo(point, geo)) return 0;
    from->m_pEllipsoide->DatumShift(geo, to->m_pEllipsoide);
    double xy[3] = {point[0], point[1], point[2]};
    if (!to->GeoToXy(geo, xy)) return 0;
    point[0] = xy[0];
    point[1] = xy[1];
    point[2] = xy[2];
    if (scale) *scale = to->ProjScale(point, geo);
    return 1;
}

int Cchantier::Lambert(long* point, CtesProj* from, CtesProj* to, double* scale)
{
    if (!point) return 0;
    if (!from) from = CtesProj::GetProjection(m_Projection.c_str());
    else if (!to) to = CtesProj::GetProjection(m_Projection.c_str());
    if (!from || !to) return 0;
    if (from == to) return 1;
    double p[3] = {static_cast<double>(point[0]), static_cast<double>(point[1]), 0};
    const int r = Lambert(p, from, to, scale);
    point[0] = static_cast<long>(p[0]);
    point[1] = static_cast<long>(p[1]);
    return r;
}

int Cchantier::GeoToXYZ(double* point, CtesProj* proj, double* scale)
{
    if (!proj) proj = CtesProj::GetProjection(m_Projection.c_str());
    if (!proj || !point) return 0;
    const double geo[3] = {point[0], point[1], point[2]};
    double xy[3] = {0, 0, point[2]};
    if (!proj->GeoToXy(geo, xy)) return 0;
    point[0] = xy[0];
    point[1] = xy[1];
    if (scale) *scale = proj->ProjScale(point, geo);
    return 1;
}

int Cchantier::XYZToGeo(double* point, CtesProj* proj, double* scale)
{
    if (!proj && point) proj = CtesProj::GetProjection(m_Projection.c_str(), point);
    if (!proj || !point) return 0;
    const double xy[3] = {point[0], point[1], point[2]};
    double geo[3] = {0, 0, point[2]};
    if (!proj->XyToGeo(xy, geo)) return 0;
    if (scale) *scale = proj->ProjScale(xy, geo);
    point[0] = geo[0];
    point[1] = geo[1];
    return 1;
}

int Cchantier::DatumShift(double* geo, Ellipsoide* from, Ellipsoide* to)
{
    if (!from) from = &gEllipsoideDefaut;
    if (!to) to = &gEllipsoideDefaut;
    if (from == to) return 0;
    return from->DatumShift(geo, to);
}

double Cchantier::LambertScale(double* point, CtesProj* proj)
{
    if (!proj || !point) return 0.0;
    return proj->ProjScale(point, nullptr);
}
