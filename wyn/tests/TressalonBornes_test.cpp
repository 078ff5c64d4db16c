// Boundary-marker numbers of the client-firm module without the drawing:
// existing numbers and their slots, the two passes on the Part's cases,
// slots outside the table, and the text's place below its baseline.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/cadastre/TressalonBornes.h"

namespace {

borne_no nouvelle(double c, const char* ancien = "")
{
    borne_no b;
    b.pk = bornes_pk(c);
    b.case_no = bornes_case(b.pk);
    b.ancien = ancien;
    b.position = {b.pk * 10, 0, 0};
    if (ancien[0] == 'i') b.drapeaux |= BORNE_INDICE_I;
    return b;
}

borne_no existante(double c, const char* numero, int16_t table[kBornesCases])
{
    borne_no b = nouvelle(c, numero);
    int indice = 0, case_no = 0;
    EXPECT_TRUE(borne_numero_existant(numero, indice, case_no)) << numero;
    bornes_table_lit(table, case_no, indice);
    b.drapeaux |= BORNE_NUMERO;
    b.indice = static_cast<int16_t>(indice);
    b.case_no = case_no;
    return b;
}

std::string numero_de(const std::vector<borne_no>& v, double pk)
{
    for (const borne_no& b : v)
        if (std::fabs(b.pk - pk) < 1e-9) return b.numero;
    return "?";
}

}  // namespace

TEST(TressalonBornes, ExistingNumbersNameTheirSlotByTheirDigitsAndTheSideByTheIndexParity)
{
    struct Cas {
        const char* texte;
        bool existe;
        int indice, case_no;
    } cas[] = {
        {"012A004", true, 4, 12},   {"003A001", true, 1, 1003}, {"999B998", true, 998, 999},
        {"1234567", true, 567, 1567}, {"i12A003", true, 3, 1000}, {"012A-05", true, -5, 1012},
        {"012A00", false, 0, 0},    {"12", false, 0, 0},        {"012A0040", false, 0, 0},
    };
    for (const Cas& c : cas) {
        int indice = 0, case_no = 0;
        EXPECT_EQ(borne_numero_existant(c.texte, indice, case_no), c.existe) << c.texte;
        if (!c.existe) continue;
        EXPECT_EQ(indice, c.indice) << c.texte;
        EXPECT_EQ(case_no, c.case_no) << c.texte;
    }
    EXPECT_EQ(bornes_format(1003, 'A', 1), "003A001");
    EXPECT_EQ(bornes_case(12.4), 12);
    EXPECT_EQ(bornes_case(bornes_pk(-3.2)), 1003);
    EXPECT_EQ(bornes_case(1999.999), 1999);
    EXPECT_EQ(bornes_case(2000), -1);
    EXPECT_EQ(bornes_case(bornes_pk(-1000)), -1);
    EXPECT_EQ(bornes_case(std::nan("")), -1);
}

TEST(TressalonBornes, NumbersFollowTheSlotsOfTheirChainages)
{
    // 12.4 in an empty slot: the first even index; -3.2 (slot 1003): the
    // first odd one.
    {
        int16_t table[kBornesCases] = {};
        std::vector<borne_no> v = {nouvelle(12.4), nouvelle(-3.2)};
        EXPECT_EQ(bornes_numerote(v, table, 'A'), 0);
        EXPECT_EQ(numero_de(v, 12.4), "012A002");
        EXPECT_EQ(numero_de(v, 1003.2), "003A001");
    }
    // After an existing 012A004 (kept), two new markers of slot 12 get 006
    // and 008, in chainage order whatever their order of insertion.
    {
        int16_t table[kBornesCases] = {};
        std::vector<borne_no> v = {nouvelle(12.9), existante(12.1, "012A004", table), nouvelle(12.5)};
        EXPECT_EQ(bornes_numerote(v, table, 'A'), 0);
        EXPECT_EQ(numero_de(v, 12.1), "");
        EXPECT_EQ(numero_de(v, 12.5), "012A006");
        EXPECT_EQ(numero_de(v, 12.9), "012A008");
        EXPECT_EQ(table[12], 8);
    }
    // Equal chainages stay in their order of insertion.
    {
        int16_t table[kBornesCases] = {};
        std::vector<borne_no> v = {nouvelle(5.5), nouvelle(5.5)};
        v[0].objet = 1;
        v[1].objet = 2;
        v[1].position = {1, 1, 0};
        bornes_numerote(v, table, 'B');
        EXPECT_EQ(v[0].objet, 1u);
        EXPECT_EQ(v[0].numero, "005B002");
        EXPECT_EQ(v[1].numero, "005B004");
    }
}

TEST(TressalonBornes, ExistingNumbersAreRenumberedOnlyAfterAnIMarkerOfTheirSlot)
{
    int16_t table[kBornesCases] = {};
    // Slot 20: 020A002 kept, 020A002 again (lower than the counter 4) kept
    // while no "i" was met; then an "i" marker takes 6, and the next copy
    // met after it is renumbered too. The old survey letter stays.
    std::vector<borne_no> v = {existante(20.1, "020A002", table), existante(20.2, "020C002", table),
                               nouvelle(20.3, "i"), existante(20.4, "020C002", table)};
    v[2].case_no = 20;
    EXPECT_EQ(bornes_numerote(v, table, 'A'), 0);
    EXPECT_EQ(numero_de(v, 20.1), "");
    EXPECT_EQ(numero_de(v, 20.2), "");
    EXPECT_EQ(numero_de(v, 20.3), "020A006");
    EXPECT_EQ(numero_de(v, 20.4), "020C008");
    EXPECT_LT(v[2].ordre, v[3].ordre);
}

TEST(TressalonBornes, OffLineMarkersAndSlotsOutsideTheTableAreErrors)
{
    int16_t table[kBornesCases] = {};
    std::vector<borne_no> v = {nouvelle(3.0), nouvelle(2500.0), nouvelle(-1200.0), nouvelle(4.0), nouvelle(4.00001)};
    v[0].drapeaux |= BORNE_HORS_AXE;
    // The last two share a text place and almost a chainage.
    v[4].position = v[3].position;
    EXPECT_EQ(bornes_numerote(v, table, 'A'), 4);
    EXPECT_EQ(numero_de(v, 3.0), "003A002");
    EXPECT_TRUE(v[0].erreur);
    for (double pk : {2500.0, 2200.0}) EXPECT_EQ(numero_de(v, pk), "") << pk;
    EXPECT_EQ(numero_de(v, 4.0), "004A002");
    EXPECT_EQ(numero_de(v, 4.00001), "004A004");
    int erreurs = 0;
    for (const borne_no& b : v) erreurs += b.erreur;
    EXPECT_EQ(erreurs, 4);
    for (int i = 0; i < kBornesCases; ++i)
        if (i != 3 && i != 4) EXPECT_EQ(table[i], 0) << i;
}

TEST(TressalonBornes, TextDistanceBelowItsBaselineAndPlace)
{
    const double h = 1.0;
    // A horizontal text whose baseline runs 0.5 h above the marker.
    EXPECT_NEAR(bornes_sous_ligne({0, 0, 0}, {-3, 0.5 * h, 0}, 0), 0.5 * h, 1e-12);
    EXPECT_NEAR(bornes_sous_ligne({0, 0, 0}, {0, -0.2, 0}, 0), -0.2, 1e-12);
    // Rotated by 90 degrees, the baseline x = 2 lies "above" a marker at x = 3.
    EXPECT_NEAR(bornes_sous_ligne({3, 0, 0}, {2, 5, 0}, M_PI / 2), 1.0, 1e-12);
    const CPoint3d p = bornes_position({10, 20, 0}, 0);
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 21.6, 1e-12);
}
