// fVar: the base library's per-process state, the exported instance vfVar.
// Not shared between processes, but its layout is fixed (986 bytes, packed):
// the libraries of one process and the co-product's own base library
// address its fields by offset. Pointers, handles and function slots take
// 8 bytes.
//
// Threads: the plug-in's main thread and its workers use the counters
// without a lock; each field has one owner, told below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fundal/api.h"

class CAcadFunctions;
class CGeoPortailDlg;
class CGeoFoncierDlg;

#pragma pack(push, 1)
class FUNDAL_API fVar {
public:
    // Fills the object with zeros, sets Taille, runs InitFundal, sets
    // AfficheErreur, VersionGeoportail (2.0), RayonHTC and EchelleHTC. The
    // argument is not used.
    explicit fVar(int unused);
    ~fVar() {}  // does nothing

    // Looks for the co-product's base library in the process and its vfVar.
    // Found: copies its QuorzPub and hModule here, hands it TavikPub1,
    // TavikPub2 and ZoneCourante, returns 1. Not found (always, on this
    // platform): clears hModule and QuorzPub, returns 0.
    int SynchronizeTavikQuorz();

    int Taille;                         // 986
    void* QuorzPub;                     // published by the co-product (or the plug-in's module)
    void* TavikPub1;                    // handed to the co-product
    void* hModule;                      // this library's module; 0 without the co-product
    void* TavikPub2;                    // handed to the co-product
    char ZoneCourante[32];              // current zone, ending with "$"
    int NbCmdes;                        // the plug-in's command counter
    int NbEnvois;                       // the plug-in's menu-command counter
    void* Reserve76[3];
    // Shows a text in an error box without blocking the caller: the text
    // is copied and shown from a thread of its own; null does nothing.
    void (*AfficheErreur)(const char* texte);
    char Reserve108[28];
    double VersionGeoportail;           // web-map plane mode (2.0; >= 2 spherical Mercator)
    char CodSoc[250];                   // company code
    int EtatVue;                        // 1 in 3DORBIT, bit 4 in PLOT or PRINT
    int FlagsInit;                      // plug-in: bit 1 one-time set-up done
    int FlagsCharge;                    // plug-in: bit 1 while loaded
    double RayonHTC;                    // 6378137.0
    double EchelleHTC;                  // 6378137 cos 46.5 deg
    int Libre422;
    double DwgVersion;                  // drawing version for saves; 0 until read
    CGeoPortailDlg* pGeoportail;        // Tavikgen's open geoportal map dialog
    char PageGeoportail[260];
    CGeoFoncierDlg* pGeofoncier;        // Tavikgen's open surveyors' portal dialog
    char PageGeofoncier[260];
    void* Libre970;
    CAcadFunctions* pAcadFunctions;     // first CAcadFunctions of the process, or null
};
#pragma pack(pop)

static_assert(sizeof(fVar) == 986);
static_assert(offsetof(fVar, QuorzPub) == 4);
static_assert(offsetof(fVar, TavikPub1) == 12);
static_assert(offsetof(fVar, hModule) == 20);
static_assert(offsetof(fVar, TavikPub2) == 28);
static_assert(offsetof(fVar, ZoneCourante) == 36);
static_assert(offsetof(fVar, NbCmdes) == 68);
static_assert(offsetof(fVar, NbEnvois) == 72);
static_assert(offsetof(fVar, Reserve76) == 76);
static_assert(offsetof(fVar, AfficheErreur) == 100);
static_assert(offsetof(fVar, Reserve108) == 108);
static_assert(offsetof(fVar, VersionGeoportail) == 136);
static_assert(offsetof(fVar, CodSoc) == 144);
static_assert(offsetof(fVar, EtatVue) == 394);
static_assert(offsetof(fVar, FlagsInit) == 398);
static_assert(offsetof(fVar, FlagsCharge) == 402);
static_assert(offsetof(fVar, RayonHTC) == 406);
static_assert(offsetof(fVar, EchelleHTC) == 414);
static_assert(offsetof(fVar, Libre422) == 422);
static_assert(offsetof(fVar, DwgVersion) == 426);
static_assert(offsetof(fVar, pGeoportail) == 434);
static_assert(offsetof(fVar, PageGeoportail) == 442);
static_assert(offsetof(fVar, pGeofoncier) == 702);
static_assert(offsetof(fVar, PageGeofoncier) == 710);
static_assert(offsetof(fVar, Libre970) == 970);
static_assert(offsetof(fVar, pAcadFunctions) == 978);

// The process's state, constructed first of all at the library's load.
FUNDAL_C fVar vfVar;

// Where AfficheErreur's thread shows its text: by default a system-modal
// error box without title through the message-box seam (msgbox.h), which a
// batch run prints on standard error.
FUNDAL_C void (*g_AfficheErreurBoite)(const char* texte);
