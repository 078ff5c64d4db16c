// What the web pages of the process loaded, kept on disk: the address cache
// that a program asks for the local file of an address (as a browser's
// cache lookup would answer it).
//   Kept: every answer with status 200 of an image (any page of the
//   process), written under the root folder of the suite
//   ("cache/web/<n>.<ext>" of sys::rootHostPath), one file per address; a newer load of an
//   address replaces its file. Addresses compare as written, without their
//   fragment.
//   cachedFile: the local file (Windows form, sys::windowsPath) of an address, false when the
//   address was not kept or its file is gone.
//   cacheKeep: keeps bytes as the answer of an address (the pages' loader
//   calls it; tests may too); false when the file cannot be written.
// Threads: any; one lock guards the table.
#pragma once

#include <string>
#include <string_view>

#include "platform/web/api.h"

namespace web {

WEB_API bool cachedFile(std::string_view address, std::string& file);
WEB_API bool cacheKeep(std::string_view address, std::string_view contentType, std::string_view bytes);
WEB_API void cacheClear();

}  // namespace web
