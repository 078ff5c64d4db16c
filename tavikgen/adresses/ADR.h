// The address book of an office: one database of addresses (firms, owners,
// clients) and of the persons attached to them, reached by every program
// of the suite through the record class ADR.
//
//   Office code: "ULME" when none is given. Settings "VB" (stores L then R):
//     [ADRESSES] <code>_MDB        the database; when it has 2 characters or
//                                  fewer, [GESTION] DISQUE + code +
//                                  "\adresses.mdb"
//     [ADRESSES] SYSTEM_MDW        the Jet workgroup file named with a typed
//                                  password ("f:\tavik_32\ini\system.mdw")
//     [ADRESSES] <code>_NOS_ADR, <code>_NOS_PERS   windows of numbers,
//                                  "%d,%d" (1 and 999000000), reference
//                                  store only (NouveauNumero)
//   Field-list text: for each field, the kind letter ('A' address, 'P'
//   person), the name, '|', the value and the byte 0xFF
//   (MyRecordsetPtr::GetString, which also stamps the record's DATE).
//
//   GetConnection: opens the office's database into the connection (closed
//   first), client cursors. A provider error whose text holds "de passe
//   non" after its first character brings up CPassword; a confirmed
//   password is added to the connection string as the workgroup file and
//   the password (both quoted as values, so a typed ';' adds no key), and
//   the opening is tried again. The password lives in memory for that
//   attempt only, wiped after it, never printed, traced or stored; the open
//   connection keeps no copy of it (platform/db drops it). Any other
//   error, or a cancelled password, shows the provider's text in a box:
//   0. Success: 1.
//   GetValue: the value of the entry named so (kind letter included, "ANOM")
//   from m_Personne when the name begins with a capital 'P', else from
//   m_Adresse; names compare without case; "" when there is no such entry
//   or no 0xFF after it. The text lives in one static text, overwritten by
//   each call.
//   GetAdresse: "$A$" + affair reference as second value hands the choice to
//   the office-management window through s_GetAdresseAffaire (by default
//   the window run modally on that affair; 0 when set to null); otherwise the address-book dialog (CDadresses), modal,
//   whose result it returns (1: the members were filled).
//   SetAdresse: "A$" + affair reference; 0 for another prefix, an empty
//   reference or a number part (before the first '-' after the first
//   character) ending with "000"; otherwise s_SetAdresseToAffaire does the
//   work (0 while none is installed).
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tavikgen/api.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/mfc/afxtypes.h"

class TAVIKGEN_API ADR {
public:
    CString m_Adresse;
    std::int32_t m_NbAdresse = 0;
    CString m_Personne;
    std::int32_t m_NbPersonne = 0;
    CString m_Texte3;
    std::int32_t m_Nb3 = 0;
    CString m_Texte4;
    std::int32_t m_Nb4 = 0;
    CString m_Code;
    std::int32_t m_AdrNo = -1;
    std::int32_t m_PersNo = 0;

    ADR();
    ADR(const ADR& other);
    ADR& operator=(const ADR& other);
    ~ADR();

    int GetAdresse(const char* titre, const char* valeur1, const char* valeur2, const char* societe);
    int SetAdresse(const char* reference, const char* texte, const char* inutilise);
    const char* GetValue(const char* nom);
    static int GetConnection(_ConnectionPtr& connection, const char* societe);

    // Where the office-management window plugs in: the choice among the
    // parties of an affair, and the addition of this record as a party.
    static int (*s_GetAdresseAffaire)(ADR& record, const char* reference);
    static int (*s_SetAdresseToAffaire)(ADR& record, const char* reference, const char* texte);
    // The opening of a connection string (the password also given apart);
    // throws db::Error. Tests put a provider of their own here.
    static void (*s_Ouvre)(db::Connection& connection, const std::string& chaine, const std::string& motDePasse);
};

// The office code of a caller's text: the text, "ULME" when empty or null.
TAVIKGEN_API CString CodeSociete(const char* societe);

// A new address (personne 0) or person (1) number inside the office's
// window: one more than the larger of the low bound and the largest number
// of ADRESSES.AdrNo (PERSONNES.PersNo) at least the low bound and below the
// high bound; the window is rewritten as that number and the high bound.
// The allocation holds one lock named after the reference settings file
// from reading the window to rewriting it, so that two processes never
// take one number. 0 when the query fails or the window is used up (a
// console line).
TAVIKGEN_API std::int32_t NouveauNumero(_ConnectionPtr connection, const char* societe, int personne);
