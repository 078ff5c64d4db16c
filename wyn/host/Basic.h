// The BASIC function table and its dispatcher: the rows, the sorted index
// and its search, the call context through which handlers read their input
// and write their output in the caller's byte order, and the entries the
// BASIC runtime and other callers reach.
//   Byte order: with ordre_basic 1 the 16- and 32-bit numbers exchanged
//   with the caller are big-endian (the BASIC order), else native.
//   Type letters of b2c_lit_arg and b2c_ecrit_res: 'S' or 's' text (blanks
//   dropped on input, padding with blanks on output), 'L' or 'l' a list
//   (its head converted: total length 16-bit, the bytes FE FE, then per
//   element a 16-bit result type and a 16-bit length counting its 4-byte
//   head), 'b' (or a type above 255, taken unsigned) raw bytes without
//   padding, any other type 0-255 raw bytes padded with that byte.
//   Threads: one call at a time; the context, the index and the pending
//   list are module-wide and unguarded.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/basic/b2c_partage.h"
#include "wyn/host/api.h"

// One row of the BASIC table.
struct b2c_fonc {
    const char* nom;          // as the BASIC program sends it
    std::uint8_t mode;        // 1: needs the CAD program
    int (*fonction)(int);     // takes the status, returns the new one
    char desc[64];
    // Touches files, folders, devices or processes: never called from a
    // style's user string (project data, possibly from outside).
    bool risque = false;
};

constexpr int nb_b2c_foncs = 282;
// Whether the row of that name (case ignored) in the table in service is
// flagged risque; false for a name without a row.
bool b2c_fonc_risque(const char* nom);
// The table, in table order, ended by a row whose name is "".
extern const b2c_fonc b2c_foncs[];

// The call context of the call under way.
struct b2c_contexte {
    const unsigned char* entree = nullptr;
    std::uint32_t lg_entree = 0;
    unsigned char* sortie = nullptr;
    std::uint32_t cap_sortie = 0;
    std::uint8_t ordre_basic = 0;
    std::int32_t statut = 0;
    std::uint32_t erreur = 0;
    // A call through the session's shared block: the block (its output
    // length follows the writes) and its input beyond the first 256 bytes.
    b2c_partage* partage = nullptr;
    const unsigned char* entree_longue = nullptr;
    // Reading the list argument: the next element's offset in
    // b2c_liste_argument (0 not read yet, -1 refused or exhausted), the end
    // of the list and the bytes read.
    std::int32_t liste_position = 0;
    std::int32_t liste_fin = 0;
    std::int32_t liste_lus = 0;
};
extern b2c_contexte b2c_ctx;

// The pending list result that the handlers build and the copy of the list
// argument they read, both for one call (native order).
extern std::vector<unsigned char> b2c_liste_resultat;
extern std::vector<unsigned char> b2c_liste_argument;

// Builds the sorted index; the row count.
WYN_C int matb2c();
// Runs a function by name with b2c_ctx.statut; the new status. Unknown (or
// null) name: "Commande '%s'inconnue \n" through _print, error 8, status 0.
// A row needing the CAD program while mode_acad is 0: status 0, no call.
int b2c_appel(const char* nom);
// The row of a name (exact case, unsigned bytes) by the bisection of the
// dispatcher, or null; the comparisons made in *comparaisons.
const b2c_fonc* b2c_cherche(const char* nom, int* comparaisons = nullptr);
// The row at a place of the sorted index (0 the first), null beyond the
// last.
const b2c_fonc* b2c_trie(int i);
// Serves calls from another table (null: the plug-in's own); the index is
// rebuilt. For the tests' own handlers.
void b2c_table_installe(const b2c_fonc* table);

// The exported entries (the status through statut; the error code
// returned).
WYN_C int b2c_wynfunc(const char* nom, int* statut, const void* entree, int lg_entree,
                      void* sortie, int cap_sortie);
WYN_C int vb_wynfunc(const char* nom, int* statut, const char* entree, char* sortie);
WYN_C int c_wynfunc(const char* nom, int* statut, const void* entree, int lg_entree,
                    void* sortie, int cap_sortie);
// A non-null window becomes the BASIC runtime's window; 1.
WYN_C int Init_B2c(std::uintptr_t fenetre);

// Input bytes from offset decalage into dest (at most max); how many.
int b2c_lit_arg(void* dest, int max, int type, int decalage);
// Output bytes at offset decalage (at most lg); how many.
int b2c_ecrit_res(const void* src, int lg, int type, int decalage);
int b2c_swap16(std::uint16_t valeur);
unsigned b2c_swap32(std::uint32_t valeur);
// Releases the list argument's copy and writes the pending list (more than
// 5 bytes) as type 'l' at offset 0; 1.
int b2c_liste_retour();

// The shared handler of the rows whose subsystem is not in this build: one
// line, error 8, status 0.
int b2c_non_disponible(int statut);
// "RIEN": the status unchanged.
int RIEN(int statut);
