// What the handlers of the vector base's LISP rows share: the argument
// reader with its one-argument look-ahead, and group-code values checked
// against their code's type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct _UENT;
struct liste_codee;

namespace vclisp {

// Reads the running call's arguments. An optional argument that is absent
// or of another type takes its default, and the value found there is given
// back (arg_rends) to be read again as the next argument.
struct Args {
    int type = 0;            // result type of the argument read last
    void* valeur = nullptr;  // its value (null at the end)

    int suivant();
    void rends();
    bool estEntier() const;
    int entierLu() const;
    bool estFin() const;
    // Required arguments: false when of another type.
    bool entier(int& n);
    bool reel(double& d);     // an integer is taken as a real
    bool texte(std::string& t);
    // Optional ones.
    int optEntier(int defaut);
    double optReel(double defaut);
    bool optTexte(std::string& t);
    // The selection filter of the walks: an integer or a real, truncated.
    int optFiltre(int defaut);
    // A layer or application by the rule of vc_arg_couche; null after the
    // report.
    void* couche(int attendu);
    // The same, or none (r null) for nil or the null name; false after the
    // report.
    bool optCouche(int attendu, void*& r);
    // A 2D point (z 0) or a 3D one; false when of another type.
    bool point(double p[3]);
    // An entity record of a kind between premier and dernier named by a
    // records handle; null (nothing reported) for anything else.
    _UENT* record(int premier, int dernier);
    // The wrong-argument report; its result.
    int mauvais();
};

// Whether a LISP value of that result type fits the code's type.
bool typeConvient(int code, int type);

// A value read for a code, held in the form of the code's type.
struct Valeur {
    int code;
    union {
        double reels[3];
        int16_t court;
        int32_t entier;
        int64_t nom[2];
    } u{};
    std::string texte;
    bool est_texte = false;

    Valeur(int code, int type, const void* valeur);
    // Writers may rework a text in place.
    void* adresse() { return est_texte ? static_cast<void*>(texte.data()) : &u; }
};

// The next argument as a value of the code's type; none when it does not
// fit.
std::optional<Valeur> valeurDe(Args& a, int code);
// A group code, then a value of its type; none when either is wrong.
std::optional<Valeur> codeEtValeur(Args& a);

}  // namespace vclisp

// The engines of S_VCREN and S_VCPLANS.
int vc_renomme(void* record, const char* texte);
liste_codee* va_plans(void* record);
