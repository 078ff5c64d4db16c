// Keyed tables: the integer index over sparse blocks, the name index, the
// named list, dynamic elements and the variants of the style elements.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"

namespace {

// A style element as the style tables lay it out: the name behind the
// CElement fields, then the three variant slots.
class Wau : public CElement {
public:
    explicit Wau(const char* n, int s1 = CTbl::iNUL, int s2 = CTbl::iNUL, int s3 = CTbl::iNUL)
    {
        std::strncpy(nom, n, sizeof nom);
        slots[0] = s1;
        slots[1] = s2;
        slots[2] = s3;
    }
    char nom[32] = {};
    int autre = 0;
    int slots[3];
};

int slotWau(const CElement* e, int chiffre) { return static_cast<const Wau*>(e)->slots[chiffre - 1]; }

int compteDetruits = 0;
class Compte : public CElement {
public:
    explicit Compte(const char* n) { std::strncpy(nom, n, sizeof nom - 1); }
    ~Compte() override { ++compteDetruits; }
    char nom[16] = {};
};

}  // namespace

TEST(CTbl, FreeIndexesAndReplacement)
{
    CTbl t(7, tri_CWauElement, "12, 40|x");  // names behind the CElement fields
    EXPECT_EQ(+t.lgCle, 12);
    EXPECT_EQ(+t.lgValeur, 40);
    EXPECT_EQ(+t.radix, nullptr);

    compteDetruits = 0;
    auto* a = new Compte("A");
    EXPECT_EQ(t.Add(-1, a), a);
    EXPECT_EQ(a->index, 1);
    EXPECT_EQ(+t.dernierLibre, 1);
    EXPECT_EQ(a->typeElement, 7);  // -2 takes the table's kind
    auto* b = new Compte("B");
    EXPECT_EQ(t.Add(-1, b), b);
    EXPECT_EQ(b->index, 2);
    auto* z = new Compte("Z");
    EXPECT_EQ(t.Add(0, z), z);  // 0 is a valid index
    EXPECT_EQ(+t.nbElements, 3);

    auto* c = new Compte("C");
    EXPECT_EQ(t.Add(2, c), c);  // replaces and deletes B
    EXPECT_EQ(compteDetruits, 1);
    EXPECT_EQ(+t.nbElements, 3);
    EXPECT_EQ(t.FindCWauElement("B", 0), nullptr);
    EXPECT_EQ(t.Add(2, c), c);  // the same element again is kept
    EXPECT_EQ(compteDetruits, 1);
    EXPECT_EQ(t.FindCWauElement("C", 0), c);

    EXPECT_EQ(t.Add(0x7FFFFFFE, new Compte("X")), nullptr);  // refused and deleted
    EXPECT_EQ(compteDetruits, 2);
    EXPECT_EQ(t.iLibre(0), 3);
    EXPECT_EQ(t.iLibre(1), 3);

    EXPECT_FALSE(t.Erase(5));
    EXPECT_FALSE(t.Erase(-3));
    Compte cle("A");
    EXPECT_EQ(t.iFind(&cle, 0), 1);
    EXPECT_TRUE(t.Erase(1));
    EXPECT_EQ(t.iFind(&cle, 0), CTbl::iEOF);
    EXPECT_EQ(t.At(1), nullptr);
    EXPECT_EQ(t.At(-1), nullptr);
    EXPECT_EQ(t.iCount(), 2);

    EXPECT_EQ(t.Clear(), 2);
    EXPECT_EQ(+t.nbElements, 0);
    EXPECT_EQ(compteDetruits, 5);
    EXPECT_EQ(t.Add(4, new Compte("D"))->index, 4);  // filled again
    EXPECT_EQ(t.iCount(), 1);
}

TEST(CTbl, WalksOverSparseBlocks)
{
    CTbl t(0, nullptr, nullptr);
    int i = CTbl::iBOF;
    EXPECT_EQ(t.iNext(i), nullptr);
    EXPECT_EQ(i, CTbl::iEOF);

    const std::vector<int> indexes = {5, 255, 256, 70000, 0x1000000, 0x7FFFFFFD};
    for (int k : indexes) t.Add(k, new Compte(std::to_string(k).c_str()));
    std::vector<int> vus;
    i = CTbl::iBOF;
    while (CElement* e = t.iNext(i)) {
        EXPECT_EQ(e->index, i);
        vus.push_back(i);
    }
    EXPECT_EQ(vus, indexes);
    EXPECT_EQ(i, CTbl::iEOF);
    EXPECT_EQ(t.iNext(i), nullptr);

    vus.clear();
    i = CTbl::iEOF;
    while (t.iBack(i)) vus.push_back(i);
    EXPECT_EQ(vus, std::vector<int>(indexes.rbegin(), indexes.rend()));
    EXPECT_EQ(i, CTbl::iBOF);

    i = 1000;
    ASSERT_NE(t.iNext(i), nullptr);
    EXPECT_EQ(i, 70000);
    i = 70000;
    ASSERT_NE(t.iBack(i), nullptr);
    EXPECT_EQ(i, 256);

    // A slot address lets the caller store directly.
    CElement** slot = nullptr;
    EXPECT_EQ(t.At(300, 0, &slot), nullptr);
    ASSERT_NE(slot, nullptr);  // the block of 256 exists
    EXPECT_EQ(t.At(1 << 20, 0, &slot), nullptr);
    EXPECT_EQ(t.At(1 << 20, 1, &slot), nullptr);
    EXPECT_NE(slot, nullptr);  // made on demand
}

TEST(CTbl, NamedList)
{
    CTbl* a = CTbl::NewCTbl("a/b", 3, nullptr, nullptr);
    EXPECT_STREQ(+a->nom, "A\\B");
    EXPECT_EQ(+CTbl::PremierCTbl, a);
    EXPECT_EQ(CTbl::Localise("A\\B"), a);
    EXPECT_EQ(CTbl::Localise("a/b", 3), a);
    EXPECT_EQ(CTbl::Localise("a/b", 4), nullptr);
    CTbl* autre = CTbl::NewCTbl("BASE=X", 1000, nullptr, nullptr);
    EXPECT_EQ(CTbl::Localise("base=y", 1000), autre);
    EXPECT_EQ(CTbl::Localise("base", 1000), autre);
    EXPECT_EQ(CTbl::Localise(std::string(300, 'A').c_str()), nullptr);

    compteDetruits = 0;
    a->Add(1, new Compte("x"));
    CTbl* b = CTbl::NewCTbl("A/B", 3, nullptr, nullptr);  // deletes the first
    EXPECT_EQ(compteDetruits, 1);
    EXPECT_EQ(CTbl::Localise("a\\b"), b);
    EXPECT_EQ(+CTbl::PremierCTbl, b);
    EXPECT_EQ(+b->suiv, autre);
    EXPECT_EQ(CTbl::DeleteCTbl("A/B"), 1);
    EXPECT_EQ(CTbl::DeleteCTbl("A/B"), 0);
    EXPECT_EQ(+CTbl::PremierCTbl, autre);
    EXPECT_EQ(CTbl::DeleteCTbl(autre), 1);
    EXPECT_EQ(+CTbl::PremierCTbl, nullptr);
    CTbl* rien = nullptr;
    EXPECT_EQ(CTbl::DeleteCTbl(rien), 0);
    CTbl* anonyme = CTbl::NewCTbl("", 0, nullptr, nullptr);
    EXPECT_EQ(+CTbl::PremierCTbl, nullptr);
    EXPECT_EQ(CTbl::DeleteCTbl(anonyme), 1);
}

TEST(CTbl, DynamicElements)
{
    CEDynamique* e = CEDynamique::Create("N", nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lgNom, 2);
    EXPECT_EQ(e->lgValeur, 1);
    ASSERT_NE(e->Valeur(), nullptr);
    EXPECT_STREQ(e->Valeur(), "");
    EXPECT_EQ(e->index, CTbl::iNUL);
    EXPECT_EQ(e->typeElement, 1000);
    EXPECT_EQ(e->aux, -1);
    EXPECT_EQ(CEDynamique::Create(nullptr, "v"), nullptr);
    CEDynamique* sansValeur = CEDynamique::Create("N", nullptr, 0);
    EXPECT_EQ(sansValeur->Valeur(), nullptr);
    delete sansValeur;

    CTbl* t = CTbl::NewCTbl("DYN", 1000, nullptr, "8,20");
    EXPECT_EQ(+t->tri->fct, tri_CEDynamique_binaire);
    t->Add(-1, e);
    t->Add(-1, CEDynamique::Create("CLE", "valeur"));
    const unsigned char octets[] = {0, 1, 2, 0xFF};
    t->Add(-1, CEDynamique::Create("BIN", octets, 4));
    CEDynamique* cle = CEDynamique::Create("CLE", nullptr);
    auto* trouve = static_cast<CEDynamique*>(t->Find(cle, 0));
    ASSERT_NE(trouve, nullptr);
    EXPECT_STREQ(trouve->Valeur(), "valeur");
    // A copy through the block.
    CEDynamique* copie = CEDynamique::Create(trouve->Nom(), trouve->lgNom, trouve->lgValeur);
    EXPECT_EQ(std::memcmp(copie->Nom(), "CLE\0valeur", 11), 0);
    std::memcpy(cle->Nom(), "BIN", 4);
    auto* bin = static_cast<CEDynamique*>(t->Find(cle, 0));
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(std::memcmp(bin->Valeur(), octets, 4), 0);
    // A longer name never matches a shorter one's value bytes.
    CEDynamique* longue = CEDynamique::Create("CLEVALEURPLUSLONGUE", nullptr);
    EXPECT_EQ(t->Find(longue, 0), nullptr);
    EXPECT_EQ(tri_CEDynamique_ASCII(trouve, cle, nullptr), 1);  // "CLE" > "BIN"
    delete longue;
    delete cle;
    delete copie;
    EXPECT_EQ(CTbl::DeleteCTbl(t), 1);
}

TEST(CTbl, StyleVariantsOfKind2)
{
    CTbl::SlotVariante = slotWau;
    CTbl t(2, tri_CWauElement, nullptr);
    t.Add(-1, new Wau("2NOM", 7));  // slot 1 holds an index
    EXPECT_NE(t.FindCWauElement("1NOM", 0), nullptr);
    EXPECT_EQ(t.iFindCWauElement("1NOM", 0), 1);
    EXPECT_EQ(t.FindCWauElement("3NOM", 0), nullptr);  // its slot 3 is empty
    EXPECT_NE(t.FindCWauElement("2NOM", 0), nullptr);
    EXPECT_EQ(t.FindCWauElement("4NOM", 0), nullptr);
    EXPECT_EQ(t.FindCWauElement("XNOM", 0), nullptr);

    CTbl u(2, tri_CWauElement, nullptr);
    u.Add(-1, new Wau("2NOM"));  // no slot holds an index
    EXPECT_EQ(u.FindCWauElement("1NOM", 0), nullptr);
    // The key text is read, never written.
    static const char constante[] = "1NOM";
    EXPECT_EQ(u.FindCWauElement(constante, 0), nullptr);
    // Names compare over 32 characters.
    const std::string long1 = "3" + std::string(31, 'L') + "A", long2 = "3" + std::string(31, 'L') + "B";
    u.Add(-1, new Wau(long1.c_str()));
    EXPECT_NE(u.FindCWauElement(long2.c_str(), 0), nullptr);
    CTbl::SlotVariante = nullptr;
}
