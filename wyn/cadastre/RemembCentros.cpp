// CCentroRememb and the reading of a centroid's CLAS and EXP attributes.
#include <climits>
#include <cstring>

#include "fundal/strings/STR.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Remembrement.h"

using namespace cadastre;

CCentroRememb::CCentroRememb(const char* reference) : CCentroParc(reference) {}

// Clears what the previous block left, so that a centroid reused in a loop does not carry over its
// class or farmer number.
int CCentroRememb::InitRememb()
{
    attr_clas = nullptr;
    attr_exp = nullptr;
    classe[0] = 0;
    exploitant = 0;
    return 0;
}

// The class is what follows the last '&', '.' or ':', in upper case: "A.B:c1" gives "C1", a text
// without separator is kept from its start, and one ending with a separator gives an empty class.
void rememb_lit_classe(const char* texte, char (&classe)[20])
{
    classe[0] = 0;
    if (!texte) return;
    const char* debut = texte;
    for (const char* p = texte; *p; ++p)
        if (*p == '&' || *p == '.' || *p == ':') debut = p + 1;
    copie(classe, debut);
    STR::Majuscules(classe);
}

int32_t rememb_lit_exploitant(const char* texte, CString& nom)
{
    nom.clear();
    if (!texte) return 0;
    nom = texte;
    // The name starts after the first blank: "12 DUPONT" gives 12 and "DUPONT". Without a blank
    // the whole text stays as the name.
    for (const char* p = texte; *p; ++p)
        if (static_cast<signed char>(*p) <= 32) {
            nom = p + 1;
            break;
        }
    const char* p = texte;
    bool negatif = false;
    if (*p == '+' || *p == '-') negatif = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // One more than INT32_MAX is let through here so that -2147483648 can be read; stopping at
        // once also keeps n from overflowing on long digit strings.
        if (n > static_cast<long long>(INT32_MAX) + 1) return 0;
    }
    if (negatif) n = -n;
    // Refuses 2147483648 without a minus sign, which passed the test in the loop.
    if (n > INT32_MAX || n < INT32_MIN) return 0;
    return static_cast<int32_t>(n);
}

CCentroRememb* CRemembrement::LitCentroRememb(_UENT* r, CCentroRememb* c, const char* reference)
{
    const int genre = centro_type(r);
    if (genre == CENTRO_AUCUN) return nullptr;
    // Remembers whether the caller supplied the object: only one created here is deleted on an
    // exception, and on success the caller receives it to delete.
    CCentroRememb* const donne = c;
    if (!c) c = new CCentroRememb();
    else c->InitRememb();
    try {
        c->type = genre;
        LitCentro(r, c, reference);
        // The attributes follow their block in the chain, and the first other entity ends them.
        for (_UENT* a = r->suivant; present(a) && est_attrib(a); a = a->suivant) {
            const char* t = texte_de(a);
            if (!t || !*t) continue;
            const char* g = tag(a);
            if (std::strncmp(g, "CLAS", 4) == 0) {
                c->attr_clas = a;
                rememb_lit_classe(t, c->classe);
            } else if (std::strncmp(g, "EXP", 3) == 0) {
                c->attr_exp = a;
                c->exploitant = rememb_lit_exploitant(t, c->nom_exploitant);
            }
        }
        centro_normalise_folio(c, 0);
    } catch (...) {
        if (!donne) delete c;
        throw;
    }
    return c;
}
