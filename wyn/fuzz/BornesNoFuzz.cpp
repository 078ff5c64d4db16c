// Arbitrary bytes as boundary markers: NO texts of any bytes, chainages of
// any double (infinities and NaN included), survey letters and flags, read
// into the slot table and numbered by the two passes. Every number given
// lies in a slot of the table, starts with its slot and the letter, sits
// on its slot's side (odd indexes above 1000, even below), and reads back
// to its slot; the table only grows; a slot outside the table is an error
// and never numbered.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wyn/cadastre/TressalonBornes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    size_t i = 0;
    auto octet = [&]() -> unsigned { return i < taille ? donnees[i++] : 0; };
    const char lettre = static_cast<char>(octet() % 26 + 'A');
    int16_t table[kBornesCases] = {};
    std::vector<borne_no> bornes;
    for (int n = 0; i < taille && n < 400; ++n) {
        borne_no b;
        const unsigned l = octet() % 9;
        for (unsigned k = 0; k < l && i < taille; ++k) b.ancien += static_cast<char>(octet());
        double c = 0;
        if (octet() & 1) {
            uint64_t bits = 0;
            for (int k = 0; k < 8; ++k) bits = bits << 8 | octet();
            std::memcpy(&c, &bits, sizeof c);
        } else {
            c = (static_cast<int>(octet() << 8 | octet()) - 32768) / 10.0;
        }
        b.pk = bornes_pk(c);
        b.drapeaux = static_cast<uint16_t>(octet() & BORNE_HORS_AXE);
        int indice = 0, case_no = -1;
        if (borne_numero_existant(b.ancien, indice, case_no)) {
            if (case_no < 0 || case_no >= kBornesCases) std::abort();
            bornes_table_lit(table, case_no, indice);
            b.drapeaux |= BORNE_NUMERO;
            b.indice = static_cast<int16_t>(indice);
        } else {
            case_no = bornes_case(b.pk);
        }
        if (!b.ancien.empty() && b.ancien[0] == 'i') b.drapeaux |= BORNE_INDICE_I;
        b.case_no = case_no;
        b.position = bornes_position({static_cast<double>(octet()), static_cast<double>(octet()), 0}, c);
        b.objet = n;
        bornes.push_back(b);
    }
    int16_t avant[kBornesCases];
    std::memcpy(avant, table, sizeof table);
    const int erreurs = bornes_numerote(bornes, table, lettre);
    int comptees = 0;
    for (int k = 0; k < kBornesCases; ++k)
        if (table[k] < avant[k]) std::abort();
    for (size_t k = 1; k < bornes.size(); ++k)
        if (bornes[k - 1].pk > bornes[k].pk) std::abort();
    for (const borne_no& b : bornes) {
        comptees += b.erreur;
        if (b.case_no < 0 || b.case_no >= kBornesCases) {
            if (!b.numero.empty() || !b.erreur) std::abort();
            continue;
        }
        if (b.numero.empty()) continue;
        const std::string tete = bornes_format(b.case_no, lettre, 0).substr(0, 3);
        if (b.numero.compare(0, 3, tete) != 0 || b.numero.size() < 7) std::abort();
        if (b.indice <= 0 && b.numero[3] != lettre) std::abort();
        const int compteur = std::atoi(b.numero.c_str() + 4);
        if (b.case_no > 1000 && compteur % 2 == 0) std::abort();
        if (b.case_no < 1000 && compteur % 2 != 0) std::abort();
        if (compteur > table[b.case_no]) std::abort();
        int indice = 0, case_no = 0;
        if (compteur >= 0 && compteur <= 999 && b.case_no != 1000 && b.numero[3] >= 'A' &&
            borne_numero_existant(b.numero, indice, case_no) && (case_no != b.case_no || indice != compteur))
            std::abort();
    }
    if (comptees != erreurs) std::abort();
    return 0;
}
