// The entity-list interface of the host's LISP and C API: entities and
// table records as lists of result buffers by DXF group code, on the
// working database (workingDatabase()).
//   Entity names: see getAdsName. Strings are UTF-16.
//   Results: RTNORM on success, RTERROR on failure (lastError() then tells
//   why, as the platform's ERRNO does); functions giving a list return null
//   on failure. The caller frees returned lists with relRb. Nothing throws.
//   Lists: the group codes of DXF; points are one node (code 10 ...) with
//   three reals; references to objects are entity names; extended data
//   follows a -3 node as (1001 "APP") and its groups.
#pragma once

#include <string>

#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/api.h"

namespace cad {

// Why the last entity-list call failed (0 when it did not).
enum EntityListError : int {
    kErrNone = 0,
    kErrInvalidName = 1,     // not an entity name, or an unknown one
    kErrNoDatabase = 2,
    kErrBadList = 3,         // malformed list, wrong type, missing group
    kErrBadValue = 4,        // value refused (colour, name, layer ...)
    kErrNotFound = 5,        // table record, linetype, style or block missing
    kErrDuplicate = 6,
    kErrErased = 7,
    kErrSubEntity = 8,       // operation not allowed on a vertex or attribute
    kErrComplex = 9,         // complex entity incomplete or out of order
    kErrInternal = 10,
};
CAD_API int lastError();

// Groups and result buffers.
CAD_API ResBuf* groupsToRb(const GroupList& groups);
// Entity names become object references; RTLB/RTLE/RTDOTE nodes are
// skipped. eInvalidInput for a node whose type does not suit its code.
CAD_API ErrorStatus rbToGroups(const ResBuf* list, GroupList& groups);

CAD_API ResBuf* entGet(const AdsName ent, const ResBuf* apps = nullptr);
CAD_API int entMod(const ResBuf* list);
// Makes an entity (in the current space, or in the block being made) or a
// table record; complex entities come as their parts (POLYLINE, VERTEX ...,
// SEQEND; INSERT with 66 1, ATTRIB ..., SEQEND) and blocks as BLOCK,
// entities, ENDBLK. blockName receives the name of a block just ended
// (anonymous blocks get "*U<n>").
CAD_API int entMake(const ResBuf* list, std::u16string* blockName = nullptr);
// Makes an object without owner (to be added to a dictionary) or an
// entity; result is its name.
CAD_API int entMakeX(const ResBuf* list, AdsName result);
// The box of a text given by its list (TEXT, ATTDEF or ATTRIB; TEXT when
// group 0 is missing): its lower-left and upper-right corners in the text's
// own frame, from its position (group 10). What the list leaves out comes
// from the entity it names (-1), else from the text style (group 7, else
// TEXTSTYLE) and TEXTSIZE.
CAD_API int textBox(const ResBuf* list, Point3& lowerLeft, Point3& upperRight);
// Erases an entity, or brings back one erased.
CAD_API int entDel(const AdsName ent);
// The entity after ent (the first of the drawing when ent is null),
// going into the vertices and attributes of complex entities.
CAD_API int entNext(const AdsName ent, AdsName result);
CAD_API int entLast(AdsName result);
CAD_API int handEnt(std::u16string_view handle, AdsName result);
CAD_API int entUpd(const AdsName ent);

// Symbol tables: "LAYER", "LTYPE", "STYLE", "BLOCK", "VIEW", "UCS",
// "VPORT", "DIMSTYLE", "APPID".
CAD_API ResBuf* tblSearch(std::u16string_view table, std::u16string_view symbol, bool setNext = false);
CAD_API ResBuf* tblNext(std::u16string_view table, bool rewind = false);
CAD_API int tblObjName(std::u16string_view table, std::u16string_view symbol, AdsName result);

// Dictionaries.
CAD_API int namedObjDict(AdsName result);
CAD_API ResBuf* dictSearch(const AdsName dict, std::u16string_view key, bool setNext = false);
CAD_API ResBuf* dictNext(const AdsName dict, bool rewind = false);
CAD_API int dictAdd(const AdsName dict, std::u16string_view key, const AdsName obj);
CAD_API int dictRemove(const AdsName dict, std::u16string_view key);
CAD_API int dictRename(const AdsName dict, std::u16string_view oldKey, std::u16string_view newKey);

// Registers an application name for extended data: RTNORM when added,
// RTERROR when it exists already or the name is invalid.
CAD_API int regApp(std::u16string_view name);

}  // namespace cad
