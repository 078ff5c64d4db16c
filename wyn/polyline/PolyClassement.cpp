// The polyline's filing: its binary record (undo, copies, clones) and its
// DXF groups (drawing files and entity lists).
#include <cmath>
#include <cstring>

#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/CPolyArc3D.h"

namespace {

constexpr uint32_t kEntete = 1u << 28, kSommets = 1u << 29, kSommetsListes = 1u << 30;

// A read that failed, with the filer's status.
struct Echec {
    cad::ErrorStatus es;
};

}  // namespace

cad::ErrorStatus CPolyArc3D::dwgOutFields(cad::DwgFiler* f) const
{
    const cad::ErrorStatus es = cad::Curve::dwgOutFields(f);
    try {
        f->writeInt8(5);
        f->writeInt16(static_cast<int16_t>(m_flags));
        f->writeInt16(static_cast<int16_t>(m_mode));
        f->writeDouble(m_epaisseur);
        f->writeDouble(m_angleLissage);
        f->writeDouble(m_largeurDefaut);
        f->writeInt8(m_repere ? 1 : 0);
        if (m_repere) f->writeVector3d(normal());
        if (poly_dwg_complet == 0.0) {
            poly_dwg_complet = 1.0;
        } else {
            int n = 0;
            for (const CPolyVertex* v = m_head; v; v = v->next()) {
                ++n;
                int8_t masque = 1;
                if (v->m_Pt.z != 0) masque |= 2;
                if (v->m_Bulge != 0) masque |= 4;
                if (v->flags || v->forme || v->qualif) masque |= 8;
                if (v->epaisseur_ || v->largeur_) masque |= 16;
                if (v->extra) masque |= 32;
                f->writeInt8(masque);
                if (masque & 2) f->writePoint3d(pt_hote(v->m_Pt));
                else f->writePoint2d(pt_hote(v->m_Pt));
                if (masque & 4) f->writeDouble(v->m_Bulge);
                if (masque & 8) f->writeInt32(static_cast<int32_t>(v->flags | uint32_t(v->forme) << 16 | uint32_t(v->qualif) << 24));
                if (masque & 16) {
                    // The two stored integers travel as the bytes of one double.
                    unsigned char octets[8];
                    const int32_t ep = v->epaisseur_, la = v->largeur_;
                    std::memcpy(octets, &ep, 4);
                    std::memcpy(octets + 4, &la, 4);
                    double d;
                    std::memcpy(&d, octets, 8);
                    f->writeDouble(d);
                }
                if (masque & 32) f->writeInt32(static_cast<int32_t>(v->extra));
            }
            const_cast<CPolyArc3D*>(this)->setNbVertex(n);
        }
        f->writeInt8(0);
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::dwgOutFields()");
    }
    return es;
}

cad::ErrorStatus CPolyArc3D::dwgInFields(cad::DwgFiler* f)
{
    cad::ErrorStatus es = cad::eOk;
    const auto lu = [&](cad::ErrorStatus e) {
        if (e != cad::eOk) throw Echec{e};
    };
    try {
        lu(cad::Curve::dwgInFields(f));
        int8_t version = 0;
        lu(f->readInt8(&version));
        if (version == 0) return cad::eOk;
        videVertex();
        int16_t fl = 0, mo = 0;
        lu(f->readInt16(&fl));
        lu(f->readInt16(&mo));
        m_flags = static_cast<uint16_t>(fl);
        m_mode = static_cast<uint16_t>(mo);
        lu(f->readDouble(&m_epaisseur));
        lu(f->readDouble(&m_angleLissage));
        if (version > 2) lu(f->readDouble(&m_largeurDefaut));
        if (version >= 5) {
            int8_t cadre = 0;
            lu(f->readInt8(&cadre));
            if (cadre & 1) {
                cad::Vector3 n;
                lu(f->readVector3d(&n));
                const double nn[3] = {n.x, n.y, n.z};
                setNormale(nn, 1);
            }
        }
        for (;;) {
            CPolyVertex b;
            int8_t masque = 0;
            lu(f->readInt8(&masque));
            if (masque == 0) return cad::eOk;
            if (version >= 4) {
                cad::Point3 p;
                lu((masque & 2) ? f->readPoint3d(&p) : f->readPoint2d(&p));
                b.m_Pt = pt_base(p);
            } else {
                lu(f->readDouble(&b.m_Pt.x));
                lu(f->readDouble(&b.m_Pt.y));
                if (masque & 2) lu(f->readDouble(&b.m_Pt.z));
            }
            if (masque & 4) lu(f->readDouble(&b.m_Bulge));
            if (masque & 8) {
                int32_t mot = 0;
                lu(f->readInt32(&mot));
                b.flags = static_cast<uint16_t>(mot & 0xFFFF);
                b.forme = static_cast<uint8_t>((mot >> 16) & 0xFF);
                b.qualif = static_cast<uint8_t>((mot >> 24) & 0xFF);
            }
            if (masque & 16) {
                double d = 0;
                lu(f->readDouble(&d));
                unsigned char octets[8];
                std::memcpy(octets, &d, 8);
                std::memcpy(&b.epaisseur_, octets, 4);
                std::memcpy(&b.largeur_, octets + 4, 4);
            }
            if (masque & 32) {
                int32_t x = 0;
                lu(f->readInt32(&x));
                b.extra = x;
            }
            ajouteVertex(&b);
        }
    } catch (const Echec& e) {
        es = e.es;
    } catch (...) {
        es = f->filerStatus() != cad::eOk ? f->filerStatus() : cad::eOutOfMemory;
    }
    dpri("\nProbleme avec CPolyArc3D::dwgInFields()");
    return es;
}

cad::ErrorStatus CPolyArc3D::dxfOutFields(cad::DxfFiler* f) const
{
    uint32_t mot = kEntete | kSommets;
    if (f->filerType() != cad::FilerType::File) {
        mot = poly_dxf_options;
        if (m_kind == 1 && !(mot & kSommetsListes)) mot &= ~(kSommets | kSommetsListes);
    }
    cad::ErrorStatus es = cad::eOk;
    try {
        if (mot & kEntete) {
            es = cad::Curve::dxfOutFields(f);
            if (es != cad::eOk) return es;
            f->writeString(100, m_kind == 1 ? u"tavik_poly" : u"PolyArc3D");
            f->writeInt16(69, 5);
            f->writeInt16(66, 1);
            f->writeInt16(70, m_flags);
            f->writeInt16(71, m_mode);
            f->writeDouble(39, m_epaisseur);
            if (m_largeurDefaut != 0) f->writeDouble(42, m_largeurDefaut);
            f->writeDouble(43, m_angleLissage);
            f->writeInt32(91, m_count);
            if (m_repere) f->writeVector3d(210, normal(), 8);
        }
        if (mot & kSommets) {
            for (const CPolyVertex* v = m_head; v; v = v->next()) {
                f->writePoint3d(10, pt_hote(v->m_Pt), 4);
                if (v->largeur_) f->writeDouble(40, v->largeur(), 5);
                if (v->epaisseur_) f->writeDouble(39, v->epaisseur(), 5);
                if (v->m_Bulge != 0) f->writeDouble(42, v->m_Bulge, 4);
                if (v->flags) f->writeInt16(70, v->flags);
                if (v->forme) f->writeInt16(71, static_cast<int8_t>(v->forme));
                if (v->qualif) f->writeInt16(72, static_cast<int8_t>(v->qualif));
                if (v->extra) f->writeInt32(90, static_cast<int32_t>(v->extra));
            }
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::dxfOut()");
        return es;
    }
    return cad::eOk;
}

cad::ErrorStatus CPolyArc3D::dxfInFields(cad::DxfFiler* f)
{
    cad::ErrorStatus es = cad::eOk;
    try {
        avantModif();
        es = cad::Curve::dxfInFields(f);
        if (es != cad::eOk) return es;
        if (!f->atSubclassData(m_kind == 1 ? u"tavik_poly" : u"PolyArc3D")) return es;
        CPolyVertex* courant = nullptr;
        bool premier = true;
        cad::Group g;
        while ((es = f->readItem(g)) == cad::eOk) {
            switch (g.code) {
            case 10: {
                if (premier) {
                    // The header's flags, read before the vertices, stay.
                    const uint16_t fl = m_flags;
                    videVertex();
                    m_flags = fl;
                    premier = false;
                }
                CPolyVertex b;
                b.m_Pt = pt_base(g.point());
                courant = ajouteVertex(&b);
                break;
            }
            case 39:
                if (courant) courant->setEpaisseur(g.real());
                else m_epaisseur = g.real() == _RVIDE ? 0.0 : g.real();
                break;
            case 40:
                if (courant) courant->setLargeur(g.real());
                break;
            case 42:
                if (courant) courant->m_Bulge = g.real();
                else m_largeurDefaut = g.real();
                break;
            case 43: m_angleLissage = g.real(); break;
            case 70:
                if (courant) courant->flags = static_cast<uint16_t>(g.i);
                else m_flags = static_cast<uint16_t>(g.i);
                break;
            case 71:
                if (courant) courant->forme = static_cast<uint8_t>(g.i & 0xFF);
                else m_mode = static_cast<uint16_t>(g.i);
                break;
            case 72:
                if (courant) courant->qualif = static_cast<uint8_t>(g.i & 0xFF);
                break;
            case 90:
                if (courant) courant->extra = static_cast<int32_t>(g.i);
                break;
            case 210: {
                const double n[3] = {g.d[0], g.d[1], g.d[2]};
                setNormale(n, 1);
                break;
            }
            default: break;
            }
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::dxfIn()");
    }
    return es;
}
