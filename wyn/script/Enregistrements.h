// The BASIC functions of the entity records (_UENT): records and
// sub-records made, read and written by group code, copied, inserted,
// reordered, printed and freed; exchanged with BASIC lists; polylines
// completed; the numbered records kept in memory and the extended data of
// a record.
//   Conventions of Cadre.h: "key" is an 8-byte entity key at offset 0 (a
//   second at 8); a key is valid when the record-handle check accepts it.
//   Kind and type in a status: the kind alone (1 main, 2 sub-record, 4
//   calculation; at most 10) or kind x 1000 + entity type (at most 2,100),
//   the type then written with the pseudo-code 811. Records made here are
//   kept in memory (numbered) unless said otherwise; the BASIC program
//   frees them with EDEL or EMEMVIDE.
//   Threads: the host's main thread only.
#pragma once

// A new record (kind or kind x 1000 + type), or the record keyed cleared
// and reused; a negative status makes one outside the memory list. Its
// key, its kind; 0 on failure (|status| above 2,100, a kind above 10, a
// key that names no record).
int EINIT(int statut);
// The record keyed freed with its sub-records: e_libere's result; 0 for a
// bad key.
int EDEL(int statut);
// A sub-record appended to the main record keyed (before its SEQEND): its
// key and kind; 0 on failure.
int EADD(int statut);
// A new sub-record (kind, or kind x 1000 + type) inserted after the
// record keyed, or with kind + 100 the record keyed at 8 moved there: its
// key and kind; 0 on failure (a bad second key among them).
int EINSERT(int statut);
// The record keyed at 0 copied onto the record keyed at 8 (none: a new
// one; ESCOPY with its sub-records): the copy's key, 1; -1 a bad source,
// -2 a bad target, 0 when the copy failed.
int ECOPY(int statut);
int ESCOPY(int statut);
// The records keyed at 0 and 8 swapped (status: by content or by links):
// e_permute's result; 0 for a bad key.
int EPERMUTE(int statut);
// The record n = status places along the chain (-100 the last, -101 the
// first vertex of its polyline): its key, |status|; -1 none, -2 a bad key.
int EPOS(int statut);
// The value of the status's group code (0 to 6,000) of the record keyed in
// its BASIC form: the bytes written; 1000 when the values went to the
// result list (extended data); code 1000 with "KEY$" from byte 8: the
// value of that key of the application "WYN" as text, 2 (-10 no such
// block, -11 no such key); 0 on failure or for no value.
int EREAD(int statut);
// The value from byte 8 written under the status's code (at most 6,000)
// into the record keyed (ESWRITE: and its sub-records): e_write's result;
// 0 on failure.
int EWRITE(int statut);
int ESWRITE(int statut);
// The record keyed printed (ESIMP with its sub-records): the status; 0
// for a bad key.
int EIMP(int statut);
int ESIMP(int statut);
// The values of the group codes listed from byte 8 (integers separated by
// comma, blank or bar; at most 498 bytes in all) of the record keyed
// (ESLCOPY with its sub-records) appended to the result list: the status;
// 0 on failure; status 0 is a misuse ("lpute", "lputes").
int ELCOPY(int statut);
int ESLCOPY(int statut);
// The list argument (at least 15 bytes) written into records: an element
// of code 800 names the record that takes the following values: their
// number, minus it when a code-800 key is bad; status 0 is a misuse
// ("lgete").
int LECOPY(int statut);
// The main record keyed completed (status -1 or -3: closed first; a
// POLYLINE gets bit 1 of its 72; -2 on a completed polyline: closed and
// its last vertex freed): e_complete's result; -2 short, -3 a bad key.
int EMAJ(int statut);
// The surface, length and value attributes of the entity keyed (a record
// or a drawing entity) from the three reals at 8: e_majslv's flags; 0
// under 32 bytes.
int EMAJSLV(int statut);
// The TEXT record keyed made an MTEXT (status: the options):
// e_texte_mtexte's result; 0 for a bad key.
int ETTOMT(int statut);
// The record's block of extended data of "TRACES" freed: 1; 0 without.
int TRACEDEL(int statut);
// The record's blocks of extended data freed (flag 2: only the block of
// the application named from byte 8, at most 79 in all; flag 4: the raw
// groups kept): xd_libere's result; -1 when the named block is absent, 0
// for a bad key.
int XDTDEL(int statut);
// The records kept in memory numbered from first to last freed (status 1
// and above: first = status; else the 16-bit first and last of the input,
// BASIC order): emem_vide's result; -1 first above last or negative.
int EMEMVIDE(int statut);
// The keys of the records kept in memory numbered in the range (the two
// 16-bit numbers of the input in native order, or first = status when
// the input holds fewer than 2 bytes), 8 bytes each: their number; -1
// first above last.
int EMEMLST(int statut);
// The order-number counter raised by the status: the new number.
int EMEMINUM(int statut);
// The order-number counter set to the status: the status.
int EMEMENUM(int statut);
