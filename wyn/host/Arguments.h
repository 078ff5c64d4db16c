// The arguments of a LISP call, fetched one at a time, and the results,
// given at once or gathered in a pending list that the dispatcher returns.
//   arg_suivant flattens the argument list: list brackets are skipped, a
//   selection set is delivered as its entities from the last to the first
//   (with the status-bar meter when a progress label is set), strings
//   arrive narrowed (Windows-1252). A value given by arg_suivant is valid
//   until the next fetch.
//   Null entity names: an all-zero name returned gets all ones as its
//   second word; an argument whose second word is 0 and whose first has
//   all ones in its upper half is read as the null name.
//   Coded integer pairs: a node of code 13 whose z lies strictly between
//   -110000 and -90000 is delivered as the code (int)(-z - 100000) with its
//   x and y truncated to 32-bit integers stored as 64-bit integers (in a
//   node of the module: the argument list is not changed).
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "wyn/host/Services.h"

using cad::ResBuf;

struct curseur_args {
    ResBuf* tete = nullptr;              // current node, null at the end
    int32_t index_ss = -10;              // entities of the set still to give; <= -1 none
    const char16_t* progression = nullptr;  // label of the meter, null: none
    cad::AdsName ss = {0, 0};            // set being walked
    int32_t longueur_ss = 0;
};

extern curseur_args arg_curseur;
extern curseur_args arg_sauvegardes[10];
// Arguments fetched in this call.
extern int arg_nb;
// Label of the selection meter (set by a handler before its fetches).
void arg_progression(const char16_t* label);

// Result type of the next argument, out on its value; RTNIL and null at
// the end. RTENAME with out on an entity name for each entity of a set.
int arg_suivant(void** out);
// Only entity names (sets expanded); RTNIL at the end.
int arg_suivant_entite(cad::AdsName nom);
// Slots 0 to 9: 1, or 0 for another slot.
int arg_sauve(int slot);
int arg_restaure(int slot);

// The look-ahead of optional arguments: the argument fetched last given
// back, so that the next fetch reads it again (the cursor and the count as
// they were before that fetch; the save slots are left alone).
void arg_rends();

// One fetched argument: its result type and value.
struct arg_valeur {
    int type = cad::RTNIL;
    void* v = nullptr;
    bool texte() const { return type == cad::RTSTR && v; }
    bool court() const { return type == cad::RTSHORT && v; }
    bool entier() const { return (type == cad::RTSHORT || type == cad::RTLONG) && v; }
    bool reel() const { return type == cad::RTREAL && v; }
    bool point() const { return (type == cad::RTPOINT || type == cad::RT3DPOINT) && v; }
    bool nombre() const { return reel() || entier(); }
    int16_t s() const { return *static_cast<const int16_t*>(v); }
    int32_t i() const { return type == cad::RTSHORT ? s() : *static_cast<const int32_t*>(v); }
    double r() const { return *static_cast<const double*>(v); }
    double n() const { return reel() ? r() : i(); }
    const char* t() const { return static_cast<const char*>(v); }
};

// The next argument into a (any view with members type and v).
template <class A = arg_valeur>
A arg_lu()
{
    A a;
    a.type = arg_suivant(&a.v);
    return a;
}

// The next argument into a when test takes it; otherwise it is given back
// for the next fetch.
template <class A, class Test>
bool arg_prend(A& a, Test test)
{
    a = arg_lu<A>();
    if (test(a)) return true;
    arg_rends();
    return false;
}
// Where a node's value lies for its code: a string narrowed in place, a
// binary chunk in a static buffer (16-bit length, at most 195 bytes), any
// other value where it is. Null for a null value.
void* uval_rbval(int code, void* valeur);
// Start and end of a call: the cursor on the arguments, every slot on it.
void arg_debut(ResBuf* args);
void arg_fin();

// The pending result list (null until a handler adds to it).
extern liste_codee* res_pendante;
int res_ajoute(int code, const void* valeur);
int res_paire(int code1, const void* valeur1, int code2, const void* valeur2);
int res_ajoute_entite(_UENT* entite);
int res_ajoute_entite_s(_UENT* entite);
// Returns the pending list with its brackets balanced and frees it; 1.
int ret_pendante();
// Frees a pending list left by an earlier call.
void res_pendante_libere();

// Immediate results; 1.
int ret_liste(const ResBuf* chaine);
int ret_name(cad::AdsName nom, int type);
int ret_objid(cad::ObjectId id);
