// Arbitrary bytes as the attributes of a land-consolidation centroid block
// (CLAS and EXP tags among others) read by LitCentroRememb twice and
// decoded alone: the class stays terminated, at most 19 characters and
// without a lower-case ASCII letter; the attributes kept are the chain's;
// the farmer's number is the one strtol reads at the text's start when it
// fits 32 bits, else 0.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "wyn/cadastre/Remembrement.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/fuzz/BlocFuzz.h"

namespace {

const char* const kBlocs[] = {"1PARC", "1PARCN", "1S213", "1CLASSE", "AUTRE"};
const char* const kTags[] = {"CLAS", "CLASSE", "EXP", "EXPLOITANT", "PAR", "FOL", "clas", "EX", "NPAR"};

void verifie_classe(const char (&classe)[20])
{
    if (!std::memchr(classe, 0, sizeof classe)) std::abort();
    for (const char* p = classe; *p; ++p)
        if (*p >= 'a' && *p <= 'z') std::abort();
}

int32_t exploitant_attendu(const char* t)
{
    if (!((t[0] >= '0' && t[0] <= '9') || ((t[0] == '+' || t[0] == '-') && t[1] >= '0' && t[1] <= '9'))) return 0;
    errno = 0;
    const long long n = std::strtoll(t, nullptr, 10);
    if (errno == ERANGE || n > INT32_MAX || n < INT32_MIN) return 0;
    return static_cast<int32_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    size_t i = 0;
    auto octet = [&]() -> unsigned { return i < taille ? donnees[i++] : 0; };
    _UENT* b = bloc_insert(kBlocs[octet() % (sizeof kBlocs / sizeof kBlocs[0])]);
    std::set<const _UENT*> chaine;
    for (int n = 0; i + 2 <= taille && n < 200; ++n) {
        _UENT* a = e_ajoute(1, b);
        if (!a) break;
        ecrit(a, 0, (octet() & 15) == 15 ? "TEXT" : "ATTRIB");
        ecrit(a, 2, kTags[octet() % (sizeof kTags / sizeof kTags[0])]);
        const unsigned l = octet() % 40;
        std::string t;
        for (unsigned k = 0; k < l && i < taille; ++k) {
            const char ch = static_cast<char>(octet());
            t += ch ? ch : 1;
        }
        e_write(a, 1, t.c_str());
        chaine.insert(a);
        char classe[20];
        std::memset(classe, 'z', sizeof classe);
        rememb_lit_classe(t.c_str(), classe);
        verifie_classe(classe);
        CString nom;
        if (rememb_lit_exploitant(t.c_str(), nom) != exploitant_attendu(t.c_str())) std::abort();
        if (std::strlen(nom.c_str()) > t.size()) std::abort();
    }
    CRemembrement rem;
    CCentroRememb c;
    for (int passe = 0; passe < 2; ++passe) {
        CCentroRememb* lu = rem.LitCentroRememb(b, &c, passe ? "AB" : nullptr);
        if (lu && lu != &c) std::abort();
        verifie_classe(c.classe);
        if (c.attr_clas && !chaine.count(c.attr_clas)) std::abort();
        if (c.attr_exp && !chaine.count(c.attr_exp)) std::abort();
        if (c.attr_exp && c.exploitant != exploitant_attendu(c.attr_exp->e.texte)) std::abort();
    }
    e_libere(&b);
    return 0;
}
