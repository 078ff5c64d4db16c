// Wyn's module-level state: the load stage, the run mode, the print
// routines, the running mark and the per-document objects that the entry
// point sets and every subsystem of the plug-in reads.
//   Threads: the host's main thread writes everything here; the worker
//   thread reads isInArxFunction and the main thread id, and writes -1 into
//   isInArxFunction to ask for an abort.
#pragma once

#include <atomic>
#include <cstdint>

#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/ipc.h"
#include "wyn/host/api.h"

namespace cad {
class Document;
}

// Print routines: narrow (Windows-1252) and wide printf-like formats.
using print_routine = int (*)(const char* format, ...);
using wprint_routine = int (*)(const char16_t* format, ...);

// The current print routine: the command line from start-up on.
WYN_C print_routine _print;
// isInArxFunction (FundalSeg.h), the base library's exported word: 1
// while a LISP function or a command of the plug-in runs, 0 otherwise, -1
// while an abort asked with the abort keys is pending.
// The distance tolerance _ecpt (0.0001) is the base library's.

// Load stage, cumulative bits: 1 initialising, initialised or unloading;
// 2 initialisation done; 4 a document is there; 8 its office callback
// object exists; 16 its zones manager exists, palettes not yet restored.
extern int etape_chargement;
// 1 once the commands are registered (the BASIC dispatcher needs it).
extern int mode_acad;
// 1 while the LISP dispatcher runs a call, 2 for the BASIC dispatcher.
extern int16_t origine_appel;
// The host's main thread (taken at start-up and at each document load),
// the thread that loaded the module.
extern int thread_principal;
extern int thread_chargeur;
// The module's handle as the host gave it, and its full path.
extern void* wyn_module;
extern char wyn_chemin[260];
// The host's main window, and the host's version read from ACADVER.
extern std::uintptr_t fenetre_acad;
extern double version_acad;
// Marking of modified entities (bit 1, setting VEKFLAG) and the no-filter
// flag (setting NOFILTER).
extern int drapeaux_marquage;
extern int sans_filtre;
// Working folder (setting DirTravail), owned.
extern char* dossier_travail;
// Coordinate-system selectors: world 0, user 1, display 2, paper-space
// display 3 (RTSHORT values).
extern cad::ResBuf rb_sc[4];
// Receives every trace line of the entry point and of the dispatcher.
extern DOS wyn_trace;
// The manual-reset event "hWyn2000", opened when the module loads, not
// signalled; the worker thread signals it.
extern sys::NamedEvent evenement_wyn2000;
// The wide printer (the command line).
extern wprint_routine _wprint;

// Narrow text on the command line (the initial value of _print): at most
// 2,047 characters, numbers with the C rules; the count printed.
int print_acad(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Wide formats on the command line: %s a wide text, %hs or %S a narrow one,
// numbers with the C rules.
int wprint_acad(const char16_t* format, ...);
// To the standard output: the printers used before start-up.
int print_stdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
int wprint_stdout(const char16_t* format, ...);

// Whether the console trace bit (0x40) of the shared variables is set.
bool trace_console();
// An application message of the host: 0, or 3 (the host's refusal) when
// the start is refused.
int wyn_entree(int message, void* packet);
// The application messages, in the order the host sends them.
// 1 started; 0 refused (the polyline class name is held by another class).
int wyn_init_app(void* appHandle);
// The document's set-up and its release (null: the current document).
void wyn_charge_dessin(cad::Document* document = nullptr);
void wyn_decharge_dessin(cad::Document* document = nullptr);
void wyn_decharge_app();
