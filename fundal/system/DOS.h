// DOS: static helpers on files, paths, settings, help, traces, backups and
// processes. Each theme's members live in that theme's sources.
#pragma once

#include "fundal/api.h"
#include "platform/sys/window.h"

class FUNDAL_API DOS {
public:
    // Settings (the layered store of settings.h; these only forward).
    static int Gets_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, char* buf, int taille);
    static int Sets_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, const char* valeur);
    static int Getr_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, double* valeur);
    static int Setr_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, const double* valeur);
    static int Geti_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, int* valeur);
    static int Seti_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, const int* valeur);

    // Frees *texte, then reads the key of the settings "TAVIK" (stores as
    // lettres), else takes defaut. Null when both are empty; otherwise a
    // copy allocated with malloc, stored in *texte when texte is given.
    static char* Alloc_ini(char** texte, const char* section, const char* lettres,
                           const char* cle, const char* defaut);
    // Frees *texte and clears it; null does nothing.
    static void Free_ini(char** texte);

    // Windows (console output): the first top-level window, in the system's
    // enumeration order, of the thread; null when none.
    static sys::Hwnd GetMainThreadWindow(int threadId);

    // Folders (settings.h: directory and tavik_32).
    static int Directory(char* path, int flag);
    static int Tavik_32(char* local, char* reference);
};
