// The LISP table and its dispatcher.
//   Each row is defined in every document with its index as function code.
//   A call runs under one guard: the print routine is the command line,
//   the running mark isInArxFunction is 1, the argument cursor is set on
//   the call's arguments, the call is traced when asked, the handler runs,
//   and the pending result list is returned with its brackets balanced.
//   Whatever escapes the handler is reported ("Probleme avec" and the
//   function's name, or the stop line after an abort) and the call ends
//   with the running mark back to 0.
//   Threads: the host's main thread; the worker thread only writes -1 into
//   isInArxFunction to ask for an abort.
#pragma once

#include <cstdint>

#include "wyn/host/api.h"

struct lisp_fonc {
    const char16_t* nom;   // "C:NAME" are LISP commands
    int (*fonction)();     // its result is not read
    void* reserve;         // 0
    const char* description;
};
static_assert(sizeof(lisp_fonc) == 32);

constexpr int nb_lisp_foncs = 329;
extern const lisp_fonc lisp_foncs[];

// The call state.
extern const char16_t* fonction_courante;  // kept after the call
extern int code_courant;
extern int trace_lisp;                       // copy of TRA for the call
// The stop flag of long treatments (arret_traitement, Geometrie.h) is
// cleared at each call.

// acedDefun / acedUndef of every row: RTNORM, RTERROR when one fails.
int lisp_definit();
int lisp_undefinit();
// The dispatcher of the invoke-function message; 1.
int lisp_dispatch();
// The same on another table whose row i has the function code premier + i
// (the tests' and benchmarks' plug-ins).
int lisp_dispatch_table(const lisp_fonc* table, int nombre, int premier = 0);
int lisp_definit_table(const lisp_fonc* table, int premier = 0);
int lisp_undefinit_table(const lisp_fonc* table, int premier = 0);

// The abort thrown at a safe point once an abort was asked
// (isInArxFunction -1): the call answers -999 and unwinds.
struct ArretUtilisateur {};
void arret_verifie();

// Commands.
void STRON();
void STROFF();
