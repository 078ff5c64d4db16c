// Land consolidation (remembrement): old parcels brought in by the owners
// (the apports, kind 2 centroid blocks, table PApport) are replaced by new
// parcels (the nouvelles, kind 3 blocks, table PNouvelles), grouped by
// owner account (folio, table COMPTES) and by farmer (exploitant, table
// EXPLOITANTS); kind 1 blocks stand for land classes (table CLASSES). The
// database is the project's parcel database (CParc, wyn/cadastre/Parc.h:
// chtdef's m_Fichiers, a SQLite file under its .mdb name).
//
// CRemembrement: the parcel class of every land-consolidation command
// (SREM, SCREPANC, SPA, SRMARQUE, SMAJACCESS, SRIMP, the thematic maps):
// CParc and the reading of a centroid block's CLAS and EXP attributes. Its
// virtual slots, in order: CParc::LitCentro (inherited), LitCentroRememb.
// Commands build one on the stack for their run; the database opens at
// first use (CParc::Connexion, or CParc::Ouvre(1) with the user told) and
// closes with the object.
//
// CCentroRememb: a CCentroParc and, after it, the farmer's name
// (nom_exploitant), the CLAS and EXP attributes (not owned), the class
// code and the farmer number. Slots: CCentroParc::Init (inherited, clears
// the CCentroParc part only), InitRememb (clears the fields of its own but
// nom_exploitant). Made cleared; the owner deletes it.
//
// LitCentroRememb (INSERT record, centroid or null, reference text or
// null): null, allocating nothing, for a record that is no centroid block
// (centro_type 0). Otherwise the centroid given (InitRememb first) or a
// new one the caller deletes: type, CParc::LitCentro for the common
// fields, then the ATTRIBs that follow the INSERT, each with a non-empty
// text: a tag beginning "CLAS" gives attr_clas and classe
// (rememb_lit_classe), one beginning "EXP" attr_exp, exploitant and
// nom_exploitant (rememb_lit_exploitant); the folio normalised without
// forcing.
//   rememb_lit_classe: the text after its last "&", "." or ":" (the whole
//   text without one), 19 characters at most, upper case with accented
//   letters made plain capitals ("ZONE:2A" 2A, "12&ab.3" 3).
//   rememb_lit_exploitant: the number that begins the text (an optional
//   sign then digits from its first character; 0 when it begins otherwise
//   or does not fit 32 bits) and the name: the text after the first byte
//   that is a blank, a control or a byte of 128 or more (a signed byte not
//   above 32), the whole text when there is none ("125 FERMIER Paul" 125
//   and "FERMIER Paul"; " FERMIER" 0 and "FERMIER"; "125" 125 and "125").
//
// The land-consolidation tables and columns the commands use (the SQL of
// the commands names them so):
//   COMMUNES (CIndex, Ccodep 2 characters, Ccocom 3, CCommune, CDépartement)
//   PApport (AIndex, ACommune, ASect, ANParc, AFolio, AExploitant,
//            AXyCentro "%.0f,%.0f", ADrapeau) and PNouvelles (the same with
//            the prefix N); a parcel row is identified by its commune
//            index, section and number (a centroid's commune, section and
//            numero).
//   COMPTES (CFolio), EXPLOITANTS (EIndex).
//
// SREM (command): makes the database usable by the host's dbConnect: the
// data link "<data-link folder>\remembrement.udl" (rememb_udl), the data
// source "remembrement" connected, and the four link templates PAPP
// (table: the text of the LISP symbol PAPP, else PAPP; key Aindex, type 3,
// size 0), PNOUV (symbol PNOUV, else PNOUV; Nindex, 3, 0), COMPTES
// (CFolio, 1, 8) and EXPLOITANTS (Eindex, 3, 0) of the data source
// "remembrement" (rememb_lien_modele). Without a database file name of 2
// characters or more: the box "Vous devez avoir un FICHIER de
// REMEMBREMENT en ligne pour que cette fonction soit VALIDE" and nothing
// is written. An automation error prints "\nErreur %s" with its message,
// any other fault "\nErreur CAO Connection"; what was done before stays. A
// second run changes nothing.
//   rememb_udl (database file): the data link's bytes: the mark FF FE,
//   then in UTF-16LE "[oledb]", "; Everything after this line is an OLE DB
//   initstring" and "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
//   the file (db::quoteConnectionValue: quoted only when it holds a ';', a
//   quote or blanks at an end) + ";Persist Security Info=False", each
//   line ended by CR LF, no terminating zero, no user and no password.
//   rememb_lien_modele (template name, the drawing's link-template
//   collection, table, key column, type, size): 1 a template of that name
//   already on that table (compared without regard to case); 2 made (one
//   on another table first removed); -1 the one on another table cannot be
//   removed (links use it: the box "Impossible de créer un lien '%s' sur
//   la Table '%s' ... Lien Déja attaché à la table '%s' ..."); 0 the
//   making failed.
//
// Threads: the host's main thread (SRIMP's worker reads nothing of the
// drawing).
#pragma once

#include <cstdint>
#include <string>

#include "wyn/cadastre/Centroides.h"
#include "wyn/cadastre/Parc.h"

namespace com {
class Dispatch;
}

class CCentroRememb : public CCentroParc {
public:
    explicit CCentroRememb(const char* reference = nullptr);
    // attr_clas, attr_exp null, classe empty, exploitant 0; nom_exploitant
    // kept. 0.
    virtual int InitRememb();

    CString nom_exploitant;      // EXP text after its number, or the whole text
    _UENT* attr_clas = nullptr;  // CLAS attribute, not owned
    _UENT* attr_exp = nullptr;   // EXP attribute, not owned
    char classe[20] = {};        // land class, upper case, at most 19 characters
    int32_t exploitant = 0;      // farmer number, 0 when none
};

class CRemembrement : public CParc {
public:
    virtual CCentroRememb* LitCentroRememb(_UENT* record, CCentroRememb* centroide = nullptr,
                                           const char* reference = nullptr);
};

void rememb_lit_classe(const char* texte, char (&classe)[20]);
int32_t rememb_lit_exploitant(const char* texte, CString& nom);

// The rows a command writes, in one write transaction taken when the guard
// is made (so that a value read and the row that uses it stay together
// beside the database side's users) and committed when it goes, whatever
// ended the command: the rows done stay, as they would row by row. A
// failed commit is printed ("\n*** Erreur d'enregistrement dans la base :
// %s ; %d ligne(s) perdue(s)") and rolled back. Without a connection it
// does nothing.
class RemembEcritures {
public:
    RemembEcritures(CParc& base, const char* table);
    ~RemembEcritures();
    RemembEcritures(const RemembEcritures&) = delete;
    RemembEcritures& operator=(const RemembEcritures&) = delete;
    void ecrite(int n = 1) { lignes_ += n; }
    bool ouverte() const { return ouverte_; }

private:
    _ConnectionPtr connexion_;
    bool ouverte_ = false;
    int lignes_ = 0;
};

void SREM();
std::string rememb_udl(const std::string& base);
int rememb_lien_modele(const char* nom, com::Dispatch* modeles, const char* table, const char* cle, int type,
                       int taille);
