// The worker thread: its entry in the shared table, the thread messages
// 999 and 1000 and their routing, the abort keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "fundal/state/FundalSeg.h"
#include "platform/cad/Application.h"
#include "platform/sys/bus.h"
#include "platform/sys/ipc.h"
#include "platform/sys/keystate.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/ThreadEsc.h"
#include "wyn/host/Wyn.h"

namespace {

void pompe()
{
    sys::Msg m;
    while (sys::peekMessage(m)) sys::dispatchMessage(m);
}

TEST(ThreadEsc, SharedTableEntries)
{
    std::memset(pvg->ThreadWynId, 0, sizeof pvg->ThreadWynId);
    pvg->ThreadWynId[0] = 0x7FFFFFF0;  // a thread long gone
    const int vivant = sys::getCurrentThreadId();
    pvg->ThreadWynId[1] = vivant;
    {
        thread_esc t;
        EXPECT_EQ(t.principal, vivant);
        EXPECT_NE(t.id, 0);
        EXPECT_NE(t.id, vivant);
        EXPECT_EQ(t.slot, 0);  // the stale entry cleared, then taken
        EXPECT_EQ(pvg->ThreadWynId[0], t.id);
        EXPECT_EQ(pvg->ThreadWynId[1], vivant);
    }
    EXPECT_EQ(pvg->ThreadWynId[0], 0);
    EXPECT_EQ(pvg->ThreadWynId[1], vivant);

    // Every entry taken by a live thread: no slot, and the table is left
    // alone at the end.
    for (int& id : pvg->ThreadWynId) id = vivant;
    {
        thread_esc t(1234);
        EXPECT_EQ(t.slot, -1);
        EXPECT_EQ(t.principal, 1234);
    }
    for (int id : pvg->ThreadWynId) EXPECT_EQ(id, vivant);
    std::memset(pvg->ThreadWynId, 0, sizeof pvg->ThreadWynId);
}

TEST(ThreadEsc, AbortKeysOnlyWhileAFunctionRuns)
{
    thread_esc t;
    isInArxFunction = 0;
    sys::keyTap(sys::VK_MENU);
    sys::keyTap(sys::VK_CANCEL);
    // Seen at the worker's next look, which comes only once a function
    // runs: those presses stay unseen while none does.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(isInArxFunction, 0);

    isInArxFunction = 1;
    int i = 0;
    for (; i < 1000 && __atomic_load_n(&isInArxFunction, __ATOMIC_RELAXED) != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(isInArxFunction, -1);
    EXPECT_THROW(arret_verifie(), ArretUtilisateur);
    isInArxFunction = 0;
}

// Serves the main thread's messages until the event is set; whether it was.
bool attend(sys::NamedEvent& e)
{
    for (int i = 0; i < 3000; ++i) {
        pompe();
        if (e.wait(10)) return true;
    }
    return false;
}

TEST(ThreadEsc, ThreadMessagesServedAndRouted)
{
    cad::createHostWindows();
    cad::newDocument();
    thread_principal = sys::getCurrentThreadId();
    sys::NamedEvent fin;
    ASSERT_TRUE(fin.open("hWyn2000", true, false));
    fin.reset();
    thread_esc t;

    // 999 from the text window: the document window published.
    pvg->hWndDoc = 0;
    sys::postThreadMessage(t.id, 999, 1, static_cast<sys::LParam>(cad::mainWindow()));
    ASSERT_TRUE(attend(fin));
    EXPECT_EQ(pvg->hWndDoc, static_cast<std::uint32_t>(cad::documentWindow()));

    // 1000 for this session, through the worker to this thread.
    fin.reset();
    const std::string soi = "#" + std::to_string(thread_principal);
    std::strcpy(pvg->AccesFichier, soi.c_str());
    sys::postThreadMessage(t.id, 1000, 1, 11);
    EXPECT_TRUE(attend(fin));

    // The routing: the main thread's id, the project's name or the
    // drawing's, letters without regard to case.
    chtdef.m_NomCht = "Proj1";
    const struct {
        const char* cible;
        int servie;
    } kCibles[] = {
        {soi.c_str(), 1}, {"#1", 0}, {"#", 0},         {"proj1", 1}, {"PROJ", 0},
        {"dessin1.DWG", 1}, {"Dessin1", 0}, {"Autre.dwg", 0},
    };
    for (const auto& c : kCibles) {
        fin.reset();
        std::strcpy(pvg->AccesFichier, c.cible);
        EXPECT_EQ(requete_remembrement(0, 0), c.servie) << c.cible;
        EXPECT_EQ(fin.wait(0), c.servie == 1) << c.cible;
    }
    chtdef.m_NomCht = "";
    fin.reset();
    std::strcpy(pvg->AccesFichier, "proj1");
    EXPECT_EQ(requete_remembrement(0, 0), 0);  // no project: its empty name matches nothing

    // 999 with another window: no publication, no event.
    pvg->hWndDoc = 0;
    sys::postThreadMessage(t.id, 999, 1, 12345);
    sys::postThreadMessage(t.id, 999, 2, static_cast<sys::LParam>(cad::mainWindow()));
    std::strcpy(pvg->AccesFichier, soi.c_str());
    sys::postThreadMessage(t.id, 1000, 0, 0);  // served after them, in order
    ASSERT_TRUE(attend(fin));
    EXPECT_EQ(pvg->hWndDoc, 0u);
}

}  // namespace
