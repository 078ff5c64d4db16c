// Invoice and quote numbers, unique across the office's stations.
#pragma once

#include "tavikgen/api.h"

// flags bit 0x1: a quote (else an invoice); bit 0x2: allocate here without
// asking a server (the request server sets it). dossier: the folder code;
// serie: the series; note: the log's note (null or empty: date, place and
// station). The number text ("F24-00001", "D24-01-00007" ...), or the
// empty text when none could be given. The text lives in one buffer of
// the library, overwritten by each call.
TAVIKGEN_C const char* GetFactureDevis(unsigned int flags, const char* dossier, const char* serie,
                                       const char* note);

namespace facture {
// How long an allocation waits for another one holding the counter file
// before it gives up with the empty text (tests shorten it).
TAVIKGEN_API extern int g_AttenteVerrouMs;
}  // namespace facture
