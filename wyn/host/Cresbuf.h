// Result-buffer chains: the node helpers and Cresbuf, the chain builder.
//   A node's value follows the result type of its code (dxf_code_type):
//   a string is a wide copy, kept inside the node itself when it needs
//   fewer than 15 bytes (at most 6 characters), else in a host buffer; a
//   binary chunk (5830) is a length and a host buffer; other values sit in
//   the node.
//   Nodes are recycled through one pool shared by every builder: an
//   emptied builder gives back its last 51 nodes (the others go to the
//   host), and the pool is released when the last builder goes.
//   Threads: the host's main thread only (the pool is not locked).
#pragma once

#include <cstdint>

#include "platform/cad/ResBuf.h"

using cad::ResBuf;

constexpr int16_t RTBINAIRE = 5830;  // binary chunk of a coded list

void rb_init(ResBuf* rb);
void rb_set_real(ResBuf* rb, int16_t code, double v);
void rb_set_point(ResBuf* rb, int16_t code, const double p[3]);
void rb_set_int(ResBuf* rb, int16_t code, int32_t v);
void rb_set_long(ResBuf* rb, int16_t code, int32_t v);
void rb_set_short(ResBuf* rb, int16_t code, int16_t v);
void rb_set_name(ResBuf* rb, int16_t code, const cad::AdsName v);
void rb_set_str(ResBuf* rb, int16_t code, const char* texte);
// longueur 0: the whole text.
void rb_set_wstr(ResBuf* rb, int16_t code, const char16_t* texte, int longueur = 0);
// Frees the old value, then copies the bytes; a size below 1 is reported
// and gives 16 bytes.
void allocBinfrom(ResBuf* rb, int16_t code, const void* octets, int taille);
// Frees a string or binary value (liberer: the buffer too).
void rb_libere_valeur(ResBuf* rb, bool liberer = true);
// This node takes a copy of the other's code and value; they share nothing.
void rb_copie_valeur(ResBuf* rb, const ResBuf* source);
// Flags: 4 short form, else long; 1 through _print, 2 to the console.
int rb_imprime(ResBuf* rb, int flags);
// Whether a node's string lies inside the node.
bool rb_chaine_interne(const ResBuf* rb);

class Cresbuf {
public:
    explicit Cresbuf(int option = 0);
    virtual ~Cresbuf();
    Cresbuf(const Cresbuf&) = delete;
    Cresbuf& operator=(const Cresbuf&) = delete;

    ResBuf* AddReal(int16_t code, const double* v);
    ResBuf* AddPoint(int16_t code, const double* p);
    ResBuf* AddLong(int16_t code, const int32_t* v);
    ResBuf* AddShort(int16_t code, const int16_t* v);
    ResBuf* AddStr(int16_t code, const char* texte);
    ResBuf* AddWStr(int16_t code, const char16_t* texte);
    ResBuf* AddName(int16_t code, const cad::AdsName nom);
    ResBuf* AddBin(int16_t code, const void* octets, int taille);
    ResBuf* AddVide(int16_t code);
    // A copy of one node, the new tail.
    ResBuf* AddRb(const ResBuf* rb);
    // Copies of the first n nodes (all for 0 or above 1,000,000); the count.
    int AddCopie(const ResBuf* chaine, int n = 0);
    int AddCopie(const Cresbuf& autre) { return AddCopie(autre.head, 0); }
    // Empties, then copies the other's chain.
    int Copie(const Cresbuf& autre);
    // The chain itself, not copied: the builder no longer owns its nodes,
    // and emptying it only unlinks them.
    int Attache(ResBuf* chaine);
    int Remplace(ResBuf* chaine);
    // A new node after apres (the head when null) with a copy of modele's
    // value (empty when null).
    ResBuf* InsereCopie(ResBuf* apres, const ResBuf* modele);
    // Copies of another builder's chain after a node; the last inserted.
    ResBuf* InsereCopies(ResBuf* apres, const Cresbuf& autre);
    // A foreign chain after a node, not copied (owner 0).
    ResBuf* InsereChaine(ResBuf* apres, ResBuf* chaine);
    ResBuf* GetAt(int index) const;
    // Unlinks and frees the node; null for a null node or one not here.
    ResBuf* Retire(ResBuf* rb);
    // n nodes (all for n <= 0) from the node (the tail when null) to the
    // end removed; the node before them.
    ResBuf* RetireFin(ResBuf* depuis, int n = 0);
    ResBuf* Cherche(int16_t code, ResBuf* depuis = nullptr) const;
    int Recompte(int n = -1);
    void Vide();
    int Imprime(int flags) const;

    ResBuf* head = nullptr;
    ResBuf* tail = nullptr;
    int32_t count = 0;
    int32_t owner = 1;
    int32_t option = 0;

    // The pool (for tests and benchmarks): free nodes, live builders, and
    // the nodes ever taken from or given back to the host.
    static int pool_libres();
    static int pool_builders();
    static long pool_pris_hote();
    static long pool_rendus_hote();

private:
    ResBuf* prend(ResBuf* suivant);
    void rend(ResBuf* rb);
    ResBuf* ajoute(ResBuf* rb);
};
