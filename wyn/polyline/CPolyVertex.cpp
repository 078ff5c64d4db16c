#include "wyn/polyline/CPolyVertex.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fundal/geometry/angles.h"
#include "wyn/host/Poignees.h"

// The data part is the 52-byte payload of the VERTEX records.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CPolyVertex, m_pLien1) == 0 && offsetof(CPolyVertex, m_pLien2) == 8 &&
              offsetof(CPolyVertex, m_Pt) == 16 && offsetof(CPolyVertex, m_Bulge) == 40 &&
              offsetof(CPolyVertex, flags) == 48 && offsetof(CPolyVertex, forme) == 50 &&
              offsetof(CPolyVertex, qualif) == 51 && offsetof(CPolyVertex, epaisseur_) == 52 &&
              offsetof(CPolyVertex, largeur_) == 56 && offsetof(CPolyVertex, extra) == 60);
static_assert(offsetof(CPolyVertex, extra) + sizeof(int64_t) - offsetof(CPolyVertex, m_Pt) ==
              CPolyVertex::kDonnees);
#pragma GCC diagnostic pop

CPolyVertex::CPolyVertex()
{
    m_pLien1 = m_pLien2 = nullptr;
    efface();
}

int32_t CPolyVertex::centMillieme(double v)
{
    if (v == _RVIDE || !(v == v)) return 0;
    const double x = v * 100000.0;
    if (!(std::fabs(x) < 2147483647.0)) return x < 0 ? INT32_MIN : INT32_MAX;
    const double k = std::nearbyint(x);
    if (k / 100000.0 == v) return static_cast<int32_t>(k);
    return static_cast<int32_t>(std::trunc(x));
}

CPolyVertex* CPolyVertex::set(const CPoint3d& pt, double bulge, double largeur, uint16_t drapeaux,
                              uint8_t forme_, uint8_t qualif_, int32_t extra_, double epaisseur)
{
    m_Pt = pt;
    m_Bulge = bulge;
    largeur_ = centMillieme(largeur);
    flags = drapeaux;
    forme = forme_;
    qualif = qualif_;
    extra = extra_;
    epaisseur_ = centMillieme(epaisseur);
    return this;
}

double CPolyVertex::largeurForme(bool avecForme) const
{
    if (!avecForme) return largeur();
    return (100.0 * (largeur_ / 1000) + 10.0 * forme + qualif) / 10000.0;
}

void CPolyVertex::setLargeurForme(double l, bool avecForme)
{
    setLargeur(l);
    if (!avecForme) return;
    forme = static_cast<uint8_t>((largeur_ / 100) % 10);
    qualif = static_cast<uint8_t>((largeur_ / 10) % 10);
}

int16_t CPolyVertex::setForme(int16_t code)
{
    forme = static_cast<uint8_t>(code & 0xFF);
    qualif = static_cast<uint8_t>((code >> 8) & 0xFF);
    return code;
}

void CPolyVertex::copie(const CPolyVertex* source)
{
    if (!source || source == this) return;
    std::memcpy(static_cast<void*>(&m_Pt), static_cast<const void*>(&source->m_Pt), kDonnees);
}

void CPolyVertex::efface()
{
    std::memset(static_cast<void*>(&m_Pt), 0, kDonnees);
}

CPolyVertex* CPolyVertex::avance(int n)
{
    CPolyVertex* v = this;
    for (; v && n > 0; --n) v = v->next();
    for (; v && n < 0; ++n) v = v->back();
    return v;
}

int CPolyVertex::traits() const { return forme_traits(forme16()); }

namespace {

const char* const kFormes[] = {"Normal", "Ecriture", "TalusInt", "Raboute", "Oriente",
                               "Désabille", "Fictif", "Cour_inter", "Bas_tal"};
const int kTraitsFormes[] = {0, 64, 51, 16, 16, 16, 35, 0, 51};
const char* const kQualifs[] = {"", "/Masqué", "/MasquéFort", "/AutreMasq.", "/Fictif",
                                "/ImprécisVisi", "/ImprécisMasqué", "/Zinvalid"};
const int kTraitsQualifs[] = {0, 1, 3, 7, 35, 8, 9, 16};

char g_nomForme[31];

}  // namespace

const char* forme_nom(int16_t code)
{
    const int genre = code & 0xFF, q = (code >> 8) & 0xFF;
    const char* nom = genre < 9 ? kFormes[genre] : "Inconnu";
    const char* suite = code < 0 || q >= 8 ? "/Inconnu" : kQualifs[q];
    std::snprintf(g_nomForme, sizeof g_nomForme, "%s%s", nom, suite);
    return g_nomForme;
}

int forme_traits(int16_t code)
{
    const int genre = code & 0xFF, q = (code >> 8) & 0xFF;
    const int t = genre < 9 ? kTraitsFormes[genre] : 16;
    if (genre == 2 || genre == 6 || genre == 8 || code < 0 || q >= 8) return t;
    return t | kTraitsQualifs[q];
}

// --- Pool --------------------------------------------------------------------

namespace {

constexpr int kParBloc = 500;

struct Pool {
    std::vector<CPolyVertex*> blocs;
    CPolyVertex* libres = nullptr;
    long vivants = 0;
};

Pool& pool()
{
    static Pool* p = new Pool();  // never destroyed: polylines may outlive statics
    return *p;
}

}  // namespace

CPolyVertex* pool_prend()
{
    Pool& p = pool();
    if (!p.libres) {
        auto* bloc = static_cast<CPolyVertex*>(std::malloc(kParBloc * sizeof(CPolyVertex)));
        if (!bloc) throw std::bad_alloc();
        p.blocs.push_back(bloc);
        for (int i = kParBloc - 1; i >= 0; --i) {
            bloc[i].m_pLien2 = p.libres;
            p.libres = &bloc[i];
        }
    }
    CPolyVertex* v = p.libres;
    p.libres = v->next();
    v->m_pLien1 = v->m_pLien2 = nullptr;
    ++p.vivants;
    return v;
}

void pool_rend(CPolyVertex* v)
{
    if (!v) return;
    poignee_retire(v);
    Pool& p = pool();
    v->m_pLien1 = nullptr;
    v->m_pLien2 = p.libres;
    p.libres = v;
    if (--p.vivants > 0) return;
    for (CPolyVertex* b : p.blocs) std::free(b);
    p.blocs.clear();
    p.libres = nullptr;
    p.vivants = 0;
}

long pool_vivants() { return pool().vivants; }
int pool_blocs() { return static_cast<int>(pool().blocs.size()); }
