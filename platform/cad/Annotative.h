// Annotative objects as the CAD program keeps them in a drawing: the flag
// of text styles, blocks and entities (extended data of the application
// "AcadAnnotative": "AnnotativeData" {1, flag}), the drawing's scale list
// (the dictionary ACAD_SCALELIST of SCALE objects), the current annotation
// scale CANNOSCALE (the DICTIONARYVAR "CANNOSCALE" of the dictionary
// AcDbVariableDictionary) and the scales an entity supports (context data
// under its extension dictionary: AcDbContextDataManager,
// ACDB_ANNOTATIONSCALES, one object per scale pointing at its SCALE).
//   Objects: open for write when changed; in a database for the scales.
//   Failure: the platform's status; nothing thrown.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/Object.h"

namespace cad {

class Entity;

// Whether the object carries the annotative flag.
CAD_API bool isAnnotative(const Object* object);
// Sets or clears the flag; the application "AcadAnnotative" is registered
// in the object's database.
CAD_API ErrorStatus setAnnotative(Object* object, bool annotative);

// The scale of that name ("1:100": paper units, drawing units) in the
// drawing's scale list; made when create is set and the name reads as
// "p:d" with both above 0. Null when missing.
CAD_API ObjectId annotationScale(Database* db, std::u16string_view name, bool create);
// The name of a SCALE object, "" for anything else.
CAD_API std::u16string annotationScaleName(ObjectId scale);
// Paper units over drawing units of a SCALE object (0.01 for "1:100"); 0
// for anything else.
CAD_API double annotationScaleFactor(ObjectId scale);
// CANNOSCALE: the drawing's current annotation scale, "1:1" when it keeps
// none; setting it makes the scale in the list when missing
// (eInvalidInput for a name that is no scale).
CAD_API std::u16string currentAnnotationScaleName(Database* db);
CAD_API ErrorStatus setCurrentAnnotationScale(Database* db, std::u16string_view name);
// The current scale's object, made when missing.
CAD_API ObjectId currentAnnotationScale(Database* db);

// The scales an entity supports, in the order they were added.
CAD_API std::vector<ObjectId> annotationScales(const Entity* entity);
// Adds a scale (once) to an entity of a database, open for write.
CAD_API ErrorStatus addAnnotationScale(Entity* entity, ObjectId scale);

}  // namespace cad
