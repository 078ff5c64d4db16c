// The business library's frame: its one application object, made when the
// library loads in a process and gone when it unloads, the count of the
// processes that have it loaded, the set-up of the first of them, the
// settings read at every load, its module state and the registration of
// the control library.
//
//   Count: the 4-byte shared block "Tavikgen" holds the number of live
//   processes that have the library loaded. It is recounted from the
//   block's attach list (platform/sys/ipc.h) at each load and unload and
//   by TavikgenProcessCount, under the named mutex "Tavikgen", so a killed
//   process leaves no count behind.
//   Load (InitInstance), in every process: the foreground permission for
//   other processes is a machine-wide switch the platform does not make
//   (one trace line); the count is taken with this process in it. In the
//   first process only (no other one alive): the time-zone check (a zone
//   with daylight saving time whose standard offset is not one hour east
//   of UTC shows "Attention, Mettre votre Horloge sur le Bon Fuseau
//   Horaire"), the decimal separator of the user's regional settings and
//   the help viewer's zone switch, which are machine-wide (one trace line
//   each; numbers here always read by the C rules), and RegTavikOcx(0).
//   Then in every process: "Imode" of the settings "tavik" [general] (L
//   then R) goes into ModeDef (its first 3 bytes) and, while fewer than 20
//   processes have the library, is applied with i_mode; the online flag of
//   the general variables (pvg->EnLigne) becomes 0, then the integer of
//   "EnLigne" of "GESULME" [GESULME] when set; the office database path
//   (pvg->BaseGestion) is emptied, then takes "DataBase" (up to 259
//   characters); the module path is the library's own path, lower-cased.
//   Unload (ExitInstance): the count without this process.
//   Trace lines go to $TAVIK_ROOT/trace/tavikgen.log, each with the
//   process id in front.
// Threads: load and unload run where the loader runs them; the count is
// guarded by the named mutex.
#pragma once

#include "tavikgen/api.h"
#include "widgal/mfc/ModuleState.h"

class CTavikgenApp {
public:
    CTavikgenApp();
    virtual ~CTavikgenApp();
    virtual int InitInstance();  // 1
    virtual int ExitInstance();  // 0
};

// The library's module state (templates 200 and 204, its strings and
// bitmaps, frame/Ressources.h).
TAVIKGEN_C const AFX_MODULE_STATE* TavikgenModuleState();

// Registers the control library "tavik64.ocx" of the library's own folder
// (the folder of the module path) when needed: 1 when nothing had to be
// done (the class key of {4B1AC0FB-956C-42EB-9048-A5245FA97172} exists
// and force is 0, or it names that very file, without regard to case); 1
// when the control was registered (widgal's regocx); 0 when it could not
// be: the file missing (one trace line, no box), or regocx's failure.
TAVIKGEN_API int RegTavikOcx(int force);

// The live processes that have the library loaded (the shared block's
// value, recounted); -1 when the block cannot be reached.
TAVIKGEN_C int TavikgenProcessCount();

// The library's own path (Windows form), lower-cased, set at load; the
// control library's folder is taken from it.
TAVIKGEN_C char g_szTavikgenModule[260];

// A line in $TAVIK_ROOT/trace/tavikgen.log, the process id in front.
void traceTavikgen(const char* format, ...) __attribute__((format(printf, 1, 2)));
