// The few MFC value types that the data classes take and give: narrow
// texts (Windows-1252), arrays of texts and of 32-bit words. Plain standard
// containers, so that callers use them as such.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using CString = std::string;
using CStringArray = std::vector<std::string>;
using CDWordArray = std::vector<std::uint32_t>;
