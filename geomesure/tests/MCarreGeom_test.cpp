// The fit driver and the geometry window's state: weight classes, working
// copies, the cylinder scan, the generic option, failures, and geometry
// tables (".Geom") written and read back for every kind.
#include <gtest/gtest.h>

#include <cmath>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/FenetreGeom.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/sys/bus.h"
#include "formes.h"

namespace {

using formes::V3;
constexpr double kExact = 2e-5;  // metres, the fits' own stop

// Runs the driver with console output off and two weight classes set from an ini file. The print
// flag and the current window are globals, so TearDown puts the flag back and closes what is left
// open.
class Pilote : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        mprintEnabled = 0;
        // The driver's own windows, not those a window layer of another
        // test installed.
        FenetreGeom::s_Nouvelle = nullptr;
        // Class 1 stands for the RMS 0.002, 0.002, 0.005 and class 2 for 0.01, 0.01, 0.02, in X,
        // Y, Z order. A point whose m_Poids names one of them gets these values when it is fitted.
        ecrit("C:\\TAVIK_32\\INI\\TOPO.ini",
              "[EMQ_GEOMETRIE]\r\n1=0.002;0.002;0.005\r\n2=0.01;0.01;0.02\r\n");
    }
    void TearDown() override
    {
        mprintEnabled = 1;
        // A window left open would give the next test's its settings.
        while (FenetreGeom* f = FenetreGeom::Courante()) {
            FenetreGeom::Ferme(f);
            // If closing left the same window current, the loop would not end.
            if (FenetreGeom::Courante() == f) break;
        }
    }

    // A fit into a new window: the window (closed by the test).
    static FenetreGeom* ajuste(int kind, CLinesPoints* pts, CLinesPoints* finaux = nullptr,
                               int options = 0x7F, int* retour = nullptr)
    {
        // The driver is given no window, so it opens its own and makes it the current one.
        // Comparing the current window before and after tells whether that happened.
        FenetreGeom* avant = FenetreGeom::Courante();
        // The set is on the heap because a window that opens takes it over with the results;
        // without a window it remains the caller's to delete.
        auto* set = new sObjetsGeom;
        const int r = C_MCarreGeom(set, kind, pts, finaux, nullptr, options);
        if (retour) *retour = r;
        FenetreGeom* f = FenetreGeom::Courante();
        if (f == avant) {
            delete set;  // no window took it
            return nullptr;
        }
        return f;
    }
};

std::vector<V3> sphere(const V3& c, double r)
{
    std::vector<V3> p;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 6; ++j) p.push_back(c + formes::direction(0.3 + i * 0.6, j * 1.05 + i) * r);
    return p;
}

std::vector<V3> cylindre(const V3& c, const V3& a, double r)
{
    V3 u, v;
    formes::repere(a, u, v);
    std::vector<V3> p;
    for (int h = 0; h < 5; ++h)
        for (int i = 0; i < 8; ++i) {
            const double t = 2 * M_PI * i / 8 + h * 0.4;
            // The rings stand at -4, -2, 0, 2 and 4 m along the axis, so c is the middle. The
            // vector a is normalised here, so its length does not change the spacing.
            p.push_back(c + a.normalized() * (h * 2.0 - 4) + (u * std::cos(t) + v * std::sin(t)) * r);
        }
    return p;
}

TEST_F(Pilote, WeightClassesAndWorkingCopies)
{
    const V3 c(100, 200, 30);
    auto t = formes::table(sphere(c, 5), 0.001);
    t->At(0)->m_Poids = 1;                 // class 1
    t->At(1)->m_Poids = -1;                // custom: keeps its own
    t->At(2)->m_Poids = 7;                 // no such class: keeps its own
    t->At(3)->m_Poids = 2;
    t->At(4)->m_Pt.z = _RVIDE;             // fitted with Z = 0, listed empty
    t->At(4)->m_Poids = -1;
    CPoint3d loin(900, 900, 900), vide;
    vide.setVide();
    // ZZ lies far from the sphere and has an empty RMS. Flag 1 must take it out before the RMS
    // check, or the fit would stop as in EarlyStops.
    CLinePoint* horsJeu = t->Add("ZZ", &loin, &vide);  // devalidated, empty RMS
    horsJeu->m_Flags |= 1;
    horsJeu->m_Poids = -1;
    for (int i = 5; i < t->GetSize() - 1; ++i) t->At(i)->m_Poids = -1;
    const CPoint3d avant = t->At(4)->m_Pt;

    FenetreGeom* f = ajuste(4, t.get());
    ASSERT_NE(f, nullptr);
    // Class values are written into the caller's own points, in place of the 0.001 given by the
    // table; -1 and the unknown class 7 leave that value.
    EXPECT_EQ(t->At(0)->m_Emq, CPoint3d(0.002, 0.002, 0.005));
    EXPECT_EQ(t->At(1)->m_Emq, CPoint3d(0.001, 0.001, 0.001));
    EXPECT_EQ(t->At(2)->m_Emq, CPoint3d(0.001, 0.001, 0.001));
    EXPECT_EQ(t->At(3)->m_Emq, CPoint3d(0.01, 0.01, 0.02));
    EXPECT_TRUE(t->At(4)->m_Pt == avant) << "the caller's coordinates stay";
    // The window lists every point, with its own values and flags.
    ASSERT_EQ(f->m_pLines->GetSize(), t->GetSize());
    EXPECT_EQ(f->m_pLines->Find("P1")->m_Emq, CPoint3d(0.002, 0.002, 0.005));
    EXPECT_EQ(f->m_pLines->Find("P1")->m_Poids, 1);
    EXPECT_EQ(f->m_pLines->Find("P5")->m_Pt.z, _RVIDE);
    int pos = 0;
    CLinePoint* zz = f->m_pLines->Find("ZZ", &pos);
    ASSERT_NE(zz, nullptr);
    EXPECT_EQ(zz->m_Flags & 1, 1u);
    // The sphere was fitted without ZZ; P5 counted at Z = 0 pulls the fit.
    EXPECT_EQ(f->m_Resultat, 1);
    EXPECT_EQ(f->m_pObjet, f->m_pObjets->m_pObjetCourant);  // the generic fit by default
    // P5 belongs at a height between 25 and 35 on this sphere but enters the fit at 0, so the
    // centre is displaced and the bound is wide.
    EXPECT_LT((f->m_pObjet->GetCentre() - CPoint3d(100, 200, 30)).dist3d(), 20);
    EXPECT_EQ(f->m_Affichage, ColonnesType(*f->m_pObjet));
    EXPECT_EQ(f->m_Titre, "Calcul géométrique : Sphère");
    // The trace writer of the computation.
    ASSERT_NE(f->m_pObjets->m_pDxf, nullptr);
    EXPECT_EQ(f->m_pObjets->m_pDxf->m_Chemin.rfind("C:\\TEMP\\Topo_", 0), 0u);
    // The time in the name changes, so after the prefix just the length is compared: the thread
    // number in hex takes at least 4 characters, and "-hhmmss.dxf" 11 more.
    EXPECT_EQ(f->m_pObjets->m_pDxf->m_Chemin.size(), std::string("C:\\TEMP\\Topo_").size() +
                  std::max<std::size_t>(4, fundal::formatC("%x", sys::getCurrentThreadId()).size()) +
                  std::string("-hhmmss.dxf").size());
    FenetreGeom::Ferme(f);
    EXPECT_EQ(FenetreGeom::Courante(), nullptr);
}

TEST_F(Pilote, EarlyStops)
{
    auto t = formes::table(sphere(V3(0, 0, 0), 5), 0.001);
    t->At(2)->m_Emq.y = _RVIDE;
    // With -1 the point keeps its own RMS, so the empty value stays. One empty component is enough
    // to stop the driver, which returns 0 and opens no window.
    t->At(2)->m_Poids = -1;
    int r = -1;
    EXPECT_EQ(ajuste(4, t.get(), nullptr, 0x7F, &r), nullptr);
    EXPECT_EQ(r, 0) << "erreur EMQ vide";
    // The RMS is whole again, so the second stop comes from the missing final points.
    t->At(2)->m_Emq.y = 0.001;
    EXPECT_EQ(ajuste(6, t.get(), nullptr, 0x17, &r), nullptr);
    EXPECT_EQ(r, 0) << "Helmert without final points";
}

TEST_F(Pilote, CylinderScanFindsTheAxis)
{
    // A vertical, a slanted and a nearly level axis: the driver is given no direction and must
    // find each by itself.
    const struct {
        V3 axe;
    } kCas[] = {{V3(0, 0, 1)}, {V3(0.4, 0.35, 0.85)}, {V3(1, -0.2, 0.1)}};
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.axe.transpose());
        const V3 a = c.axe.normalized();
        auto t = formes::table(cylindre(V3(500, 500, 20), a, 2.5), 0.002);
        for (int i = 0; i < t->GetSize(); ++i) t->At(i)->m_Poids = -1;
        FenetreGeom* f = ajuste(3, t.get());
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->m_Resultat, 1);
        const CCircle& cyl = f->m_pObjets->m_Cylindre;
        // Unlike the sphere, the cylinder ends in its own member m_Cylindre even with the generic
        // option on, as it is by default.
        EXPECT_EQ(f->m_pObjet, &cyl);
        EXPECT_EQ(cyl.m_Type, 3);
        const CPoint3d o = cyl.GetOrientation();
        // An axis has two opposite directions and both are right, hence the absolute value of the
        // dot product.
        EXPECT_NEAR(std::abs(V3(o.x, o.y, o.z).dot(a)), 1, 1e-9);
        EXPECT_NEAR(cyl.m_Param[15], 2.5, kExact);
        EXPECT_NEAR(cyl.m_Emq[2], 0, kExact);
        EXPECT_TRUE(f->m_pObjets->m_bDessin);
        FenetreGeom::Ferme(f);
    }
}

TEST_F(Pilote, GenericOptionChoosesTheObject)
{
    auto t = formes::table(sphere(V3(10, 20, 30), 4), 0.001);
    for (int i = 0; i < t->GetSize(); ++i) t->At(i)->m_Poids = -1;
    // With a window passed in, the driver fills this one instead of opening another, and the same
    // window and set serve several computations in a row.
    FenetreGeom f;
    sObjetsGeom set;
    ASSERT_TRUE(f.m_bFonctionGlobale);
    EXPECT_EQ(C_MCarreGeom(&set, 4, t.get(), nullptr, &f, 0x7F), 1);
    EXPECT_EQ(f.m_pObjet, set.m_pObjetCourant);
    EXPECT_NEAR(f.m_pObjet->m_Param[12], 4, kExact);
    f.m_bFonctionGlobale = false;
    EXPECT_EQ(C_MCarreGeom(&set, 4, t.get(), nullptr, &f, 0x7F), 1);
    // With the option off the result is the set's own sphere, not m_pObjetCourant; the radius is
    // at index 12 in both.
    EXPECT_EQ(f.m_pObjet, &set.m_Sphere);
    EXPECT_NEAR(set.m_Sphere.m_Param[12], 4, kExact);
    // A line has only the generic fit.
    EXPECT_EQ(C_MCarreGeom(&set, 7, t.get(), nullptr, &f, 0x7F), 1);
    EXPECT_EQ(f.m_pObjet->m_Type, 7);
    // A recomputation hands the window's own records back in: they are
    // neither freed twice nor lost.
    CLinesPoints vue;
    vue.m_bNoDelete = 1;
    // The base class's Add takes the record's pointer as it is, so vue and the window share the
    // records. That is why m_bNoDelete is set: vue must not delete what it borrows.
    for (int i = 0; i < f.m_pLines->GetSize(); ++i) vue.CPtrArray::Add(f.m_pLines->GetAt(i));
    f.m_bFonctionGlobale = true;
    EXPECT_EQ(C_MCarreGeom(&set, 4, &vue, nullptr, &f, 0x7F), 1);
    EXPECT_EQ(f.m_pLines->GetSize(), t->GetSize());
    // After the computation the window holds other records and has let go of these, and vue does
    // not delete them, so the test has to.
    for (int i = 0; i < vue.GetSize(); ++i) delete vue.At(i);
}

TEST_F(Pilote, FailedFitStillFillsTheWindow)
{
    // Points on a line fix no circle.
    std::vector<V3> ligne;
    for (int i = 0; i < 8; ++i) ligne.push_back(V3(i, 2 * i, 3 * i));
    auto t = formes::table(ligne, 0.001);
    for (int kind : {1, 2, 5}) {
        for (bool globale : {false, true}) {
            SCOPED_TRACE(testing::Message() << kind << (globale ? " generic" : ""));
            FenetreGeom f;
            f.m_bFonctionGlobale = globale;
            sObjetsGeom set;
            // The driver returns 1 even here: the window was filled, and m_Resultat tells whether
            // the fit succeeded. The early stops, which fill no window, return 0.
            EXPECT_EQ(C_MCarreGeom(&set, kind, t.get(), nullptr, &f, 0x7F), 1);
            EXPECT_EQ(set.m_Resultat, 0);
            EXPECT_EQ(f.m_Resultat, 0);
            ASSERT_NE(f.m_pObjet, nullptr);
            EXPECT_TRUE(f.m_pObjet->EstNul());
            EXPECT_NE(f.m_Resume.find(" (Le calcul a échoué)"), std::string::npos) << f.m_Resume;
            EXPECT_EQ(f.m_pLines->GetSize(), 8);
        }
    }
    // No valid point at all: a failed fit too.
    CLinesPoints vide;
    FenetreGeom f;
    sObjetsGeom set;
    EXPECT_EQ(C_MCarreGeom(&set, 3, &vide, nullptr, &f, 0x7F), 1);
    EXPECT_EQ(f.m_Resultat, 0);
}

TEST_F(Pilote, HelmertThroughTheDriver)
{
    CLinesPoints a, b;
    const CPoint3d emq(0.001, 0.001, 0.001);
    const double k = 0.6, tx = 50, ty = -20;
    const CPoint3d pts[] = {{0, 0, 1}, {100, 0, 2}, {0, 100, 3}, {80, 90, 4}, {40, 10, 5}};
    for (std::size_t i = 0; i < std::size(pts); ++i) {
        const std::string nom = "B" + std::to_string(i);
        CPoint3d p = pts[i];
        // A turn by k about Z, then the shift (50, -20, 7). With k = 0.6, the point (100, 0, 2)
        // goes to about (132.53, 36.46, 9).
        CPoint3d q(std::cos(k) * p.x - std::sin(k) * p.y + tx, std::sin(k) * p.x + std::cos(k) * p.y + ty, p.z + 7);
        a.Add(nom.c_str(), &p, const_cast<CPoint3d*>(&emq))->m_Poids = -1;
        b.Add(nom.c_str(), &q, const_cast<CPoint3d*>(&emq))->m_Poids = -1;
    }
    FenetreGeom* f = ajuste(6, &a, &b, 0x17);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->m_Resultat, 1);
    ASSERT_NE(f->m_pPointsFinaux, nullptr);
    EXPECT_EQ(f->m_pPointsFinaux->GetSize(), 5);
    // The solved values begin at index 9 of m_Param; counted from there, 2 is the angle, 4 the X
    // shift and 6 the Z shift.
    const double* p = f->m_pObjet->m_Param + 9;
    // Angles a whole turn apart are the same rotation, and remainder brings their difference back
    // to 0.
    EXPECT_NEAR(std::remainder(p[2] - k, 2 * M_PI), 0, 1e-9);
    EXPECT_NEAR(p[4], tx, 1e-6);
    EXPECT_NEAR(p[6], 7, 1e-6);
    f->m_ModeHelmert = 2;
    f->MajResume();
    // 48 is the length of the expected head with é as one byte; what follows it in the summary is
    // not compared.
    EXPECT_EQ(f->m_Resume.substr(0, 48), "Calcul : Helmert Moindres Carrés ( TX TY TZ RZ )");
    FenetreGeom::Ferme(f);
}

// Every kind written to a geometry table and read back: header, object,
// results, summary and the weight classes taken from the RMS.
TEST_F(Pilote, GeometryTablesRoundTrip)
{
    const V3 c(1000.125, 2000.5, 100.25);
    // Points that fix each kind: a flat set for the plane, a ring for the
    // circle and the ellipse, a tube, a ball, a set along a line.
    auto donnees = [&](int kind) {
        std::vector<V3> p;
        for (int i = 0; i < 24; ++i) {
            const double t = 2 * M_PI * i / 24;
            const double h = (i % 4) * 1.5 - 2;
            switch (kind) {
            case 1: p.push_back(c + V3(8 * std::cos(t) + i * 0.2, 5 * std::sin(t), 0.1 * h)); break;
            case 2: p.push_back(c + V3(6 * std::cos(t), 6 * std::sin(t), 0.5 * std::cos(t))); break;
            case 3: p.push_back(c + V3(3 * std::cos(t), 3 * std::sin(t), 2 * h)); break;
            case 5: p.push_back(c + V3(9 * std::cos(t), 4 * std::sin(t), 0)); break;
            case 7: p.push_back(c + V3(i, 2 * i, 0.5 * i)); break;
            default: p.push_back(c + formes::direction(0.3 + (i % 5) * 0.6, i * 1.1) * 6); break;
            }
        }
        // The seed is the kind, so a kind gets the same noise on every run, and the noise keeps
        // the residuals from being zero.
        return formes::bruite(p, 0.003, static_cast<unsigned>(kind));
    };
    for (int kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE(NomType(kind));
        const std::vector<V3> pts = donnees(kind);
        std::unique_ptr<CLinesPoints> t = formes::table(pts, 0.002);
        for (int i = 0; i < t->GetSize(); ++i) t->At(i)->m_Poids = 1;
        t->At(0)->m_Poids = -1;
        // The other points have class 1, which the reader must recover from the RMS 0.002, 0.002,
        // 0.005; this one must come back as -1.
        t->At(0)->m_Emq.set(0.004, 0.004, 0.004);  // matches no class
        std::unique_ptr<CLinesPoints> finaux;
        if (kind == 6) {
            finaux = formes::table(pts, 0.002);
            for (int i = 0; i < finaux->GetSize(); ++i) finaux->At(i)->m_Pt += CPoint3d(10, 20, 0);
        }
        FenetreGeom* f = ajuste(kind, t.get(), finaux.get(), 0x17);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->m_Resultat, 1);
        const std::string chemin = P("objet" + std::to_string(kind) + ".Geom");
        ASSERT_GT(f->SauverGeom(chemin.c_str()), 0);
        const std::string texte = lit(chemin);
        EXPECT_NE(texte.find("\r\nPARAM_GEOM=" + std::to_string(kind) + ";3;1\r\n"), std::string::npos);
        EXPECT_NE(texte.find("\r\n\r\nRESULTAT=" + f->m_pObjet->GetStrParam() + "\r\n"), std::string::npos);
        EXPECT_NE(texte.find("\r\n\r\nRES_EMQ=" + f->m_pObjet->GetStrEmq() + "\r\n\r\n"), std::string::npos);
        EXPECT_EQ(texte.find("PARAM="), std::string::npos);

        FenetreGeom relu;
        // Cleared, so that the kind found after reading must have come from the file.
        relu.m_TypeObjet = 0;
        ASSERT_EQ(relu.OuvrirGeom(chemin.c_str()), t->GetSize());
        EXPECT_EQ(relu.m_TypeObjet, kind);
        ASSERT_NE(relu.m_pObjet, nullptr);
        EXPECT_EQ(relu.m_pObjet->m_Type, kind);
        EXPECT_EQ(relu.m_Resultat, 1);
        // The parameters start at index 9, and the comparison stops at index 16 even for an object
        // with more unknowns.
        for (int i = 9; i < 9 + f->m_pObjet->m_NbInconnues && i <= 16; ++i)
            // 30 decimals: exact but for the digits beyond them.
            EXPECT_NEAR(relu.m_pObjet->m_Param[i], f->m_pObjet->m_Param[i],
                        std::max(1e-30, std::abs(f->m_pObjet->m_Param[i]) * 1e-16)) << i;
        int n1, n2;
        double* e1 = f->m_pObjet->Emq(n1);
        double* e2 = relu.m_pObjet->Emq(n2);
        for (int i = 0; i < n1; ++i) EXPECT_NEAR(e2[i], e1[i], 1e-14) << i;
        EXPECT_EQ(relu.m_Resume, f->m_Resume);
        EXPECT_EQ(relu.m_pLines->Find("P2")->m_Poids, 1);
        EXPECT_EQ(relu.m_pLines->Find("P1")->m_Poids, -1);
        EXPECT_EQ(relu.m_pLines->m_pObjetGeom, relu.m_pObjet);
        EXPECT_NE(relu.m_pObjets, nullptr);
        FenetreGeom::Ferme(f);
    }
}

// The points of a geometry window show their gaps to its object.
TEST_F(Pilote, GeometricColumnsOfThePoints)
{
    g_VAdudParams.m_NbDecDist = 4;
    g_VAdudParams.m_NbDecXYZ = 3;
    CLinesPoints t;
    const CPoint3d emq(0.001, 0.001, 0.001);
    // All five points are 5 m from the Z axis, C4 included (3, 4), but C4 is 0.25 higher, so they
    // do not lie in one plane.
    const CPoint3d pts[] = {{5, 0, 0}, {0, 5, 0}, {-5, 0, 0}, {0, -5, 0}, {3, 4, 0.25}};
    for (std::size_t i = 0; i < std::size(pts); ++i) {
        CPoint3d p = pts[i];
        t.Add(("C" + std::to_string(i)).c_str(), &p, const_cast<CPoint3d*>(&emq))->m_Poids = -1;
    }
    CPoint3d sansZ(10, 0, _RVIDE);
    t.Add("SZ", &sansZ, const_cast<CPoint3d*>(&emq))->m_Flags |= 1;
    FenetreGeom* f = ajuste(2, &t);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->m_Resultat, 1);
    // The columns against the fitted circle's own equations.
    CObjetGeom& o = *f->m_pObjet;
    CLinePoint* c4 = f->m_pLines->Find("C4");
    CString v;
    c4->GetValue(__Code("G-EP"), v);
    // The expected text is worked out from the fitted object, which ties the column to the
    // equation without fixing the fit's own digits. The four decimals come from m_NbDecDist.
    EXPECT_EQ(v, fundal::formatC("%.4f", o.Equation(0, c4->m_Pt)));
    c4->GetValue(__Code("G-EC"), v);
    EXPECT_EQ(v, fundal::formatC("%.4f", o.DistanceAxe(c4->m_Pt)));
    c4->GetValue(__Code("G-ES"), v);
    EXPECT_EQ(v, "") << "not a sphere";
    int pos = 0;
    f->m_pLines->Find("SZ", &pos)->GetValue(__Code("G-EC"), v);
    EXPECT_EQ(v, "") << "devalidated";
    FenetreGeom::Ferme(f);

    // Helmert: the transformed point and its gap to the final point.
    CLinesPoints a, b;
    const CPoint3d q[] = {{0, 0, 1}, {100, 0, 2}, {0, 100, 3}, {50, 60, 4}};
    for (std::size_t i = 0; i < std::size(q); ++i) {
        CPoint3d p = q[i], r = q[i] + CPoint3d(10, -5, 1);
        // The common shift would put H3 at (60, 55, 5); moving it 1 cm in X keeps the gaps checked
        // below from being all zero.
        if (i == 3) r.x += 0.01;
        a.Add(("H" + std::to_string(i)).c_str(), &p, const_cast<CPoint3d*>(&emq))->m_Poids = -1;
        b.Add(("H" + std::to_string(i)).c_str(), &r, const_cast<CPoint3d*>(&emq))->m_Poids = -1;
    }
    f = ajuste(6, &a, &b, 0x07);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->m_Resultat, 1);
    CLinePoint* h3 = f->m_pLines->Find("H3");
    const CPoint3d m = static_cast<CHelmert*>(f->m_pObjet)->Transforme(h3->m_Pt);
    h3->GetValue(__Code("G-HX"), v);
    EXPECT_EQ(v, fundal::formatC("%.3f", m.x));
    h3->GetValue(__Code("G-EX"), v);
    // The gap is the final point minus the transformed one, with the four decimals of a distance,
    // while G-HX has the three of a coordinate.
    EXPECT_EQ(v, fundal::formatC("%.4f", 60.01 - m.x));
    h3->GetValue(__Code("G-EH"), v);
    EXPECT_EQ(v, fundal::formatC("%.4f", (CPoint3d(60.01, 55, 5) - m).dist3d()));
    FenetreGeom::Ferme(f);
}

TEST_F(Pilote, HeaderLinesWithoutAWindowAreRecords)
{
    ecrit(P("a.Geom"), "PARAM_GEOM=2;3;1\r\nRESULTAT=1;2;3;\r\nSEPARATOR=;\r\nNo=A;_X=1\r\n");
    CLinesPoints t;
    ASSERT_EQ(t.LoadFromFile(P("a.Geom").c_str(), 1), 1);  // "PARAM_GEOM=2" names no point
    FenetreGeom f;
    f.m_pLines->m_LigneAffichage.clear();
    // Read through a window, the same file gives the object as well: PARAM_GEOM sets kind 2, and
    // the three values of RESULTAT fill the parameters from index 9 to 11, which leaves index 12
    // at 0.
    ASSERT_EQ(f.OuvrirGeom(P("a.Geom").c_str()), 1);
    EXPECT_EQ(f.m_TypeObjet, 2);
    ASSERT_NE(f.m_pObjet, nullptr);
    EXPECT_EQ(f.m_pObjet->m_Param[9], 1);
    EXPECT_EQ(f.m_pObjet->m_Param[12], 0);  // missing fields read as 0
    // A result line before any object is ignored.
    FenetreGeom g;
    g.m_TypeObjet = 0;
    // RESULTAT comes before the line that sets a kind, and that kind is 0 besides, so no object is
    // there to take the values.
    ecrit(P("b.Geom"), "RESULTAT=1;2;3;\r\nPARAM_GEOM=0;3;1\r\n");
    g.OuvrirGeom(P("b.Geom").c_str());
    EXPECT_EQ(g.m_pObjet, nullptr);
    EXPECT_EQ(g.m_Resultat, 0);
}

}  // namespace
