// Internal: the DXF reader and writer behind Database::readDxf and saveAs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/cad/Database.h"

namespace cad {

// Reads DXF (ASCII or binary) from bytes, or from a reader of chunks, into
// an empty database. On failure the database is emptied and message says
// what and where ("ligne 12 : ...").
ErrorStatus readDxfInto(Database* db, std::string_view bytes, std::string* message);
ErrorStatus readDxfStream(Database* db, std::function<size_t(char*, size_t)> read, std::string* message);
ErrorStatus writeDxfTo(const Database* db, std::string& out, const SaveOptions& opt, std::string* message);

// UTF-16 text of UTF-8 bytes (malformed bytes become U+FFFD) and back.
std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

}  // namespace cad
