// The LISP functions of the DXF channels, of the help on the plug-in's
// functions and of the link with the BASIC program; and the conventions
// every LISP function of wyn/script follows, with their helpers.
//   Handler contract (lisp_fonc of Lisp.h): int handler(), result not read
//   by the dispatcher. Arguments are read in order with arg_suivant
//   (Arguments.h: 5001 real, 5002 and 5009 points, 5003 short, 5005 text,
//   5006 entity name, 5019 none left; selection sets arrive as their
//   entity names, last to first). The LISP result is what the handler
//   returns through cad::ret* or the pending list (res_ajoute ...); none is
//   nil.
//   A missing or mistyped argument: lisp_erreur_arg (the argument report
//   by the help level AID, for the running function and caller "A"), no
//   result. Wrong data that is no wrong argument: lisp_erreur (its
//   capitalised line, the error beep), nil.
//   Records: an entity name is either a drawing object's name (read into a
//   record with AutoCAD_lit_e_s when its data are needed) or a records
//   handle (eh_valide's kind: 1 entity, 2 sub-entity, 4 calculation, the
//   vector base's kinds); a record goes back with lisp_ret_record.
//   BASIC link: the BASIC command (b2c_commande of Cadre.h, set by
//   S_BCMDE) and the entity buffer, the selection set that read channel 49
//   serves (d_canaux.selection, set by S_BPICK; index -1 when none).
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

// --- Helpers of the LISP functions.
// The argument report of the running function; 0 (no result).
int lisp_erreur_arg();
// The line printed (the function's own capitalised words), the error
// beep, nil; 0.
int lisp_erreur(const char* ligne);
// The next argument as an integer (a short, or a long within the range)
// into v; false when it is of another type (nothing read beyond it).
bool lisp_arg_entier(int& v);
// The record an entity-name argument names (a value as arg_suivant gives
// it) and its kind (eh_valide's answer, 0 for anything but a name); null
// when it names none.
void* lisp_record(int type, const void* valeur, int* genre = nullptr);
// The record handed back as an entity name (its handle refreshed); nil
// for none. 1.
int lisp_ret_record(const void* record);

// The progress option: S_DWRITE shows its status-bar meter while it is on
// (1, the default).
extern int option_progression;

// --- The functions.
// (S_DROPEN channel file [mode]): 1 or nil; a mode of 6 characters or more
// is an argument error, nothing opened.
int S_DROPEN();
// (S_DRCLOSE channel): the channel, or nil.
int S_DRCLOSE();
// (S_DRTEST channel types layer linetype block style): the channel; nil
// with "\n!!! No de fichier invalide ou parametres incompatibles !!!\n".
int S_DRTEST();
// S_DGETES and S_DESCOPY (channel [record]): the record read (a new one
// when none is given); 0 at the end of the channel; a record handle that
// is not valid: "\n!!! Entité non valide !!!\n", the beep, the argument
// error.
int S_DGETES();
// (S_DWOPEN channel file [mode]): the channel, or nil; the mode "A" and
// five blanks by default.
int S_DWOPEN();
// (S_DWCLOSE channel): the channel, or nil.
int S_DWCLOSE();
// (S_DWRITE channel entity...) a_dwrite: the drawing entities (names and
// selection sets in argument order) written with their sub-entities; the
// number written; -1 on a full disk (the first refused write ends the
// call) or when a write failed (after all were tried).
int S_DWRITE();
int a_dwrite();
// S_AIDE, C:S_AID ([name]): the name's page (default "Aide") of
// arx_wyn.chm; nothing.
int S_AIDE();
// (S_MAIDE topic) or (S_MAIDE file topic): the help call's result.
int S_MAIDE();
// (S_BWYN option [pattern]): the BASIC functions listed, 5; without the
// option its usage, nil.
int S_BWYN();
// (S_AWYN option [pattern]): the LISP functions listed ("\nFonction :
// %-10s : %s"); option 1 also runs each with no argument (its usage); an
// option above 1 or none is an argument error. Nothing.
int S_AWYN();
// (S_BALT): the BASIC program interrupted; 1.
int S_BALT();
// (S_B2CLIR n): the list the BASIC program sent in its last call through
// the session's block (2 bytes or more), or nil.
int S_B2CLIR();
// (S_B2CECR value...): each value appended to the BASIC result list; their
// number.
int S_B2CECR();
// (S_BCMDE text): a text other than the BASIC command (case ignored)
// becomes it in capitals and marks the program to restart: its length;
// the same text: nil.
int S_BCMDE();
// (S_BPICK set): the set becomes the entity buffer of the BASIC link: its
// length; nothing for another argument.
int S_BPICK();
// (S_FORGROUND): the desktop, then the host's main window, to the front.
int S_FORGROUND();
