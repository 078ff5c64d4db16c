// The LISP table's small utilities: timing, beeps, boxes, text entry,
// code-page and path conversions, binary numbers, the status-bar meter,
// environment variables, listings of the vector base and of entity
// records, the entity test expressions and the re-styling of entities;
// and the two test commands WYN and TBM.
//   Each handler reads its arguments with arg_suivant and answers with a
//   return call or leaves no value; a wrong argument is reported with the
//   running function's name, then the handler ends.
//   The test entries (S_WYN, C:S_WYN, WYN, TBM) run only with Debug=1 in
//   section [ACAD] of the "TAVIK" settings: they feed fixed input to the
//   drawing and belong to development sessions.
//   Threads: the host's main thread only (inside a LISP call or a command).
#pragma once

#include <cstdint>

// The message level: 0 keeps the LISP functions' count messages silent.
extern std::uint8_t niveau_message;

int S_WYN();
int S_VCANALYS();
int S_VCIMP();
int S_AFFICHE();
int S_CHRONO();
int S_CLOCK();
int S_CENTREE();
int S_ALARM();
int S_CRPRINTF();
int S_CPAUSE();
int S_ENDCMDE();
int S_CLS();
int S_STR9247();
int S_STRWIN();
int S_STRDOS();
int S_BINNUM();
int S_WAITBAR();
int S_GETVARG();
int S_SETVARG();
int S_ZEISS();
int S_ETESTE();
int S_WauLayerColor();

// Test commands.
void WYN();
void TBM();
