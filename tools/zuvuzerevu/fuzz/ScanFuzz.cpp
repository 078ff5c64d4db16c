// Fuzz target of the translator's scanner: any lines in each of the eight
// kinds, from any comment and string-table state; every piece found must
// lie within its line and the scan must move on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/zuvuzerevu/Dico.h"

using namespace zuvuzerevu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    CTraducteur t;
    t.m_Type = data[0] % 8;
    t.m_bCommentaire = data[1] & 1;
    t.m_bStringTable = data[1] & 2;
    t.m_Dico = {"dico", "$*H \"Options\"", "\"a b\"", "[Fichier]", "L                        {TIT!x}"};
    const std::string texte(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t i = 0;
    while (i <= texte.size()) {
        size_t j = texte.find('\n', i);
        if (j == std::string::npos) j = texte.size();
        std::string ligne = texte.substr(i, j - i);
        i = j + 1;
        size_t pos = 0, suite = 0, tours = 0;
        std::string marqueur;
        for (;;) {
            const int n = t.PieceSuivante(ligne, pos, suite, marqueur);
            if (n <= 0) break;
            if (pos + static_cast<size_t>(n) > ligne.size() || suite > ligne.size() || ++tours > ligne.size() + 1) std::abort();
            const std::string piece = ligne.substr(pos, static_cast<size_t>(n));
            CherchePiece(piece, t.m_Type, t.m_Dico);
            Saut(t.m_Type, marqueur + piece);
            if (t.m_Type == 2 || t.m_Type == 3 || t.m_Type == 6 || t.m_Type == 7) break;
        }
    }
    return 0;
}
