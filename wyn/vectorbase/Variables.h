// The general variables of the plug-in (one block per process, the same
// for every drawing), the engines that set, list and read them by name,
// and the three save slots of the block.
//   Names are three characters (3D two); only those are compared, so
//   "TOLERANCE" is TOL. Storage kinds: byte (int8_t), flag (uint8_t 0/1),
//   short, int, double, texts of fixed capacity, 16-bit masks.
//   Shared with the drawing variables (wyn/channels/VariablesDessin.h):
//   AFF, COL, HCH, LIM, TEF live here, SBR is the drawing target's flag.
//   Values given to varmod_traite come with the host's result type (5001
//   real, 5003 short, 5010 long, 5005 text, 5006 entity name, 5007
//   selection set, 5019 nil) or -1 when they already have the variable's
//   storage form.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct liste_codee;

// A value given with its host result type (5019 nil, 5005 text, 5003 and
// 5010 integers, 5001 real ...) or -1 (already in the storage form of the
// value it goes to), as the engines read it.
struct ValeurTypee {
    int genre;
    const void* p;

    bool nil() const { return genre == 5019; }
    bool texte() const { return genre == 5005 && p; }
    bool entier() const { return (genre == 5003 || genre == 5010) && p; }
    bool reel() const { return genre == 5001 && p; }
    bool stockage() const { return genre == -1 && p; }
    const char* t() const { return p ? static_cast<const char*>(p) : ""; }
    // A text by integer conversion, an integer as it is, else the 16-bit
    // value.
    int32_t i() const;
    // A text by real conversion, an integer as it is, else the double.
    double r() const;
    // A text or an integer into out; a text or a real.
    bool litEntier(int32_t& out) const
    {
        if (!texte() && !entier()) return false;
        out = i();
        return true;
    }
    bool litReel(double& out) const
    {
        if (!texte() && !reel()) return false;
        out = r();
        return true;
    }
    template <class T>
    T brut() const
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};

struct VariablesGenerales {
    int8_t V3D = 0;          // 3D
    int8_t AFF = 0;
    int8_t AFI = 0;
    int8_t AID = 0;
    double ALI = 0;          // grads
    int16_t CDG = 1;
    uint8_t CEX = 0;
    int16_t COL = 7;
    uint8_t CPL = 0;
    int16_t CSS = 1;
    int8_t CTR = 0;
    char DIR[100] = "";
    int8_t ECF = 0;
    double FLM = 0.2;
    uint8_t HCH = 0;
    int16_t HFC = 0;
    int8_t HNC = 0;
    int8_t ITG = 0;
    int64_t JSL[2] = {0, 0}; // selection set name, {0, 0} none
    uint8_t LIM = 1;
    int8_t MRQ = 0;
    int16_t NBC = -1;
    int16_t NBR = 32767;
    char PLN[64] = "";
    char STY[30] = "";
    uint16_t TC3 = 0xFFFF;   // 0xFFFF all
    uint16_t TC4 = 0xFFFF;
    int8_t TEF = 0;
    char TLI[30] = "";
    double TOL = 0.0005;     // metres
    int32_t TOL_base = 5;    // TOL in base units
    int32_t TPC = 1024;
    int8_t TRA = 0;
    int32_t TRA_entier = 0;
    int8_t VCO = 1;
    int8_t VSL = 0;
    void* WAU = nullptr;     // a loaded set of style tables (kind 'X')
    char WSP[4] = "{!}";
    char XDS = '$';
    uint8_t XDT = 1;
    char ZON[30] = "";
    // The host's open-mode word: bit 1 makes the next save-complete
    // notification do nothing. Neither listed nor saved.
    int mode_ouverture = 0;
};
extern VariablesGenerales variables_generales;

// Sets one variable (1), or lists when the name holds "?" or "*" (1); 0
// unknown name, -2 a value of a kind the variable does not take (nothing
// changed).
int varmod_traite(const char* nom, int genre, const void* valeur);
// The value of a variable in valeur (at least 1000 bytes) and its result
// type; -5001 unknown or not in the families of masque (1 general, 2
// drawing, 4 read-only). "*" with a list pointer appends every variable of
// the mask as a pair (name . value), the list made when *liste is null,
// and answers -5001.
int varread_traite(const char* nom, void* valeur, liste_codee** liste, unsigned masque);

// Save slots 0, 1, 2: 1; any other slot 0. var_restaure of an unused slot:
// 0 (with a message and a beep for slots 0 and 2).
int var_sauve(int slot);
int var_restaure(int slot);

// A name as the engines take it into n (taille bytes): "?" read as "*",
// upper-cased. 1 when it asks for a listing (it holds "*"), and then the
// prefix of the lines to list (the name without its "*") in n.
int var_nom(char* n, size_t taille, const char* nom);

// The name of a colour -1..15 ("xor", "invisible", "rouge" ...), null
// for any other.
const char* couleur_nom(int couleur);
