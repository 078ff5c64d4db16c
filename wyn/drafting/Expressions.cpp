// The entity test expressions and the number search (Messages.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/Messages.h"

namespace {

// kExpressionMax also sizes the stack copy in ut_entite_teste. kMotifMax is larger because
// motifTypes lengthens what was typed: one letter B becomes INSERT.
constexpr size_t kExpressionMax = 5000, kMotifMax = 10000;

// One pair of the selection filter: a group code and a text, or a 16-bit
// integer for the colour.
struct Paire {
    // valeur is read only when entier is true; otherwise texte holds the value.
    int16_t code;
    std::string texte;
    bool entier = false;
    int16_t valeur = 0;
};
using Paires = std::vector<Paire>;

// -4 is the group code under which a selection filter takes its operators, such as "<AND" and
// "AND>".
Paire logique(const char* mot)
{
    return Paire{-4, mot};
}

void ajoute(Paires& d, const Paires& s)
{
    d.insert(d.end(), s.begin(), s.end());
}

// Pairs between (-4 . ouvre) and (-4 . ferme).
Paires groupe(const char* ouvre, const Paires& dedans, const char* ferme)
{
    Paires g{logique(ouvre)};
    ajoute(g, dedans);
    g.push_back(logique(ferme));
    return g;
}

bool estOperateur(char c)
{
    return c == '|' || c == '&' || c == '^';
}

// The operands of a sequence joined by "&" made one operand.
Paires operande(const std::vector<Paires>& suite)
{
    // One operand needs no group. Several must be wrapped, or an OR or XOR around them would take
    // each as an operand of its own.
    if (suite.size() == 1) return suite[0];
    Paires dedans;
    for (const Paires& p : suite) ajoute(dedans, p);
    return groupe("<AND", dedans, "AND>");
}

// Characters that the host's wildcard match reads and the test does not.
std::string echappe(const std::string& alternative)
{
    std::string s;
    for (char c : alternative) {
        // The backquote makes the host read the next character literally: "A#1" becomes "A`#1",
        // where a bare # would match any digit.
        if (std::strchr("#@.[]`", c)) s += '`';
        s += c;
    }
    return s;
}

// Whether the text is a plain integer of at most 6 characters, sign included. A lone "-" is
// refused, and a pattern such as "1*" stays text.
bool entierEcrit(const std::string& s)
{
    size_t i = s[0] == '-' ? 1 : 0;
    if (i >= s.size() || s.size() > 6) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// One alternative as a pair (negated: excluded).
Paires alternative(int code, const std::string& a, bool negation)
{
    // An integer cannot carry the "~" prefix, so an excluded colour needs a NOT group: "7" gives
    // <NOT (62 . 7) NOT>, while an excluded layer MUR is simply (8 . "~MUR").
    if (code == 62 && entierEcrit(a)) {
        Paire p{static_cast<int16_t>(code), {}, true, static_cast<int16_t>(std::atoi(a.c_str()))};
        return negation ? groupe("<NOT", {p}, "NOT>") : Paires{p};
    }
    return {Paire{static_cast<int16_t>(code), (negation ? "~" : "") + echappe(a)}};
}

// A term's pairs: the alternatives read as the test reads them (the first
// that matches decides, "~" anywhere in it excludes, "*" ends it).
bool paresTerme(Paires& d, int code, const char* motif)
{
    // An empty pattern succeeds without adding a pair, so it puts no condition in the filter.
    if (!motif || !*motif) return true;
    if (std::strlen(motif) > kMotifMax) return false;
    struct Alt {
        std::string texte;
        bool negation;
    };
    std::vector<Alt> alts;
    for (const char* a = motif;;) {
        const char* fin = std::strchr(a, ',');
        if (!fin) fin = a + std::strlen(a);
        Alt x{{}, false};
        for (const char* p = a; p < fin; ++p) {
            if (*p == '~') {
                // Each "~" flips the sense, so two of them cancel out.
                x.negation = !x.negation;
                continue;
            }
            x.texte += *p;
            // What follows the star is dropped: "AB*C" is kept as "AB*".
            if (*p == '*') break;
        }
        alts.push_back(std::move(x));
        if (!*fin) break;
        a = fin + 1;
    }
    std::vector<Paires> positifs;
    Paires exclues;
    for (const Alt& a : alts) {
        // An empty alternative matches no text of a term that is read.
        if (a.texte.empty()) continue;
        if (a.negation) {
            ajoute(exclues, alternative(code, a.texte, true));
            continue;
        }
        // Exclusions bind only the alternatives written after them, which keeps the first-match
        // rule in a filter that has no order. "A*,~B1,B*" gives A* alone, or ~B1 together with B*.
        // An exclusion after the last positive alternative has no effect.
        Paires g = exclues;
        ajoute(g, alternative(code, a.texte, false));
        positifs.push_back(std::move(g));
    }
    Paires dedans;
    if (positifs.empty()) {
        // Only exclusions: the test never holds.
        dedans.push_back(Paire{static_cast<int16_t>(code), "~*"});
    } else if (positifs.size() == 1) {
        dedans = positifs[0];
    } else {
        Paires ou;
        for (const Paires& g : positifs) ajoute(ou, g.size() == 1 ? g : groupe("<AND", g, "AND>"));
        dedans = groupe("<OR", ou, "OR>");
    }
    // Even a single pair is wrapped, so that a term always counts as one operand when evalue puts
    // it in an OR or XOR.
    ajoute(d, groupe("<AND", dedans, "AND>"));
    return true;
}

// The pairs must go in in order, as only their position says which operator group they belong to.
void verseListe(liste_codee* l, const Paires& paires)
{
    for (const Paire& p : paires) {
        const int16_t code = p.code;
        if (p.entier) liste_paire(l, cad::RTSHORT, &code, cad::RTSHORT, &p.valeur);
        else liste_paire(l, cad::RTSHORT, &code, cad::RTSTR, p.texte.c_str());
    }
}

// The pattern of the types of an E value; -3 for a letter outside the
// table.
int motifTypes(const char* v, const char* fin, std::string& motif)
{
    struct Lettre {
        char c;
        int8_t type;
        const char* nom;
    };
    static const Lettre kLettres[] = {
        {'3', T_3DFACE, "3DFACE"}, {'F', T_3DFACE, "3DFACE"}, {'A', T_ARC, "ARC"},       {'B', T_INSERT, "INSERT"},
        {'I', T_INSERT, "INSERT"}, {'C', T_CIRCLE, "CIRCLE"}, {'L', T_LINE, "LINE"},     {'O', T_POINT, "POINT"},
        {'P', T_POLYLINE, "POLYLINE"}, {'S', T_SEQEND, "SEQEND"}, {'T', T_TEXT, "TEXT"}, {'V', T_VERTEX, "VERTEX"},
    };
    // How each type was added: bit 1 included, bit 2 excluded.
    unsigned char vus[32] = {};
    bool exclu = false, inclus = false;
    motif.clear();
    // "~" holds for all letters up to the next comma: "~LC,T" becomes "~LINE,~CIRCLE,TEXT".
    for (const char* p = v; p < fin; ++p) {
        if (*p == '~') {
            exclu = true;
            continue;
        }
        if (*p == ',') {
            exclu = false;
            continue;
        }
        if (*p == '*') {
            motif += '*';
            continue;
        }
        const Lettre* l = nullptr;
        for (const Lettre& x : kLettres)
            if (x.c == *p) l = &x;
        if (!l) return -3;
        const unsigned char bit = exclu ? 2 : 1;
        if (vus[l->type] & bit) continue;
        vus[l->type] |= bit;
        if (exclu) motif += '~';
        else inclus = true;
        motif += l->nom;
        motif += ',';
    }
    if (!motif.empty() && motif.back() == ',') motif.pop_back();
    // With exclusions alone no type would ever match, so a final star lets the others through:
    // "~L" becomes "~LINE,*".
    if (!inclus) motif += ",*";
    return 0;
}

// A term's truth on the record; its pairs into filtre when asked.
int terme(_UENT* r, char cle, const char* v, const char* fin, Paires* filtre)
{
    int code;
    switch (cle) {
    case 'B': code = 2; break;
    case 'C': code = 62; break;
    case 'E': code = 0; break;
    case 'P': code = 8; break;
    case 'S': code = 7; break;
    case 'T': code = 6; break;
    default: return -4;
    }
    std::string motif(v, fin);
    if (cle == 'E' && motifTypes(v, fin, motif) < 0) return -3;
    if (motif.size() > kMotifMax) return -2;
    const void* lu = e_read(r, code);
    std::string valeur;
    // Results below 3 are not used as addresses; the value then stays empty.
    if (reinterpret_cast<uintptr_t>(lu) >= 3) {
        // The colour is a 16-bit integer. Written out as text, it goes through the same pattern
        // test as the names.
        if (code == 62) {
            int16_t c;
            std::memcpy(&c, lu, 2);
            valeur = std::to_string(c);
        } else {
            valeur = static_cast<const char*>(lu);
        }
    }
    if (filtre && !paresTerme(*filtre, code, motif.c_str())) return -2;
    // An empty value matches only an empty pattern, and the reverse: "T=" holds for a record that
    // gives no linetype.
    if (valeur.empty()) return motif.empty() ? 1 : 0;
    if (motif.empty()) return 0;
    return STR::Teste_ASCII(valeur.c_str(), motif.c_str(), nullptr) ? 1 : 0;
}

// The expression [debut, fin); the operands of its filter (joined by "&")
// into suite when asked.
int evalue(_UENT* r, const char* debut, const char* fin, int profondeur, std::vector<Paires>* suite)
{
    int acc = 0;
    char op = 0;
    const char* p = debut;
    for (;;) {
        int res;
        Paires item;
        if (p < fin && *p == '(') {
            int n = 0;
            const char* q = p;
            for (; q < fin; ++q) {
                if (*q == '(') ++n;
                else if (*q == ')' && --n == 0) break;
            }
            if (q >= fin) return -1;
            std::vector<Paires> dedans;
            res = evalue(r, p + 1, q, profondeur + 1, suite ? &dedans : nullptr);
            if (res < 0) return res;
            p = q + 1;
            if (p < fin && !estOperateur(*p)) return -2;
            if (suite) {
                Paires o = operande(dedans);
                // The parenthesis must end up as a single operand; one that is already a lone OR
                // group is used as it is.
                item = !o.empty() && o[0].code == -4 && o[0].texte == "<OR" && dedans.size() == 1
                           ? o
                           : groupe("<OR", o, "OR>");
            }
        } else {
            const char* q = p;
            while (q < fin && !estOperateur(*q)) ++q;
            for (const char* c = p; c < q; ++c)
                if (*c == '(' || *c == ')') return -1;
            const void* e = std::memchr(p, '=', static_cast<size_t>(q - p));
            const char* egal = static_cast<const char*>(e);
            // The key is the one letter before the first "="; later ones belong to the pattern, so
            // "P=A=B" tests for the layer "A=B".
            if (!egal || egal == p) return -2;
            res = terme(r, egal[-1], egal + 1, q, suite ? &item : nullptr);
            if (res < 0) return res;
            p = q;
        }
        // For the first operand op is 0 and acc is 0, so the OR simply takes its result.
        if (op == '^') acc ^= res;
        else if (op == '&') acc &= res;
        else acc |= res;
        if (suite) {
            // Operands joined by "&" are just lined up, as a filter list is an implicit AND. "|"
            // and "^" fold all that came before into their left operand: a&b^c becomes <XOR <AND a
            // b AND> c XOR>, which matches the left-to-right evaluation.
            if (suite->empty() || op == '&' || op == 0) {
                if (!item.empty()) suite->push_back(std::move(item));
            } else if (!item.empty()) {
                Paires deux = operande(*suite);
                ajoute(deux, item);
                *suite = {op == '|' ? groupe("<OR", deux, "OR>") : groupe("<XOR", deux, "XOR>")};
            }
        }
        if ((op == '|' && acc) || (op == '&' && !acc)) return acc;
        if (p >= fin) return acc;
        op = *p++;
        if ((op == '&' && !acc) || (op == '|' && acc)) return acc;
    }
}

}  // namespace

// Returns 0 only when the pattern exceeds kMotifMax. With a null filter the pattern is checked and
// nothing is written.
int filtre_ajoute_terme(liste_codee* filtre, int code, const char* motif)
{
    Paires p;
    if (!paresTerme(p, code, motif)) return 0;
    if (filtre) verseListe(filtre, p);
    return 1;
}

// Expects key letters in capitals, as terme knows no others; ut_entite_teste prepares the text
// that way.
int teste_expression(_UENT* r, const char* expression, int profondeur, liste_codee* filtre)
{
    if (!expression) return -2;
    const size_t n = std::strlen(expression);
    if (n == 0 || n > kExpressionMax) return -2;
    std::vector<Paires> suite;
    const int res = evalue(r, expression, expression + n, profondeur, filtre ? &suite : nullptr);
    // Written only after the whole evaluation succeeded, so an error leaves the caller's list
    // untouched.
    if (filtre && res >= 0)
        for (const Paires& p : suite) verseListe(filtre, p);
    return res;
}

int ut_entite_teste(_UENT* r, const char* expression, liste_codee* filtre)
{
    if (!rec_type(r, 124)) return -5;
    if (!expression || std::strlen(expression) > kExpressionMax) return -2;
    // The work is done on a copy, leaving the caller's text as it was. The length check above
    // guarantees that snprintf cuts nothing.
    char copie[kExpressionMax + 1];
    std::snprintf(copie, sizeof copie, "%s", expression);
    STR::Majuscules(copie);
    STR::Espace_tous(copie);
    return teste_expression(r, copie, 0, filtre);
}

// Finds a run of digits, signs and points, and returns its start once it holds a point and is at
// least 4 characters long: "N12.50 m" gives "12.50 m". A shorter run, or one without a point,
// counts only at the very end of the text: "LOT 12" gives "12", but "12 LOT" gives null.
const char* ut_cherche_nombre(const char* texte)
{
    if (!texte) return nullptr;
    const char* debut = nullptr;
    bool point = false;
    for (const char* p = texte;; ++p) {
        // The test on *p comes first because strchr also finds the terminating zero.
        const bool dans = *p && std::strchr(".-+0123456789", *p);
        if (!dans) {
            if (!*p) return debut;
            debut = nullptr;
            continue;
        }
        if (!debut) {
            debut = p;
            point = false;
        }
        if (*p == '.') point = true;
        if (point && p - debut >= 3) return debut;
    }
}
