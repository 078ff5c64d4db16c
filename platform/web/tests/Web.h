// Helpers of the web layer's tests: fixture pages on drive C.
#pragma once

#include <string>

#include "platform/sys/files.h"

namespace webtest {

// Writes a page (Windows-1252 bytes) at a Windows path and returns it.
inline std::string page(const std::string& path, const std::string& html)
{
    const std::size_t cut = path.rfind('\\');
    sys::createDirectories(path.substr(0, cut));
    sys::replaceFile(path, html);
    return path;
}

}  // namespace webtest
