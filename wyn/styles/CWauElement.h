// CWauElement: an element of a WAU style table (a keyed-table element with
// a name and a chain of zone items), the base of the ten element kinds.
//   Layout: the CElement fields, the name (32 characters zero-padded and a
//   terminating byte) right behind them, then the zone chain; the kinds'
//   own fields follow. Elements are zero-filled on allocation and belong to
//   their table; their zone chain and owned texts belong to them.
#pragma once

#include <cstdint>

#include "wyn/styles/wau_types.h"

struct liste_codee;
struct wau_jeu;

#pragma pack(push, 1)
class CWauElement : public CElement {
public:
    CWauElement() = default;
    ~CWauElement() override;
    // The element as a LISP association list followed by its zones chosen
    // by selecteur (all when empty), appended to liste (made when null);
    // null when a list made here stays empty. jeu, when given, names the
    // planes and the extended-data descriptions.
    virtual liste_codee* vers_liste(liste_codee* liste, const char* nom, const char* selecteur,
                                    const wau_jeu* jeu) const;

    // Sets the name (at most 32 characters, the rest zero-filled).
    void nomme(const char* texte);

    char nom[33] = {};
    wau_item* zones = nullptr;
};
#pragma pack(pop)

static_assert(sizeof(CElement) == 18);
