// The LISP functions of the entity records: freeing, area, lists, what a
// handle names, reading one value, walking a chain, printing and the
// numbering of the records kept in memory. Conventions of LispCanaux.h.
//   Threads: the host's main thread only.
#pragma once

// (S_EDEL handle): e_libere's count; another kind is an argument error.
int S_EDEL();
// (S_ESUP handle [step]): the area of a polyline record; USERR1 takes the
// perimeter.
int S_ESUP();
// (S_LDEL list): the coded-value list freed; nothing.
int S_LDEL();
// (S_QUOI address-or-name): (name description address kind) for a record
// of the handle registry; anything else "ERREUR : adresse inconnue", nil.
int S_QUOI();
// (S_EREAD code handle): (code . value), 10 to 13 as 3D points; nil when
// missing.
int S_EREAD();
// (S_EPOS handle offset): the record that many places along the chain.
int S_EPOS();
// (S_EIMP handle), (S_ESIMP handle): printed; an integer.
int S_EIMP();
int S_ESIMP();
// (S_EMEMVIDE [n]) freed from n; (S_EMEMINUM [inc]), (S_EMEMENUM [n])
// the order number; (S_EMEMLST [n]) the records from n.
int S_EMEMVIDE();
int S_EMEMINUM();
int S_EMEMENUM();
int S_EMEMLST();
// Nothing, for timing the LISP call.
int S_RIEN();
// (S_AGETES entities), (S_AESCOPY ...): the next entity read with its
// sub-entities into a new main record; nil.
int S_AGETES();
// (S_EMAKE handle): the drawing entity made from the record, or nil.
int S_EMAKE();
// (S_EMOD handle), (S_ESMOD handle): the drawing entity updated from the
// record (with its sub-records); the handle, or nil.
int S_EMOD();
int S_ESMOD();
// (S_EDEPLACE handle dx dy dz): e_deplace's result; nil when it fails.
int S_EDEPLACE();
// (S_EMAJSLV entity polyline-record) or (S_EMAJSLV entity surface length
// value): the surface, length and value attributes updated; the kind of
// the record, or 137 for the three reals; nil for wrong arguments.
int S_EMAJSLV();
// (S_EMAJALTI decimals separator entities...): the entities whose ALTI
// attribute was rewritten from their height.
int S_EMAJALTI();
