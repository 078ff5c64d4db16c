// The Helmert fits of the set of fit objects.
#include <cmath>
#include <cstring>
#include <vector>

#include "fundal/geometry/Mat3D.h"
#include "fundal/numerics/Matrice.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/tables/CLinesPoints.h"

namespace aj = geomesure::ajustement;

int sObjetsGeom::HelmertTables(CLinesPoints* initial, CLinesPoints* final, int options)
{
    std::vector<sPtHelmert> paires;
    std::vector<CPoint3d> emqI, emqF;
    for (int i = 0; initial && final && i < initial->GetSize(); ++i) {
        CLinePoint* a = aj::point(*initial, i);
        CLinePoint* b = final->Find(a->m_Nom);
        if (!b) continue;
        sPtHelmert p{};
        std::memcpy(p.Nom, a->m_Nom, sizeof p.Nom);
        p.Initial = a->m_Pt;
        p.Final = b->m_Pt;
        if (!(options & 1)) p.Final.z = p.Initial.z;
        paires.push_back(p);
        emqI.push_back(a->m_Emq);
        emqF.push_back(b->m_Emq);
    }
    return MCarreHelmert(static_cast<int>(paires.size()), paires.data(), emqI.data(),
                         emqF.data(), options);
}

int sObjetsGeom::Helmert2Points(const CPoint3d& A1, const CPoint3d& B1, const CPoint3d& A2,
                                const CPoint3d& B2, int echelle)
{
    m_Helmert.Reinitialise();
    const double d1 = (B1 - A1).dist2d(), d2 = (B2 - A2).dist2d();
    if (d1 == 0 || d2 == 0) {
        mprintf("\nPoint de départ et d'arrivée identiques");
        return 0;
    }
    const double s = echelle ? d2 / d1 : 1;
    const double kappa = A2.gisTo(B2) - A1.gisTo(B1);
    const Mat3D r = Mat3D::MOmegaPhiKappa(0, 0, kappa);
    CPoint3d a, b;
    r.ApplyRot(a, &A1);
    r.ApplyRot(b, &B1);
    a *= s;
    b *= s;
    double* p = m_Helmert.m_Param + 9;
    p[0] = p[1] = 0;
    p[2] = kappa;
    p[3] = s;
    p[4] = (A2.x + B2.x) / 2 - (a.x + b.x) / 2;
    p[5] = (A2.y + B2.y) / 2 - (a.y + b.y) / 2;
    p[6] = (A2.z + B2.z) / 2 - (A1.z + B1.z) / 2;
    return 1;
}

namespace {

// Unknowns Omega, Phi, Kappa, scale, TX, TY, TZ and their option bits.
constexpr int kBits[7] = {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr const char* kLibres[7] = {" RX", " RY", " RZ", " ech", " TX", " TY", " TZ"};
constexpr const char* kFixes[7] = {" RX=0", " RY=0", " RZ=0", " ech=1", " TX=0", " TY=0", " TZ=0"};
// Listing order: the translations, the scale, then the rotations.
constexpr int kOrdreListe[7] = {4, 5, 6, 3, 0, 1, 2};
constexpr const char* kInconnues[7] = {"Rx, ", "Ry, ", "Rz, ", "ech, ", "Tx, ", "Ty, ", "Tz"};

void enteteHelmert(int options)
{
    mprintf("\n\n\n");
    mprintf("\n===================");
    mprintf("\nCALCUL : HELMERT 3D");
    mprintf("\n===================");
    aj::section("\n1)Paramètres du calcul", 22);
    mprintf("\nepsilon pour les différentielles : 0.0001");
    mprintf("\ncritère de divergence :");
    mprintf("\n - nombre d'itérations > 10 et ecart > 0.1");
    mprintf("\ncritères de convergence :");
    mprintf("\n - nombre d'itérations <= 10 et ecart <= 0.000,000,1");
    mprintf("\n - nombre d'itérations > 10 et ecart <= 0.1");
    mprintf("\n - Paramètres calculés :");
    for (int i : kOrdreListe)
        if (options & kBits[i]) mprintf("%s", kLibres[i]);
    mprintf("\n  (Paramètres fixés :");
    bool aucun = true;
    for (int i : kOrdreListe)
        if (!(options & kBits[i])) {
            mprintf("%s", kFixes[i]);
            aucun = false;
        }
    if (aucun) mprintf("aucun");
    mprintf(" )");
}

void listePoints(int n, const sPtHelmert* paires, const CPoint3d* emq, bool finaux)
{
    for (int i = 0; i < n; ++i) {
        const CPoint3d& p = finaux ? paires[i].Final : paires[i].Initial;
        mprintf("\nN°%3d, Nom=%4s, X=%8.4f, Y=%8.4f, Z=%8.4f, emq_X=%2.4f, emq_Y=%2.4f, "
                "emq_Z=%2.4f",
                i + 1, paires[i].Nom, p.x, p.y, p.z, emq[i].x, emq[i].y, emq[i].z);
    }
}

void explication()
{
    static const char* const lignes[] = {
        "\nFACTEUR D'ECHELLE :",
        "\non calcule pour chaque jeu de points la moyenne des distances",
        "\nentre le barycentre et les points, et on prend le rapport des deux",
        "\nTRANSLATION :",
        "\non prend la translation entre les barycentres de chacun des jeux de points",
        "\nROTATION :",
        "\nLa rotation approchée est la transformation de changement de base entre",
        "\ndes repères basés sur les deux jeux de points. Pour trouver un de ces repères :",
        "\n-on prend un point du jeu de points",
        "\n-on cherche le point qui en est le plus éloigné",
        "\n-on cherche le point le plus éloigné de ce nouveau point",
        "\n (cela donne un premier vecteur)",
        "\n-on cherche le point formant la plus grande surface avec les deux premiers",
        "\n (un des côtés du triangle donne le deuxième vecteur)",
        "\n-Le troisième vecteur est le produit vectoriel des deux premiers\n"};
    for (const char* l : lignes) mprintf("%s", l);
}

// The frame matrix of three points, columns e3, e1, e2.
void repere(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3, Matrice& m)
{
    CPoint3d e1 = p2 - p1, e2 = p3 - p1;
    e1 = e1 / e1.dist3d();
    e2 = e2 / e2.dist3d();
    CPoint3d e3 = e1.crossProduct(e2);
    e3 = e3 / e3.dist3d();
    m.SetNul(3, 3);
    for (unsigned i = 0; i < 3; ++i) {
        m[i][0] = e3[i];
        m[i][1] = e1[i];
        m[i][2] = e2[i];
    }
}

// Start rotation from three well-spread usable pairs; false when there are
// none (nothing printed beyond the points chosen).
bool rotationApprochee(int n, const sPtHelmert* p, const CPoint3d* emqI, double angles[3])
{
    auto utilisable = [&](int i) { return emqI[i].x >= 0 && emqI[i].z >= 0; };
    auto distincts = [&](int a, int b) {
        return (p[a].Initial - p[b].Initial).dist3d() >= 0.005 &&
               (p[a].Final - p[b].Final).dist3d() >= 0.005;
    };
    int p1 = -1;
    for (int i = 0; i < n && p1 < 0; ++i)
        if (utilisable(i)) p1 = i;
    if (p1 < 0) return false;
    mprintf("\nPoint 1 = %s", p[p1].Nom);
    auto plusLoin = [&](int de, int debut) {
        int loin = -1;
        double max = -1;
        for (int i = debut; i < n; ++i) {
            if (i == de || !utilisable(i) || !distincts(i, de)) continue;
            const double d = (p[i].Initial - p[de].Initial).dist3d();
            if (d > max) {
                max = d;
                loin = i;
            }
        }
        return max >= 0.005 ? loin : -1;
    };
    const int p2 = plusLoin(p1, p1 + 1);
    if (p2 < 0) return false;
    mprintf("\nPoint 2 = %s", p[p2].Nom);
    p1 = plusLoin(p2, 0);
    if (p1 < 0) return false;
    mprintf("\nPoint 1 = %s (redéfinition)", p[p1].Nom);
    int p3 = -1;
    double max = -1;
    const CPoint3d a = p[p1].Initial, b = p[p2].Initial;
    for (int i = 0; i < n; ++i) {
        if (!utilisable(i) || !distincts(i, p1) || !distincts(i, p2)) continue;
        const double s = (p[i].Initial - a).crossProduct(b - a).dist3d();
        if (s > max) {
            max = s;
            p3 = i;
        }
    }
    if (p3 < 0 || max < 0.0005) return false;
    mprintf("\nPoint 3 = %s", p[p3].Nom);
    Matrice A, B;
    repere(p[p1].Initial, p[p2].Initial, p[p3].Initial, A);
    repere(p[p1].Final, p[p2].Final, p[p3].Final, B);
    if (A.Inverse() != 0) return false;
    Matrice R = B * A;
    return R.GetOmegaPhiKappa(angles[0], angles[1], angles[2]) >= 0 &&
           aj::finis(angles, 3);
}

}  // namespace

int sObjetsGeom::MCarreHelmert(int n, sPtHelmert* paires, CPoint3d* emqI, CPoint3d* emqF,
                               int options)
{
    m_Helmert.Reinitialise();
    if (n == 2) {
        const int r = Helmert2Points(paires[0].Initial, paires[1].Initial, paires[0].Final,
                                     paires[1].Final, options & 0x08);
        if (r && !(options & 1)) m_Helmert.m_Param[15] = 0;
        return r;
    }
    enteteHelmert(options);
    aj::section("\n2)Listing des points utilisés pour le calcul", 44);
    mprintf("\nNombre de points : %d", n);
    mprintf("\nPoints initiaux :");
    if (aj::listage()) listePoints(n, paires, emqI, false);
    mprintf("\nPoints finaux :");
    if (aj::listage()) listePoints(n, paires, emqF, true);
    aj::section("\n3)Calcul de la solution approchée", 33);
    explication();

    CPoint3d gi, gf;
    int nb = 0;
    for (int i = 0; i < n; ++i) {
        if ((emqI[i].x >= 0 || emqI[i].z >= 0) && (emqF[i].x >= 0 || emqF[i].z >= 0)) {
            gi += paires[i].Initial;
            gf += paires[i].Final;
            ++nb;
        }
    }
    if (nb) {
        gi /= nb;
        gf /= nb;
    }
    mprintf("\nbarycentre i( %.4f , %.4f , %.4f )", gi.x, gi.y, gi.z);
    mprintf("\nbarycentre f( %.4f , %.4f , %.4f )", gf.x, gf.y, gf.z);
    double si = 0, sf = 0;
    int q = 0;
    for (int i = 0; i < n; ++i) {
        if (emqI[i].x >= 0 && emqI[i].z >= 0 && emqF[i].x >= 0 && emqF[i].z >= 0) {
            si += (paires[i].Initial - gi).dist3d();
            sf += (paires[i].Final - gf).dist3d();
            ++q;
        }
    }
    if (q <= 1 || nb < 2) {
        mprintf("\n\nIl n'y a pas assez de points utilisables\r\nArrêt du calcul.");
        return 0;
    }
    if (si <= 0.1) {
        mprintf("\n\nLes points sont trop proches\r\nArrêt du calcul.");
        return 0;
    }
    mprintf("\néchelle = %.4f / %.4f = %.4f", sf, si, sf / si);
    double x[7] = {0, 0, 0, sf / si, gf.x - gi.x, gf.y - gi.y, gf.z - gi.z};
    if (!rotationApprochee(n, paires, emqI, x)) return 0;
    for (int i = 0; i < 7; ++i)
        if (!(options & kBits[i])) x[i] = i == 3 ? 1 : 0;

    aj::section("\n4)Equations/Inconnues", 21);
    mprintf("\nInconnues : 7");
    mprintf("\n   * ");
    for (int i = 0; i < 7; ++i)
        if (options & kBits[i]) mprintf("%s", kInconnues[i]);
    mprintf("\nEquations : %d", n);
    mprintf("\n   * Distance d'un point initial transformé à son homologue point final = 0");
    aj::section("\n5)Calcul itératif", 17);

    const double f = (options & 1) ? 0 : 1;
    Matrice N, b, dx, inconnues;
    double m = 0;
    int k = 1;
    auto transforme = [&](const CPoint3d& p) {
        const Mat3D r = Mat3D::MOmegaPhiKappa(x[0], x[1], x[2]);
        CPoint3d out;
        r.ApplyRot(out, &p);
        return out * x[3];
    };
    for (;; ++k) {
        mprintf("\n");
        mprintf("\n* Itération %d", k);
        mprintf("\n---------------");
        mprintf("\nMatrice des inconnues :");
        inconnues.SetNul(7, 0);
        for (unsigned i = 0; i < 7; ++i) inconnues[i][0] = x[i];
        aj::imprime(inconnues);
        mprintf("\n\nCalcul des poids :");
        const Mat3D R = Mat3D::MOmegaPhiKappa(x[0], x[1], x[2]);
        const double s2 = x[3] * x[3];
        aj::Normales eq(7);
        int equations = 0;
        for (int i = 0; i < n; ++i) {
            const CPoint3d& sg = emqI[i];
            const CPoint3d& tau = emqF[i];
            double w[3];
            for (int j = 0; j < 3; ++j) {
                const double a0 = R.m_Rot[0][j] * sg.x, a1 = R.m_Rot[1][j] * sg.y,
                             a2 = R.m_Rot[2][j] * sg.z;
                const double t = tau[static_cast<unsigned>(j)];
                w[j] = 1 / (s2 * a0 * a0 + s2 * a1 * a1 + f * s2 * a2 * a2 + t * t);
            }
            if (aj::listage()) mprintf("\nPoint %s : (%f,%f,%f)", paires[i].Nom, w[0], w[1], w[2]);
            if (!(sg.x >= 0 || sg.y >= 0 || sg.z >= 0)) continue;
            const CPoint3d mp = transforme(paires[i].Initial);
            CPoint3d d[4];  // derivatives by Omega, Phi, Kappa, scale
            for (int u = 0; u < 4; ++u) {
                const double garde = x[u];
                x[u] += 0.0001;
                d[u] = (transforme(paires[i].Initial) - mp) * 10000.0;
                x[u] = garde;
            }
            for (unsigned j = 0; j < 3; ++j) {
                double a[7] = {d[0][j], d[1][j], d[2][j], d[3][j], 0, 0, 0};
                a[4 + j] = 1;
                for (int u = 0; u < 7; ++u)
                    if (!(options & kBits[u])) a[u] = 0;
                const double res = mp[j] + x[4 + j] - paires[i].Final[j];
                eq.ajoute(w[j] * w[j], res, a);
                ++equations;
            }
        }
        eq.matrices(N, b);
        for (unsigned u = 0; u < 7; ++u)
            if (!(options & kBits[u])) {
                N[u][u] = 1;
                b[u][0] = 0;
            }
        mprintf("\n\nMatrice des mesures :");
        aj::imprime(N);
        mprintf("\n\nMatrice des résidus :");
        aj::imprime(b);
        if (equations < 7 || aj::resout(N, b, dx, m) != 0) {
            mprintf("\n (problème d'inversion)");
            return 0;
        }
        for (unsigned u = 0; u < 7; ++u) x[u] -= dx.at(u, 0);
        mprintf("\n\nMatrice des corrections :");
        aj::imprime(dx);
        mprintf("\ncorrection maximum : %.5f ", m);
        if (!(m > 1e-7 && k <= 10)) break;
    }
    if (!(m <= 0.1) || !aj::finis(x, 7)) {
        mprintf("\n\nProblème de convergence dans le calcul Helmert 3D\r\nArrêt du calcul.");
        return 0;
    }
    for (int i = 0; i < 7; ++i) m_Helmert.m_Param[9 + i] = x[i];
    aj::section("\n6)Résultats", 11);
    mprintf("\nLe calcul des Moindres Carrés a convergé");
    mprintf("\nnombre d'itérations : %d", k);
    mprintf("\nMatrice des inconnues (résultat final) :");
    for (unsigned i = 0; i < 7; ++i) inconnues[i][0] = x[i];
    aj::imprime(inconnues);
    double e2 = 0, ex = 0, ey = 0, ez = 0;
    for (int i = 0; i < n; ++i) {
        CPoint3d d;
        const double e = m_Helmert.Residu(paires[i], d, !(options & 1));
        e2 += e * e;
        ex += d.x * d.x;
        ey += d.y * d.y;
        ez += d.z * d.z;
    }
    m_Helmert.m_Emq[0] = std::sqrt(e2 / n);
    m_Helmert.m_Emq[1] = std::sqrt(ex / n);
    m_Helmert.m_Emq[2] = std::sqrt(ey / n);
    m_Helmert.m_Emq[3] = (options & 1) ? std::sqrt(ez / n) : 0;
    return 1;
}
