/*
 * Turns a value into a CSV field and text back into the fields of one record. The reader goes byte
 * by byte, either inside or outside double quotes, and moves pos past what it used, so a caller
 * loops until it answers false.
 */
#include "geomesure/commun/csv.h"

namespace geomesure {

std::string champCsv(const std::string& valeur, bool guillemets)
{
    if (!guillemets && valeur.find_first_of(";\"\r\n") == std::string::npos) return valeur;
    std::string champ = "\"";
    for (char c : valeur) {
        if (c == '"') champ += '"';
        champ += c;
    }
    return champ + '"';
}

namespace {

bool blanc(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool lisEnregistrementCsv(const std::string& text, std::size_t& pos,
                          std::vector<std::string>& champs)
{
    champs.clear();
    const std::size_t n = text.size();
    if (pos >= n || text[pos] == 26) return false;
    const std::size_t debut = pos;
    std::string champ;
    bool cite = false;       // inside double quotes
    bool aCite = false;      // the field was quoted: its blanks are its own
    auto termine = [&] {
        if (!aCite) {
            std::size_t d = 0, f = champ.size();
            while (d < f && blanc(champ[d])) ++d;
            while (f > d && blanc(champ[f - 1])) --f;
            champ = champ.substr(d, f - d);
        }
        champs.push_back(champ);
        champ.clear();
        aCite = false;
    };
    while (pos < n) {
        const char c = text[pos];
        if (cite) {
            ++pos;
            if (c == '\\' && pos < n && text[pos] == '"') {
                champ += "\\\"";
                ++pos;
            } else if (c == '"' && pos < n && text[pos] == '"') {
                champ += '"';
                ++pos;
            } else if (c == '"') {
                cite = false;
            } else {
                champ += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n' || c == 26) break;
        ++pos;
        if (c == ';') {
            termine();
        } else if (c == '"' && !aCite && champ.find_first_not_of(" \t") == std::string::npos) {
            // A double quote opens a quoted field only when nothing but blanks came before it; in
            // 5" it is an ordinary character.
            champ.clear();
            cite = aCite = true;
        } else if (!(aCite && blanc(c))) {
            // Blanks after the closing quote are dropped, other text is joined on: "a" b gives ab.
            champ += c;
        }
    }
    // No separator follows the last field, so it is closed here: a; gives a and an empty field.
    termine();
    // A blank line holds no field.
    if (champs.size() == 1 && champs[0].empty() && text.find('"', debut) >= pos) champs.clear();
    // CR, LF and CR LF each count as one line end. A byte 26 is not passed, so the next call
    // answers false on it.
    if (pos < n && text[pos] == '\r') ++pos;
    if (pos < n && text[pos] == '\n') ++pos;
    return true;
}

}  // namespace geomesure
