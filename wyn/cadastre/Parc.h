// CParc: the base of every parcel-handling object (the DMPC document, the
// client-firm module, land consolidation; the style-table interpreter keeps
// one per run). It reads centroid blocks into centroid records and reaches
// the project's parcel database: the file named by the first value of the
// project-file line "$FUNDAL;FICHIERS" of the current project (chtdef's
// m_Fichiers), a desktop database opened through widgal's Database with
// client-side cursors.
//   Opening is lazy (Connexion) and tried once per object; Ouvre tries
//   again. The line-type confirmation box ("Avez-Vous Vérifier ...") is
//   asked at most once per object.
//   Failure: no database gives a null connection and callers skip their
//   database work; ADO errors of Execute are printed ("\n***Erreur :...")
//   and give a null recordset; etat_connexion lets the platform's error of
//   the state request pass.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/db/Value.h"
#include "widgal/db/Database.h"
#include "widgal/db/adotypes.h"

struct _UENT;
class CCentroParc;

class CParc : public Database {
public:
    CParc();
    // Ferme, then the connection released.
    virtual ~CParc();
    CParc(const CParc&) = delete;
    CParc& operator=(const CParc&) = delete;

    // Reads a centroid block (an INSERT of a kind centro_type knows) into
    // the record given (its Init run with the reference, so a DMPC record
    // loses its divisions) or into a new CCentroParc built with the
    // reference, which the caller deletes. The PAR, FOL, SCA, SUR and OBS
    // attributes that directly follow the INSERT; the section from a zone
    // layer ("12AB$PARCELLES" gives AB) when none was read; echelle from the
    // key "ECHELLE" of its "WYN" data; the folio normalised. The record, or
    // null for any other record (nothing allocated then).
    virtual CCentroParc* LitCentro(_UENT* record, CCentroParc* centroide = nullptr,
                                   const char* reference = nullptr);

    // The connection, opened on first use (Ouvre mode 0); null when there
    // is no database or an earlier opening failed.
    _ConnectionPtr Connexion();
    // Opens the database when it is not open: 0 open; -1 none (bit 0 of
    // mode: "Vous devez avoir un fichier de remembrement OUVERT" box); -2
    // the line types not confirmed (bit 1 of mode asks once, Yes/No).
    int Ouvre(int mode);
    // Closes the connection (the object stays, closed): 0, also when there
    // was nothing to close; -1 when closing failed (reported).
    int Ferme();
    // Runs a statement on the connection, its '?' bound to the values; the
    // records changed in *affectes. Null on an error (printed) or without a
    // connection.
    _RecordsetPtr Execute(const char* sql, long* affectes = nullptr, int options = db::adCmdText,
                          const std::vector<db::Value>& valeurs = {});
    // The INSEE code of a commune index: the last one asked for is kept
    // (one query per index); "Ccodep" + "Ccocom" of COMMUNES, or the index
    // written "%05d" when the row is missing or the code shorter than 2
    // (an index of 1000 or more is a code in itself). "" for an index below
    // 1 or without a database. Valid until the next call.
    const char* CommuneInsee(int commune);

    _ConnectionPtr connexion;       // null until opened
    char insee[8] = {};             // code of the last commune asked for
    int32_t commune_insee = 0;      // the commune whose code insee holds
    int32_t types_verifies = 0;     // 1 once the line types are confirmed
    uint32_t etat_base = 0;         // 1 an opening tried, 2 open
};

// The platform's state of a connection (1 open); 0 for none. The error of
// a failing request passes to the caller.
int etat_connexion(const _ConnectionPtr& connexion);
