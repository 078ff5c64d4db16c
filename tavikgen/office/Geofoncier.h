// The exchange with the land surveyors' portal Géofoncier: the connection
// (GeofConnexion) and its requests, and the sending of affairs as dossiers
// (EnvoiDossier, CDialGesUlme::SendGeofoncier, ReadGeofoncier,
// AffaireExportVersGeoFoncier in CDialGesUlme.h) and of a land-consolidation
// file (CDialGesUlme::OnAmenageAccessExportGeoFoncier).
//
//   Settings: "GESULME" [GEOFONCIER] (L then R): HttpServeur, login, zone,
//   enr_cab_createur, enr_cab_detenteur, enr_ge_createur, each of 4
//   characters at least, read once per process when complete; ReportPdf
//   names the survey report uploaded after a dossier ("%s": the affair).
//   A "passwd" key is never used (one warning line per process).
//   Password: asked once per process in the masked box CPassword, the
//   first time a connection needs it, and kept in memory only (wiped at
//   exit); never printed, traced, logged or written. A password of fewer
//   than 4 characters counts as missing.
//   Credentials only over https: an address without the https scheme is
//   refused with one line in the error log (CDialGesUlme::m_GeofError).
//   Address: [scheme "://"] host [":" port]: https gives port 443, any
//   other 80; a port written after the host wins.
//   Requests (RequeteHttp): 10 s time-outs, the reply read in 999-byte
//   pieces into the text (decoded, DecodeEntitesXml) or a file; a failed
//   exchange gives "** Problème de Connection HTTP (Err=%d=%x)\n".
//   Dossier values go out percent-encoded (AjouteParam) after their
//   accents were reduced (STR::AsciiToUtf8): the text sent is ASCII.
// Threads: the user-interface thread, one request at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tavikgen/api.h"
#include "widgal/mfc/afxtypes.h"

namespace net {
class HttpSession;
}

// The dossier base path of the portal and the multipart boundary.
inline constexpr const char* kGeofDossiers = "/dossiersoge/dossiers";
inline constexpr const char* kGeofBoundary = "Beg-7d82UlMe--EnD";

class TAVIKGEN_API GeofConnexion {
public:
    // Reads the settings; connects when connecter is not 0.
    explicit GeofConnexion(int connecter = 1);
    ~GeofConnexion();
    GeofConnexion(const GeofConnexion&) = delete;
    GeofConnexion& operator=(const GeofConnexion&) = delete;

    CString m_Login;
    CString m_Passwd;  // wiped by the destructor; never printed
    CString m_Serveur;
    int m_Port = 80;
    CString m_Hote;  // the host taken from m_Serveur by Connecter
    net::HttpSession* m_hInternet = nullptr;
    bool m_hConnect = false;  // connected
    bool m_Https = false;     // the address's scheme is https

    // 1 when connected (connecting when not yet), else 0.
    int Connecter();
    // 1 when the settings are complete; fills the empty fields from them.
    int LireParametres();
    // One request (verb null: "GET"; body null or length 0: none; file
    // not null: the reply's bytes go there). Gives back result.
    CString& RequeteHttp(CString& result, const char* path, const char* verb = nullptr,
                         const char* body = nullptr, int length = 0, const char* file = nullptr);
    // The portal path of a dossier from a reference (< 20 characters) or
    // a reply; empty when not found or not connected.
    CString& CheminDossier(CString& result, const char* reference);
    // The common query: base path when empty, "?zone=..." and the pairs
    // of flags 1, 2, 4. 1.
    int RequeteDossiers(CString& path, int flags);
    // Uploads a PDF into a dossier; the reply (empty when nothing sent).
    CString EnvoiPdf(CString& result, const char* reference, const char* file, const char* description = nullptr,
                     const char* code = nullptr, int visible = 1);

    // Where the password is asked (CPassword when null): true with it.
    static bool (*s_DemandeMotDePasse)(std::string& motDePasse);
    // Wipes the password and the settings read (as at the process's end).
    static void Oublie();

private:
    CString& Requete(CString& result, const std::string& chemin, const std::string& verbe, const std::string& corps,
                     bool multipart, const char* file);
    friend bool geofLogin(const char*, std::string&);
};

// The point table: entry 0 {first entry to re-check, count, count},
// entries 1..count {tag, x, y}.
using TablePoints = std::vector<std::int32_t>;
// A table for n points (n + 2 entries).
TAVIKGEN_API TablePoints NouvelleTablePoints(int n);
// The new count, 0 for a duplicate (same x not 0 and same y).
TAVIKGEN_API int AjoutePoint(TablePoints& table, std::int32_t tag, std::int32_t x, std::int32_t y);
// "x,y" of each entry whose x is not 0, joined by ';'.
TAVIKGEN_API CString ListePoints(const TablePoints& table);

// Sends one dossier; the portal's reply. counter grows by one.
TAVIKGEN_API CString EnvoiDossier(GeofConnexion& connexion, CString& reponse, const char* champs, int& compteur,
                                  const char* reference, const char* insee, const char* contour,
                                  const char* cadastre, TablePoints* points);

// The section rule: the three-digit prefix and the section left.
TAVIKGEN_API void RegleSection(CString& section, CString& prefixe);
// The outline of a GEOFONCIER contour text (OBJECT), "" when fewer than
// 4 points (closing one included).
TAVIKGEN_API CString ContourWkt(const char* objet);

// Wires the map dialogs' login hooks (g_GeofConnexion) to this connection
// (the plug-in does it when it registers its callback object).
TAVIKGEN_API void InstalleConnexionGeofoncier();
