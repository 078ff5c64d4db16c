// Arbitrary bytes as a terrier centroid's divisions (R, SR, IR attributes
// with short texts) and a DANUM text: the relic IR attributes cleared by
// tressalon_efface_ir and the DANUM keys merged by danum_ajoute_cle. No
// crash; the count is that of the IR texts emptied, only divisions whose
// letter begins "R" and whose "letter=" the text holds lose theirs; a
// second pass clears nothing more; a key merged is held by the text and a
// second merge changes nothing.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/TressalonTextes.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/fuzz/BlocFuzz.h"

namespace {

const char* const kTags[] = {"R1", "R2", "R3", "SR1", "SR2", "SR3", "IR1", "IR2", "IR3", "DANUM", "NPAR", "PAR"};
const char kLettres[] = "ERPX0129.=;&a";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 2) return 0;
    size_t i = 0;
    auto octet = [&]() -> unsigned { return i < taille ? donnees[i++] : 0; };
    _UENT* b = bloc_insert("1TERTRES");
    const unsigned n = octet() % 24;
    for (unsigned k = 0; k < n && i < taille; ++k) {
        _UENT* a = e_ajoute(1, b);
        if (!a) break;
        ecrit(a, 0, "ATTRIB");
        ecrit(a, 2, kTags[octet() % (sizeof kTags / sizeof kTags[0])]);
        std::string t;
        for (unsigned l = octet() % 5; l > 0 && i < taille; --l) t += kLettres[octet() % (sizeof kLettres - 1)];
        e_write(a, 1, t.c_str());
        const double q[3] = {double(k) * 3 + 10, double(octet() % 7), 0};
        e_write(a, 10, q);
        e_write(a, 11, q);
    }
    std::string texte;
    while (i < taille) {
        const unsigned c = octet();
        texte += c & 128 ? static_cast<char>(c & 127 ? c & 127 : ' ') : kLettres[c % (sizeof kLettres - 1)];
    }
    CDMPC doc;
    CCentroDMPC c;
    if (!doc.LitCentroDMPC(b, &c, nullptr)) std::abort();
    // What each division's IR holds before.
    std::vector<std::string> avant(static_cast<size_t>(c.nb_divisions));
    for (int k = 0; k < c.nb_divisions; ++k) {
        const division_dmpc* d = c.divisions[k];
        if (d->attr_ir && d->attr_ir->e.texte) avant[static_cast<size_t>(k)] = d->attr_ir->e.texte;
    }
    const int efface = tressalon_efface_ir(&c, texte.c_str());
    int vides = 0;
    for (int k = 0; k < c.nb_divisions; ++k) {
        const division_dmpc* d = c.divisions[k];
        if (!d->attr_ir) continue;
        // An emptied text is none.
        const std::string apres = d->attr_ir->e.texte ? d->attr_ir->e.texte : "";
        if (apres == avant[static_cast<size_t>(k)]) continue;
        // Changed: emptied, for a relic named by the text.
        if (!apres.empty() || d->lettre[0] != 'R' || texte.size() < 3 ||
            texte.find(parc_numero_texte(d->attr_r, 0) + "=") == std::string::npos) {
            std::fprintf(stderr, "division %d lettre '%s' R '%s' IR '%s' -> '%s' texte '%s'\n", k, d->lettre,
                         parc_numero_texte(d->attr_r, 0).c_str(), avant[static_cast<size_t>(k)].c_str(), apres.c_str(),
                         texte.c_str());
            std::abort();
        }
        ++vides;
    }
    if (efface != vides) std::abort();
    if (tressalon_efface_ir(&c, texte.c_str()) != 0) std::abort();
    // The DANUM keys: each division's key merged twice.
    std::string danum = texte;
    for (int k = 0; k < c.nb_divisions; ++k) {
        const std::string cle = parc_numero_texte(c.divisions[k]->attr_r, 0) + "=" + std::to_string(k) + ";";
        danum_ajoute_cle(danum, cle);
        if (danum.find(cle) == std::string::npos) std::abort();
        const std::string une = danum;
        danum_ajoute_cle(danum, cle);
        if (danum != une) std::abort();
    }
    c.Init();
    e_libere(&b);
    return 0;
}
