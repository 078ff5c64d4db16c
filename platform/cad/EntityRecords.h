// Internal: sets of records attached to entities, kept in the named-object
// dictionary so that they travel in DXF. A store (a dictionary of the
// named-object dictionary) holds one dictionary per set: its definition
// ("*DEFINITION", an xrecord) and its records (xrecords whose first group
// is 330, the entity). Object data tables and link templates are such sets.
// Set names are compared without regard to case. Records of an erased
// entity are not seen (they come back with it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Object.h"

namespace cad {

class Database;
class IdMapping;
class Xrecord;

namespace records {

inline constexpr std::u16string_view kObjectDataStore = u"TAVIK_OBJECT_DATA";
inline constexpr std::u16string_view kLinkStore = u"TAVIK_LINK_TEMPLATES";

bool sameName(std::u16string_view a, std::u16string_view b);
// Not null, in a database, not erased, an entity.
bool liveEntity(ObjectId entity);

// The dictionary of a set (null when none) and the names of a store's sets.
ObjectId set(Database* db, std::u16string_view store, std::u16string_view name);
std::vector<std::u16string> setNames(Database* db, std::u16string_view store);
// The set's name as stored ("" when none).
std::u16string setName(ObjectId set);
const Xrecord* definition(ObjectId set);
// eDuplicateKey when a set of that name exists, eInvalidInput for an empty
// name or one beginning with '*'.
ErrorStatus createSet(Database* db, std::u16string_view store, std::u16string_view name, GroupList definition);
ErrorStatus eraseSet(ObjectId set);

// The live records of an entity in the set, in the order they were added;
// all = true: of every live entity.
std::vector<ObjectId> recordsOf(ObjectId set, ObjectId entity, bool all = false);
// The groups of a record after its entity.
GroupList values(ObjectId record);
ErrorStatus addRecord(ObjectId set, ObjectId entity, const GroupList& values);
ErrorStatus setValues(ObjectId record, const GroupList& values);
ErrorStatus eraseRecord(ObjectId set, ObjectId record);

// After a copy (map: the sources' ids to their copies' in map.destDb): each
// copied entity gets the records its source holds in every set of every
// store. A set missing from the destination is made with the source's
// definition; one of the same name but another definition takes none.
void copyRecords(Database* source, const IdMapping& map);
// A record of a set whose entity is erased or gone: files leave it out.
bool orphanRecord(const Object* object);

}  // namespace records
}  // namespace cad
