// Arbitrary bytes as a user string: byte 0 chooses the reads made in each
// item (a typed read per pair of bits), the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wyn/styles/CWauUser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    const unsigned choix = donnees[0];
    const std::string texte(reinterpret_cast<const char*>(donnees + 1), taille - 1);
    CWauUser u(texte.c_str());
    char tampon[CWauUser::VALEUR_MAX + 1];
    for (int items = 0; items < 10000 && u.ItemSuivant() == 1; ++items) {
        u.LitCle();
        for (int k = 0; k < 8; ++k) {
            int i = 0;
            int16_t s = 0;
            double d = 0;
            char c = 0;
            switch ((choix >> (k % 4 * 2)) & 3) {
            case 0: u.LitInt(&i); u.LitShort(&s); break;
            case 1: u.LitDouble(&d); u.LitCar(&c); break;
            case 2: u.LitChaine(tampon); break;
            default: u.LitValeurLisp(); break;
            }
        }
        const char* p = u.position();
        const int e = u.etat();
        u.LitValeur();
        u.repositionne(p, e);
    }
    return 0;
}
