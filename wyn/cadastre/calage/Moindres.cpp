// CCalPlani: sheets, measures, points and the least squares of one sheet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/system/DOS.h"
#include "platform/sys/msgbox.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Creux.h"
#include "wyn/host/Wyn.h"

// Fits a sheet to terrain coordinates by weighted least squares. CalculeFeuille chooses the model
// and linearises it around the current coefficients; EquationsFeuille turns measures into pairs of
// rows, AjouteObservation adds these to the normal equations, and CorrigeFeuille applies the
// solution, round after round until the shift is small. The sheet's m_Coef, m_x0, m_y0 and m_s
// carry the state between these steps, so their order matters. Apart from this, MoyennePoints
// averages measures into the shared point table and ReporteCoordonnees copies the points back.
const char* const cal_types_calage[6] = {"", "HELMERT", "RECTANGLE", "AFFINE", "ROTA+TRANS", "TRANSLATION"};
const char* const cal_types_point[5] = {"", "Fixe", "Numéroté", "Transfert", "Calcul"};
const int cal_inconnues[6] = {0, 4, 5, 6, 3, 2};

namespace {

// The point table is keyed by number; its name index compares numbers.
int triNumero(const void* record, const void* cle, const void*)
{
    const auto* a = static_cast<const CCalPlani::CElementPoint*>(static_cast<const CElement*>(record));
    const auto* b = static_cast<const CCalPlani::CElementPoint*>(static_cast<const CElement*>(cle));
    return (a->m_Numero > b->m_Numero) - (a->m_Numero < b->m_Numero);
}

constexpr int kTypePoint = 1770;

}  // namespace

CCalPlani::CFeuille::CFeuille() = default;

void CCalPlani::CFeuille::VersTerrain(double* p, const double* c) const
{
    if (!c) c = m_Coef;
    const double x = p[0], y = p[1];
    p[0] = c[0] * x + c[1] * y + c[2];
    p[1] = c[3] * x + c[4] * y + c[5];
}

// Undoes VersTerrain in place by Cramer's rule. A zero or non-finite determinant leaves p
// unchanged, which only the printed line tells.
void CCalPlani::CFeuille::VersLocal(double* p, const double* c) const
{
    if (!c) c = m_Coef;
    const double u = p[0] - c[2], v = p[1] - c[5];
    const double det = c[0] * c[4] - c[1] * c[3];
    if (det == 0 || !std::isfinite(det)) {
        _print("\nFeuille %s : transformation non inversible, point inchangé", m_Chemin.c_str());
        return;
    }
    p[0] = (c[4] * u - c[1] * v) / det;
    p[1] = (c[0] * v - c[3] * u) / det;
    if (!m_Image.isNull() && (p[0] > 100000 || p[1] > 100000)) {
        sys::messageBox(0, "*** Erreur *** Probleme sur les Mesures (voir VORMANEL+Tavikpad)", "Wyn", sys::MB_OK);
        _print("\nCoef 0 à 2 = %.2f,%.2f,%.2f ;3 à 5 = %.2f,%.2f,%.2f ;", c[0], c[1], c[2], c[3], c[4], c[5]);
    }
}

// Smallest number from 1 up not borne by a measure, sign ignored. With n measures at least one of
// 1 to n + 1 is free, so larger numbers need no mark: 1, -2 and 4 give 3.
int CCalPlani::CFeuille::NumeroLibre() const
{
    std::vector<char> pris(m_Mesures.size() + 2, 0);
    for (const auto& m : m_Mesures) {
        const long long n = std::llabs(static_cast<long long>(m->m_Numero));
        if (n >= 1 && n < static_cast<long long>(pris.size())) pris[static_cast<size_t>(n)] = 1;
    }
    for (size_t i = 1; i < pris.size(); ++i)
        if (!pris[i]) return static_cast<int>(i);
    return static_cast<int>(pris.size());
}

CCalPlani::CMesure* CCalPlani::CFeuille::ChercheMesure(int n) const
{
    const long long a = std::llabs(static_cast<long long>(n));
    for (const auto& m : m_Mesures)
        if (std::llabs(static_cast<long long>(m->m_Numero)) == a) return m.get();
    return nullptr;
}

// The bits of flags choose the work: 8 and 4 write transformed positions into measures, 2 computes
// residuals, 1 fills missing weights, 1 with 2 also sets m_Emq. Positions are written first, so a
// measure just filled gets zero residuals.
int CCalPlani::CFeuille::CalculeEcarts(int flags)
{
    int n = 0;
    double sw = 0, swee = 0;
    for (const auto& mp : m_Mesures) {
        CMesure& m = *mp;
        double c[2] = {m.x, m.y};
        VersTerrain(c);
        if ((flags & 8) && (m.m_Genre == PT_TRANSFERT || m.m_Genre == PT_CALCUL)) {
            m.X = c[0];
            m.Y = c[1];
        }
        if ((flags & 4) && (m.m_Genre == PT_CALCUL || (m.m_Genre == PT_TRANSFERT && m.X == 0))) {
            m.X = c[0];
            m.Y = c[1];
        }
        if ((flags & 2) && m.X != 0) {
            m.eX = c[0] - m.X;
            m.eY = c[1] - m.Y;
            m.eD = std::sqrt(m.eX * m.eX + m.eY * m.eY);
        }
        if ((flags & 1) && m.m_Poids == 0)
            m.m_Poids = (m_Echelle >= 1 && m_Echelle <= 19999) ? 1000 / m_Echelle : 1;
        if (m.active()) {
            ++n;
            sw += m.m_Poids;
            swee += m.m_Poids * (m.eX * m.eX + m.eY * m.eY);
        }
    }
    if ((flags & 3) == 3) {
        // n / 2 over n - 2 equals n over 2n - 4: two equations per measure less the four unknowns
        // of a Helmert, whatever the model. Four measures of weight 1, each 0.1 off, give 0.1.
        if (n < 3 || sw == 0) m_Emq = 0;
        else m_Emq = std::sqrt(n / 2.0 * swee / (std::max(0.01, n - 2.0) * sw));
    }
    return static_cast<int>(m_Mesures.size());
}

std::string CCalPlani::CFeuille::NomFichier() const
{
    return DOS::GetPName(m_Chemin.c_str(), "N");
}

// Creates the measure of this number or overwrites it, sign ignored. Number 0 takes a free one. A
// null coordinate pair leaves its fields as they were. The sheet owns the result.
CCalPlani::CMesure* setDataFromPoints(CCalPlani::CFeuille* f, int numero, int genre, const double* dessin,
                                      const double* terrain)
{
    if (!f) return nullptr;
    if (numero == 0) numero = f->NumeroLibre();
    CCalPlani::CMesure* m = f->ChercheMesure(numero);
    if (!m) {
        f->m_Mesures.push_back(std::make_unique<CCalPlani::CMesure>());
        m = f->m_Mesures.back().get();
    }
    m->m_Numero = numero;
    m->m_Genre = static_cast<std::int8_t>(genre ? genre : PT_FIXE);
    if (dessin) _print("\n\tsetDataFromPoints No %d xy lambert img=%.2f,%.2f", numero, dessin[0], dessin[1]);
    if (terrain) {
        m->X = terrain[0];
        m->Y = terrain[1];
    }
    if (dessin) {
        m->m_Feuille = f->m_Index;
        // A sheet not yet given its scale weighs as one at 1/1000.
        const double e = f->m_Echelle ? f->m_Echelle : 1000;
        // The weight goes with the square of the scale: 4 at 1/500, 0.25 at 1/2000.
        m->m_Poids = (1000 / e) * (1000 / e);
        double p[2] = {dessin[0], dessin[1]};
        f->VersLocal(p, f->m_CoefAcad);
        m->x = p[0];
        m->y = p[1];
        _print(" >> %.2f,%.2f", m->x, m->y);
    }
    return m;
}

CCalPlani::CCalPlani() : m_Points(new CTbl(kTypePoint, triNumero, "4 0")) {}

CCalPlani::~CCalPlani()
{
    // The window goes first: its handlers read the sheets.
    m_pFenetre.reset();
}

// Looks up by absolute value, taken in 64 bits because the lowest int has no positive counterpart.
// Null for 0, and for an unknown number unless creer is set.
CCalPlani::CElementPoint* CCalPlani::Point(int numero, bool creer)
{
    const long long a = std::llabs(static_cast<long long>(numero));
    if (a <= 0 || a > 0x7FFFFFFD) return nullptr;
    const int n = static_cast<int>(a);
    if (auto* e = m_Points->At(n)) return static_cast<CElementPoint*>(e);
    if (!creer) return nullptr;
    auto* p = new CElementPoint;
    p->m_Numero = n;
    return static_cast<CElementPoint*>(m_Points->Add(n, p));
}

// --- Estimation of one sheet.

int CCalPlani::CalculeFeuille(CFeuille* f, int colonne)
{
    // Returns the number of unknowns solved, or 0 when nothing was computed.
    if (!f) return 0;
    m_bBloc = false;
    if (f->m_Type < 1 || f->m_Type > 5) {
        _print("\nFeuille %s : type de calage vide, non calculée", f->m_Chemin.c_str());
        return 0;
    }
    int n = 0;
    double sx = 0, sy = 0;
    for (const auto& m : f->m_Mesures)
        if (m->active()) {
            ++n;
            sx += m->x;
            sy += m->y;
        }
    int type = f->m_Type;
    if (n < 1) return 0;
    if (n < 2 && type != CAL_TRANSLATION) return 0;
    // Two points already settle the four unknowns of a Helmert, so rectangle and affine fall back
    // to it below four points. m_Type keeps the model asked for, m_TypeEffectif the one used.
    if (n < 4 && type != CAL_ROTATRANS && type != CAL_TRANSLATION) type = CAL_HELMERT;

    double avant[6];
    std::memcpy(avant, f->m_Coef, sizeof avant);
    // The solution fills rows 0 to u - 1 while CorrigeFeuille reads from m_Colonne on, so colonne
    // has to be 0 here.
    f->m_Colonne = colonne;
    // With A and B both zero the scale m_s computed from them would be zero, and with it the
    // centred coordinates of the design rows; the identity gives a usable start.
    if (f->A() == 0 && f->B() == 0) {
        const double id[6] = {1, 0, 0, 0, 1, 0};
        std::memcpy(f->m_Coef, id, sizeof id);
    }
    // Centring on the mean keeps the translation nearly independent of the other unknowns.
    // CorrigeFeuille must use the same centre.
    f->m_x0 = sx / n;
    f->m_y0 = sy / n;
    f->m_NbMesures = n;
    f->m_TypeEffectif = type;
    const int u = cal_inconnues[type];
    // Helmert, affine and translation are linear, so their second round normally just confirms the
    // first; rectangle and rotation need the repeats. After ten rounds the last coefficients are
    // kept and u is returned all the same.
    for (gnInc = 1; gnInc <= 10; ++gnInc) {
        if (type == CAL_TRANSLATION) {
            f->A() = f->D() = 1;
            f->B() = f->C() = 0;
        } else if (type == CAL_HELMERT) {
            f->C() = -f->B();
            f->D() = f->A();
        }
        f->m_s = std::sqrt(f->A() * f->A() + f->B() * f->B());
        if (type == CAL_ROTATRANS) {
            const double ancien = f->m_s;
            f->m_s = f->m_Echelle / f->m_FacteurEchelle;
            if (f->m_Echelle != 1)
                _print("\n!!!!*** Attention, Votre echelle est imposée à %.2f ***!!!!\n", f->m_s);
            if (ancien != 0) {
                f->A() *= f->m_s / ancien;
                f->B() *= f->m_s / ancien;
            }
            f->C() = -f->B();
            f->D() = f->A();
        }
        // Ratio of the x scale to the y scale, since a rectangle has A = K * D and C = -K * B. The
        // larger of D and B is the divisor, to stay away from zero: A = 2.02, D = 2, B = 0 give
        // 1.01.
        f->m_K = std::fabs(f->D()) > std::fabs(f->B()) ? f->A() / f->D() : -f->C() / f->B();

        m_N.SetNul(u, u);
        m_Rhs.SetNul(u, 0);
        m_Sol.SetNul(u, 0);
        m_nObs = 0;
        m_SommeP = m_SommePll = 0;
        EquationsFeuille(f);
        if (m_N.Inverse() != 0) {
            std::memcpy(f->m_Coef, avant, sizeof avant);
            _print("\nFeuille %s : matrice singulière, calage inchangé", f->m_Chemin.c_str());
            return 0;
        }
        for (int i = 0; i < u; ++i) {
            double s = 0;
            for (int k = 0; k < u; ++k) s += m_N[i][k] * m_Rhs[k][0];
            m_Sol[i][0] = s;
        }
        const double ecart = CorrigeFeuille(f);
        _print("gnInc = %d err = %e \n", gnInc, ecart);
        if (ecart <= 0.0001) break;
    }
    f->CalculeEcarts(1 | 2 | 4);
    return u;
}

// Rows hold derivatives by the unknowns, on coordinates centred and scaled by m_s; m_l is computed
// minus given, so corrections are subtracted. The order of unknowns must match CorrigeFeuille: A,
// B, Tx, Ty for Helmert; D, B, Tx, Ty, K for the rectangle; angle, Tx, Ty for the rotation; A, B,
// Tx, C, D, Ty for the affine.
void CCalPlani::EquationsFeuille(CFeuille* f)
{
    const int type = f->m_TypeEffectif;
    const int k = f->m_Colonne;
    const double s = f->m_s;
    const double r = std::sqrt(f->A() * f->A() + f->C() * f->C());
    const double cs = r ? f->A() / r : 1, sn = r ? f->C() / r : 0;
    for (const auto& mp : f->m_Mesures) {
        const CMesure& m = *mp;
        if (!m.active()) continue;
        int j = 0;
        if (m_bBloc) {
            // In a block, j is the column of the point's X and j + 1 that of its Y; 0 means the
            // coordinates are held fixed. A transfer measure without an unknown brings no
            // constraint and is left out.
            if (const CElementPoint* p = Point(m.m_Numero, false); p && p->m_Inconnue >= 1) j = p->m_Inconnue;
            if (m.m_Genre == PT_TRANSFERT && j == 0) continue;
        }
        m_p = m.m_Poids;
        const double u = (m.x - f->m_x0) * s, v = (m.y - f->m_y0) * s;
        double c[2] = {m.x, m.y};
        f->VersTerrain(c);
        const double lX = c[0] - m.X, lY = c[1] - m.Y;
        double* a = m_Ligne;
        int nb = cal_inconnues[type];
        // X row, then Y row.
        switch (type) {
        case CAL_HELMERT: a[0] = u, a[1] = v, a[2] = 1, a[3] = 0; break;
        case CAL_RECTANGLE: a[0] = u * f->m_K, a[1] = v, a[2] = 1, a[3] = 0, a[4] = u * f->D() / s; break;
        case CAL_ROTATRANS: a[0] = -(u * sn + v * cs), a[1] = 1, a[2] = 0; break;
        case CAL_TRANSLATION: a[0] = 1, a[1] = 0; break;
        default: a[0] = u, a[1] = v, a[2] = 1, a[3] = a[4] = a[5] = 0; nb = 6; break;
        }
        m_l = lX;
        AjouteObservation(k, nb, j);
        switch (type) {
        case CAL_HELMERT: a[0] = v, a[1] = -u, a[2] = 0, a[3] = 1; break;
        case CAL_RECTANGLE: a[0] = v, a[1] = -u * f->m_K, a[2] = 0, a[3] = 1, a[4] = -u * f->B() / s; break;
        case CAL_ROTATRANS: a[0] = u * cs - v * sn, a[1] = 0, a[2] = 1; break;
        case CAL_TRANSLATION: a[0] = 0, a[1] = 1; break;
        default: a[0] = a[1] = a[2] = 0, a[3] = u, a[4] = v, a[5] = 1; break;
        }
        m_l = lY;
        AjouteObservation(k, nb, j ? j + 1 : 0);
    }
}

// Adds p * a * a to the matrix and p * a * l to the right-hand side. A translation row {1, 0} of
// weight 4 with l = 0.05 adds 4 to the first diagonal term and 0.2 beside it. A point unknown has
// coefficient -1, hence the minus signs.
void CCalPlani::AjouteObservation(int premiere, int nombre, int j)
{
    const double p = m_p, l = m_l;
    // The sparse matrix receives each pair of sheet unknowns once, from the diagonal on; the dense
    // one below gets both halves.
    if (m_bBloc && m_Creux) {
        CalCreux& n = *m_Creux;
        for (int i = 0; i < nombre; ++i) {
            const double ap = m_Ligne[i] * p;
            if (ap == 0) continue;
            for (int m = i; m < nombre; ++m) n.ajoute(premiere + i, premiere + m, ap * m_Ligne[m]);
            m_Rhs[static_cast<unsigned>(premiere + i)][0] += ap * l;
            if (j > 0) n.ajoute(premiere + i, j, -ap);
        }
        if (j > 0) {
            n.ajoute(j, j, p);
            m_Rhs[static_cast<unsigned>(j)][0] -= l * p;
        }
        ++m_nObs;
        m_SommeP += p;
        m_SommePll += p * l * l;
        return;
    }
    for (int i = 0; i < nombre; ++i) {
        const double ap = m_Ligne[i] * p;
        if (ap == 0) continue;
        double* ligne = m_N[static_cast<unsigned>(premiere + i)];
        for (int m = 0; m < nombre; ++m) ligne[premiere + m] += ap * m_Ligne[m];
        m_Rhs[static_cast<unsigned>(premiere + i)][0] += ap * l;
        if (j > 0) {
            ligne[j] -= ap;
            m_N[static_cast<unsigned>(j)][premiere + i] -= ap;
        }
    }
    if (j > 0) {
        m_N[static_cast<unsigned>(j)][j] += p;
        m_Rhs[static_cast<unsigned>(j)][0] -= l * p;
    }
    ++m_nObs;
    m_SommeP += p;
    m_SommePll += p * l * l;
}

double CCalPlani::CorrigeFeuille(CFeuille* f)
{
    const int k = f->m_Colonne;
    auto d = [&](int i) { return m_Sol[static_cast<unsigned>(k + i)][0]; };
    const double s = f->m_s;
    const double tx = f->Tx(), ty = f->Ty();
    const double x0 = f->m_x0, y0 = f->m_y0;
    const double px = f->A() * x0 + f->B() * y0, py = f->C() * x0 + f->D() * y0;
    switch (f->m_TypeEffectif) {
    case CAL_HELMERT:
        f->A() -= d(0) * s;
        f->B() -= d(1) * s;
        f->Tx() -= d(2);
        f->C() = -f->B();
        f->D() = f->A();
        f->Ty() -= d(3);
        break;
    case CAL_RECTANGLE:
        // Order counts: C needs the new K and B, A the new K and D.
        f->m_K -= d(4);
        f->B() -= d(1) * s;
        f->Tx() -= d(2);
        f->C() = -f->B() * f->m_K;
        f->D() -= d(0) * s;
        f->A() = f->D() * f->m_K;
        f->Ty() -= d(3);
        break;
    case CAL_ROTATRANS: {
        // Correcting the angle and rebuilding the four terms from m_s keeps the imposed scale
        // exact.
        const double t = std::atan2(f->C(), f->A()) - d(0);
        f->A() = f->D() = s * std::cos(t);
        f->B() = -s * std::sin(t);
        f->C() = s * std::sin(t);
        f->Tx() -= d(1);
        f->Ty() -= d(2);
        break;
    }
    case CAL_TRANSLATION:
        f->A() = f->D() = 1;
        f->B() = f->C() = 0;
        f->Tx() -= d(0);
        f->Ty() -= d(1);
        break;
    default:
        f->A() -= d(0) * s;
        f->B() -= d(1) * s;
        f->Tx() -= d(2);
        f->C() -= d(3) * s;
        f->D() -= d(4) * s;
        f->Ty() -= d(5);
        break;
    }
    // The rows were centred, so the centre may move only by the translation found, and Tx, Ty
    // absorb what the new matrix adds. With x0 = 1000, y0 = 0 and A going from 1 to 1.001, Tx
    // takes -1.
    const double npx = f->A() * x0 + f->B() * y0, npy = f->C() * x0 + f->D() * y0;
    f->Tx() += px - npx;
    f->Ty() += py - npy;
    return std::max({std::fabs(f->Tx() - tx), std::fabs(f->Ty() - ty), std::fabs(npx - px), std::fabs(npy - py)});
}

// The test is strict on each axis, so the zone is a square: with a tolerance of 0.5, (100, 200)
// and (100.4, 200.4) are reported. A negative tolerance turns the check off; negative numbers and
// X == 0 are passed over.
int CCalPlani::ControleProximite(CFeuille* f)
{
    if (!f || m_TolProxi < 0) return 0;
    std::string texte = "Feuille:" + f->m_Chemin + "\n";
    int n = 0;
    const auto& ms = f->m_Mesures;
    for (size_t i = 0; i < ms.size(); ++i) {
        if (ms[i]->m_Numero < 0 || ms[i]->X == 0) continue;
        for (size_t j = i + 1; j < ms.size(); ++j) {
            if (ms[j]->m_Numero < 0 || ms[j]->X == 0) continue;
            if (std::fabs(ms[i]->X - ms[j]->X) < m_TolProxi && std::fabs(ms[i]->Y - ms[j]->Y) < m_TolProxi) {
                char ligne[80];
                std::snprintf(ligne, sizeof ligne, "Points %d  et %d trop proches\n", ms[i]->m_Numero,
                              ms[j]->m_Numero);
                _print("%s", ligne);
                texte += ligne;
                ++n;
            }
        }
    }
    if (n) sys::messageBox(0, texte, "Wyn", sys::MB_OK);
    return n;
}

// Weighted mean per point: X of 100 with weight 1 and 100.3 with weight 2 give 100.2. The sums of
// all points are reset first, even when only selected sheets are read. Returns the number of
// points averaged.
int CCalPlani::MoyennePoints(bool selectionSeule)
{
    int i = CTbl::iBOF;
    while (CElement* e = m_Points->iNext(i)) {
        auto* p = static_cast<CElementPoint*>(e);
        p->m_NbMesures = 0;
        p->m_SommePoids = 0;
    }
    for (const auto& f : m_Feuilles) {
        if (selectionSeule && !f->m_Selection) continue;
        for (const auto& m : f->m_Mesures) {
            if (m->m_Genre < PT_NUMEROTE || m->X == 0 || m->m_Numero <= 0) continue;
            CElementPoint* p = Point(m->m_Numero, false);
            if (!p) {
                p = Point(m->m_Numero, true);
                if (!p) continue;
                p->m_Genre = m->m_Genre;
            }
            // Coordinates are cleared at the first measure met, not in the reset above, so a point
            // without measures keeps its own.
            if (p->m_SommePoids == 0) p->X = p->Y = 0;
            p->X += m->m_Poids * m->X;
            p->Y += m->m_Poids * m->Y;
            p->m_Genre = m->m_Genre;
            p->m_NbMesures += 1;
            p->m_SommePoids += m->m_Poids;
            if (p->Z == 0) p->Z = 9999.9;
        }
    }
    int n = 0;
    i = CTbl::iBOF;
    while (CElement* e = m_Points->iNext(i)) {
        auto* p = static_cast<CElementPoint*>(e);
        if (p->m_SommePoids > 0) {
            p->X /= p->m_SommePoids;
            p->Y /= p->m_SommePoids;
            ++n;
        }
    }
    return n;
}

// Point ignores the sign, so measures with negative numbers receive coordinates too, though
// MoyennePoints leaves them out. Residuals are not refreshed here.
void CCalPlani::ReporteCoordonnees()
{
    for (const auto& f : m_Feuilles)
        for (const auto& m : f->m_Mesures) {
            if (m->m_Genre < PT_NUMEROTE) continue;
            if (const CElementPoint* p = Point(m->m_Numero, false)) {
                m->X = p->X;
                m->Y = p->Y;
            }
        }
}
