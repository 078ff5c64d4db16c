// Points: the natural order of names, the binary search, the insertion
// rules, the re-sort, the text import and the loading of a file.
#include "geomesure/tables/CLinesPoints.h"

#include <string>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

std::string noms(CLinesPoints& t)
{
    std::string s;
    for (int i = 0; i < t.GetSize(); ++i) s += std::string(t.At(i)->m_Nom) + " ";
    return s;
}

std::string valeur(CLineBuf* r, const char* code)
{
    CString v;
    r->GetValue(__Code(code), v);
    return v;
}

TEST(fCompareNomPoint, NaturalOrder)
{
    const struct {
        const char *a, *b;
        int ordre;
    } kCas[] = {
        {"P2", "P10", -1},   {"P10", "P9", 1},     {"A1B10", "A1B9", -1},  // only the first number counts
        {"P7", "P007", 0},   {"P", "P0", 0},       {"9A", "10", -1},
        {"éA", "A", -1},     {"Pé", "PZ", -1},     // accented letters before ASCII
        {"P1a", "P1b", -1},  {"P01a", "P1", 1},    {"", "", 0},
        {"A", "B", -1},      {"B12", "A3", 1},     {"12", "12", 0},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(fCompareNomPoint(c.a, c.b), c.ordre);
        EXPECT_EQ(fCompareNomPoint(c.b, c.a), -c.ordre);
    }
    EXPECT_EQ(fCompareNomPoint(nullptr, nullptr), 0);
    EXPECT_EQ(fCompareNomPoint(nullptr, "A"), -1);
    EXPECT_EQ(fCompareNomPoint("A", nullptr), 1);
    EXPECT_EQ(fCompareNomPoint("P99999999999999999999999", "P1"), 1);  // no overflow
}

class Points : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
    }
    // A parsed record of the table's kind.
    static CLineBuf* point(CLinesPoints& t, const char* texte)
    {
        CLineBuf* r = t.NewLineBuf(0);
        r->FromString(texte, ';', 0);
        return r;
    }
};

TEST_F(Points, FindOnAnEmptyTableAndByEquivalentNames)
{
    CLinesPoints t;
    int pos = -1;
    EXPECT_EQ(t.Find("P1", &pos), nullptr);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(t.Find("", &pos), nullptr);
    CPoint3d xyz(1, 2, 3);
    for (const char* n : {"P10", "P2", "P9", "A1B9", "A1B10", "P7"}) t.Add(n, &xyz, nullptr);
    EXPECT_EQ(noms(t), "A1B10 A1B9 P2 P7 P9 P10 ");
    for (int i = 0; i < t.GetSize(); ++i) EXPECT_EQ(t.At(i)->m_Index, i);
    ASSERT_NE(t.Find("P007"), nullptr);
    EXPECT_STREQ(t.Find("P007")->m_Nom, "P7");
    EXPECT_EQ(t.Find("P8", &pos), nullptr);
    EXPECT_EQ(pos, 4);  // where it would go
    CPoint3d autre(5, 6, 7);
    EXPECT_EQ(t.Add("P007", &autre, nullptr), t.Find("P7"));  // the same point, moved
    EXPECT_EQ(t.Find("P7")->m_Pt, autre);
    EXPECT_EQ(t.GetSize(), 6);
    EXPECT_THROW(t.At(6), std::invalid_argument);
    EXPECT_EQ(t[6], nullptr);
}

TEST_F(Points, DevalidatedPointsAreFoundOnlyWithAPosition)
{
    CLinesPoints t;
    t.Add(point(t, "*TY=FF;No=P1;_X=1;_Y=2"), 1);
    int pos = -1;
    EXPECT_EQ(t.Find("P1"), nullptr);
    ASSERT_NE(t.Find("P1", &pos), nullptr);
    EXPECT_EQ(pos, 0);
    // Flags 3 merge into it rather than add a second P1.
    EXPECT_EQ(t.Add(point(t, "No=P1;_Z=9"), 3), t.Find("P1", &pos));
    EXPECT_EQ(t.GetSize(), 1);
    EXPECT_EQ(t.At(0)->m_Pt, CPoint3d(1, 2, 9));
}

TEST_F(Points, AddFlagMatrix)
{
    const struct {
        int flags;
        bool garde;      // the new record is the one in the table
        bool refuse;
        const char* x;   // X of the point afterwards
        const char* z;
    } kCas[] = {
        {8 | 1, false, true, "1.0000", "3.0000"},
        {2 | 1, false, false, "10.0000", "3.0000"},  // the existing one takes the new values
        {4 | 1, true, false, "1.0000", "3.0000"},    // the new one, the old values winning
        {1, true, false, "10.0000", ""},             // the new one as it is
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.flags);
        CLinesPoints t;
        t.Add(point(t, "No=P;_X=1;_Y=2;_Z=3"), 1);
        t.Add(point(t, "No=Q;_X=1;_Y=2"), 1);
        CLineBuf* ancien = t[0];
        CLineBuf* nouveau = point(t, "No=P;_X=10;_Y=20;04=B");
        const int compteur = t.m_Compteur;
        CLineBuf* r = t.Add(nouveau, c.flags);
        EXPECT_EQ(t.m_Compteur, compteur);  // no record more or less
        EXPECT_EQ(t.GetSize(), 2);
        if (c.refuse) {
            EXPECT_EQ(r, nullptr);
            delete nouveau;  // the caller keeps it
        } else {
            EXPECT_EQ(r, c.garde ? nouveau : ancien);
            EXPECT_EQ(t[0], r);
            EXPECT_EQ(r->m_Index, 0);
            EXPECT_EQ(valeur(r, "04"), "B");
        }
        EXPECT_EQ(valeur(t[0], "_X"), c.x);
        EXPECT_EQ(valeur(t[0], "_Z"), c.z);
    }
    CLinesPoints t;
    t.Add(point(t, "No=B"), 0);
    t.Add(point(t, "No=A"), 0);  // flags 0: appended as they come
    EXPECT_EQ(noms(t), "B A ");
}

TEST_F(Points, ReSortKeepsTheFirstOfTwoEqualNames)
{
    CLinesPoints t;
    for (const char* n : {"No=P1", "No=P3", "No=P2", "No=P4"}) t.Add(point(t, n), 0);
    EXPECT_EQ(t.VerfyAndSortNames(), 1);
    EXPECT_EQ(noms(t), "P1 P2 P3 P4 ");
    CLinesPoints d;
    d.Add(point(d, "No=P7;_X=1"), 0);
    d.Add(point(d, "No=P007;_X=2"), 0);
    d.Add(point(d, "No=P1"), 0);
    d.m_Flags |= 4;
    ASSERT_NE(d.Find("P1"), nullptr);  // the search sorts first
    EXPECT_EQ(d.GetSize(), 2);
    EXPECT_EQ(d.m_Flags & 4, 0u);
    EXPECT_EQ(noms(d), "P1 P7 ");
    EXPECT_EQ(valeur(d.Find("P7"), "_X"), "1.0000");
}

TEST_F(Points, RemoveByRecordPositionAndName)
{
    CLinesPoints t;
    for (const char* n : {"A", "B", "C", "D"}) t.Add(n, nullptr, nullptr);
    EXPECT_EQ(t.Remove(t.Find("B")), 0);
    EXPECT_EQ(noms(t), "A C D ");
    EXPECT_EQ(t.At(1)->m_Index, 1);
    EXPECT_EQ(t.Remove(5), -1);
    EXPECT_EQ(t.Remove(0), 0);
    EXPECT_EQ(t.Remove("Z"), -1);
    EXPECT_EQ(t.Remove("D"), 1);
    EXPECT_EQ(noms(t), "C ");
}

TEST_F(Points, TextForms)
{
    CLinesPoints t;
    CLinePoint* p = static_cast<CLinePoint*>(point(t, "nP12x100.5y200.25z10c33"));
    EXPECT_STREQ(p->m_Nom, "P12");
    EXPECT_EQ(p->m_Pt, CPoint3d(100.5, 200.25, 10));
    EXPECT_EQ(valeur(p, "04"), "33");
    EXPECT_STREQ(p->m_Type, "??");
    CString s;
    p->ToString(s, ';');
    EXPECT_EQ(s, "TY=??;No=P12;_X=100.5000;_Y=200.2500;_Z=10.0000;04=33");
    delete p;
    p = static_cast<CLinePoint*>(point(t, "nP12x1y2c33"));
    EXPECT_EQ(p->m_Pt.y, 2);
    EXPECT_EQ(valeur(p, "04"), "");
    delete p;
    p = static_cast<CLinePoint*>(point(t, "TY=QF;05=Un nom bien trop long pour le champ;_X=nan"));
    EXPECT_STREQ(p->m_Nom, "Un nom bien trop lo");  // 19 characters
    EXPECT_STREQ(p->m_Type, "?F");
    EXPECT_EQ(p->m_Pt.x, _RVIDE);  // no NaN
    delete p;
    p = static_cast<CLinePoint*>(point(t, "TY=FF;_X=1"));
    EXPECT_EQ(p->m_Long, 0);  // no name: emptied
    delete p;
}

TEST_F(Points, ColumnsAndTolerance)
{
    CLinesPoints t;
    CLinePoint* p = static_cast<CLinePoint*>(t.Add(point(t, "TY=FF;No=F1;_X=100;_Y=200;_Z=10;10=100.02"), 1));
    CString v;
    EXPECT_EQ(p->GetValue(CODE("_X"), v), 3);  // 0.02 > 2.5 x 0.005
    EXPECT_EQ(p->GetEcartFlag(), 1);
    EXPECT_EQ(valeur(p, "TY"), "ff");  // empty RMS: weighted
    p->SetValue(CODE("mX"), "0");
    p->SetValue(CODE("mY"), "0");
    p->SetValue(CODE("mZ"), "0");
    EXPECT_EQ(valeur(p, "TY"), "FF");
    EXPECT_EQ(p->GetValue(CODE("d-X"), v), 3);
    EXPECT_EQ(v, "");  // no comparison point
    p->m_PtComp.set(100.5, 200, 10);
    EXPECT_EQ(valeur(p, "d-X"), "0.5000");
    EXPECT_EQ(valeur(p, "dXY"), "0.5000");
    EXPECT_EQ(valeur(p, "Poid"), "1");
    p->m_Poids = -1;
    EXPECT_EQ(valeur(p, "Poid"), "P");
    EXPECT_EQ(valeur(p, "G-EP"), "");
    EXPECT_EQ(valeur(p, "ZZ"), "");
    CLinePoint* q = static_cast<CLinePoint*>(t.Add(point(t, "*TY=FF;No=F2;_X=1;10=5"), 1));
    EXPECT_EQ(q->GetValue(CODE("_X"), v), 1);  // devalidated: no highlight
    // "10"-"12" fill an empty coordinate only.
    CLinePoint* r = static_cast<CLinePoint*>(t.Add(point(t, "No=R;10=7;_X=8"), 1));
    EXPECT_EQ(r->m_Pt.x, 8);
    EXPECT_EQ(valeur(r, "10"), "7");
}

TEST_F(Points, StationsOfTheFieldBook)
{
    CLinesPoints pts;
    CLinePoint* s1 = pts.Add("S1", nullptr, nullptr);
    pts.Add("P1", nullptr, nullptr);
    CLinesCarnet c;
    c.Add("TY=S;02=S0", 1);
    c.Add("*TY=S;02=S1", 1);
    c.Add("TY=V;05=S1", 1);
    c.Add("TY=S;02=S1", 1);
    EXPECT_EQ(s1->IsStation(&c, 0), 3);  // the devalidated one is skipped
    EXPECT_EQ(s1->IsStation(&c, 4), -1);
    EXPECT_EQ(s1->nbMeasured(&c), 3);
    s1->m_Flags |= 16 | 4;
    c.InitLastCalcul(&pts);
    EXPECT_EQ(s1->m_Flags, 8u);
}

TEST_F(Points, GeometryHelpers)
{
    CLinesPoints t;
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(t.distMax(0, a), -1.0);
    EXPECT_EQ(t.TriangleMax(a, b, c), 0);
    CPoint3d p0(0, 0, 0), p1(10, 0, 0), p2(10, 5, 0), p3(3, 1, 0);
    t.Add("A", &p0, nullptr);
    t.Add("B", &p1, nullptr);
    t.Add("C", &p2, nullptr);
    t.Add("D", &p3, nullptr);
    ASSERT_EQ(t.TriangleMax(a, b, c), 1);
    EXPECT_EQ(a, 2);  // C is farthest from A
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(t.Barycentre(), CPoint3d(5.75, 1.5, 0));
}

TEST_F(Points, ImportWithAutomaticSeparator)
{
    const struct {
        const char* texte;
        int n;
        const char* noms;
        const char* x;
    } kCas[] = {
        {"1 100.5 200.5\r\n2 101.5 201.5\r\n3 102.5 202.5\r\n", 3, "1 2 3 ", "101.5000"},
        {"A,100.5,200.5\r\nB,101.5,201.5\r\n", 2, "A B ", "101.5000"},
        {"P1;1;2\r\n\r\n;5;6\r\n", 2, "12 P1 ", "1.0000"},  // no name: one more than the largest
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.texte);
        CLinesPoints t;
        t.Add("11", nullptr, nullptr);
        ecrit(P("i.txt"), c.texte);
        const int n = t.ImportPointsTxt(P("i.txt").c_str(), "No,_X,_Y", 0);
        EXPECT_EQ(n, c.n);
        t.Remove("11");
        EXPECT_EQ(noms(t), c.noms);
        EXPECT_EQ(valeur(t.At(1), "_X"), c.x);
    }
    CLinesPoints t;
    EXPECT_EQ(t.ImportPointsTxt(P("absent.txt").c_str(), nullptr, ';'), -1);
    ecrit(P("j.txt"), "P1;9;04code;1;2\r\n");
    g_DialExportTopo.m_ImportPoint = "Mien=No,,04,_X,_Y";  // the shared column list
    EXPECT_EQ(t.ImportPointsTxt(P("j.txt").c_str(), "", ';'), 1);
    g_DialExportTopo.m_ImportPoint.clear();
    EXPECT_EQ(valeur(t.At(0), "04"), "04code");
    EXPECT_EQ(t.At(0)->m_Pt.y, 2);
}

// Loading a file inserts in n log n; the table must be what adding the
// lines one by one gives, duplicates and devalidated points included.
TEST_F(Points, LoadingEqualsAddingOneByOne)
{
    std::string texte = "VERSION=100\r\nSEPARATOR=;\r\n";
    std::vector<std::string> lignes;
    for (int i = 0; i < 300; ++i) {
        const int n = (i * 7919) % 211;  // unsorted, with repeats
        std::string l = (i % 13 == 0 ? "*" : "") + std::string("TY=FF;No=") +
                        (i % 5 == 0 ? "P00" : "P") + std::to_string(n) + ";_X=" +
                        std::to_string(i) + (i % 3 ? ";04=c" + std::to_string(i) : ";_Z=1");
        lignes.push_back(l);
        texte += l + "\r\n";
    }
    ecrit(P("n.Points"), texte);
    for (int flags : {1, 3, 5, 9}) {
        SCOPED_TRACE(flags);
        CLinesPoints charge, unParUn;
        testing::internal::CaptureStdout();
        ASSERT_EQ(charge.LoadFromFile(P("n.Points").c_str(), flags), 211);
        unParUn.m_Separ = ';';
        for (const std::string& l : lignes) unParUn.Add(l.c_str(), flags);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(charge.GetSize(), unParUn.GetSize());
        for (int i = 0; i < charge.GetSize(); ++i) {
            CString a, b;
            charge.At(i)->ToString(a, ';');
            unParUn.At(i)->ToString(b, ';');
            ASSERT_EQ(a, b) << i;
            EXPECT_EQ(charge.At(i)->m_Index, i);
        }
        EXPECT_EQ(charge.m_Compteur, unParUn.m_Compteur);
    }
}

}  // namespace
