// Coded-value lists (liste_codee) and entity handles (ent_handle).
//   A list is a chain of buffers (records of kind 253) whose data areas
//   hold the elements packed one after another; an element has the host's
//   result-buffer layout (next at 0, code at 8, value at 16), so a list's
//   element chain is a result-buffer chain as it is. Strings are kept wide
//   inside the element, binary chunks (5830) after their length and
//   pointer. Elements start on 8-byte boundaries. Appending never moves an
//   element: addresses stay valid for the list's life.
//   An empty buffer shows one end element (code -1000); the first element
//   appended takes its place. Walks (liste_parcourt ...) skip end elements.
//   LISTE_BASIC (-1) given as a list appends to the BASIC call's result
//   list instead.
//   Handles: word 1 holds the record's type (kind below 10) in byte 0 and
//   its kind in byte 1; word 2 the record's number in the handle registry
//   (never its address), or a shortcut 1-4 of the current project, -1 an
//   ended walk. A number that names no live record validates as 0.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cad/ResBuf.h"

struct _UENT;
struct Projet;

#pragma pack(push, 1)
struct liste_codee {
    uint8_t genre;            // 253
    uint8_t marque;           // 254
    liste_codee* suivant;     // next buffer
    liste_codee* courant;     // first buffer: the buffer receiving elements
    int32_t capacite;         // first buffer: data size of new buffers
    int32_t libre;            // bytes free in this buffer
    int32_t ouvertes;         // first buffer: RTLB appended
    int32_t elements;         // first buffer: elements appended
    cad::ResBuf* dernier;     // last element of this buffer
    char* position;           // where the next element goes
    cad::ResBuf* premier;     // first element of the list
    int64_t reserve;
};
#pragma pack(pop)
static_assert(offsetof(liste_codee, suivant) == 2 && offsetof(liste_codee, courant) == 10 &&
              offsetof(liste_codee, capacite) == 18 && offsetof(liste_codee, libre) == 22 &&
              offsetof(liste_codee, ouvertes) == 26 && offsetof(liste_codee, elements) == 30 &&
              offsetof(liste_codee, dernier) == 34 && offsetof(liste_codee, position) == 42 &&
              offsetof(liste_codee, premier) == 50 && offsetof(liste_codee, reserve) == 58 &&
              sizeof(liste_codee) == 66);

#define LISTE_BASIC (reinterpret_cast<liste_codee*>(intptr_t(-1)))
constexpr int16_t CODE_FIN_LISTE = -1000;

liste_codee* liste_new(int capacite);
// The number of buffers freed; 0 for anything but a live list.
int liste_free(liste_codee* liste);
// Appends (code, value). type 0: type and size from dxf_code_type; 5005: a
// narrow text widened (null: ""); 5830: a 16-bit length then the bytes (a
// chunk beyond 234 bytes is cut and its length word set to 234). The
// result type, 0 when refused or out of memory.
int liste_ajoute(liste_codee* liste, int code, const void* valeur, int type, int taille);
int liste_ajoute_w(liste_codee* liste, int code, const char16_t* texte);
liste_codee* liste_paire(liste_codee* liste, int code, const void* valeur, int type, const void* valeur2);
int liste_ajoute_long(liste_codee* liste, int code, const void* valeur, const char* texte);
using liste_rappel = int (*)(int code, void* valeur, int type, void* contexte);
int liste_parcourt(liste_codee* liste, liste_rappel rappel, void* contexte = nullptr);
int liste_imp(liste_codee* liste);
// Every element of source appended to cible (made with source's capacity
// when cible is not a list; LISTE_BASIC the BASIC result list).
int liste_xdata(liste_codee*& cible, liste_codee* source);
void* liste_nieme(cad::ResBuf* element, int n);
// The first element (an end element for an empty list) and the count.
cad::ResBuf* liste_tete(const liste_codee* liste);
int liste_compte(const liste_codee* liste);

// Handles.
using ent_handle = int64_t[2];
void eh_pose(ent_handle h, const void* record);
int eh_maj(ent_handle h);
int eh_maj_courant(ent_handle h);
// A shortcut 1-4 in the handle's second word resolved against the current
// project (its layers, current application, integration application,
// layer "_FACES") and refreshed: 1, or 1 when there is nothing to resolve;
// 0 with a message naming the project when there is nothing there.
int eh_appli_resout(ent_handle h);
int eh_est_vide(const ent_handle h);
int eh_valide(ent_handle h);
// 0 null / empty / plug-in not ready; -2 a vertex name (both words carry
// bit 63), -3 a special name (word 2 = 2^63), -1 not a record handle
// (a host entity name among them); else eh_valide's kind.
int eh_decode(ent_handle h, int64_t* mot1, int64_t* mot2);
// The record a handle names after eh_valide, null when none.
void* eh_record(ent_handle h);
// Registry kind of the records handed out as handles.
constexpr int GENRE_POIGNEE_RECORD = 0x7EC;
