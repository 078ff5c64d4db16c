// The calibration readers' fuzz targets: the bytes as a file of the run's
// root, read back by the reader named by the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sys/files.h"

inline std::string calage_fichier(const uint8_t* donnees, size_t taille, const char* nom)
{
    const std::string chemin = std::string("C:\\") + nom;
    if (!sys::replaceFile(chemin, std::string_view(reinterpret_cast<const char*>(donnees), taille))) std::abort();
    return chemin;
}
