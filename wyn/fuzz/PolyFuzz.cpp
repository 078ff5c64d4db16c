// Arbitrary bytes filed into the plug-in's polyline. Byte 0 chooses the
// path: bit 0 the DXF reader (the rest becomes groups) or the binary
// reader (the rest is the record after a valid entity part, or with bit 1
// the entity part cut where the next byte says); bit 2 a polyline of the
// companion's class. The polyline holds three vertices before the read. After the read
// its chain must be whole; it is then written both ways, read back, and
// measured, and the run ends on any fault, leak or broken chain.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wyn/polyline/CPolyArc3D.h"

namespace {

class Feuille : public CPolyArc3D {
public:
    explicit Feuille(uint32_t k) { m_kind = k; }
    CPolyArc3D* nouveau() const override { return new Feuille(m_kind); }
};

struct Lecteur {
    const uint8_t* p;
    size_t n;
    template <class T>
    T lit()
    {
        T v{};
        const size_t k = n < sizeof v ? n : sizeof v;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

const int16_t kCodes[] = {10, 39, 40, 42, 43, 70, 71, 72, 90, 210, 69, 66, 91, 100, 8, 62, 1001};

cad::GroupList groupes(Lecteur& l, bool compagnon)
{
    cad::GroupList g;
    g.push_back(cad::Group(100, u"AcDbEntity"));
    g.push_back(cad::Group(8, u"0"));
    g.push_back(cad::Group(100, compagnon ? u"PolyArc3D" : u"tavik_poly"));
    while (l.n > 0 && g.size() < 4000) {
        const uint8_t s = l.lit<uint8_t>();
        int16_t code = kCodes[s % (sizeof kCodes / sizeof kCodes[0])];
        if (s >= 0xF0) code = l.lit<int16_t>();  // any code
        const uint8_t genre = (s >> 5) & 3;      // now and then the wrong kind of value
        switch (genre) {
        case 0: {
            const double x = l.lit<double>(), y = l.lit<double>(), z = l.lit<double>();
            g.push_back(cad::Group(code, cad::Point3(x, y, z)));
            break;
        }
        case 1: g.push_back(cad::Group(code, l.lit<double>())); break;
        case 2: g.push_back(cad::Group(code, static_cast<int64_t>(l.lit<int32_t>()))); break;
        default: g.push_back(cad::Group(code, u"x"));
        }
        if (code == 10 || code == 210) g.back() = cad::Group(code, cad::Point3(g.back().d[0], g.back().d[1], g.back().d[2]));
    }
    return g;
}

void verifie(const CPolyArc3D& p)
{
    if (!p.chaineValide()) std::abort();
}

// Coordinates and bulges of a drawing's scale: measuring them stays quick
// (an arc of radius 1e300 cut into chords would not).
bool mesurable(const CPolyArc3D& p)
{
    if (p.nbVertex() > 200) return false;
    for (const CPolyVertex* v = p.head(); v; v = v->next())
        if (!(std::fabs(v->m_Pt.x) < 1e6 && std::fabs(v->m_Pt.y) < 1e6 && std::fabs(v->m_Pt.z) < 1e6 &&
              std::fabs(v->m_Bulge) < 100 && std::fabs(v->largeur()) < 1e3))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    Lecteur l{data + 1, size - 1};
    Feuille p((mode & 4) ? 2 : 1);
    for (int i = 0; i < 3; ++i) {
        CPolyVertex v;
        v.set({double(i), double(i * i), 0}, 0.25 * i, 0, 0, 0, 0, 0, 0);
        p.ajouteVertex(&v);
    }
    if (mode & 1) {
        cad::DxfFiler f(cad::FilerType::EntityList, nullptr);
        f.groups() = groupes(l, mode & 4);
        f.beginRead();
        p.dxfInFields(&f);
    } else {
        cad::DwgFiler e(cad::FilerType::Copy, nullptr);
        p.cad::Curve::dwgOutFields(&e);
        std::string octets = e.data();
        if (mode & 2) octets.resize(l.lit<uint8_t>() % octets.size());  // the entity's part cut short
        else octets.append(reinterpret_cast<const char*>(l.p), l.n);
        cad::DwgFiler f(cad::FilerType::Copy, nullptr);
        f.setData(octets);
        p.dwgInFields(&f);
    }
    verifie(p);
    // Written and read back both ways.
    cad::DwgFiler w(cad::FilerType::Undo, nullptr);
    p.dwgOutFields(&w);
    w.rewind();
    Feuille q(p.kind());
    if (q.dwgInFields(&w) != cad::eOk || q.nbVertex() != p.nbVertex()) std::abort();
    verifie(q);
    cad::DxfFiler d(cad::FilerType::File, nullptr);
    p.dxfOutFields(&d);
    d.beginRead();
    Feuille r(p.kind());
    r.dxfInFields(&d);
    verifie(r);
    if (r.nbVertex() != p.nbVertex()) std::abort();
    // Measures on whatever was read.
    if (mesurable(p)) {
        double longueur = 0;
        p.getArea(&longueur);
        p.getLen(1, 0, 0);
        delete p.decale(1.5, 0.5);
        CPoint3dArray pts;
        p.listePoints(pts, 0.5);
        verifie(p);
    }
    return 0;
}
