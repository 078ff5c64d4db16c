// Entry names and paths of the ZIP classes (library-internal).
#pragma once

#include <string>

namespace fundal::zip {

// Whether a name (either separator) has a ".." component.
bool remonte(const std::string& nom);

// The part after the last separator.
std::string nomDeFichier(const std::string& chemin);

}  // namespace fundal::zip
