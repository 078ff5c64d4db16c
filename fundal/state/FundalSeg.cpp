/*
 * Maps the two named shared-memory blocks, publishes the global pointers into them and copies data
 * through the exchange buffer. processAttach records the module, opens the mutex and calls
 * InitFundal, which may already have run a first stage without a module: the blocks are then
 * mapped and checked, but g_pSpadG stays null until a call with the module set finishes the work.
 * A block that cannot be mapped is replaced by memory of the process itself. processDetach clears
 * the pointers before it closes the mappings.
 */
#include "fundal/state/FundalSeg.h"

#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/startup.h"
#include "fundal/strings/STR.h"
#include "platform/sys/ipc.h"
#include "platform/sys/messages.h"
#include "platform/sys/screen.h"

fundvar* pvg = nullptr;
FundalSeg* g_pFundalSeg = nullptr;
CSystemVar* g_pSystemVar = nullptr;
Tavipad* g_pSpadG = nullptr;
SQuorzTAVIK* g_pSQuorzTAVIK = nullptr;

int g_Version = 2007;
int SelectAcAdInputEnCours = 0;
int var_No_WM_INPUT_StereoMouse = 0;
int isInArxFunction = 0;
double GeoRayonTerre = 0;

namespace {

constexpr int kTailleSeg = static_cast<int>(sizeof(FundalSeg));
constexpr int kTailleVar = static_cast<int>(sizeof(fundvar));
constexpr int kTailleQuorz = static_cast<int>(sizeof(SQuorzTAVIK));

// The process's handles on the shared objects. Made at the first use (by
// vfVar's constructor) and so ended after the process detach has closed
// them.
struct Shared {
    sys::SharedMemory general;
    sys::SharedMemory quorz;
    sys::NamedMutex vbMutex;
    void* module = nullptr;
};

Shared& shared()
{
    static Shared s;
    return s;
}

// Stand-ins for a block that can be neither opened nor created: callers
// assume the pointers valid, so they get memory of the process's own.
alignas(8) unsigned char g_generalPrive[sizeof(FundalSeg)];
alignas(8) unsigned char g_quorzPrive[sizeof(SQuorzTAVIK)];

// Maps a block; the creator writes its size fields before any other
// process can map it. Falls back on the private block.
unsigned char* mapBlock(sys::SharedMemory& block, const char* name, std::size_t size,
                        void (*initialise)(void*), unsigned char* fallback, bool& created)
{
    if (block.open(name, size, [initialise](void* p) { initialise(p); })) {
        created = block.created();
        return static_cast<unsigned char*>(block.data());
    }
    mprintf("$G$\n****** Segment '%s' indisponible : mémoire propre au processus ", name);
    // The private block is made to look like a new one, and created = true skips the size
    // comparison of the co-product block.
    std::memset(fallback, 0, size);
    initialise(fallback);
    created = true;
    return fallback;
}

void initQuorz(void* p)
{
    static_cast<SQuorzTAVIK*>(p)->Taille = kTailleQuorz;
}

void initGeneral(void* p)
{
    auto* seg = static_cast<FundalSeg*>(p);
    seg->Taille = kTailleSeg;
    seg->Var.Taille = kTailleVar;
}

// The exchange buffer's copy to (toBuffer) or from the caller's memory:
// the range cut at the buffer's end, the mutex held around the copy only
// when something is copied.
unsigned int vbbufCopy(void* caller, bool toBuffer, unsigned int offset, unsigned int count,
                       int lock)
{
    FundalSeg* seg = g_pFundalSeg;
    constexpr unsigned int kSize = sizeof seg->VbBuf;
    // This test must come before the subtraction below, which is unsigned and would wrap. With
    // offset 1,000 a count of 100 is cut to 24.
    if (!seg || !caller || offset >= kSize) return 0;
    if (count > kSize - offset) count = kSize - offset;
    if (count == 0) return 0;
    sys::NamedMutex& m = shared().vbMutex;
    bool held = false;
    if (lock) {
        const sys::WaitResult r = m.lock();
        // A mutex left by a dead holder is owned now as well, so it too must be unlocked after the
        // copy.
        held = r == sys::WaitResult::Acquired || r == sys::WaitResult::Abandoned;
    }
    if (toBuffer) {
        std::memcpy(seg->VbBuf + offset, caller, count);
    } else {
        std::memcpy(caller, seg->VbBuf + offset, count);
    }
    if (held) m.unlock();
    return count;
}

}  // namespace

FundalSeg::FundalSeg() : SpadG(0) {}

int CSystemVar::ReadVarSystem()
{
    const sys::Rect r = sys::virtualScreen();
    // A width of 1,920 gives 65535 / 1919, about 34.15, so pixel 1,919 lands on 65,535; QuartX is
    // then 8.
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // A screen of one pixel would divide by zero.
    FacteurX = 65535.0f / static_cast<float>(w > 1 ? w - 1 : 1);
    FacteurY = 65535.0f / static_cast<float>(h > 1 ? h - 1 : 1);
    Ecran = {r.left, r.top, r.left + w, r.top + h};
    // A new block is zero-filled, so the first process sets the working rectangle; later ones keep
    // one that is already set.
    if (Travail.left == 0 && Travail.right == 0) Travail = Ecran;
    Valeur30 = 30;
    QuartX = static_cast<int>(FacteurX * 0.25f);
    QuartY = static_cast<int>(FacteurY * 0.25f);
    return 1;
}

int InitFundal()
{
    // g_pSpadG is set only in the second stage and so marks the start-up as complete.
    if (g_pSpadG) return 2;
    Shared& s = shared();
    bool created = false;
    if (!g_pSQuorzTAVIK) {
        g_pSQuorzTAVIK = reinterpret_cast<SQuorzTAVIK*>(mapBlock(
            s.quorz, "GlobalQuorzFundalSeg", sizeof(SQuorzTAVIK), initQuorz, g_quorzPrive, created));
        if (!created && g_pSQuorzTAVIK->Taille != kTailleQuorz)
            mprintf("$G$\n****** ERREUR Taille de 'SQuorzTAVIK' Incohérante entre TAVIK et QUORZ "
                    "%d au lieu de %d ",
                    g_pSQuorzTAVIK->Taille, kTailleQuorz);
    }
    if (!g_pFundalSeg) {
        STR::Init_tables_car();
        wm_Tavik = sys::registerWindowMessage("WM_TAVIK");
        g_pFundalSeg = reinterpret_cast<FundalSeg*>(mapBlock(
            s.general, "GlobalFundalSeg", sizeof(FundalSeg), initGeneral, g_generalPrive, created));
        // Both pointers lead into the block, so they are set before the checks and ReadVarSystem
        // below use them.
        pvg = &g_pFundalSeg->Var;
        g_pSystemVar = &g_pFundalSeg->SystemVar;
        if (g_pFundalSeg->Taille != kTailleSeg)
            mprintf("$G$******** Probleme de taille de 'FundalSeg' %d au lieu de %d ",
                    g_pFundalSeg->Taille, kTailleSeg);
        if (pvg->Taille != kTailleVar)
            mprintf("$G$******** Probleme de taille de 'FundalSeg' %d au lieu de %d ", pvg->Taille,
                    kTailleVar);
        g_pSystemVar->ReadVarSystem();
    }
    // No module means a call outside the span from processAttach to processDetach; the next call
    // skips the mapping, as the pointers are set, and goes on from here.
    if (!s.module) return 1;
    g_pSpadG = &g_pFundalSeg->SpadG;
    get_env();
    return 1;
}

unsigned int vbbuf_read(void* destination, unsigned int offset, unsigned int count, int lock)
{
    return vbbufCopy(destination, false, offset, count, lock);
}

unsigned int vbbuf_write(const void* source, unsigned int offset, unsigned int count, int lock)
{
    // With toBuffer true the caller's memory is only read, which allows the cast.
    return vbbufCopy(const_cast<void*>(source), true, offset, count, lock);
}

namespace fundal::startup {

bool sharedBlocks()
{
    return g_pFundalSeg && reinterpret_cast<unsigned char*>(g_pFundalSeg) != g_generalPrive;
}

void* moduleHandle()
{
    return shared().module;
}

void processAttach(void* module)
{
    Shared& s = shared();
    if (module) s.module = module;
    if (!s.vbMutex.isOpen() && !s.vbMutex.open("vb_mutex"))
        mprintf("$G$\n****** Mutex 'vb_mutex' indisponible ");
    InitFundal();
    vfVar.SynchronizeTavikQuorz();
}

void processDetach()
{
    Shared& s = shared();
    // The pointers go first: once g_pFundalSeg is null, vbbufCopy returns 0 instead of touching an
    // unmapped view.
    g_pSpadG = nullptr;
    g_pSystemVar = nullptr;
    pvg = nullptr;
    g_pFundalSeg = nullptr;
    g_pSQuorzTAVIK = nullptr;
    s.general.close();
    s.quorz.close();
    s.vbMutex.close();
    s.module = nullptr;
    vfVar.SynchronizeTavikQuorz();
}

}  // namespace fundal::startup
