// cartolgn: the carto-line drawer, here its part that finds carto lines:
// the drawing scales, the current line and its compiled block, the work
// text, and the carto line table of its carto parameters (built by
// Wauload, looked up by trouve_tligne, trouve_ligne, trouve_ligne_user).
//   The table of a set of parameters is named "$L", the lower-case
//   hexadecimal of the low 32 bits of the parameters' registry number, and
//   '$'; its elements are CEDynamique (key NAME!USER upper-cased, value the
//   compiled block), numbered from 1.
#pragma once

#include <cstdint>
#include <string>

class CTbl;
class CWauElement;
class dialcarto;

class cartolgn {
public:
    // A drawer for the parameters (null: the screen parameters, when they
    // exist); its five scales start at their carto factor (0.1 without).
    explicit cartolgn(dialcarto* parametres = nullptr);
    virtual ~cartolgn();
    cartolgn(const cartolgn&) = delete;
    cartolgn& operator=(const cartolgn&) = delete;

    // Compiles a CARTO text into the table under NAME!USER: its index; 0
    // when the text does not compile; -1 when the key exists and remplace
    // is 0.
    int ajoute_tligne(const char* nom, const char* user, const char* texte, int remplace);
    // The index (1 or more) of the line under the first of the users
    // (comma-separated; "CARTO" when null or empty) that has it, made the
    // current line; 0 when none.
    int trouve_tligne(const char* nom, const char* users);
    // The element of that type and name in the parameters' loaded set; with
    // a key, the work text becomes that key's zone text.
    CWauElement* trouve_ligne(const char* nom, const char* cle, int type);
    CWauElement* trouve_ligne_user(const char* nom, const char* users);

    // The name of the carto line table of a set of parameters.
    static std::string nom_table(const dialcarto* parametres);

    dialcarto* parametres = nullptr;
    // Size, length, lateral, vertical and the fifth scale.
    double echelles[5] = {0.1, 0.1, 0.1, 0.1, 0.1};
    std::string nom_ligne;                       // the current line name
    std::string cle_ligne;                       // its key name
    const unsigned char* ligne = nullptr;        // the current compiled line
    char* texte_travail = nullptr;               // owned
};

// (Re)builds the carto line table of the drawer's parameters from their
// WAU and LGN tables and the built-in lines: the number of lines.
int Wauload(cartolgn* dessinateur);
