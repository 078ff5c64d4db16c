// The process's table of per-thread masters, taken under a lock.
#include <unistd.h>

#include <mutex>
#include <string>

#include "control/modele/CModele.h"
#include "platform/sys/bus.h"

namespace {

// Keeps up to 20 master models, one per thread, in a table shared by the process and guarded by
// one lock. ModeleCourant looks up the caller's entry, drops a cancelled master and, when flags is
// not 0, makes a new one in a free entry or in one left by an ended thread. OublieModele empties
// the entries that hold a given model and does not delete it.
constexpr int kEntrees = 20;

struct Entree {
    int thread = 0;
    CModele* modele = nullptr;
};

struct Table {
    // Recursive, so the thread that already holds the lock can enter a function here again, as
    // while a model is being deleted.
    std::recursive_mutex m;
    Entree e[kEntrees];
    int n = 0;  // entries in use (appended so far)
};

Table& table()
{
    static auto* t = new Table;  // templates may go after the statics
    return *t;
}


bool filVivant(int tid)
{
    return ::access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0;
}

}  // namespace

CModele* ModeleCourant(int flags)
{
    Table& t = table();
    const int moi = sys::getCurrentThreadId();
    CModele* maitre = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(t.m);
        for (int i = 0; i < t.n && !maitre; ++i) {
            Entree& e = t.e[i];
            if (e.thread != moi || !e.modele) continue;
            if (e.modele->m_Etat & 1) {
                // Cancelled by its page: dropped; the next call gets a new one.
                CModele* ancien = e.modele;
                // Cleared before the delete, so the table does not point at a freed model.
                e.modele = nullptr;
                e.thread = 0;
                if (ancien->m_nOccupe > 0) ancien->m_bOrphelin = true;
                else delete ancien;
                continue;
            }
            maitre = e.modele;
        }
        if (!maitre) {
            if (flags == 0) return nullptr;
            Entree* libre = nullptr;
            for (int i = 0; i < t.n && !libre; ++i)
                if (!t.e[i].modele || !filVivant(t.e[i].thread)) libre = &t.e[i];
            if (!libre && t.n < kEntrees) libre = &t.e[t.n++];
            if (!libre) return nullptr;  // every entry belongs to a live thread
            CModele* ancien = libre->modele;
            libre->modele = nullptr;
            libre->thread = 0;
            if (ancien && ancien->m_nOccupe > 0) ancien->m_bOrphelin = true;
            else delete ancien;
            libre->modele = new CModele;
            libre->thread = moi;
            maitre = libre->modele;
        }
    }
    // A negative flags asks for the master itself. With flags 2 the last argument of Esclave is
    // true, with 1 it is false.
    if (flags < 0 || maitre->m_NoEsclave == 0) return maitre;
    return maitre->Esclave(static_cast<int>(maitre->m_NoEsclave), (flags & 2) != 0);
}

void OublieModele(CModele* modele)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    for (int i = 0; i < t.n; ++i)
        if (t.e[i].modele == modele) {
            t.e[i].modele = nullptr;
            t.e[i].thread = 0;
        }
}

int ModelesVivants()
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.m);
    int n = 0;
    // The model of an ended thread still counts until its entry is reused.
    for (int i = 0; i < t.n; ++i) n += t.e[i].modele != nullptr;
    return n;
}
