// The generic iterative fit: any kind of object through its own equations
// and weights, numeric derivatives.
#include <memory>
#include <stdexcept>

#include "fundal/numerics/Matrice.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLinesPoints.h"

namespace aj = geomesure::ajustement;

namespace {

constexpr double kPas = 0.00001;
constexpr double kConvergence = 0.0001;

std::unique_ptr<CObjetGeom> nouvelObjet(int type)
{
    switch (type) {
    case 1: return std::make_unique<CPlane>();
    case 2: return std::make_unique<CCircle>();
    case 3: {
        auto c = std::make_unique<CCircle>();
        c->m_Type = 3;
        return c;
    }
    case 4: return std::make_unique<CSphere>();
    case 5: return std::make_unique<CEllipse>();
    case 7: return std::make_unique<CDroite>();
    default: return nullptr;
    }
}

// One equation into the normal system, with its listing line.
void equation(CObjetGeom& o, int e, CLinePoint* rec, const CPoint3d& p, aj::Normales& eq,
              const char* format, CString& journal)
{
    const int u = o.m_NbInconnues;
    const double w = o.Poids(e, rec);
    const double r = o.Equation(e, p);
    double g[8] = {};
    aj::derive(o.m_Param + 9, u, kPas, r, [&] { return o.Equation(e, p); }, g);
    eq.ajoute(w, -r, g);
    if (aj::listage()) {
        journal += fundal::formatC(format, e, r, w);
        for (int j = 0; j < u; ++j) journal += fundal::formatC(", %d:%f", j, g[j]);
    }
}

// A failed fit leaves the object as its kind starts, never half-fitted.
int echec(CObjetGeom& o)
{
    o.Reinitialise();
    return 0;
}

}  // namespace

int C_MCarreGenerique(sObjetsGeom* set, int type, CLinesPoints* points, const void*)
{
    if (!set) return 0;
    const int np = points ? points->GetSize() : 0;
    mprintf("\n\n\n");
    aj::trait('=', 40);
    mprintf("\nCALCUL %s Moindres Carrés", NomType(type));
    aj::trait('=', 40);
    mprintf("\n");
    mprintf("\nListing des points utilisés pour le calcul");
    aj::trait('-', 42);
    mprintf("\nNombre de points : %d", np);
    mprintf("\n");
    mprintf("\ntranslation des coordonnées dans le repère centré sur le barycentre");
    aj::trait('-', 67);

    delete set->m_pObjetCourant;
    set->m_pObjetCourant = nullptr;
    std::unique_ptr<CObjetGeom> nouveau = nouvelObjet(type);
    if (!nouveau) return 0;
    CObjetGeom& o = *nouveau;
    set->m_pObjetCourant = nouveau.release();
    if (np == 0) return echec(o);

    aj::Coordonnees coords(*points);
    const CPoint3d G = points->Barycentre();
    mprintf("\nbarycentre( %.4f , %.4f , %.4f )", G.x, G.y, G.z);
    coords.centre(G);
    const bool trace = set->m_pDxf && set->m_bDessin;
    if (trace)
        for (int i = 0; i < np; ++i) {
            const CLinePoint* r = aj::point(*points, i);
            set->m_pDxf->AjoutePoint(r->m_Pt, (CString("P") + r->m_Nom).c_str());
        }

    mprintf("\n");
    mprintf("\nCalcul de la solution approchée");
    aj::trait('-', 31);
    try {
        o.SolutionApprochee(points);
    } catch (const std::runtime_error&) {
        return echec(o);
    }
    mprintf("\nCoefficients : %s", o.GetStrParam().c_str());
    mprintf("\n");
    mprintf("\nCalcul itératif");
    aj::trait('-', 15);

    const int u = o.m_NbInconnues;
    Matrice N, b, c;
    double precedente = 1e10;
    int k = 1;
    for (;; ++k) {
        mprintf("\n");
        if (precedente <= kConvergence) break;
        mprintf("\n* Itération %d", k);
        aj::trait('-', 15);
        mprintf("\nMatrice des inconnues : %s", o.GetStrParam().c_str());
        o.Normalise();
        if (k == 1 && trace) {
            o.Dessine(set->m_pDxf, 0, points);
            if (o.m_Type == 5) CPlane(o).Dessine(set->m_pDxf, 0, points);
        }
        aj::Normales eq(u);
        // The lines of the equations go out a point at a time.
        CString journal;
        for (int i = 0; i < np; ++i) {
            if (aj::listage()) journal = fundal::formatC("\nPoint %d", i);
            CLinePoint* rec = aj::point(*points, i);
            const CPoint3d p = rec->m_Pt;
            for (int e = 0; e < o.m_NbEquations; ++e)
                equation(o, e, rec, p, eq, "\n equ.%d, Res=%.20f (emq=%.4f) ", journal);
            if (aj::listage()) mprint(journal.c_str());
        }
        journal.clear();
        for (int e = 5; e < 5 + o.m_NbContraintes; ++e)
            equation(o, e, nullptr, CPoint3d(), eq, "\nequ.%d, Res=%.20f (emq=%.4f) ", journal);
        if (!journal.empty()) mprint(journal.c_str());
        eq.matrices(N, b);
        mprintf("\n\nMatrice des mesures :");
        aj::imprime(N);
        mprintf("\n\nMatrice des résidus :");
        aj::imprime(b);
        double m = 0;
        if (const int code = aj::resout(N, b, c, m)) {
            mprintf("\n");
            aj::imprime(N);
            mprintf("\nInversion de Matrice Impossible : code erreur %d", code);
            return echec(o);
        }
        mprintf("\n\nMatrice des mesures inversée :");
        aj::imprime(N);
        for (int j = 0; j < u; ++j) o.m_Param[9 + j] += c.at(static_cast<unsigned>(j), 0);
        mprintf("\n\nMatrice des corrections :");
        aj::imprime(c);
        mprintf("\nNouvelle Matrice des inconnues : %s", o.GetStrParam().c_str());
        aj::correctionMax(m, kConvergence, "0.0001");
        if (m > 100000 || (m > 1.5 * precedente && k > 20) || k > 40 ||
            !aj::finis(o.m_Param + 9, u)) {
            mprintf("\nLe calcul des Moindres Carrés diverge (%d Iter)", k);
            return echec(o);
        }
        precedente = m;
    }
    const int faites = k - 1;
    mprintf("\nRésultats");
    mprintf("\n---------");
    mprintf("\nLe calcul des Moindres Carrés a convergé");
    mprintf("\nnombre d'itérations : %d", faites);
    mprintf("\nCoefficients : %s", o.GetStrParam().c_str());
    o.Deplace(G);
    mprintf("\nCoefficients (après translation) : %s", o.GetStrParam().c_str());
    coords.restaure();
    for (int e = 0; e <= 4; ++e) {
        double s = 0;
        for (int i = 0; i < np; ++i) {
            const double r = o.Equation(e, aj::point(*points, i)->m_Pt);
            s += r * r;
        }
        o.m_Param[e] = std::sqrt(s / np);
    }
    return 1;
}
