// The polyline's model: vertices and their forms, the chain and its edge
// rules, closure, the pool, recognition of the classes, the modification
// notice and the close.
#include <cstring>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"

using namespace wyntest;

namespace {

TEST(PolyModele, FormNamesAndTraits)
{
    const struct {
        int16_t code;
        const char* nom;
        int traits;
    } kFormes[] = {
        {0x0000, "Normal", 0},
        {0x0001, "Ecriture", 64},
        {0x0102, "TalusInt/Masqué", 51},       // qualifier ignored in the traits
        {0x0203, "Raboute/MasquéFort", 19},
        {0x0304, "Oriente/AutreMasq.", 23},
        {0x0205, "Désabille/MasquéFort", 19},
        {0x0306, "Fictif/AutreMasq.", 35},
        {0x0407, "Cour_inter/Fictif", 35},
        {0x0508, "Bas_tal/ImprécisVisi", 51},
        {0x0600, "Normal/ImprécisMasqué", 9},
        {0x0700, "Normal/Zinvalid", 16},
        {0x0800, "Normal/Inconnu", 0},
        {0x0009, "Inconnu", 16},
        {0x0401, "Ecriture/Fictif", 99},
        {0x0703, "Raboute/Zinvalid", 16},
        {static_cast<int16_t>(0x8001), "Ecriture/Inconnu", 64},  // negative code
    };
    for (const auto& f : kFormes) {
        SCOPED_TRACE(f.code);
        EXPECT_STREQ(forme_nom(f.code), f.nom);
        EXPECT_EQ(forme_traits(f.code), f.traits);
    }
    CPolyVertex v;
    EXPECT_EQ(v.setForme(0x0306), 0x0306);
    EXPECT_EQ(v.forme, 6);
    EXPECT_EQ(v.qualif, 3);
    EXPECT_EQ(v.traits(), 35);
}

TEST(PolyModele, WidthsInHundredThousandths)
{
    CPolyVertex v;
    v.setLargeur(0.123456789);
    EXPECT_EQ(v.largeur_, 12345);
    EXPECT_DOUBLE_EQ(v.largeur(), 0.12345);
    v.setLargeur(-0.000009);
    EXPECT_EQ(v.largeur_, 0);
    v.setEpaisseur(_RVIDE);
    EXPECT_EQ(v.epaisseur_, 0);
    v.setEpaisseur(-1.5);
    EXPECT_EQ(v.epaisseur_, -150000);
    // A width read back from its written text keeps its integer (k / 100000
    // times 100000 falls just below k for one value in thirteen).
    int perdues = 0;
    for (int k = -300000; k <= 300000; ++k) {
        v.setLargeur(k / 100000.0);
        perdues += v.largeur_ != k;
    }
    EXPECT_EQ(perdues, 0);
    // The form carried in the digits of a classic polyline's width.
    v.setLargeurForme(0.1234, true);
    EXPECT_EQ(v.largeur_, 12340);
    EXPECT_EQ(v.forme, 3);
    EXPECT_EQ(v.qualif, 4);
    EXPECT_DOUBLE_EQ(v.largeurForme(true), (100.0 * 12 + 10 * 3 + 4) / 10000);
    EXPECT_DOUBLE_EQ(v.largeurForme(false), 0.1234);
}

TEST(PolyModele, VertexPayloadIsTheRecordsVertexPayload)
{
    CPolyVertex v;
    v.set({1.5, -2.25, 3}, 0.5, 0.25, 0x8003, 2, 7, -1, 1.75);
    alignas(8) unsigned char r[sizeof(_UENT)] = {};
    auto* u = reinterpret_cast<_UENT*>(r);
    std::memcpy(&u->v.pt, &v.m_Pt, CPolyVertex::kDonnees);
    EXPECT_EQ(u->v.pt[1], -2.25);
    EXPECT_EQ(u->v.renflement, 0.5);
    EXPECT_EQ(u->v.drapeaux, 0x8003);
    EXPECT_EQ(u->v.forme, 2);
    EXPECT_EQ(u->v.qualificatif, 7);
    EXPECT_EQ(u->v.epaisseur, 175000);
    EXPECT_EQ(u->v.largeur, 25000);
    EXPECT_EQ(std::memcmp(u->v.extra, "\xff\xff\xff\xff", 4), 0);
    EXPECT_EQ(v.extra, -1);  // sign-extended from 32 bits
}

TEST(PolyModele, ChainOperationsAndRuns)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {1, 0, 0, 0, 1}, {2, 0, 0, 0, 1}, {3, 0}, {4, 0, 0, 0, 1}, {5, 0}});
    ASSERT_EQ(p.nbVertex(), 6);
    ASSERT_TRUE(p.chaineValide());
    // d = 1 on a hard vertex followed by two soft ones: three removed.
    EXPECT_NE(p.supprimeVertex(p.head(), 1), nullptr);
    EXPECT_EQ(p.nbVertex(), 3);
    EXPECT_EQ(p.head()->m_Pt.x, 3);
    // d = 0: one.
    p.supprimeVertex(p.head(), 0);
    EXPECT_EQ(p.nbVertex(), 2);
    EXPECT_EQ(p.head()->m_Pt.x, 4);
    // d = -1 from the tail: the soft vertex before it goes too.
    p.supprimeVertex(nullptr, -1);
    EXPECT_EQ(p.nbVertex(), 0);
    EXPECT_EQ(p.supprimeVertex(nullptr, 0), nullptr);
    EXPECT_TRUE(p.chaineValide());

    remplit(p, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    EXPECT_EQ(p.GetIndex(-1), nullptr);
    EXPECT_EQ(p.GetIndex(5), nullptr);
    EXPECT_EQ(p.GetIndex(4), p.tail());
    EXPECT_EQ(p.GetIndex(0), p.head());
    EXPECT_EQ(p.GetIndex(3)->m_Pt.x, 3);
    EXPECT_EQ(p.GetIndex(1)->m_Pt.x, 1);
    EXPECT_EQ(p.indexVertex(p.GetIndex(3)), 3);
    CPolyVertex ailleurs;
    EXPECT_EQ(p.indexVertex(&ailleurs), -1);
    EXPECT_EQ(p.head()->avance(2)->m_Pt.x, 2);
    EXPECT_EQ(p.tail()->avance(-4), p.head());
    EXPECT_EQ(p.head()->avance(5), nullptr);
    // Insertion at the head and after a vertex.
    CPolyVertex s;
    s.m_Pt.set(-1, 0, 0);
    p.insereVertex(nullptr, &s);
    EXPECT_EQ(p.head()->m_Pt.x, -1);
    s.m_Pt.set(9, 0, 0);
    p.insereVertex(p.tail(), &s);
    EXPECT_EQ(p.tail()->m_Pt.x, 9);
    EXPECT_EQ(p.nbVertex(), 7);
    EXPECT_TRUE(p.chaineValide());
    p.setNbVertex(40);
    EXPECT_FALSE(p.chaineValide());
    p.setNbVertex(0);  // recounts
    EXPECT_EQ(p.nbVertex(), 7);
}

TEST(PolyModele, FormKeepingRemoval)
{
    CPolyArc3D p;
    remplit(p, {{0, 0, 0, 0, 0, 2}, {1, 0}, {2, 0, 0, 0, 0, 1}, {3, 0, 0, 0, 1, 3}, {4, 0}});
    // TalusInt always passes on.
    CPolyVertex* s = p.supprimeVertexForme(p.head());
    EXPECT_EQ(s, p.head());
    EXPECT_EQ(s->forme, 2);
    // Ecriture passes only to a Normal successor; a soft successor takes
    // the flags of an open polyline's removed vertex.
    s = p.supprimeVertexForme(p.GetIndex(1));
    EXPECT_EQ(s->forme, 3);
    EXPECT_EQ(s->flags, 0);
}

TEST(PolyModele, ClosureAndNeighbours)
{
    // Three vertices whose last repeats the first within 5e-5 (one z 0).
    CPolyArc3D a;
    remplit(a, {{0, 0, 5}, {10, 0, 5}, {0.00003, 0.00003, 0}});
    EXPECT_FALSE(std::as_const(a).isClosed());
    EXPECT_TRUE(a.isClosed());
    EXPECT_EQ(a.nbVertex(), 2);
    EXPECT_EQ(a.flags() & 1, 1);
    CPolyArc3D deux;
    remplit(deux, {{0, 0}, {0.00001, 0}});
    EXPECT_FALSE(deux.isClosed());
    EXPECT_EQ(deux.nbVertex(), 2);
    // setClosed(false) removes the repeated point, then opens.
    CPolyArc3D b;
    remplit(b, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    EXPECT_TRUE(b.setClosed(false));
    EXPECT_EQ(b.nbVertex(), 3);
    EXPECT_EQ(b.flags() & 1, 0);
    EXPECT_TRUE(b.setClosed(true));
    EXPECT_EQ(b.nbVertex(), 3);
    // Effectively closed at a plan gap of 0.00005, not at 0.0002.
    CPolyArc3D c;
    remplit(c, {{0, 0}, {10, 0}, {10, 10}, {0.00005, 0}});
    EXPECT_EQ(c.suivant(c.tail()), c.head());
    EXPECT_EQ(c.precedent(c.head()), c.tail());
    CPolyArc3D d;
    remplit(d, {{0, 0}, {10, 0}, {10, 10}, {0.0002, 0}});
    EXPECT_EQ(d.suivant(d.tail()), nullptr);
    EXPECT_EQ(d.precedent(d.head()), nullptr);
    EXPECT_EQ(d.suivant(nullptr), nullptr);
    // Hard neighbours skip soft vertices and go round a closed polyline.
    CPolyArc3D e;
    remplit(e, {{0, 0}, {1, 0, 0, 0, 1}, {2, 0}, {2, 2, 0, 0, 1}});
    e.setFlags(1);
    EXPECT_EQ(e.suivantDur(e.head())->m_Pt.x, 2);
    EXPECT_EQ(e.suivantDur(e.GetIndex(2)), e.head());
    EXPECT_EQ(e.precedentDur(e.head())->m_Pt.x, 2);
    // The end normalisation: the head never soft, the tail only when closed.
    e.head()->flags = 1;
    e.normaliseExtremites();
    EXPECT_EQ(e.head()->flags, 0);
    EXPECT_EQ(e.tail()->flags, 1);
    // videVertex clears a closed polyline's flags, not an empty one's.
    e.videVertex();
    EXPECT_EQ(e.flags(), 0);
    e.setFlags(9);
    e.videVertex();
    EXPECT_EQ(e.flags(), 9);
}

TEST(PolyModele, PoolFreedWhenNoVertexLivesAndRetiredNames)
{
    ASSERT_EQ(pool_vivants(), 0);
    EXPECT_EQ(pool_blocs(), 0);
    auto* p = new CPolyArc3D();
    remplit(*p, {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(pool_blocs(), 1);
    EXPECT_EQ(pool_vivants(), 3);
    // Ascending addresses from a new block.
    EXPECT_EQ(p->head()->next(), p->head() + 1);
    const poignee n = poignee_donne(p->GetIndex(1), 7);
    EXPECT_TRUE(poignee_valide(n, 7));
    for (int i = 0; i < 600; ++i) p->ajouteVertex(nullptr);
    EXPECT_EQ(pool_blocs(), 2);
    p->supprimeVertex(p->GetIndex(1));
    EXPECT_FALSE(poignee_valide(n, 7));  // the vertex went back: its name is stale
    // Another polyline keeps its vertices while the first object goes.
    auto* q = new CPolyArc3D();
    remplit(*q, {{5, 5}});
    delete p;
    EXPECT_EQ(pool_vivants(), 1);
    EXPECT_EQ(pool_blocs(), 2);
    EXPECT_EQ(q->head()->m_Pt.x, 5);
    delete q;
    EXPECT_EQ(pool_vivants(), 0);
    EXPECT_EQ(pool_blocs(), 0);
    CPolyArc3D r;
    r.ajouteVertex(nullptr);
    EXPECT_EQ(pool_blocs(), 1);
    EXPECT_EQ(r.head()->m_Pt.x, 0);  // zero-filled
}

TEST(PolyModele, DamagedChainIsReportedNotWalked)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    CPolyVertex* b = p.GetIndex(2);
    void* lien = b->m_pLien1;
    b->m_pLien1 = nullptr;  // a back link lost
    EXPECT_FALSE(p.chaineValide());
    EXPECT_EQ(p.GetIndex(2), p.GetIndex(1));  // the walk stops where the link breaks
    b->m_pLien1 = lien;
    EXPECT_TRUE(p.chaineValide());
}

TEST(PolyModele, RecognitionOfTheClasses)
{
    enregistrePolys();
    EXPECT_EQ(poly_type(nullptr), 0);
    cad::Line l({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(poly_type(&l), 0);
    EXPECT_EQ(cast(&l), nullptr);
    cad::Circle c({0, 0, 0}, cad::kZAxis, 1);
    EXPECT_EQ(poly_type(&c), 0);
    CPolyArc3D nu;
    EXPECT_EQ(nu.kind(), 0u);
    EXPECT_EQ(nu.audit(nullptr), 0x12345);
    EXPECT_EQ(poly_type(&nu), 10);
    EXPECT_EQ(cast(&nu), &nu);
    PolyTavik t;
    PolyQuorz q;
    EXPECT_EQ(poly_type(&t), 1);
    EXPECT_EQ(poly_type(&q), 2);
    EXPECT_EQ(poly_classe(), PolyTavik::desc());
    EXPECT_EQ(cast(&q), &q);
    EXPECT_EQ(std::unique_ptr<CPolyArc3D>(t.nouveau())->isA(), PolyTavik::desc());
    // The modification notice names the kind being modified.
    q.avantModif();
    EXPECT_EQ(poly_classe_courante, 2);
    t.avantModif();
    EXPECT_EQ(poly_classe_courante, 1);
    // A new polyline takes the smoothing angle of ALI.
    variables_generales.ALI = 37.5;
    PolyTavik u;
    EXPECT_EQ(u.angleLissage(), 37.5);
    variables_generales.ALI = 0;
}

TEST(PolyModele, UndoRestoresTheChainAndTheCloseNormalisesItsEnds)
{
    enregistrePolys();
    cad::Database db;
    auto* p = new PolyTavik();
    remplit(*p, {{0, 0}, {1, 0}, {2, 0}});
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id, p), cad::eOk);
    }
    db.undoMark();
    {
        cad::ObjectPtr<PolyTavik> w(id, cad::OpenMode::Write);
        CPolyVertex s;
        s.set({-1, 0, 0}, 0, 0, 1, 0, 0, 0, 0);
        w->insereVertex(nullptr, &s);  // a soft head
        w->GetIndex(2)->m_Pt.y = 7;
        EXPECT_EQ(w->head()->flags, 1);
    }
    {
        cad::ObjectPtr<PolyTavik> r(id, cad::OpenMode::Read);
        EXPECT_EQ(r->nbVertex(), 4);
        EXPECT_EQ(r->head()->flags, 0);  // the close made the head hard
    }
    ASSERT_EQ(db.undo(1), cad::eOk);
    cad::ObjectPtr<PolyTavik> r(id, cad::OpenMode::Read);
    EXPECT_EQ(r->nbVertex(), 3);
    EXPECT_EQ(points(*r.get())[1].y, 0);
}

}  // namespace
