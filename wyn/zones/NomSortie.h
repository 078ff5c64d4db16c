// The output name of an export source after a pattern, built from the two
// texts alone (no folder made, nothing of the drawing read).
//   Threads: any; DOS::GetNameAs's buffer is the caller thread's.
#pragma once

#include <string>

// DOS::GetNameAs of the source and the pattern (the pattern's '*' and '?'
// filled from the source, its missing parts taken from it); a result
// without extension gets ".DXF" for a negative version, ".DWG" for another
// one whose absolute value is below 3000.
std::string nom_sortie_compose(const std::string& source, const std::string& motif, int version);
