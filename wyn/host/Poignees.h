// Handles the plug-in gives to LISP, BASIC and pages for its own objects
// (records, tables, vertices, functions): never an address, but a number of
// a registry of live objects, in [0x1000, 2^40), given once in a run and
// never again. Every use checks it: a number that names no live object of
// the kind asked (retired, forged, 0, -1) raises the access violation
// (ExceptionWyn 0xC0000005), which the dispatcher's guard reports.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

using poignee = int64_t;

// The number of an object of a kind (the same while it stays registered);
// 0 for a null object.
poignee poignee_donne(void* objet, int genre);
// The object; throws ExceptionWyn{0xC0000005} for any other number.
void* poignee_objet(poignee n, int genre);
bool poignee_valide(poignee n, int genre);
// The object, or null for a number that names none of that kind.
void* poignee_cherche(poignee n, int genre);
// The object is gone: its number names nothing any more.
void poignee_retire(void* objet);
// Numbers registered now.
size_t poignee_nombre();
