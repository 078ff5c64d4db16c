// The state shared by every process of the suite that loads the base
// library, and the library's start-up.
//
// Two named blocks of shared memory, a binary format read and written by
// offset by nine deliverables, 32-bit and 64-bit alike:
//   "GlobalFundalSeg"       FundalSeg, 5,584 bytes: general variables
//                           (pvg), screen metrics (g_pSystemVar), the global
//                           text-window client (g_pSpadG) and a 1,024-byte
//                           exchange buffer guarded by the mutex "vb_mutex";
//   "GlobalQuorzFundalSeg"  SQuorzTAVIK, 56 bytes: window handles published
//                           for the co-product and the companion programs.
// The first process creates each block zero-filled with its size fields
// set; the last to leave removes it. Fields are little-endian, packed,
// texts zero-terminated Windows-1252. Window handles and thread ids are
// their 32-bit values (upper half zero in 8-byte slots).
//
// Threads: every thread of every process may read and write the blocks;
// each field has one writer (told below) and readers tolerate a value that
// changes under them. Only the exchange buffer has a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fundal/api.h"
#include "fundal/console/Tavipad.h"
#include "fundal/state/fVar.h"

#pragma pack(push, 1)

// The general variables, 4,464 bytes (pvg).
struct FUNDAL_API fundvar {
    std::uint64_t hWndB2c;      // the plug-in's hidden BASIC-bridge window (Wyn)
    std::uint32_t hWndPalet;    // main window of TavikTools (single instance)
    int Libre12;
    char DirLocal[100];         // local installation folder, ends with '\'
    char DirRef[100];           // reference folder, ends with '\'
    int EnLigne;                // office-management mode (bits 1, 2, 4); 0 off
    char BaseGestion[260];      // office-management database
    int ThreadWynId[10];        // worker threads of the running plug-ins; 0 free
    char AccesFichier[260];     // target of a request from the tavik control
    int AccesRetour;            // 1 when the plug-in answered into AccesTexte
    int DebugFlags;             // trace bits; 0 no trace
    int Taille;                 // 4,464, written by the creator
    std::uint32_t hWndDoc;      // window published on request
    char AccesTexte[1000];      // request text, then the answer
    char ProjDefaut[40];        // default projection name
    char Reserve1836[56];
    int PaletEntier;            // cleared by TavikTools at its start
    char PaletOctet;            // cleared by TavikTools at its start
    char Reserve1897[44];
    char PaletMsg[500];         // piece of a message to TavikTools, or its answer
    int PaletEtat;              // <0 more pieces follow, >=0 complete, 0 none
    int PaletRepLong;           // length of TavikTools' answer in PaletMsg
    char PaletCmde[500];        // piece of a command from TavikTools, or the answer
    int PaletLong;              // length of the piece in PaletCmde
    int PaletRep;               // 1 when an answer waits in PaletCmde
    char TexteDorovevor[1507];  // text handed to dorovevor
};

// The screen metrics, 60 bytes (g_pSystemVar).
class FUNDAL_API CSystemVar {
public:
    struct Rectangle {
        int left, top, right, bottom;
    };

    CSystemVar() {}  // does nothing: the block is set by its creator

    // Reads the virtual screen (sys::virtualScreen): the factors from its
    // pixels to absolute mouse coordinates, 65535 / (width - 1) and
    // 65535 / (height - 1) in single precision, a quarter of each truncated,
    // 30, the rectangle (right = left + width, bottom = top + height) and,
    // when the working rectangle's left and right are both 0, the working
    // rectangle as the same. Returns 1.
    int ReadVarSystem();

    float FacteurX;     // 65535 / (width - 1)
    float FacteurY;     // 65535 / (height - 1)
    int QuartX;         // FacteurX * 0.25, truncated
    int QuartY;         // FacteurY * 0.25, truncated
    int Valeur30;       // 30
    Rectangle Ecran;    // the virtual screen
    char Libre36[8];
    Rectangle Travail;  // working rectangle
};

// The co-product block, 56 bytes (g_pSQuorzTAVIK).
struct FUNDAL_API SQuorzTAVIK {
    int Taille;               // 56, written by the creator
    int Compteur;             // shared with the co-product; the plug-in keeps it <= 100
    int Occupe;               // busy bits: 2 while the plug-in transforms a drawing
    int Libre12;
    std::uint64_t hWndDoc;    // the AutoCAD document window
    std::uint64_t hWndAcad;   // the AutoCAD main window
    std::uint64_t Libre32;
    std::uint64_t hWndAcad2;  // the AutoCAD main window again
    std::uint64_t Libre48;
};

// The general block, 5,584 bytes (g_pFundalSeg).
class FUNDAL_API FundalSeg {
public:
    // Constructs its screen metrics and its text-window client (with 0).
    FundalSeg();
    ~FundalSeg() {}

    int Taille;            // 5,584, written by the creator
    int Verrou;            // 1 while an output mode is set, 2 while Tavikpad starts
    fundvar Var;           // pvg
    CSystemVar SystemVar;  // g_pSystemVar
    int Libre4532;
    Tavipad SpadG;         // g_pSpadG
    char VbBuf[1024];      // only through vbbuf_read / vbbuf_write
};

#pragma pack(pop)

static_assert(sizeof(fundvar) == 4464);
static_assert(offsetof(fundvar, hWndB2c) == 0);
static_assert(offsetof(fundvar, hWndPalet) == 8);
static_assert(offsetof(fundvar, DirLocal) == 16);
static_assert(offsetof(fundvar, DirRef) == 116);
static_assert(offsetof(fundvar, EnLigne) == 216);
static_assert(offsetof(fundvar, BaseGestion) == 220);
static_assert(offsetof(fundvar, ThreadWynId) == 480);
static_assert(offsetof(fundvar, AccesFichier) == 520);
static_assert(offsetof(fundvar, AccesRetour) == 780);
static_assert(offsetof(fundvar, DebugFlags) == 784);
static_assert(offsetof(fundvar, Taille) == 788);
static_assert(offsetof(fundvar, hWndDoc) == 792);
static_assert(offsetof(fundvar, AccesTexte) == 796);
static_assert(offsetof(fundvar, ProjDefaut) == 1796);
static_assert(offsetof(fundvar, Reserve1836) == 1836);
static_assert(offsetof(fundvar, PaletEntier) == 1892);
static_assert(offsetof(fundvar, PaletOctet) == 1896);
static_assert(offsetof(fundvar, Reserve1897) == 1897);
static_assert(offsetof(fundvar, PaletMsg) == 1941);
static_assert(offsetof(fundvar, PaletEtat) == 2441);
static_assert(offsetof(fundvar, PaletRepLong) == 2445);
static_assert(offsetof(fundvar, PaletCmde) == 2449);
static_assert(offsetof(fundvar, PaletLong) == 2949);
static_assert(offsetof(fundvar, PaletRep) == 2953);
static_assert(offsetof(fundvar, TexteDorovevor) == 2957);

static_assert(sizeof(CSystemVar) == 60);
static_assert(offsetof(CSystemVar, FacteurX) == 0);
static_assert(offsetof(CSystemVar, FacteurY) == 4);
static_assert(offsetof(CSystemVar, QuartX) == 8);
static_assert(offsetof(CSystemVar, QuartY) == 12);
static_assert(offsetof(CSystemVar, Valeur30) == 16);
static_assert(offsetof(CSystemVar, Ecran) == 20);
static_assert(offsetof(CSystemVar, Libre36) == 36);
static_assert(offsetof(CSystemVar, Travail) == 44);

static_assert(sizeof(SQuorzTAVIK) == 56);
static_assert(offsetof(SQuorzTAVIK, Compteur) == 4);
static_assert(offsetof(SQuorzTAVIK, Occupe) == 8);
static_assert(offsetof(SQuorzTAVIK, hWndDoc) == 16);
static_assert(offsetof(SQuorzTAVIK, hWndAcad) == 24);
static_assert(offsetof(SQuorzTAVIK, hWndAcad2) == 40);

static_assert(sizeof(FundalSeg) == 5584);
static_assert(offsetof(FundalSeg, Verrou) == 4);
static_assert(offsetof(FundalSeg, Var) == 8);
static_assert(offsetof(FundalSeg, SystemVar) == 4472);
static_assert(offsetof(FundalSeg, SpadG) == 4536);
static_assert(offsetof(FundalSeg, VbBuf) == 4560);

// The mapped blocks and their parts; set by the start-up and valid for the
// life of the process (g_pSpadG once the library's entry point has run).
// Should a block be neither opened nor created, they point at a block of
// the process's own, so that callers still find memory there.
FUNDAL_C fundvar* pvg;
FUNDAL_C FundalSeg* g_pFundalSeg;
FUNDAL_C CSystemVar* g_pSystemVar;
FUNDAL_C Tavipad* g_pSpadG;
FUNDAL_C SQuorzTAVIK* g_pSQuorzTAVIK;

// Ids of the registered messages "WM_TAVIK", "WM_TAVIKMEM", "WM_QUORZMOUSE"
// and "WM_TAVIKPALET".
FUNDAL_C unsigned int wm_Tavik;
FUNDAL_C unsigned int wm_TavikMem;
FUNDAL_C unsigned int wm_QuorzMouse;
FUNDAL_C unsigned int wm_TavikPalet;

FUNDAL_C int g_Version;                    // 2007
FUNDAL_C int SelectAcAdInputEnCours;       // selection bits of the plug-in's input reactor
FUNDAL_C int var_No_WM_INPUT_StereoMouse;  // non-zero turns the stereo-mouse input off
FUNDAL_C int isInArxFunction;              // unused copy (the plug-in exports its own)
FUNDAL_C double GeoRayonTerre;             // earth radius, once a caller sets it

// Maps both blocks and completes the start-up: 2 when it is complete
// already (the global text-window client is set) and nothing is done, else
// 1. Before the library's entry point has run it stops once the blocks are
// mapped and checked and the screen metrics read; afterwards it also sets
// g_pSpadG and the installation folders (get_env).
FUNDAL_C int InitFundal();

// Copy count bytes between the caller's memory and the exchange buffer from
// offset, cut at the buffer's end (1,024): an offset at or beyond it copies
// nothing. With lock non-zero the copy is made holding "vb_mutex" (waited
// for without time-out; one left by a dead holder is taken). Returns the
// bytes copied; when that is 0 (or the caller's pointer is null) the mutex
// is not taken.
FUNDAL_C unsigned int vbbuf_read(void* destination, unsigned int offset, unsigned int count,
                                 int lock);
FUNDAL_C unsigned int vbbuf_write(const void* source, unsigned int offset, unsigned int count,
                                  int lock);

// The co-product's base library's vfVar, when that library ("QuorzGen64.DLL")
// is loaded in the process; null otherwise (always, on this platform).
FUNDAL_C fVar* GetQuorzfVar();

// The co-product's installation folder, ending with a backslash; found at
// the first call and kept for the life of the process:
//   $QUORZ when it holds a slash or a backslash; else <system drive>QUORZ\DLL
//   when that folder exists; else the program's own path, in capitals, cut
//   behind "QUORZ\" when it holds "QUORZ\DLL"; else $ProgramW6432, else
//   $ProgramFiles, else "C:\Program Files", followed by "\QUORZ".
//   The text is cut at its first "\DLL" and made a folder (directory).
// Threads: the first call must not race another.
FUNDAL_C const char* GetLocalQuorz();
