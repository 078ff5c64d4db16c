// Invoice and quote numbers, unique across the office's stations.
#pragma once

#include <string>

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

// One allocation of GetFactureDevis taken apart, for callers that give
// the numbers of one counter several at a time (the request server): the
// settings and the note read, then the counter file found, the counter
// advanced (avance), and the number's text made and logged. Threads: any;
// each object is one caller's.
class TAVIKGEN_API Demande {
public:
    // The arguments as GetFactureDevis's (null texts as empty ones).
    Demande(unsigned int flags, const char* dossier, const char* serie, const char* note);
    // Whether GetFactureDevis asks a server for it first; that server and
    // the request.
    bool distante() const;
    const std::string& serveur() const { return serveur_; }
    std::string requete() const;
    // Finds the counter file here, its folder made: false when the
    // numbering root is not set (after its box) or the folder code or the
    // series is not one plain name.
    bool locale();
    // The counter file (after locale).
    const std::string& compteur() const { return compteur_; }
    // The text of the number given, its line written into the log.
    std::string donne(long numero) const;

private:
    unsigned int flags_;
    bool devis_, ici_;
    std::string dossier_, serie_, note_, lieu_, serveur_, dossierCode_, sous_, compteur_;
};

// Advances the counter file by n (1 or more) in one atomic rewrite under
// its lock, the rewrite durable when it returns: the first of the n
// numbers, consecutive; 0 when none is given (the lock not had within
// g_AttenteVerrouMs, the file unreadable or not written; the counter is
// then as it was).
TAVIKGEN_API long avance(const std::string& compteur, long n);
}  // namespace facture
