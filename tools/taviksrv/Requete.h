// The request handler of the office request server: the bytes of one
// request in, whether to reply and the reply out. The wire format is the
// one CWSocket speaks (widgal/net/CWSocket.h): an optional reply flag ('0'
// no reply, '1' a reply; removed), a word compared without regard to case,
// '=', the argument text; the request ends at its first zero byte.
//   TEST=t          "TavikServer a bien recu:t"
//   GETFACTURE=f þ dossier þ serie þ note   (þ the byte 0xFE; fields trimmed,
//                   the text cut at its first CR, LF or 26): the number
//                   allocated here (flags f | 2), never by another server
//   MAJADRESSE=K;entries   K 'A' ("ADRESSES", key AAdrNo -> AdrNo) or 'P'
//                   ("Personnes", key PPersNo -> PersNo); entry: K, field,
//                   '|', value, 0xFF. The row of that key is updated, or
//                   added: "%d Champs OK" with the fields set, once saved
//   SQLCMD=base þ statement þ ...   only when Regles::sqlcmd, and only on a
//                   base of Regles::bases or on "$FACTURE:<folder>" with a
//                   folder that is one plain name (DISQUE of [GESTION] in
//                   "VB" when longer than 2 characters, else "G:\gestion\",
//                   then the folder and "\Factures.mdb"): "%d" the
//                   statements that ran, "$ERROR:%d;%s" (the error's code
//                   and text) when the base cannot be opened
// Any other request, and one whose command does nothing, is answered
// "$ERROR$".
// Threads: any; the commands' own work is their business (Commandes).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace taviksrv {

// One record opened for MAJADRESSE: fields set by name, then saved. A
// record that is not saved is dropped (a new row is not added).
class Fiche {
public:
    virtual ~Fiche() = default;
    // The field set from the text (converted to its type): false when
    // there is no such field or the text does not convert.
    virtual bool pose(const std::string& champ, const std::string& valeur) = 0;
    // true when the row was written.
    virtual bool enregistre() = 0;
};

// What the handler asks of the rest of the server.
class Commandes {
public:
    virtual ~Commandes() = default;
    // Whether the traces are on; asked at each trace point.
    virtual bool traces() = 0;
    virtual void trace(const std::string& texte) = 0;
    // The next invoice or quote number (GetFactureDevis), "" when none.
    virtual std::string facture(unsigned flags, const std::string& dossier, const std::string& serie,
                                const std::string& note) = 0;
    // The row of the address book's table whose field cle holds valeur
    // (a bound value), a new row when there is none; null when the book,
    // the rows or the new row cannot be had.
    virtual std::unique_ptr<Fiche> fiche(const char* table, const char* cle, const std::string& valeur) = 0;
    // The setting DISQUE of [GESTION] in "VB" (stores L then R), "" unset.
    virtual std::string disque() = 0;
    // Runs the statements on the base, each on its own, a failing one
    // skipped: the count of those that ran, or -1 with the error's code and
    // text when the base cannot be opened.
    virtual int sql(const std::string& base, const std::vector<std::string>& instructions, long& code,
                    std::string& description) = 0;
};

// What SQLCMD may do.
struct Regles {
    bool sqlcmd = false;             // off: "$ERROR$"
    std::vector<std::string> bases;  // compared without regard to case
};

// Whether a text is one plain folder or file name: not empty, not "." nor
// "..", without '\', '/' or ':'.
bool nomSimple(const std::string& nom);

// Handles the request in bytes [0, n) of requete, which holds a zero at n
// and may be changed. true when the reply is to be sent.
bool TraiteRequete(char* requete, int n, const Regles& regles, Commandes& commandes, std::string& reponse);

}  // namespace taviksrv
