/*
 * Sorts one line of a processing file into a RecodifLigne record without touching the drawing. The
 * line is trimmed, then tested in a fixed order: blank, comment, the three keywords, and last the
 * comma-separated fields of a recoding line. The parsing works on views into the caller's text,
 * but the strings put in the record are copies, so the record may outlive the line.
 */
#include "wyn/drafting/RecodageLecture.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

std::string_view rogne(std::string_view s)
{
    auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blanc(s.front())) s.remove_prefix(1);
    while (!s.empty() && blanc(s.back())) s.remove_suffix(1);
    return s;
}

// Only s is upper-cased for the comparison, so mot must be given in capitals.
bool commence(std::string_view s, std::string_view mot)
{
    if (s.size() < mot.size()) return false;
    for (size_t i = 0; i < mot.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != mot[i]) return false;
    return true;
}

// The text after the keyword and its comma ("" without one).
std::string apres_virgule(std::string_view s, size_t n)
{
    s.remove_prefix(n);
    s = rogne(s);
    if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    return std::string(rogne(s));
}

}  // namespace

RecodifLigne recodif_lit(std::string_view brute)
{
    RecodifLigne l;
    const std::string_view s = rogne(brute);
    if (s.empty()) return l;
    if (s.front() == '\'') {
        l.genre = RecodifLigne::Commentaire;
        return l;
    }
    if (commence(s, "BYRENAME")) {
        l.genre = RecodifLigne::Renomme;
        const std::string v = apres_virgule(s, 8);
        // A bare BYRENAME means 1, while "BYRENAME,0" gives 0, as does a value that is not a
        // number.
        l.renomme = v.empty() ? 1 : std::atoi(v.c_str());
        return l;
    }
    if (commence(s, "SSGET")) {
        l.texte = apres_virgule(s, 5);
        l.genre = l.texte.empty() ? RecodifLigne::SsgetFin : RecodifLigne::Ssget;
        return l;
    }
    if (commence(s, "PRINT")) {
        l.genre = RecodifLigne::Print;
        std::string_view t = s.substr(5);
        // Unlike the other keywords, the blanks after the comma are kept: "PRINT,  abc" yields "
        // abc".
        if (!t.empty() && t.front() == ',') t.remove_prefix(1);
        l.texte = std::string(t);
        return l;
    }
    std::vector<std::string> champs;
    size_t debut = 0;
    for (;;) {
        const size_t v = s.find(',', debut);
        // Empty fields count, so "L,,X" has three fields and an empty old name.
        champs.emplace_back(rogne(s.substr(debut, v == std::string_view::npos ? std::string_view::npos : v - debut)));
        if (v == std::string_view::npos) break;
        debut = v + 1;
    }
    if (champs.size() < 3) {
        l.genre = RecodifLigne::Ignoree;
        return l;
    }
    l.genre = RecodifLigne::Recodage;
    l.type = champs[0];
    for (char& c : l.type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    l.ancien = champs[1];
    l.nouveau = champs[2];
    return l;
}
