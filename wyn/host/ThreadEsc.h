// The plug-in's worker thread: while a plug-in function runs it watches
// the abort keys (Alt and Break pressed since its last look) and asks the
// running call to end with -999; otherwise it takes the thread messages
// other programs post to the id it publishes in the shared table
// pvg->ThreadWynId: 999 (wParam 1, lParam the host's main window) publishes
// the document window in pvg->hWndDoc; 1000 runs the land-consolidation
// request of pvg->AccesTexte when pvg->AccesFichier names this session
// ("#" and the main thread id in decimal, the current project's name or the
// drawing's name, without regard to case). Each served request signals the
// manual-reset event "hWyn2000".
//   Request 1000 is carried out on the host's main thread: the worker hands
//   it to a hidden window of that thread, so that the drawing and the
//   project are read where they live; it runs when the host next takes its
//   messages.
//   Console lines (mprintf) as the table and the traces (pvg->DebugFlags
//   nonzero) ask.
//   Threads: create and delete on the host's main thread.
#pragma once

#include <atomic>
#include <thread>

#include "platform/sys/window.h"

class thread_esc {
public:
    // thread: the main thread's id (0: the calling thread).
    explicit thread_esc(int thread = 0);
    ~thread_esc();
    thread_esc(const thread_esc&) = delete;
    thread_esc& operator=(const thread_esc&) = delete;

    std::thread fil;     // the worker
    int id = 0;          // its thread id
    int slot = -1;       // its entry in pvg->ThreadWynId, -1 none free
    int principal = 0;   // the main thread

private:
    void boucle();
    std::atomic<bool> arret_{false};
    sys::Hwnd relais_ = 0;  // the main thread's window for request 1000
};

// Serves a request 1000 on the calling (main) thread: 1 served, 0 for
// another session.
int requete_remembrement(sys::WParam wParam, sys::LParam lParam);
