/*
 * Applies a list of words and replacements to a text, one list line after another. remplace_serie
 * cuts the list into lines, lit_ligne_mots splits each one, and remplaceBorne rebuilds the text
 * with the word replaced. Each word works on the result of the ones before it, so the order of the
 * list matters and a later word can match text put in by an earlier one.
 */
#include "tools/tavikpad/MotsRemplace.h"

#include <algorithm>
#include <array>

#include "platform/sys/encoding.h"

namespace tavikpad {

namespace {

constexpr std::size_t kLigneMax = 20000 - 1;  // what a read of 20,000 bytes takes

std::string_view sansBlancs(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

const std::array<unsigned char, 256>& majuscules()
{
    // Filled on the first call, so each comparison afterwards is a table lookup.
    static const std::array<unsigned char, 256> t = [] {
        std::array<unsigned char, 256> a{};
        for (int c = 0; c < 256; ++c) a[c] = sys::upperCp1252(static_cast<unsigned char>(c));
        return a;
    }();
    return t;
}

// The first place of mot at or after from, case ignored; npos when none.
std::size_t trouveSansCasse(std::string_view texte, std::string_view mot, std::size_t from)
{
    const auto& m = majuscules();
    if (mot.empty() || texte.size() < mot.size()) return std::string_view::npos;
    // The cast keeps the index within 0 to 255 where char is signed.
    const unsigned char a = m[static_cast<unsigned char>(mot[0])];
    for (std::size_t i = from; i + mot.size() <= texte.size(); ++i) {
        if (m[static_cast<unsigned char>(texte[i])] != a) continue;
        std::size_t k = 1;
        while (k < mot.size() && m[static_cast<unsigned char>(texte[i + k])] == m[static_cast<unsigned char>(mot[k])]) ++k;
        if (k == mot.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// With "!" as separator, "abc! def " gives "def", but "abc! def !note" gives " def " with its
// blanks; the word is never trimmed. On false, out is left as it was.
bool lit_ligne_mots(std::string_view ligne, char separateur, MotRemplace& out)
{
    const std::size_t s = ligne.find(separateur);
    if (s == std::string_view::npos || s == 0) return false;
    std::string_view reste = ligne.substr(s + 1);
    reste = reste.substr(0, reste.find_first_of("\r\n"));
    const std::size_t encore = reste.find(separateur);
    out.mot.assign(ligne.substr(0, s));
    out.remplacement.assign(encore != std::string_view::npos ? reste.substr(0, encore) : sansBlancs(reste));
    return true;
}

namespace {

// remplace_tout, giving up (npos, texte unchanged) when the result would
// be longer than tailleMax.
std::size_t remplaceBorne(std::string& texte, std::string_view mot, std::string_view par, bool casse,
                          std::size_t tailleMax)
{
    if (mot.empty()) return 0;
    auto cherche = [&](std::string_view t, std::size_t from) {
        return casse ? t.find(mot, from) : trouveSansCasse(t, mot, from);
    };
    std::size_t at = cherche(texte, 0);
    if (at == std::string::npos) return 0;
    std::string sortie;
    sortie.reserve(texte.size());
    std::size_t depuis = 0, n = 0;
    while (at != std::string::npos) {
        // The length if this were the last replacement: for "X" to "YY" in "aXbX", first 0 + 1 + 2
        // + 2 = 5. Testing before appending leaves texte untouched on giving up.
        if (sortie.size() + (at - depuis) + par.size() + (texte.size() - at - mot.size()) > tailleMax)
            return std::string::npos;
        sortie.append(texte, depuis, at - depuis);
        sortie.append(par);
        depuis = at + mot.size();
        ++n;
        // The search goes on in the original text after the word, so replacing "a" by "aa" ends:
        // "aba" becomes "aabaa".
        at = cherche(texte, depuis);
    }
    sortie.append(texte, depuis, std::string::npos);
    texte.swap(sortie);
    return n;
}

}  // namespace

std::size_t remplace_tout(std::string& texte, std::string_view mot, std::string_view par, bool casse)
{
    // No length exceeds npos, so this call does not give up.
    return remplaceBorne(texte, mot, par, casse, std::string::npos);
}

int remplace_serie(std::string& texte, std::string_view fichier, char separateur, bool casse, bool videPermis,
                   std::size_t tailleMax)
{
    std::string avant = texte;
    int appliques = 0;
    std::size_t debut = 0;
    while (debut < fichier.size()) {
        // A read of at most 20,000 bytes, up to and with its line feed.
        std::size_t fin = fichier.find('\n', debut);
        fin = fin == std::string_view::npos ? fichier.size() : fin + 1;
        fin = std::min(fin, debut + kLigneMax);
        MotRemplace m;
        // The exact-case test comes first even when casse is false: "Foo" leaves "foo" alone, yet
        // changes both words of "Foo foo".
        if (lit_ligne_mots(fichier.substr(debut, fin - debut), separateur, m) &&
            (!m.remplacement.empty() || videPermis) && texte.find(m.mot) != std::string::npos) {
            const std::size_t n = remplaceBorne(texte, m.mot, m.remplacement, casse, tailleMax);
            if (n == std::string::npos) {
                // Earlier words may already have changed texte, so the copy made at the start is
                // put back.
                texte.swap(avant);
                return -1;
            }
            if (n > 0) ++appliques;
        }
        debut = fin;
    }
    return appliques;
}

}  // namespace tavikpad
