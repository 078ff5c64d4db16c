// Owners of the temporaries of a treatment, so that every exit (a cancel,
// Escape, an exception, an empty selection) frees them: a private project
// with its layers and applications, an entity record, a selection set, and
// the general variables saved in a slot and put back.
//   Threads: the host's main thread only.
#pragma once

#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "wyn/channels/Entites.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"

// Private projects: ProjetTemporaire (Projets.h).

// An entity record (and its chain) freed with the owner.
struct RecordGarde {
    _UENT* r = nullptr;
    RecordGarde() = default;
    explicit RecordGarde(_UENT* record) : r(record) {}
    RecordGarde(const RecordGarde&) = delete;
    RecordGarde& operator=(const RecordGarde&) = delete;
    RecordGarde(RecordGarde&& o) noexcept : r(o.r) { o.r = nullptr; }
    ~RecordGarde()
    {
        if (r) e_libere(&r);
    }
    _UENT* operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

// A selection set freed with the owner (a zero name is no set).
struct SelectionGarde {
    cad::AdsName ss = {0, 0};
    SelectionGarde() = default;
    SelectionGarde(const SelectionGarde&) = delete;
    SelectionGarde& operator=(const SelectionGarde&) = delete;
    ~SelectionGarde() { libere(); }
    void libere()
    {
        if (ss[0] || ss[1]) cad::ssFree(ss);
        ss[0] = ss[1] = 0;
    }
};

// A selection set answered to LISP is the caller's; until then the owner
// frees it.
struct ResultatSelection : SelectionGarde {
    int nombre = 0;
    // The set's length after the entity is added (once).
    void ajoute(const cad::AdsName e)
    {
        int32_t n = 0;
        if (cad::ssAdd(e, ss, ss) == cad::RTNORM && cad::ssLength(ss, n) == cad::RTNORM) nombre = n;
    }
    // The set as the answer (nil when empty), no longer owned.
    int rends();
};

// The visible entities of a selection with the filter text (the set
// freed); empty when the user selects nothing.
std::vector<cad::ObjectId> selection_visible(const char* filtre);
// The object read into a new record, with its sub-entities when asked;
// null when it cannot be opened or read.
_UENT* record_de_id(cad::ObjectId id, int avec_sous);

// The general variables saved in a slot and put back with the owner.
struct VariablesGardees {
    int slot;
    int garde;
    explicit VariablesGardees(int s) : slot(s), garde(var_sauve(s)) {}
    VariablesGardees(const VariablesGardees&) = delete;
    VariablesGardees& operator=(const VariablesGardees&) = delete;
    ~VariablesGardees()
    {
        if (garde) var_restaure(slot);
    }
};
