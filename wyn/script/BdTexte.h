// The texts of the BASIC database functions, read without a database: the
// command prefix of a record-set source, the parts of a field text, and
// the elements of the rowset XML form that saved record sets take.
//   Pure functions; no state.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// "T;" table, "C;" statement, "P;" stored query, "F;" saved file, "D;"
// table direct, any other letter unknown, when ';' is the second or third
// character (the prefix then taken off the source); else the whole text is
// the source, of unknown kind. The platform's command-type number.
int bd_type_commande(std::string& source);

// One part of a BDSETRAW text: a named field, or the field at its number.
struct bd_part {
    bool nomme = false;
    std::string nom;
    int numero = 0;
    std::string valeur;
};
// The parts of the text, cut at each "|" (a last part without its bar is
// left out), by the options: 4 a type piece up to the first ':' skipped,
// 2 "name=value", 8 the value's leading blanks and the part's trailing
// blanks removed.
std::vector<bd_part> bd_parts(const std::string& texte, int options);

// One start tag of the rowset XML: its name and attributes, entities
// decoded and the text made Windows-1252.
struct bd_balise {
    std::string nom;
    std::vector<std::pair<std::string, std::string>> attributs;
    const std::string* attribut(std::string_view n) const;
};
// The start tags of the text in order; false on a malformed tag or
// entity.
bool bd_balises(std::string_view x, std::vector<bd_balise>& out);
