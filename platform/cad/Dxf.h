// Internal: the DXF reader and writer behind Database::readDxf and saveAs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"

namespace cad {

// Reads DXF (ASCII or binary) from bytes, or from a reader of chunks, into
// an empty database. A file the strict reading refuses is read again by a
// recovering one (sections without ENDSEC or out of their place, data cut
// within a record, blocks without ENDBLK, records out of their table or
// section ...), which holds the file whole in memory (whole gives it for
// a reader of chunks; false: no recovering read). On success message says
// in one line what was repaired and what was dropped ("réparé : 1
// section(s) sans ENDSEC (ligne 120) ; lu sans : ..."), or is empty. On
// failure the database is emptied and message gives the strict reading's
// first fault and where ("DXF : ligne 12 : ...").
ErrorStatus readDxfInto(Database* db, std::string_view bytes, std::string* message);
ErrorStatus readDxfStream(Database* db, std::function<size_t(char*, size_t)> read, std::string* message,
                          const std::function<bool(std::string&)>& whole);
// With spill, the bytes are handed to it as they are made (out then holds
// only the last ones; R12 is made whole); false from spill stops the write
// with eFileAccessErr.
ErrorStatus writeDxfTo(const Database* db, std::string& out, const SaveOptions& opt, std::string* message,
                       const std::function<bool(std::string_view)>& spill = {});

// What an entity that R12 lacks becomes in an R12 file.
struct R12Polyline {
    std::vector<Point3> pts;     // OCS of normal (2D), else world (3D)
    std::vector<double> bulges;  // one per vertex
    bool closed = false, is3d = false;
    Vector3 normal{0, 0, 1};
    double elevation = 0;
};
struct R12Shapes {
    std::vector<R12Polyline> polylines;
    std::vector<std::unique_ptr<Entity>> entities;  // TEXT, LINE, POINT, INSERT, with the properties of the entity
};
// The shapes of e that R12 shows (MTEXT as TEXT lines, ELLIPSE, SPLINE,
// LEADER, MLINE and HELIX as polylines within r12ChordTolerance, HATCH as
// its boundary and pattern lines, DIMENSION as its block ...) and what they
// are, for messages ("POLYLINE"); "" when R12 cannot show e.
std::string r12Shapes(const Entity* e, Database* db, R12Shapes& out);
// The largest distance between a curve and its polyline in an R12 file.
double r12ChordTolerance(double size);

// UTF-16 text of UTF-8 bytes (malformed bytes become U+FFFD) and back.
std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

}  // namespace cad
