// What the fuzz targets share beside the host's stand-ins: the chantier
// file a target runs, written into the working folder.
#pragma once

#include <cstddef>
#include <cstdint>

// The file into which fuzz_contenu writes the bytes.
constexpr const char* FUZZ_CHANTIER = "fuzz.cht";
void fuzz_contenu(const uint8_t* donnees, size_t taille);
