/*
 * Builds parcel and division records from INSERT entities and reference strings, and tidies the
 * texts they carry. A reference sets commune, section, folio and index; the number parser hands
 * any text containing '&' to the reference parser first, then reads what follows. Folio text comes
 * either from the reference or from an attribute, and folio_source remembers which, so that the
 * attribute wins until normalisation resets it. The rest classifies block names, orders parcels
 * and keeps a linked chain of raw memory blocks.
 */
#include "wyn/cadastre/Centroides.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fundal/strings/STR.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/channels/Entites.h"

using namespace cadastre;

// --- Records.

CCentroParc::CCentroParc(const char* reference)
{
    CCentroParc::Init(reference);
}

CCentroParc::~CCentroParc() = default;

void CCentroParc::Init(const char* reference)
{
    bloc = nullptr;
    if (contour) e_libere(&contour);
    contour = nullptr;
    indice = index_admin = type = folio_source = 0;
    commune = 1;
    attr_par = attr_fol = attr_sca = attr_sur = attr_obs = nullptr;
    surf_cadastre = surface = echelle = 0;
    folio[0] = numero[0] = section[0] = 0;
    libelle.clear();
    // Parsing comes last because it writes over the defaults set above; fields the reference
    // doesn't mention keep them, such as commune 1.
    if (reference) centro_lit_reference(this, reference);
}

CCentroDMPC::CCentroDMPC(const char* reference) : CCentroParc(nullptr)
{
    // Init reads this count to decide which division slots to free, so it must be zero before the
    // first call.
    nb_divisions = 0;
    CCentroDMPC::Init(reference);
}

CCentroDMPC::~CCentroDMPC()
{
    CCentroDMPC::Init(nullptr);
}

// Doubles as the destructor's cleanup: divisions are freed first, then the base fields are reset
// and the reference is parsed.
void CCentroDMPC::Init(const char* reference)
{
    // Capped so that a count above the array size can't walk past the last slot.
    const int n = nb_divisions < DIVISIONS_MAX ? nb_divisions : DIVISIONS_MAX;
    for (int i = 0; i < n; ++i) {
        division_dmpc* d = divisions[i];
        if (!d) continue;
        if (d->contour) e_libere(&d->contour);
        delete d;
    }
    CCentroParc::Init(reference);
    for (division_dmpc*& d : divisions) d = nullptr;
    nb_divisions = nb_etats = 0;
    attr_npar = attr_nter = nullptr;
    npar[0] = nter[0] = 0;
}

CETriNoParc::~CETriNoParc()
{
    if (bloc) e_libere(&bloc);
}

// The record keeps ownership: Init or the destructor deletes the division, so callers must not.
// Gives null once DIVISIONS_MAX is reached.
division_dmpc* centro_ajoute_division(CCentroDMPC* c)
{
    if (!c) return nullptr;
    if (c->nb_divisions < 0) c->nb_divisions = 0;
    if (c->nb_divisions >= CCentroDMPC::DIVISIONS_MAX) return nullptr;
    auto* d = new division_dmpc();
    c->divisions[c->nb_divisions++] = d;
    return d;
}

// --- Kinds.

int centro_type(const _UENT* r)
{
    // Block names mean something only on inserts; other entities get CENTRO_AUCUN before the name
    // is read.
    if (!est_type(r, T_INSERT)) return CENTRO_AUCUN;
    const char* n = r->e.bloc;
    auto exact = [n](const char* m) { return std::strcmp(n, m) == 0; };
    auto debut = [n](const char* m) { return std::strncmp(n, m, std::strlen(m)) == 0; };
    if (exact("1S215") || debut("1CLASS")) return CENTRO_CLASSE;
    if (exact("1S213") || exact("1S214") || debut("1PARCN")) return CENTRO_PARCN;
    if (exact("1S212") || exact("1PARC") || debut("1PARCA") || debut("1PARCDA")) return CENTRO_PARC;
    if (exact("1PARDMPC")) return CENTRO_DMPC;
    if (debut("1TER")) return CENTRO_TER;
    return CENTRO_AUCUN;
}

// Only the first letter counts. An empty letter gives 2, like R and P, while an unlisted letter
// gives 0, like a null division.
int centro_type_code(const division_dmpc* d)
{
    if (!d) return 0;
    switch (d->lettre[0]) {
    case 0: return 2;
    case 'E': return 1;
    case 'X': return 4;
    case 'R':
    case 'P': return 2;
    default: return 0;
    }
}

// --- Parsers.

const char* centro_lit_reference(CCentroParc* c, const char* texte)
{
    if (!c || !texte) return nullptr;
    // Read on a copy: the caller's text may be a literal or read-only.
    std::string t = texte;
    const size_t fin = std::min(t.find('&'), t.size());
    const int n = STR::Num(t.c_str(), 0);
    size_t debut_section = 0;
    if (n > 0) {
        const long valeur = std::strtol(t.c_str(), nullptr, 10);
        c->commune = static_cast<int32_t>(valeur);
        debut_section = static_cast<size_t>(n);
        if (valeur > 1000) {
            // A three-digit section prefix follows the commune number.
            c->commune = static_cast<int32_t>(valeur / 1000);
            // Steps back three digits so the prefix becomes part of the section: 12345AB gives
            // commune 12 and section 345AB.
            debut_section = n >= 3 ? static_cast<size_t>(n - 3) : 0;
        }
    }
    c->section[0] = 0;
    if (debut_section < fin) {
        std::string s = t.substr(debut_section, std::min<size_t>(fin - debut_section, sizeof c->section - 1));
        // Drops a single trailing character that sorts below 'A', such as a blank or a digit.
        if (!s.empty() && static_cast<unsigned char>(s.back()) < 'A') s.pop_back();
        copie(c->section, s);
        STR::Majuscules(c->section);
    }
    if (fin >= t.size()) return texte + t.size();
    size_t p = fin + 1;
    const size_t deux_points = t.find(':', p);
    if (deux_points != std::string::npos) {
        // A folio already read from an attribute (source 2) is kept; the one in the reference is
        // skipped.
        if (c->folio_source != 2) {
            copie(c->folio, t.substr(p, deux_points - p));
            c->folio_source = 1;
        }
        p = deux_points + 1;
    }
    const size_t point = t.find('.', p);
    if (point != std::string::npos) {
        c->indice = static_cast<int32_t>(std::strtol(t.c_str() + p, nullptr, 10));
        p = point + 1;
    }
    // Offsets in the copy match those in the original, so p can be applied to texte.
    return texte + p;
}

int centro_lit_numero(CCentroParc* c, const char* texte)
{
    if (!c || !texte) return 0;
    if (std::strchr(texte, '&')) texte = centro_lit_reference(c, texte);
    std::strcpy(c->numero, "0000");
    const bool plus = texte[0] == '+';
    if (plus) ++texte;
    int n = STR::Num(texte, 0);
    // Text without leading digits is treated as four wide, so it's copied from the start with no
    // zero padding.
    if (n == 0 || texte[0] == '+') n = texte[0] ? 4 : 0;
    if (n == 0) {
        c->numero[0] = 0;
    } else {
        // Right-aligns the digits over the "0000" already there: "12" becomes "0012", and "12A"
        // becomes "0012A" because the suffix isn't counted.
        const size_t pos = n >= 4 ? 0 : static_cast<size_t>(4 - n);
        const size_t place = sizeof c->numero - 1 - pos;
        std::strncpy(c->numero + pos, texte, place);
        c->numero[sizeof c->numero - 1] = 0;
    }
    if (plus) {
        // A lone '+' leaves the number empty, so the second byte is ended here to give "+" and not
        // "+000".
        if (!c->numero[0]) c->numero[1] = 0;
        c->numero[0] = '+';
    }
    STR::Majuscules(c->numero);
    return 1;
}

int centro_attache(CCentroParc* c, _UENT* attribut)
{
    if (!c) return 0;
    c->attr_par = attribut;
    const char* t = texte_de(attribut);
    return t ? centro_lit_numero(c, t) : 0;
}

// The first word is taken as the folio if it has a digit and at most 11 characters; otherwise the
// whole text becomes the label. "_12:NORD" gives folio 12 and label NORD.
int centro_lit_folio(CCentroParc* c, _UENT* attribut)
{
    if (!c) return 0;
    c->attr_fol = attribut;
    const char* source = texte_de(attribut);
    if (!source) return 0;
    std::string t = source;
    STR::Espace_reduit(t.data());
    // The string was shortened in place, so its size must be brought back to the new terminator.
    t.resize(std::strlen(t.c_str()));
    size_t debut = t[0] == '_' ? 1 : 0;
    size_t fin = debut;
    bool chiffre = false;
    while (fin < t.size() && t[fin] != ':' && static_cast<unsigned char>(t[fin]) > ' ') {
        if (t[fin] >= '0' && t[fin] <= '9') chiffre = true;
        ++fin;
    }
    if (fin - debut <= 11 && chiffre) {
        copie(c->folio, t.substr(debut, fin - debut));
        c->folio_source = 2;
        if (fin < t.size()) c->libelle = t.substr(fin + 1);
    } else {
        c->libelle = t.substr(debut);
    }
    return 1;
}

int centro_normalise_folio(CCentroParc* c, int force)
{
    if (!c) return 0;
    // Source 0 means nothing new since the last pass, so repeated calls do nothing unless forced.
    if (c->folio_source == 0 && force == 0) return 0;
    c->folio[11] = 0;
    STR::Majuscules(c->folio);
    for (int i = 0; c->folio[i]; ++i) {
        const auto b = static_cast<unsigned char>(c->folio[i]);
        // Cuts at the first blank, control or non-ASCII byte; separators cut only after the first
        // character.
        if (b < '!' || b > 127 || (i > 0 && std::strchr(" !:;,|", b))) {
            c->folio[i] = 0;
            break;
        }
    }
    const size_t n = std::strlen(c->folio);
    if (n > 0 && n < 5 && std::strspn(c->folio, "0123456789") == n) {
        char t[12];
        std::memset(t, '0', 5 - n);
        // Copies the terminator too, which makes six bytes in all: "12" becomes "00012".
        std::memcpy(t + 5 - n, c->folio, n + 1);
        std::memcpy(c->folio, t, 6);
    }
    c->folio_source = 0;
    return 1;
}

std::string parc_numero_texte(const _UENT* a, int sans_zero)
{
    const char* t = texte_de(a);
    if (!t) return {};
    std::string r(t, std::min<size_t>(std::strlen(t), 99));
    // Tags starting with SR keep everything before '=', blanks included; other tags stop at the
    // first blank, '(', '.' or '='.
    if (std::strncmp(tag(a), "SR", 2) == 0) {
        const size_t egal = r.find('=');
        if (egal != std::string::npos) r.resize(egal);
    } else {
        size_t i = 0;
        for (; i < r.size(); ++i) {
            const auto b = static_cast<unsigned char>(r[i]);
            if (b <= ' ' || b >= 127 || b == '(' || b == '.' || b == '=') break;
        }
        r.resize(i);
    }
    // Applies only to two-character results: "A0" becomes "A", but "A10" is left alone.
    if (sans_zero && r.size() == 2 && r[1] == '0') r.resize(1);
    return r;
}

// Sorts by commune, section, then number. Numbers compare as text, which follows numeric order
// when they are zero-padded: "0009" comes before "0010".
int tri_no_parc(const void* a, const void* b, const void*)
{
    const auto* x = static_cast<const CETriNoParc*>(a);
    const auto* y = static_cast<const CETriNoParc*>(b);
    if (x->commune != y->commune) return x->commune < y->commune ? -1 : 1;
    int c = std::strncmp(x->section, y->section, sizeof x->section);
    if (c == 0) c = std::strncmp(x->numero, y->numero, sizeof x->numero);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// --- Block chains.

void* bloc_chaine_ajoute(void** tete, size_t nombre, size_t taille)
{
    if (!tete) return nullptr;
    const size_t entete = 2 * sizeof(void*);
    // Refuses sizes whose product plus header would overflow size_t.
    if (taille != 0 && nombre > (std::numeric_limits<size_t>::max() - entete) / taille) return nullptr;
    // Zeroed memory also gives the new block a null next link, which ends the chain.
    void** b = static_cast<void**>(std::calloc(1, entete + nombre * taille));
    if (!b) return nullptr;
    if (!*tete) {
        *tete = b;
        b[0] = b;
    } else {
        void** premier = static_cast<void**>(*tete);
        void** dernier = static_cast<void**>(premier[0]);
        dernier[1] = b;
        premier[0] = b;
    }
    return b;
}

void bloc_chaine_libere(void* premier)
{
    auto** b = static_cast<void**>(premier);
    while (b) {
        // The link must be read before the block holding it is freed.
        auto** suivant = static_cast<void**>(b[1]);
        std::free(b);
        b = suivant;
    }
}
