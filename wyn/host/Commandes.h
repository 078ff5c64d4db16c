// The command table: the plug-in's commands, registered under the group
// "WYNARX" at start-up and removed at unload; the demand-load record.
#pragma once

#include <cstdint>

// Command flags, passed to the host unchanged.
constexpr int32_t ACRX_CMD_MODAL = 0, ACRX_CMD_TRANSPARENT = 1, ACRX_CMD_USEPICKSET = 2;

struct arx_cmde {
    char16_t nom[40];       // global and local name
    void (*fonction)();
    int32_t flags;
    char description[84];   // French; for the help and the listings
};

constexpr int nb_arx_cmdes = 119;
extern const arx_cmde arx_cmdes[];
extern const char16_t groupe_wynarx[];  // "WYNARX"

// Drawing version, worker thread, project callback, classes, commands.
void commandes_enregistre();
// The demand-load record: load reason LOADWYNARX (2 when absent or below
// 1), the module, the group "VekWynCmd" and every command name.
void commandes_demande_chargement();
// Every command of the table removed from the group, the classes deleted.
void commandes_retire();
// The worker thread deleted and made again.
void thread_esc_relance();
// Whether the worker thread (the plug-in's key watcher) runs.
bool thread_esc_actif();
