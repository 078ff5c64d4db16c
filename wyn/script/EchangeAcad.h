// The BASIC functions through which a program run by S_B2C talks to the
// CAD host: the arguments of the LISP call read one by one (AREAD), values
// and records added to the LISP result (AWRITE, APUTE, APUTES), drawing
// entities read into records and records made, updated, erased or drawn,
// keys typed and commands run.
//   Conventions of Cadre.h: a key is the 8-byte entity key at offset 0 of
//   the input; a key that names no live record (or no drawing object where
//   one is asked) gives the function's failure value and nothing is read.
//   The rows of mode 1 (AREAD, AGETACAD, AWRITE, AGETPOS, ASETPOS, AGETES,
//   APUTE, APUTES, ADEL, EMOD, ESMOD, EDRAW, BCMDE, CMD, COMMAND) run only
//   inside the CAD host.
//   CMD, COMMAND, KEYBECR and S_BCMDE run or type the BASIC program's text
//   as it is: BASIC programs are trusted as the user's own commands.
//   Threads: the host's main thread only.
#pragma once

// AREAD and AGETACAD: the next LISP argument written as one value in its
// BASIC form (an entity name as its key); its result type, 5019 when none
// is left (nothing written).
int AREAD(int statut);
// The value of the status's group code (at most 6,000; its type's size,
// 256 for a text) appended to the pending LISP result: 1; 0 for a code
// above 6,000 or an empty input.
int AWRITE(int statut);
// The LISP arguments' reading position saved into, or put back from, slot
// 1-10: the slot; 0 for another.
int AGETPOS(int statut);
int ASETPOS(int statut);
// A drawing entity read with its sub-entities into the record keyed at
// bytes 0-7 (a new one when that key is zero or blank). Status positive:
// the entity's key at bytes 8-15; negative: its handle in hexadecimal from
// byte 8. The record's key written; |status|, 0 on failure (a record made
// here is freed).
int AGETES(int statut);
// The record's group codes (with its sub-records for APUTES) appended to
// the pending LISP result: the status when a LISP list was opened there
// before (AWRITE 5016); 0 otherwise, without a pending result or for a bad
// key.
int APUTE(int statut);
int APUTES(int statut);
// The drawing entity keyed erased: 5100; -5001 on failure; 0 for an input
// under 8 bytes.
int ADEL(int statut);
// The record keyed (kinds 1 to 10, coordinates rounded to 4 decimals; a
// calculation record as a LINE from its points 10 and 11, an ARC when its
// group 42 is not 0) made in the drawing; status 1 keeps the new entity's
// name in the record. 5100, 0 for a bad key, else the maker's failure.
int EMAKE(int statut);
// The drawing entity of the entity record keyed updated from it (ESMOD
// with its sub-entities); the update's result, 0 for a bad key.
int EMOD(int statut);
int ESMOD(int statut);
// The record keyed drawn on screen in colour status % 256 with the mode
// status / 256; the drawer's result, 0 for a bad key.
int EDRAW(int statut);
// The on-screen drawing entity regenerated when it changed; 1.
int SDRAWMAJ(int statut);
// The BASIC command name (set first from the input text with status 1)
// written padded with blanks; its length.
int BCMDE(int statut);
// At most 200 input bytes typed into the host's document view: their
// count; 0 for an empty input.
int KEYBECR(int statut);
// The list argument run as a command and its answers; the command call's
// result (0 outside the host).
int CMD(int statut);
// The input text (at most 999) run as a command line; the command call's
// result; 0 for an empty input or outside the host.
int COMMAND(int statut);
// Outside the host 0. Inside, by status: 0 or less -1; 1-4 1; 5 the input
// text printed, its length (no version text); 7 the input text shown on
// the prompt line, its length; 10 1; others -1. Except for 5, "01.06" is
// written padded with blanks.
int ACLS(int statut);
// A distance asked (base point: 3 doubles at bytes 0-23, none when x is
// 0.0; prompt: the text from byte 24 when the input has 27 bytes or more;
// 25 bytes at least): the distance x 10,000 cut toward zero and held in
// the 32-bit range; 0 when none was given.
int GETDIST(int statut);
