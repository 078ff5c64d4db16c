// The two calls through which pages of the database side exchange
// land-consolidation requests with the plug-in inside the CAD program,
// over the request area of the shared general variables (fundvar):
// AccesFichier the target, AccesTexte the text, AccesRetour the pending
// flag, ThreadWynId the plug-in's worker threads. The facade control's
// methods 60 and 61 are these; a program of the same user may call them
// directly (the bus takes messages from the user's own processes only).
//   Wyn2000Post (request code, target, text): clears the pending flag,
//   writes the target and the text (cut to their fields, 259 and 999
//   bytes, always terminated), resets the event "hWyn2000", posts thread
//   message 1000 with the code as its first parameter to each registered
//   worker (an id whose thread is gone is removed from the list), then
//   waits at most attente ms for the event. 1 answered or nobody to ask,
//   0 when a worker was asked and did not answer in time.
//   GetAcadAcessCmde (target): when the pending flag is set and the
//   request's target equals the name (without regard to case), the
//   request's text, the flag cleared; "" otherwise.
//   Console lines (mprintf) as the trace word pvg->DebugFlags asks.
// Threads: any; the request area has one writer at a time by protocol
// (the target and text first, the flag last).
#pragma once

#include <string>

#include "control/api.h"

// Wyn2000Post's bounded wait on "hWyn2000" (ms), 200; tests may shorten it.
CONTROL_API extern int g_AttenteWyn2000;

CONTROL_API int Wyn2000Post(int numero, const std::string& fichier, const std::string& commande);
CONTROL_API std::string GetAcadAcessCmde(const std::string& fichier);
