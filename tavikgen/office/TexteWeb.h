// Three text operations of the web exchanges, on Windows-1252 texts and
// nothing else (they stand alone, so that they can be fuzzed alone).
//   DecodeEntitesXml: repairs a text whose UTF-8 was read as Windows-1252
//   and decodes the hexadecimal character references of one byte: in this
//   order "&#xC3;&#xA9;" becomes 'é', "Ã©" 'é', "Ã" 'à' and "Â" nothing;
//   then, scanning from the start one character at a time, "&#x", two
//   hexadecimal digits (either case) and any one more character (the ';')
//   become the byte of those digits. The new length.
//   AjouteParam: appends "&name=value" when value is not empty; every byte
//   of value outside the unreserved set of RFC 3986 (letters, digits,
//   '-', '.', '_', '~') is written %HH, so '&', '=', '#', '+', blanks and
//   accented letters stay inside the value. The name is the caller's own.
//   GetXmlValue: the first element "<tag" (followed by '>' or a blank) ...
//   "</tag" (followed by '>' or a blank) ... '>' at or after position,
//   tags compared without regard to case: with inner the text between the
//   two tags, otherwise the whole element, into out, trimmed of blanks at
//   both ends; position moves past the element. The length before
//   trimming; -1 and position at the end of the page when there is none.
#pragma once

#include <string>

#include "tavikgen/api.h"

TAVIKGEN_API int DecodeEntitesXml(std::string& text);
TAVIKGEN_API void AjouteParam(std::string& text, const char* name, const char* value);
// position points into a page ended by a zero byte.
TAVIKGEN_API int GetXmlValue(std::string& out, const char*& position, const char* tag, int inner);
