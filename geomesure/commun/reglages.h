// The survey library's reads of the settings (internal): lists of keys and
// values of a section, stores L then R.
#pragma once

#include <string>
#include <vector>

namespace geomesure {

// The keys of [section] of the settings nom, in order (empty names left
// out); up to 5,000 characters of key names.
std::vector<std::string> clesSection(const char* nom, const char* section);
// The key's value (up to 1,000 characters), empty when absent.
std::string valeurReglage(const char* nom, const char* section, const char* cle);

}  // namespace geomesure
