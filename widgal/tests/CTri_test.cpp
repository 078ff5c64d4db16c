// The sort engine against std::stable_sort and std::multimap of the same
// records, and the node rules (split points, end marks, links) checked
// after every kind of change.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "widgal/sort/CTri.h"

namespace {

int triEntier(const void* r, const void* c, const void*)
{
    const int a = *static_cast<const int*>(r), b = *static_cast<const int*>(c);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Every node: entry count, end marks, links to parent and neighbours; the
// leaves reached from the root are the leaf chain; records in order.
void verifieNoeud(const NoeudTri* n, const NoeudTri* pere, std::vector<const NoeudTri*>& feuilles,
                  std::vector<std::vector<const NoeudTri*>>& niveaux, size_t niveau)
{
    ASSERT_GE(n->nb, 1);
    ASSERT_LE(n->nb, 128);
    EXPECT_EQ(n->marque, 254);
    EXPECT_EQ(n->pere, pere);
    EXPECT_EQ(n->debut, TRI_DEBUT);
    void* const* t = n->e;
    EXPECT_EQ(t[n->nb], TRI_FIN);
    if (n->nb < 128) {
        EXPECT_EQ(t[n->nb + 1], n->suiv);
    }
    if (niveaux.size() <= niveau) niveaux.resize(niveau + 1);
    niveaux[niveau].push_back(n);
    if (n->type == 'Y') {
        feuilles.push_back(n);
        return;
    }
    ASSERT_EQ(n->type, 'V');
    for (int i = 0; i < n->nb; ++i)
        verifieNoeud(static_cast<const NoeudTri*>(n->e[i]), n, feuilles, niveaux, niveau + 1);
}

std::vector<const NoeudTri*> verifie(const CTri& t)
{
    std::vector<const NoeudTri*> feuilles;
    if (!t.racine) {
        EXPECT_EQ(t.nb, 0u);
        return feuilles;
    }
    std::vector<std::vector<const NoeudTri*>> niveaux;
    verifieNoeud(t.racine, nullptr, feuilles, niveaux, 0);
    size_t compte = 0;
    for (const auto& niveau : niveaux) {
        // Each level is one chain, both ways, in tree order.
        for (size_t i = 0; i < niveau.size(); ++i) {
            EXPECT_EQ(niveau[i]->prec, i ? niveau[i - 1] : nullptr);
            EXPECT_EQ(niveau[i]->suiv, i + 1 < niveau.size() ? niveau[i + 1] : nullptr);
        }
    }
    const void* avant = nullptr;
    for (const NoeudTri* f : feuilles)
        for (int i = 0; i < f->nb; ++i, ++compte) {
            if (avant) {
                EXPECT_LE(t.fct(avant, f->e[i], t.param), 0);
            }
            avant = f->e[i];
        }
    EXPECT_EQ(compte, t.nb);
    return feuilles;
}

std::vector<int*> marche(CTri& t)
{
    std::vector<int*> r;
    for (void* p = t.Next(TRI_DEBUT); p; p = t.Next(nullptr)) r.push_back(static_cast<int*>(p));
    return r;
}

std::vector<int*> marcheArriere(CTri& t)
{
    std::vector<int*> r;
    for (void* p = t.Back(TRI_FIN); p; p = t.Back(nullptr)) r.push_back(static_cast<int*>(p));
    return r;
}

}  // namespace

TEST(CTri, SortedInputFillsLeavesThreeQuarters)
{
    std::vector<int> v(1000);
    for (int i = 0; i < 1000; ++i) v[i] = i + 1;
    CTri monte(triEntier), descend(triEntier);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(monte.Insert(&v[i], 0, 1), &v[i]);
    for (int i = 999; i >= 0; --i) ASSERT_EQ(descend.Insert(&v[i], 0, 1), &v[i]);
    EXPECT_EQ(marche(monte), marche(descend));
    EXPECT_EQ(marche(monte).size(), 1000u);
    EXPECT_EQ(*marche(monte).front(), 1);

    const auto fm = verifie(monte);
    ASSERT_GT(fm.size(), 2u);
    for (size_t i = 0; i + 1 < fm.size(); ++i) EXPECT_EQ(fm[i]->nb, 96) << "leaf " << i;
    const auto fd = verifie(descend);
    for (size_t i = 1; i < fd.size(); ++i) EXPECT_EQ(fd[i]->nb, 96) << "leaf " << i;
}

TEST(CTri, EqualKeysFollowTheirPlacement)
{
    int a = 5, b = 5, c = 5, bas = 1, haut = 9;
    const struct {
        int placement;
        std::vector<int*> attendu;
    } cas[] = {{1, {&bas, &a, &b, &c, &haut}},
               {-1, {&bas, &c, &b, &a, &haut}},
               {0, {&bas, &a, &c, &b, &haut}}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.placement);
        CTri t(triEntier);
        t.Insert(&bas, 0, 1);
        t.Insert(&haut, 0, 1);
        for (int* p : {&a, &b, &c}) {
            ASSERT_EQ(t.Insert(p, 0, k.placement), p);
            EXPECT_EQ(+t.courant, p);  // the cursor stands on the new record
        }
        EXPECT_EQ(marche(t), k.attendu);
    }
    CTri t(triEntier);
    t.Insert(&a, 1, 1);
    EXPECT_EQ(t.Insert(&b, 1, 1), nullptr);
    EXPECT_EQ(t.nb, 1u);
}

TEST(CTri, FindModes)
{
    int v[] = {10, 20, 30};
    CTri t(triEntier);
    for (int& x : v) t.Insert(&x, 0, 1);
    const struct {
        int cle, mode;
        int* attendu;
    } cas[] = {
        {25, 1, &v[2]},  {25, -1, &v[1]}, {25, 0, nullptr},  {25, 2, nullptr},
        {5, -1, nullptr}, {5, 1, &v[0]},  {5, 0, nullptr},   {35, 1, nullptr},
        {35, -1, &v[2]}, {20, 0, &v[1]},  {20, 1, &v[1]},    {20, -1, &v[1]},
        {20, -2, &v[1]}, {20, 2, &v[1]},  {10, 1, &v[0]},    {30, 0, &v[2]},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(testing::Message() << k.cle << " mode " << k.mode);
        EXPECT_EQ(t.Find(&k.cle, k.mode), k.attendu);
        if (k.attendu) {
            EXPECT_EQ(+t.courant, k.attendu);
        }
    }
    // The cursor stands on the record found: Next goes on after it.
    const int cle = 15;
    t.Find(&cle, 1);
    EXPECT_EQ(t.Next(nullptr), &v[2]);
    EXPECT_EQ(t.Find(nullptr, 0), nullptr);
    EXPECT_EQ(t.Find(TRI_DEBUT, 0), nullptr);
    EXPECT_EQ(+t.courant, &v[2]);  // left alone
}

TEST(CTri, DuplicatesAcrossLeaves)
{
    // 300 equal records between smaller and greater ones span three leaves.
    std::vector<int> v(500);
    CTri t(triEntier);
    for (int i = 0; i < 500; ++i) {
        v[i] = i < 100 ? i : (i < 400 ? 1000 : 2000 + i);
        t.Insert(&v[i], 0, 1);
    }
    const auto feuilles = verifie(t);
    ASSERT_GE(feuilles.size(), 4u);
    const int cle = 1000;
    EXPECT_EQ(t.Find(&cle, 0), &v[100]);
    EXPECT_EQ(t.Find(&cle, -1), &v[100]);
    EXPECT_EQ(t.Find(&cle, 1), &v[399]);
    EXPECT_EQ(t.Next(nullptr), &v[400]);
    // Every copy is found by its very pointer; a look-alike is not.
    for (int i = 100; i < 400; i += 37) EXPECT_EQ(t.FindPtr(&v[i]), &v[i]);
    int pareil = 1000;
    EXPECT_EQ(t.FindPtr(&pareil), nullptr);
    EXPECT_EQ(t.Next(&pareil), nullptr);
    EXPECT_EQ(t.Erase(&pareil), 0);
    EXPECT_EQ(t.Next(&v[250]), &v[251]);
    EXPECT_EQ(t.Back(&v[250]), &v[249]);
    // Insertion among them by placement.
    int premier = 1000, dernier = 1000;
    t.Insert(&premier, 0, -1);
    t.Insert(&dernier, 0, 1);
    EXPECT_EQ(t.Find(&cle, 0), &premier);
    EXPECT_EQ(t.Find(&cle, 1), &dernier);
    verifie(t);
}

TEST(CTri, WalksFromBothMarks)
{
    int v[] = {3, 1, 2};
    CTri t(triEntier);
    EXPECT_EQ(t.Next(TRI_DEBUT), nullptr);
    EXPECT_EQ(t.Back(TRI_FIN), nullptr);
    for (int& x : v) t.Insert(&x, 0, 1);
    t.Rewind();
    EXPECT_EQ(t.Next(nullptr), &v[1]);
    EXPECT_EQ(t.Next(nullptr), &v[2]);
    EXPECT_EQ(t.Next(TRI_DEBUT), &v[1]);  // restarts
    EXPECT_EQ(t.Back(TRI_FIN), &v[0]);
    EXPECT_EQ(t.Back(nullptr), &v[2]);
    EXPECT_EQ(t.Back(nullptr), &v[1]);
    EXPECT_EQ(t.Back(nullptr), nullptr);
    EXPECT_EQ(+t.courant, nullptr);
    EXPECT_EQ(t.Next(nullptr), &v[1]);  // from before the first
}

TEST(CTri, EraseEveryRecordWhileWalking)
{
    std::vector<int> v(2000);
    std::mt19937 g(7);
    for (int& x : v) x = static_cast<int>(g() % 500);
    CTri t(triEntier);
    for (int& x : v) t.Insert(&x, 0, 1);
    size_t vus = 0;
    for (void* p = t.Next(TRI_DEBUT); p; p = t.Next(nullptr)) {
        ASSERT_EQ(t.Erase(p), 1);
        ++vus;
    }
    EXPECT_EQ(vus, v.size());
    EXPECT_EQ(+t.racine, nullptr);
    EXPECT_EQ(t.nb, 0u);
    // The tree can be filled again.
    t.Insert(&v[0], 0, 1);
    EXPECT_EQ(marche(t).size(), 1u);
}

TEST(CTri, RandomAgainstStableSortAndMultimap)
{
    std::mt19937 g(12345);
    for (int tour = 0; tour < 6; ++tour) {
        SCOPED_TRACE(tour);
        const int n = 3000 + tour * 2000;
        const int plage = tour % 2 ? 50 : 1000000;  // many duplicates, or few
        std::vector<int> v(static_cast<size_t>(n));
        for (int& x : v) x = static_cast<int>(g() % static_cast<unsigned>(plage));
        CTri t(triEntier);
        std::multimap<int, int*> ref;
        for (int& x : v) {
            ASSERT_EQ(t.Insert(&x, 0, 1), &x);
            ref.emplace(x, &x);  // multimap keeps equal keys in insertion order
        }
        std::vector<int*> attendu;
        for (auto& [k, p] : ref) attendu.push_back(p);
        EXPECT_EQ(marche(t), attendu);
        std::vector<int*> inverse = marcheArriere(t);
        std::reverse(inverse.begin(), inverse.end());
        EXPECT_EQ(inverse, attendu);
        verifie(t);

        // Nearest look-ups against lower_bound and upper_bound.
        for (int k = 0; k < 300; ++k) {
            const int cle = static_cast<int>(g() % static_cast<unsigned>(plage + 2)) - 1;
            auto lb = ref.lower_bound(cle), ub = ref.upper_bound(cle);
            int* m0 = lb != ref.end() && lb->first == cle ? lb->second : nullptr;
            int* m1 = lb != ub ? std::prev(ub)->second : (ub != ref.end() ? ub->second : nullptr);
            int* mm1 = lb != ub ? lb->second : (lb != ref.begin() ? std::prev(lb)->second : nullptr);
            ASSERT_EQ(t.Find(&cle, 0), m0) << cle;
            ASSERT_EQ(t.Find(&cle, 1), m1) << cle;
            ASSERT_EQ(t.Find(&cle, -1), mm1) << cle;
        }

        // Erase about half while walking; the rest stays in order.
        std::vector<int*> reste;
        for (void* p = t.Next(TRI_DEBUT); p; p = t.Next(nullptr)) {
            if (g() % 2) ASSERT_EQ(t.Erase(p), 1);
            else reste.push_back(static_cast<int*>(p));
        }
        EXPECT_EQ(marche(t), reste);
        verifie(t);
        // Erase the others by pointer, out of order.
        std::shuffle(reste.begin(), reste.end(), g);
        for (int* p : reste) ASSERT_EQ(t.Erase(p), 1);
        EXPECT_EQ(+t.racine, nullptr);
        EXPECT_EQ(t.Clear(), 0u);
    }
}

TEST(CTri, InsertsErasesAndFindsInterleaved)
{
    // Every placement, erasures that empty leaves at either end of runs,
    // and look-ups between them, against a sorted list of the same records.
    std::mt19937 g(2024);
    for (const int plage : {40, 400000}) {
        SCOPED_TRACE(plage);
        std::vector<int> v(20000);
        for (int& x : v) x = static_cast<int>(g() % static_cast<unsigned>(plage));
        CTri t(triEntier);
        std::vector<int*> ref;
        const auto cle = [](const int* p) { return *p; };
        size_t suivant = 0;
        for (int tour = 0; tour < 60000; ++tour) {
            const unsigned quoi = g() % 8;
            if (quoi < 4 && suivant < v.size()) {
                int* x = &v[suivant++];
                const int placement = static_cast<int>(g() % 3) - 1;
                auto lo = std::lower_bound(ref.begin(), ref.end(), *x, [&](int* a, int k) { return cle(a) < k; });
                auto hi = std::upper_bound(ref.begin(), ref.end(), *x, [&](int k, int* a) { return k < cle(a); });
                auto ou = placement > 0 ? hi : (placement < 0 || lo == hi ? lo : lo + 1);
                ref.insert(ou, x);
                ASSERT_EQ(t.Insert(x, 0, placement), x);
            } else if (quoi < 6 && !ref.empty()) {
                // The first or last of a run, or any record.
                size_t i = g() % ref.size();
                if (quoi == 4) {
                    while (i > 0 && cle(ref[i - 1]) == cle(ref[i])) --i;
                }
                ASSERT_EQ(t.Erase(ref[i]), 1);
                ref.erase(ref.begin() + static_cast<long>(i));
            } else {
                const int k = static_cast<int>(g() % static_cast<unsigned>(plage + 2)) - 1;
                auto lo = std::lower_bound(ref.begin(), ref.end(), k, [&](int* a, int c) { return cle(a) < c; });
                auto hi = std::upper_bound(ref.begin(), ref.end(), k, [&](int c, int* a) { return c < cle(a); });
                int* m0 = lo != hi ? *lo : nullptr;
                int* m1 = lo != hi ? *(hi - 1) : (hi != ref.end() ? *hi : nullptr);
                int* mm1 = lo != hi ? *lo : (lo != ref.begin() ? *(lo - 1) : nullptr);
                ASSERT_EQ(t.Find(&k, 0), m0) << k;
                ASSERT_EQ(t.Find(&k, 1), m1) << k;
                ASSERT_EQ(t.Find(&k, -1), mm1) << k;
            }
            ASSERT_EQ(t.nb, ref.size());
        }
        EXPECT_EQ(marche(t), ref);
        verifie(t);
    }
}

TEST(CTri, ClearKeepsRecords)
{
    int v[] = {1, 2, 3};
    CTri t(triEntier);
    for (int& x : v) t.Insert(&x, 0, 1);
    EXPECT_EQ(t.Clear(), 3u);
    EXPECT_EQ(+t.racine, nullptr);
    EXPECT_EQ(t.Next(TRI_DEBUT), nullptr);
    EXPECT_EQ(v[2], 3);
}

TEST(CTri, NamedCompareFunctions)
{
    CTri t;
    EXPECT_EQ(+t.fct, triFctTexte);
    EXPECT_EQ(t.SetFunc("texte_inv", FonctionsTriGeneral), 1);
    EXPECT_NE(+t.fct, triFctTexte);
    const FctTri avant = t.fct;
    EXPECT_EQ(t.SetFunc("", FonctionsTriGeneral), 0);
    EXPECT_EQ(t.SetFunc("INCONNUE", FonctionsTriGeneral), 0);
    EXPECT_EQ(t.SetFunc("TEXTE", nullptr), 0);
    EXPECT_EQ(+t.fct, avant);

    char a[] = "abc", b[] = "abd", e[] = "\xE9t\xE9";  // é sorts above ASCII
    char* tous[] = {b, e, a};
    for (char* s : tous) t.Insert(s, 0, 1);
    std::vector<void*> r;
    for (void* p = t.Next(TRI_DEBUT); p; p = t.Next(nullptr)) r.push_back(p);
    EXPECT_EQ(r, (std::vector<void*>{e, b, a}));  // descending
}

TEST(CTri, CompareFunctionsOfTheTable)
{
    auto fct = [](const char* nom) {
        for (const TableFminmax* t = FonctionsTriGeneral; t->fct; ++t)
            if (std::string(t->nom) == nom) return t->fct;
        return FctTri{nullptr};
    };
    std::int32_t l1[2] = {1, 5}, l2[2] = {1, 7}, l3[2] = {-2, 9};
    double d1 = 1.5, d2 = 2.5, nan = std::numeric_limits<double>::quiet_NaN();
    double p0[2] = {1.0, 5}, p1[2] = {1.00004, 5}, p2[2] = {1.00006, 5}, p3[2] = {1.0, 4.9};
    char16_t w1[] = u"ab", w2[] = u"a\u00e9";
    unsigned char b1[] = {1, 2, 3, 4}, b2[] = {1, 2, 9, 0};
    std::int32_t len3 = 2, off[2] = {2, 1};
    const struct {
        const char* nom;
        const void *r, *c, *param;
        int attendu;
    } cas[] = {
        {"LONG", l1, l2, nullptr, 0},      {"LONG", l3, l1, nullptr, -1},
        {"2LONG", l1, l2, nullptr, -1},    {"2LONG", l2, l1, nullptr, 1},
        {"DOUBLE", &d1, &d2, nullptr, -1}, {"DOUBLE", &d2, &d1, nullptr, 1},
        {"DOUBLE", &nan, &d1, nullptr, 0}, {"POINT2D", p1, p0, nullptr, 0},
        {"POINT2D", p2, p0, nullptr, 1},   {"POINT2D", p3, p0, nullptr, -1},
        {"WCHAR", w1, w2, nullptr, -1},    {"WCHAR_INV", w1, w2, nullptr, 1},
        {"BINAIRE", b1, b2, &len3, 0},     {"B_OFFSET", b1, b2, off, -1},
        {"TEXTE_INV", "a", "b", nullptr, 1}, {"ASCII", "b", "a", nullptr, 1},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        ASSERT_NE(fct(k.nom), nullptr);
        EXPECT_EQ(fct(k.nom)(k.r, k.c, k.param), k.attendu);
        EXPECT_EQ(fct(k.nom)(k.r, TRI_JOKER, k.param), 0);  // the wild card
    }
    EXPECT_EQ(triFctTexte(nullptr, "a", nullptr), 0);
    EXPECT_STREQ(FonctionsTriGeneral[11].texte, "fin du tableau");
    EXPECT_EQ(FonctionsTriGeneral[11].fct, nullptr);
}
