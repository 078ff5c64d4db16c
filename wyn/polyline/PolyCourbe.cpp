// The host's curve protocol on the polyline: parameters (vertex index plus
// the fraction of its segment), points and distances along it,
// derivatives, the closest point, split curves, extension, projection,
// area and plane. Points given and answered are world points.
#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "fundal/geometry/angles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/polyline/CPolyArc3D.h"

namespace {

unsigned adresse(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// A world point carried into the frame.
static CPoint3d versCadre(const Mat3D* m, const cad::Point3& p)
{
    CPoint3d r = pt_base(p);
    if (m) m->ApplyToPt(r);
    return r;
}

static cad::Point3 versMonde(const Mat3D* m, CPoint3d p)
{
    if (m) m->ApplyToPtInv(p);
    return pt_hote(p);
}

static cad::Vector3 vecteurMonde(const Mat3D* m, CPoint3d v)
{
    if (m) m->ApplyRotInv(v);
    return pt_hote(v);
}

CPolyVertex* CPolyArc3D::segmentParam(double param, double& fraction) const
{
    CPolyVertex* v = m_head;
    while (v && param > 1) {
        v = v->next();
        param -= 1;
    }
    fraction = param;
    return v;
}

cad::ErrorStatus CPolyArc3D::getPlane(cad::Point3& origine, cad::Vector3& normale) const
{
    if (m_repere) {
        origine = versMonde(m_repere, CPoint3d(0, 0, 0));
        normale = normal();
    }
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getStartParam(double& p) const
{
    p = 0.0;
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getEndParam(double& p) const
{
    p = (m_flags & 1) ? m_count : m_count - 1;
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getStartPoint(cad::Point3& p) const
{
    if (!m_head) return cad::eNotImplementedYet;
    p = versMonde(m_repere, m_head->m_Pt);
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getEndPoint(cad::Point3& p) const
{
    if (!m_tail) return cad::eNotImplementedYet;
    p = versMonde(m_repere, m_tail->m_Pt);
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getPointAtParam(double param, cad::Point3& p) const
{
    double f;
    CPolyVertex* v = segmentParam(param, f);
    CPolyVertex* n = suivant(v);
    if (!v || !n) return cad::eInvalidInput;
    CArc3d arc(v, n->m_Pt);
    CPoint3d q;
    if (arc.ptAtDist(f * arc.len(1), q, 1, 0) == 0) return cad::eInvalidInput;
    p = versMonde(m_repere, q);
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getParamAtPoint(const cad::Point3& point, double& param) const
{
    try {
        const CPoint3d pt = versCadre(m_repere, point);
        DernierPoly& rec = dernier_poly;
        int mesure = (m_mode & 8) ? 0 : 1;
        if (rec.poly) {
            mesure = 0;
            if (!objectId().isNull()) dernier_poly_vide(rec);
        }
        auto* moi = const_cast<CPolyArc3D*>(this);
        double dansSegment = 0, decalage = 0;
        CPolyVertex* v = moi->ptAtpoint(nullptr, pt, 0.0001, mesure, nullptr, &dansSegment, &decalage, nullptr);
        if (!v) return cad::eInvalidInput;
        double f = 0;
        if (CPolyVertex* n = suivant(v)) {
            if (std::fabs(decalage) > 0.0001) return cad::eInvalidInput;
            const double L = mesure ? v->m_Pt.dist3dTo(n->m_Pt, v->m_Bulge) : v->m_Pt.dist2dTo(n->m_Pt, v->m_Bulge);
            f = dansSegment / (L + 1e-20);
            if (f >= 1) {
                if (pt.dist3dTo(n->m_Pt) > 0.0001) return cad::eInvalidInput;
                f = 1;
            } else if (f <= 0) {
                if (pt.dist3dTo(v->m_Pt) > 0.0001) return cad::eInvalidInput;
                f = 0;
            }
        }
        double multiple = 1;
        if (rec.poly == this && (mode_extend & 2)) {
            multiple = (rec.drapeaux & 2) ? 0.5 : 1.0;
            bool trouve = false;
            for (const CPoint3d& q : rec.points)
                if (q.x == pt.x && q.y == pt.y) {
                    f = q.z;
                    trouve = true;
                    break;
                }
            if (!trouve) {
                if (f == 0 && !rec.debutEtendu) f = 0.00001;
                else if (f == 1 && !rec.finEtendu) f = 0.99999;
            }
        }
        param = (f + indexVertex(v)) * multiple;
        return cad::eOk;
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getParamAtPoint()");
    }
    return cad::eInvalidInput;
}

cad::ErrorStatus CPolyArc3D::getDistAtParam(double param, double& dist) const
{
    if (param <= 0 || !m_head) return cad::eInvalidInput;
    const bool plan = (m_mode & 8) != 0;
    const auto longueur = [&](const CPolyVertex* a, const CPolyVertex* b) {
        return plan ? a->m_Pt.dist2dTo(b->m_Pt, a->m_Bulge) : a->m_Pt.dist3dTo(b->m_Pt, a->m_Bulge);
    };
    double d = 0;
    CPolyVertex* v = m_head;
    while (param > 1) {
        CPolyVertex* n = v->next();
        if (!n) return cad::eInvalidInput;
        d += longueur(v, n);
        v = n;
        param -= 1;
    }
    CPolyVertex* n = v->next();
    if (!n) return cad::eInvalidInput;
    dist = d + param * longueur(v, n);
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getParamAtDist(double dist, double& param) const
{
    auto* moi = const_cast<CPolyArc3D*>(this);
    const int mesure = (m_mode & 8) ? 0 : 1;
    double dansSegment = 0;
    CPoint3d p;
    // The segment found: ptAtdist answers its next vertex at its very end.
    CPolyVertex* v = moi->ptAtdist(nullptr, dist, 0.0001, mesure, &p, &dansSegment);
    if (!v) return cad::eInvalidInput;
    double total = 0;
    CPolyVertex* s = m_head;
    for (int k = 0; s && k <= m_count; ++k) {
        CPolyVertex* n = suivant(s);
        if (!n) break;
        const double L = mesure ? s->m_Pt.dist3dTo(n->m_Pt, s->m_Bulge) : s->m_Pt.dist2dTo(n->m_Pt, s->m_Bulge);
        if (total + L + 0.0001 >= dist) {
            param = indexVertex(s) + std::min(dansSegment / (L + 0.000001), 1.0);
            return cad::eOk;
        }
        total += L;
        s = n;
        if (s == m_head) break;
    }
    return cad::eInvalidInput;
}

cad::ErrorStatus CPolyArc3D::getDistAtPoint(const cad::Point3& point, double& dist) const
{
    auto* moi = const_cast<CPolyArc3D*>(this);
    double depuis = 0;
    const int mesure = (m_mode & 8) ? 0 : 1;
    CPolyVertex* v = moi->ptAtpoint(nullptr, versCadre(m_repere, point), 0.0001, mesure, nullptr, nullptr,
                                    nullptr, &depuis);
    dist = v ? depuis : 0.0;
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getPointAtDist(double dist, cad::Point3& p) const
{
    if (!m_head) return cad::eInvalidInput;
    auto* moi = const_cast<CPolyArc3D*>(this);
    const int mesure = (m_mode & 8) ? 0 : 1;
    double total = 0;
    for (const CPolyVertex* s = m_head; s;) {
        const CPolyVertex* n = suivant(s);
        if (!n) break;
        total += mesure ? s->m_Pt.dist3dTo(n->m_Pt, s->m_Bulge) : s->m_Pt.dist2dTo(n->m_Pt, s->m_Bulge);
        if (s == m_tail) break;
        s = n;
    }
    if (dist > total + 0.0001) return cad::eInvalidInput;
    CPoint3d q;
    if (!moi->ptAtdist(nullptr, dist, 0.0001, mesure, &q, nullptr)) return cad::eInvalidInput;
    p = versMonde(m_repere, q);
    return cad::eOk;
}

void CPolyArc3D::derivee(CPolyVertex* v, double f, int ordre, cad::Vector3& d) const
{
    CPolyVertex* n = suivant(v);
    CArc3d arc(v, n->m_Pt);
    CPoint3d r;
    if (arc.m_Bulge == 0) {
        if (ordre == 1) r = n->m_Pt - v->m_Pt;
    } else {
        const double L = arc.len(1);
        const double b = arc.m_GisDebut + (arc.m_GisFin - arc.m_GisDebut) * f;
        if (ordre == 1) r.set(L * std::cos(b), L * std::sin(b), n->m_Pt.z - v->m_Pt.z);
        else if (arc.m_Bulge > 0) r.set(-L * std::sin(b), L * std::cos(b), 0);
        else r.set(L * std::sin(b), -L * std::cos(b), 0);
    }
    d = vecteurMonde(m_repere, r);
}

cad::ErrorStatus CPolyArc3D::getFirstDeriv(double param, cad::Vector3& d) const
{
    double f;
    CPolyVertex* v = segmentParam(param, f);
    if (!v || !suivant(v)) return cad::eInvalidInput;
    derivee(v, f, 1, d);
    return cad::eOk;
}

// The segment of a point and the fraction of its 3D length.
static CPolyVertex* segmentPoint(const CPolyArc3D* p, const Mat3D* m, const cad::Point3& point, double& f)
{
    const CPoint3d pt = versCadre(m, point);
    const int mesure = (p->mode() & 8) ? 0 : 1;
    CPolyVertex* v = const_cast<CPolyArc3D*>(p)->ptAtpoint(nullptr, pt, 0.0001, mesure, nullptr, nullptr,
                                                           nullptr, nullptr);
    CPolyVertex* n = p->suivant(v);
    if (!v || !n) return nullptr;
    CArc3d arc(v, n->m_Pt);
    CPoint3d pied;
    double a = 0;
    arc.ptprox(pt, pied, &a, nullptr, 1, 0);
    f = a / (arc.len(1) + 1e-10);
    return v;
}

cad::ErrorStatus CPolyArc3D::getFirstDeriv(const cad::Point3& point, cad::Vector3& d) const
{
    double f = 0;
    CPolyVertex* v = segmentPoint(this, m_repere, point, f);
    if (!v) return cad::eInvalidInput;
    derivee(v, f, 1, d);
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getSecondDeriv(double param, cad::Vector3& d) const
{
    double f;
    CPolyVertex* v = segmentParam(param, f);
    if (!v || !suivant(v)) return cad::eInvalidInput;
    derivee(v, f, 2, d);
    dpri("\nSecond derive %x param %.4f,%.4f,%.4f ", adresse(this), d.x, d.y, d.z);
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getSecondDeriv(const cad::Point3& point, cad::Vector3& d) const
{
    double f = 0;
    CPolyVertex* v = segmentPoint(this, m_repere, point, f);
    if (!v) return cad::eInvalidInput;
    derivee(v, f, 2, d);
    dpri("\nSecond derive %x point %.4f,%.4f,%.4f ", adresse(this), d.x, d.y, d.z);
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getClosestPointTo(const cad::Point3& given, cad::Point3& closest, bool) const
{
    cad::ErrorStatus es = cad::eInvalidInput;
    try {
        const CPoint3d pt = versCadre(m_repere, given);
        CPoint3d pied;
        if (const_cast<CPolyArc3D*>(this)->ptAtpoint(nullptr, pt, 0.0001, 0, &pied, nullptr, nullptr, nullptr)) {
            if (std::fabs(pied.x - pt.x) <= 0.0001 && std::fabs(pied.y - pt.y) <= 0.0001 &&
                (std::fabs(pied.z - pt.z) <= 0.0001 || dernier_poly.drapeaux != 0))
                closest = given;
            else
                closest = versMonde(m_repere, pied);
            es = cad::eOk;
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getClosestPointTo()");
    }
    poly_point_proche = pt_base(closest);
    return es;
}

cad::ErrorStatus CPolyArc3D::getClosestPointTo(const cad::Point3& given, const cad::Vector3&,
                                               cad::Point3& closest, bool extend) const
{
    return getClosestPointTo(given, closest, extend);
}

cad::ErrorStatus CPolyArc3D::getOrthoProjectedCurve(const cad::Point3&, const cad::Vector3& normale,
                                                    cad::Curve*& projetee) const
{
    projetee = nullptr;
    CPolyArc3D* copie = nouveau();
    const cad::ErrorStatus es = copie->copyFrom(this);
    if (es != cad::eOk) {
        delete copie;
        return es;
    }
    if (std::fabs(normale.x) > 0.0001 || std::fabs(normale.y) > 0.0001) {
        const double n[3] = {normale.x, normale.y, normale.z};
        copie->setNormale(n, 1);
        for (CPolyVertex* v = copie->m_head; v; v = v->next()) v->m_Pt.z = 0;
    }
    projetee = copie;
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::getProjectedCurve() const
{
    dpri("*** getProjectedCurve ***");
    return cad::eNotImplementedYet;
}

cad::ErrorStatus CPolyArc3D::getSpline() const
{
    dpri("***  getSpline ***");
    return cad::eNotImplementedYet;
}

cad::ErrorStatus CPolyArc3D::getSplitCurves(const std::vector<double>& params,
                                            std::vector<cad::Entity*>& courbes) const
{
    try {
        std::vector<double> p(params);
        for (bool echange = true; echange;) {
            echange = false;
            for (size_t i = 1; i < p.size(); ++i)
                if (p[i - 1] > p[i]) {
                    std::swap(p[i - 1], p[i]);
                    echange = true;
                }
        }
        std::vector<double> t;
        for (size_t i = 0; i < p.size(); ++i)
            if (i + 1 >= p.size() || std::fabs(p[i + 1] - p[i]) > 0.0001) t.push_back(p[i]);
        double fin = 0;
        getEndParam(fin);
        while (!t.empty() && t.front() <= 0) t.erase(t.begin());
        while (!t.empty() && t.back() >= fin) t.pop_back();
        if (t.empty()) return cad::eInvalidInput;
        cad::Curve* c = nullptr;
        cad::ErrorStatus es = getOrthoProjectedCurve({}, cad::kZAxis, c);
        if (es != cad::eOk) return es;
        auto* copie = static_cast<CPolyArc3D*>(c);
        for (size_t i = t.size(); i-- > 0;) {
            double f;
            CPolyVertex* v = copie->segmentParam(t[i], f);
            CPolyVertex* n = copie->suivant(v);
            if (!v || !n) continue;
            const double L = v->m_Pt.dist3dTo(n->m_Pt, v->m_Bulge);
            CPolyVertex* x = copie->ptAtdist(v, f * L, 0.0001, 11, nullptr, nullptr);
            if (CPolyArc3D* apres = copie->coupe(x, x, 0)) {
                courbes.push_back(apres);
                apres->close();
            }
        }
        courbes.push_back(copie);
        copie->close();
        return cad::eOk;
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getSplitCurves()");
    }
    return cad::eInvalidInput;
}

cad::ErrorStatus CPolyArc3D::getSplitCurves(const std::vector<cad::Point3>& points,
                                            std::vector<cad::Entity*>& courbes) const
{
    try {
        std::vector<double> params;
        for (const cad::Point3& q : points) {
            double t = 0;
            getParamAtPoint(q, t);
            params.push_back(t);
        }
        return getSplitCurves(params, courbes);
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getSplitCurves1()");
    }
    return cad::eInvalidInput;
}

cad::ErrorStatus CPolyArc3D::extend(double)
{
    dpri("***  extand param ***");
    return cad::eNotImplementedYet;
}

cad::ErrorStatus CPolyArc3D::extend(bool auDebut, const cad::Point3& point)
{
    try {
        const CPoint3d pt = versCadre(m_repere, point);
        DernierPoly& rec = dernier_poly;
        rec.drapeaux |= 1;
        const bool enBase = !objectId().isNull();
        if (rec.poly && enBase) dernier_poly_vide(rec);
        if (m_count == 2 && (rec.drapeaux & 1)) {
            double L = m_head->m_Pt.dist3dTo(m_tail->m_Pt, m_head->m_Bulge);
            ptAtdist(nullptr, L / 2, 0.0001, 3, nullptr, nullptr);
            rec.drapeaux |= 2;
        }
        CPolyVertex* a = auDebut ? m_head : (m_tail ? m_tail->back() : nullptr);
        CPolyVertex* b = a ? a->next() : nullptr;
        if (!a || !b) return cad::eInvalidInput;
        CArc3d arc(a, b->m_Pt);
        CPoint3d pied;
        double d = 0, o = 0;
        arc.ptprox(pt, pied, &d, &o, 1, 0);
        if (std::fabs(o) > (enBase ? 0.0001 : 1e-8)) return cad::eInvalidInput;
        const double L = a->m_Pt.dist2dTo(b->m_Pt, a->m_Bulge);
        const bool regle = (mode_extend & 2) != 0;
        if (!auDebut) {
            if (b->m_Pt == pt) return cad::eInvalidInput;
            if (regle) {
                if (d < 0.01 || (rec.finEtendu && d < L)) return cad::eInvalidInput;
                if ((rec.drapeaux & 1) && d <= L) {
                    if (rec.finEtendu) return cad::eInvalidInput;
                    dernier_poly_ajoute(rec, this, pt, 1 + (L - d) / L);
                    rec.poly = this;
                    return cad::eOk;
                }
                if (d > L) rec.finEtendu = 1;
            }
            avantModif();
            b->m_Pt = pt;
        } else {
            if (a->m_Pt == pt) return cad::eInvalidInput;
            if (regle) {
                if (d >= L || (rec.debutEtendu && d >= 0)) return cad::eInvalidInput;
                if ((rec.drapeaux & 1) && d > 0) {
                    if (rec.debutEtendu) return cad::eInvalidInput;
                    dernier_poly_ajoute(rec, this, pt, d / L);
                    rec.poly = this;
                    return cad::eOk;
                }
                if (d <= 0) rec.debutEtendu = 1;
            }
            avantModif();
            a->m_Pt = pt;
        }
        if (arc.m_Bulge != 0) {
            const double s = auDebut ? std::fabs(d) + L : std::fabs(d);
            a->m_Bulge = std::tan(s * (arc.m_GisFin - arc.m_GisDebut) / 4 / (L + 1e-10));
        }
        rec.poly = this;
        return cad::eOk;
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::extend()");
    }
    return cad::eInvalidInput;
}

cad::ErrorStatus CPolyArc3D::getArea(double& aire) const
{
    aire = getArea(nullptr);
    return cad::eOk;
}
