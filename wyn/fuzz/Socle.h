// What the fuzz targets share beside the host's stand-ins: the chantier
// file a target runs is read from memory.
#pragma once

#include <cstddef>
#include <cstdint>

// The name under which the bytes of fuzz_contenu are opened.
constexpr const char* FUZZ_CHANTIER = "fuzz";
void fuzz_contenu(const uint8_t* donnees, size_t taille);
