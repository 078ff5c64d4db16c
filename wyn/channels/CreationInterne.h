// Shared by the record-to-object dispatch and the type builders.
#pragma once

#include "wyn/channels/Entites.h"

namespace cad {
class ObjectId;
class Database;
class Entity;
class IdMapping;
}  // namespace cad

namespace creation {

inline bool estPrincipal(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre == 1;
}

// The object id of the record's source reference (an aligned copy of the
// packed name); false when it names none.
bool idSource(const _UENT* r, cad::ObjectId& id);

// A new object made from the record (sous: with its attributes or
// vertices), or the existing one updated; 5100 or 0.
int cree(_UENT* r, cad::Database* db, cad::Entity* existant, int sous, cad::IdMapping* ids);
// The open object updated from the record by its type; 0 for a type
// without update.
int modifie(_UENT* r, cad::Database* db, cad::Entity* existant, int sous);

}  // namespace creation
