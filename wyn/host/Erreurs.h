// Reports of what goes wrong in the plug-in: a fault escaping a handler, a
// wrong argument (by the help level AID), the plug-in's help, and the one
// handler of the rows whose subsystem is not in this build.
#pragma once

#include <exception>

#include "wyn/host/api.h"

// A fault a handler raises by its platform code: 0xC0000005 a stale or
// forged handle (the access violation), 0xC0000094 an integer division by
// zero, 0x80000003 a breakpoint ...
struct ExceptionWyn {
    unsigned code;
    const void* adresse = nullptr;
};

// The guard's report of a fault: the stop line after an abort, else the
// text of the code and its address; 1 handled, -1 continue (a breakpoint
// answered "1").
int ut_filtre_exception(unsigned code, const void* adresse);
// Whatever escaped a handler: ut_filtre_exception for the faults and the
// abort, and for everything but the abort "Probleme avec <function>".
void rapport_exception(std::exception_ptr e);

// A wrong argument of a function (name and kind upper-cased in place; a
// kind beginning "A" names the argument fetched last, "B" but not "BN" a
// BASIC caller); the help's result, else 0.
int ads_erreur_param(char* fonction, char* genre, int mode_aide);
int ads_erreur_paramW(const char16_t* fonction, char* genre, int mode_aide);
// "vek.chm", or "veklite.chm" when a menu group of that name is loaded
// and none named "vek.chm".
const char* aide_fichier_chm();
int aide_affiche(const char* sujet, const char* fichier, int mode);
int aide_vek(const char* page, const char* prefixe);
// Registers the help of a function or command (empty: the current one).
int aide_fonction_def(const char16_t* fonction, const char* page, const char* ancre);
void SAIDE();

// Rows of subsystems not in this build: one line, the failure code.
int lisp_non_disponible();
void cmde_non_disponible();
