/*
 * Sends survey dossiers, outlines, parcels and PDFs to a web portal and reads them back, for the
 * office window and its batch export. Database rows become form-encoded fields, EnvoiDossier sends
 * them, and the traffic passes through GeofConnexion::Requete, which hands back reply text that
 * callers judge by its content. A connection must have succeeded in Connecter before a request,
 * since otherwise Requete returns an error text. The settings and the typed password are shared by
 * the connections of the process. Failures gather in CDialGesUlme::m_GeofError: an operation
 * clears it at its start, and an empty text at its end means success.
 */
#include "tavikgen/office/Geofoncier.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/net/http.h"
#include "platform/net/sockets.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "tavikgen/adresses/CPassword.h"
#include "tavikgen/chantier/CDchantier.h"
#include "tavikgen/frame/Temporaires.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GeofTextes.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/TexteWeb.h"
#include "widgal/chantier/CDialProjections.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

namespace {

// The wording is tested elsewhere: EnvoiDossier stops on a reply starting with "**", and geofLogin
// reports failure on one starting with "** Probl". The code is printed in decimal and then in
// hexadecimal, so 12019 reads "Err=12019=2ef3".
constexpr const char* kErreurHttp = "** Problème de Connection HTTP (Err=%d=%x)\n";
// The order is fixed by LireParametres: index 0 goes to serveur, 1 to login, and 2 to 5 to
// paires[0] to paires[3], which RequeteDossiers picks by position.
constexpr const char* kCles[] = {"HttpServeur", "login", "zone", "enr_cab_createur", "enr_cab_detenteur",
                                 "enr_ge_createur"};

// What the settings gave, once per process, and the password typed.
struct Reglages {
    std::string serveur, login;
    std::string paires[4];  // zone, enr_cab_createur, enr_cab_detenteur, enr_ge_createur as "key=value"
    unsigned drapeaux = 0;  // 1 read completely, 2 the missing-keys box shown
    // Keeps the notice about an ignored passwd key to one per process, or one per call of Oublie.
    bool avertiPasswd = false;
    // Outlives the single connections, so the user is asked once and not at each sending.
    // Connecter stores a typed text here only from 4 characters on.
    std::string motDePasse;
    ~Reglages() { EffaceTexte(motDePasse); }
};

// The local static is built on first use and destroyed at process exit, which is when the password
// text is handed to EffaceTexte a last time.
Reglages& reglages()
{
    static Reglages r;
    return r;
}

// Returns a string of its own, so the argument may be a temporary, as in trim(t.substr(0, v)).
std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s, textes::kBlancsEtFins)); }

// A value reduced to plain letters, then percent-encoded.
std::string valeurEncodee(const std::string& valeur)
{
    // The conversion writes into the buffer itself, hence the copy: the caller's text stays as it
    // was. The parameter name "x" is a dummy; it makes the prefix that AjouteParam writes three
    // characters long (separator, "x", "="), and substr(3) leaves the encoded value alone.
    std::string v = valeur;
    STR::AsciiToUtf8(v.data());
    std::string out;
    AjouteParam(out, "x", v.c_str());
    return out.size() > 3 ? out.substr(3) : std::string();
}

void ajouteChamp(std::string& texte, const char* nom, const std::string& valeur)
{
    // An empty value leaves the field out altogether instead of sending "nom=". EnvoiDossier
    // relies on this for a missing outline, cadastre or INSEE code, which it passes as "".
    if (valeur.empty()) return;
    std::string v = valeur;
    STR::AsciiToUtf8(v.data());
    AjouteParam(texte, nom, v.c_str());
}

// rfind with position 0 compares at the start and nowhere else, so a long reply is not searched
// through.
bool commencePar(const std::string& s, const char* debut) { return s.rfind(debut, 0) == 0; }

bool debutSansCasse(const std::string& s, const char* debut)
{
    // The length test comes first, so a text shorter than the prefix is refused before the
    // comparison. "HTTPS:" and "https:" count as equal.
    const std::size_t n = std::strlen(debut);
    return s.size() >= n && strncasecmp(s.c_str(), debut, n) == 0;
}

// A text in slices of 200 characters on the console.
void imprimeTranches(const std::string& texte)
{
    for (std::size_t i = 0; i < texte.size(); i += 200) {
        // The last slice takes what is left: 450 characters print as 200, 200 and 50. The text is
        // passed as an argument of "%.*s" and never as the format, because percent-encoded
        // requests are full of '%'.
        const int n = static_cast<int>(std::min<std::size_t>(200, texte.size() - i));
        mprintf("%.*s", n, texte.data() + i);
    }
}

std::string texteErreurHttp(int code)
{
    char b[128];
    std::snprintf(b, sizeof b, kErreurHttp, code, static_cast<unsigned>(code));
    return b;
}

bool demandeParBoite(std::string& motDePasse)
{
    CPassword boite(nullptr);
    // On a cancelled box motDePasse is left untouched. On OK the text is copied out before Efface
    // is called on the box, so that order must stay.
    if (boite.doModal() != ui::IDOK) return false;
    motDePasse.assign(boite.m_MotDePasse);
    boite.Efface();
    return true;
}

// Day number (days since 30 December 1899) -> "%Y-%m-%d".
std::string dateIso(double jour)
{
    using namespace std::chrono;
    // floor drops the time of day: 45292.75 becomes day 45292, which gives "2024-01-01". Day 0 is
    // 30 December 1899 and day 1 the 31st.
    const sys_days d = sys_days(year{1899} / December / 30) + days(static_cast<long>(std::floor(jour)));
    const year_month_day ymd(d);
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return b;
}

std::string horodatage(const char* format)
{
    // Local time, not UTC. The formatted text must fit in 64 bytes with its terminator, since
    // strftime leaves the buffer unspecified otherwise; a longer format needs a larger b.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, format, &tm);
    return b;
}

}  // namespace

// When set, it takes the place of the password box in Connecter, which allows running without a
// dialog. It must return true and give at least 4 characters, or the connection fails.
bool (*GeofConnexion::s_DemandeMotDePasse)(std::string&) = nullptr;

void GeofConnexion::Oublie()
{
    // With the flags back to 0 the next connection reads the settings again and, the password
    // being empty, asks for it again. Connections that already exist keep their own copies of
    // login and password.
    Reglages& g = reglages();
    EffaceTexte(g.motDePasse);
    g.motDePasse.clear();
    g.drapeaux = 0;
    g.avertiPasswd = false;
}

GeofConnexion::GeofConnexion(int connecter)
{
    // The settings are read even with connecter at 0, so that geofLogin can put another server in
    // m_Serveur before calling Connecter. Nothing is thrown on failure: callers test m_hConnect.
    LireParametres();
    if (connecter) Connecter();
}

GeofConnexion::~GeofConnexion()
{
    // The session belongs to this object; deleting a null pointer, when Connecter never got that
    // far, does nothing.
    delete m_hInternet;
    m_hInternet = nullptr;
    m_hConnect = false;
    EffaceTexte(m_Passwd);
}

int GeofConnexion::LireParametres()
{
    // Returns 1 when the six keys have been found, now or earlier in the process. As long as one
    // is missing, each call reads the settings again, so a corrected file is picked up without a
    // restart.
    Reglages& g = reglages();
    if (!(g.drapeaux & 1)) {
        std::string erreurs;
        for (int i = 0; i < 6; ++i) {
            char buf[1001] = {};
            // The length given is one less than the zeroed buffer, which leaves room for a
            // terminator.
            DOS::Gets_ini("GESULME", "GEOFONCIER", "LR", kCles[i], buf, 1000);
            const std::string v = trim(buf);
            // A value under 4 characters after trimming counts as missing. The loop goes on, so
            // that one message names the missing keys together.
            if (v.size() < 4) {
                erreurs += std::string("Manque champ [GEOFONCIER]:") + kCles[i] + "\n";
                continue;
            }
            // The four pairs are stored already encoded, which lets RequeteDossiers join them to a
            // path without further treatment.
            if (i == 0) g.serveur = v;
            else if (i == 1) g.login = v;
            else g.paires[i - 2] = std::string(kCles[i]) + "=" + valeurEncodee(v);
        }
        // A password is never read from the settings.
        char secret[16] = {};
        if (!g.avertiPasswd && DOS::Gets_ini("GESULME", "GEOFONCIER", "LR", "passwd", secret, sizeof secret) > 0) {
            g.avertiPasswd = true;
            mprintf("\nGEOFONCIER : la clé passwd des réglages est ignorée, le mot de passe est demandé à l'utilisateur");
        }
        std::memset(secret, 0, sizeof secret);
        if (erreurs.empty()) g.drapeaux |= 1;
        else {
            // The console gets the list at each failed reading, the box appears once: bit 2
            // remembers that it was shown until Oublie resets it.
            mprintf("$G$%s\r\n", erreurs.c_str());
            if (!(g.drapeaux & 2)) {
                g.drapeaux |= 2;
                sys::messageBox(0, erreurs, "GEOFONCIER", sys::MB_OK);
            }
        }
    }
    // Only empty members are filled. Connecter calls this method again, and a server set by the
    // caller in between must not be overwritten by the settings.
    if (m_Login.empty()) m_Login = g.login;
    if (m_Serveur.empty()) m_Serveur = g.serveur;
    return static_cast<int>(g.drapeaux & 1);
}

int GeofConnexion::Connecter()
{
    // No request is sent here: the method works out the address, obtains the password and creates
    // the session. A return of 1 therefore says that requests can be made, not that the portal has
    // accepted the login.
    if (m_hConnect) return 1;
    if (!LireParametres()) return 0;
    // [scheme ':'] ['/' or '\' ...] host [':' port] [path]
    const bool https = debutSansCasse(m_Serveur, "https");
    std::string hote = m_Serveur;
    // For "https:hote:8443/app", ':' is at 5 without "://", and the https test lets the second
    // branch cut there: "hote:8443/app". The lines below remove the path, giving "hote:8443". With
    // "://" the first branch cuts at the same place and the leading slashes go next. A bare
    // "hote:8443" is not cut, as its ':' comes before a port.
    if (const auto c = hote.find(':'); c != std::string::npos && hote.find("://") == c) hote = hote.substr(c + 1);
    else if (c != std::string::npos && (https || debutSansCasse(hote, "http:"))) hote = hote.substr(c + 1);
    // On a text made only of slashes find_first_not_of gives npos, and erase then empties the
    // host; the test for an empty host further down ends the call.
    hote.erase(0, hote.find_first_not_of("/\\"));
    if (const auto f = hote.find_first_of("/\\"); f != std::string::npos) hote.erase(f);
    m_Port = https ? 443 : 80;
    // A port from 1 to 65535 replaces the default of 443 or 80. Its text also stays in m_Hote, and
    // it is from there that Requete builds the URL.
    if (const auto c = hote.rfind(':'); c != std::string::npos) {
        const int p = std::atoi(hote.c_str() + c + 1);
        if (p > 0 && p < 65536) m_Port = p;
    }
    m_Hote = hote;
    m_Https = https;
    // This test comes before the password is asked for. An address without any scheme has https
    // false as well, and so is refused too.
    if (!https) {
        // The login and password travel only inside TLS.
        CDialGesUlme::m_GeofError += "** GEOFONCIER : adresse du serveur sans https refusée (identifiants)\n";
        mprintf("\nGEOFONCIER : adresse du serveur sans https refusée (identifiants)");
        return 0;
    }
    if (hote.empty()) return 0;
    Reglages& g = reglages();
    if (m_Passwd.empty()) {
        // The shared password is used when it has 4 characters; otherwise the user is asked. A
        // second connection of the process thus opens without a question.
        if (g.motDePasse.size() < 4) {
            std::string saisi;
            const bool ok = s_DemandeMotDePasse ? s_DemandeMotDePasse(saisi) : demandeParBoite(saisi);
            // The swap moves the typed text into the shared settings without another copy, and
            // leaves the former content in saisi, which goes to EffaceTexte next.
            if (ok && saisi.size() >= 4) g.motDePasse.swap(saisi);
            EffaceTexte(saisi);
        }
        // A copy belonging to this connection, handed to EffaceTexte by the destructor; the shared
        // one stays for later connections.
        m_Passwd = g.motDePasse;
    }
    if (m_Passwd.size() < 4) {
        EffaceTexte(m_Passwd);
        m_Passwd.clear();
        mprintf("$G$Manque champ [GEOFONCIER]:passwd\r\n");
        return 0;
    }
    delete m_hInternet;
    m_hInternet = new net::HttpSession;
    m_hConnect = true;
    return 1;
}

int GeofConnexion::RequeteDossiers(CString& path, int flags)
{
    const Reglages& g = reglages();
    // An empty path starts from kGeofDossiers; a given one must not hold a '?' yet, since one is
    // added here with the zone. Bits 1, 2 and 4 add paires[1], [2] and [3]: 5 gives zone,
    // enr_cab_createur and enr_ge_createur. Higher bits have no effect here. Callers append
    // further fields afterwards with '&'.
    if (path.empty()) path = kGeofDossiers;
    path += "?" + g.paires[0];
    if (flags & 1) path += "&" + g.paires[1];
    if (flags & 2) path += "&" + g.paires[2];
    if (flags & 4) path += "&" + g.paires[3];
    return 1;
}

CString& GeofConnexion::Requete(CString& result, const std::string& chemin, const std::string& verbe,
                                const std::string& corps, bool multipart, const char* file)
{
    // result is cleared before chemin and corps are used, so neither may refer to the same string.
    // On return it holds the decoded reply, an error text made from kErreurHttp, or nothing when
    // the reply went to a file.
    result.clear();
    if (!m_hConnect || !m_hInternet) {
        result = texteErreurHttp(net::ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return result;
    }
    net::HttpRequest r;
    r.verb = verbe;
    // The '/' is added when the path lacks one, so callers may pass either form.
    r.url = std::string(m_Https ? "https://" : "http://") + m_Hote + (commencePar(chemin, "/") ? "" : "/") + chemin;
    // The boundary named here must be the one EnvoiPdf writes between the parts of its body, or
    // the receiver cannot split them.
    r.headers.push_back(multipart ? std::string("Content-Type: multipart/form-data; boundary=") + kGeofBoundary
                                  : "Content-Type: application/x-www-form-urlencoded;charset=UTF-8");
    r.body = corps;
    r.user = m_Login;
    r.password = m_Passwd;
    // The agent text is cut to 30 characters, so a long host name appears there in part.
    r.agent = ("HttpGesUlme" + m_Hote).substr(0, 30);
    const bool envoye = m_hInternet->send(r);
    // Done before the result is looked at, so the request's copy of the password is treated alike
    // on success and on failure.
    EffaceTexte(r.password);
    if (!envoye) {
        result = texteErreurHttp(net::lastError());
        return result;
    }
    char morceau[999];
    std::ofstream sortie;
    if (file) {
        // The file is opened after the sending has succeeded, so a failed request does not empty a
        // file already there. When it cannot be created, the error goes to m_GeofError and result
        // stays empty.
        sortie.open(sys::hostPath(file), std::ios::binary | std::ios::trunc);
        if (!sortie) {
            CDialGesUlme::m_GeofError += std::string("** Fichier impossible à créer : ") + file + "\n";
            return result;
        }
    }
    for (;;) {
        const int n = m_hInternet->read(morceau, sizeof morceau);
        // A negative count is a failed read: the error text replaces what had been received, so a
        // cut reply is not taken for a whole one. Zero is the normal end.
        if (n < 0) {
            result = texteErreurHttp(net::lastError());
            return result;
        }
        if (n == 0) break;
        if (file) sortie.write(morceau, n);
        else result.append(morceau, static_cast<std::size_t>(n));
    }
    if (file) sortie.close();
    // Callers scan the text after this decoding, so they look for "<erreur>" or a path in plain
    // characters and not as entities.
    DecodeEntitesXml(result);
    mprintf("\n****** Retour *****\n");
    imprimeTranches(result);
    return result;
}

CString& GeofConnexion::RequeteHttp(CString& result, const char* path, const char* verb, const char* body,
                                    int length, const char* file)
{
    // The path and the body are copied before Requete clears result, so they may point into
    // result's own text.
    std::string chemin = path ? path : "";
    const std::string verbe = verb && *verb ? verb : "GET";
    // A body given here is always announced as multipart. A form-encoded body must instead go
    // directly to Requete, as geofLogin does.
    const bool avecCorps = body && length > 0;
    std::string corps = avecCorps ? std::string(body, static_cast<std::size_t>(length)) : std::string();
    // Lets callers write a sending as a path with a query. A PUT on
    // "/dossiersoge/documents?dossier=5" has its '?' at 22, so the path becomes
    // "/dossiersoge/documents/" and the body "dossier=5". A GET keeps its query.
    if (!avecCorps) ReecritPost(verbe, chemin, corps);
    return Requete(result, chemin, verbe, corps, avecCorps, file);
}

CString& GeofConnexion::CheminDossier(CString& result, const char* reference)
{
    // The result is cleared first, so reference must not point into it. An empty result means that
    // no path was found, or that there is no connection.
    result.clear();
    if (!m_hConnect || !reference || !*reference) return result;
    std::string texte = reference;
    const std::string base = kGeofDossiers;
    // The length decides how reference is read: under 20 characters it is a dossier reference and
    // the portal is asked for it; from 20 on it is taken as a path or a whole reply and searched
    // without any request.
    if (texte.size() < 20) {
        CString chemin;
        RequeteDossiers(chemin, 1);
        chemin += "&enr_ref_dossier=" + valeurEncodee(texte);
        // texte now becomes the reply buffer; the reference it held has already been encoded into
        // chemin.
        RequeteHttp(texte, chemin.c_str());
        // A lookup's reply is searched for the path, never read by "<id>".
        result = CheminDansTexte(texte, false);
        return result;
    }
    result = CheminDansTexte(texte);
    return result;
}

CString GeofConnexion::EnvoiPdf(CString& result, const char* reference, const char* file, const char* description,
                                const char* code, int visible)
{
    result.clear();
    CString chemin;
    // reference may be a short reference, a path or a reply, as CheminDossier sorts them out.
    // SendGeofoncier passes the replies it has just gathered.
    CheminDossier(chemin, reference);
    const std::string base = std::string(kGeofDossiers) + "/";
    // The path must go past the base and its '/', because what follows them is taken as the
    // dossier id for the document's query.
    if (chemin.size() < 20 || !commencePar(chemin, base.c_str())) {
        CDialGesUlme::m_GeofError += "** Envoi Pdf, AFfaire Invalide\n";
        return result;
    }
    const std::string id = chemin.substr(base.size());
    std::string path = "/dossiersoge/documents?dossier=" + valeurEncodee(id) + "&doc_visible=" + (visible ? "true" : "false");
    if (description && *description) path += "&doc_description=" + valeurEncodee(description);
    // The form_name must be the same as the name of the part in the body below. An absent code
    // becomes "AM".
    path += "&doc_code=" + valeurEncodee(code && *code ? code : "AM") + "&form_name=DocFoncierUlme";
    std::ifstream in(file ? sys::hostPath(file) : std::string(), std::ios::binary);
    if (!file || !in) {
        CDialGesUlme::m_GeofError += "** Envoi Pdf, AFfaire Invalide\n";
        return result;
    }
    in.seekg(0, std::ios::end);
    const long long taille = in.tellg();
    // Files of 5120000 bytes (5000 times 1024) and more are not sent; the largest accepted has
    // 5119999. result is empty in that case. A negative size means that tellg failed, and it must
    // be excluded before the conversion to size_t.
    if (taille < 0 || taille >= 5120000) return result;
    in.seekg(0);
    std::string octets(static_cast<std::size_t>(taille), '\0');
    in.read(octets.data(), taille);
    // The file's name and extension, without what would end the header.
    std::string nom = file;
    // Keeps what follows the last separator, of either kind: "C:\dir\a.pdf" gives "a.pdf".
    if (const auto s = nom.find_last_of("/\\"); s != std::string::npos) nom.erase(0, s + 1);
    nom.erase(std::remove_if(nom.begin(), nom.end(),
                             [](char c) { return c == '"' || static_cast<unsigned char>(c) < 32; }),
              nom.end());
    // A part opens with "--" and the boundary, and the empty line made by the double "\r\n" ends
    // its headers; the closing boundary carries "--" on both sides. The layout is that of
    // multipart/form-data and must be kept to the byte.
    std::string corps = std::string("--") + kGeofBoundary +
                        "\r\nContent-Disposition: form-data; name=\"DocFoncierUlme\"; filename=\"" + nom +
                        "\"\r\nContent-Type: application/pdf\r\n\r\n";
    corps += octets;
    corps += std::string("\r\n--") + kGeofBoundary + "--\r\n";
    // The length is passed because PDF bytes may contain zeros. As there is a body, RequeteHttp
    // leaves the query in the path, where the document's fields must stay.
    RequeteHttp(result, path.c_str(), "POST", corps.data(), static_cast<int>(corps.size()));
    const auto x = result.find("xml");
    // An accepted sending is recognised by "xml" at position 1 or later, as in "<?xml", where it
    // stands at 2. Any other reply is kept in the error text.
    if (x == std::string::npos || x < 1) CDialGesUlme::m_GeofError += "** Envoi Pdf, Erreur :" + result + "\n";
    return result;
}

// ------------------------------------------------------------ point table

TablePoints NouvelleTablePoints(int n) { return TablePoints(static_cast<std::size_t>(std::max(0, n) + 2) * 3, 0); }

// The first three numbers are a header: t[1] and t[2] hold the count, and t[0] the number of
// points that EnvoiDossier passes over. Point i, counted from 1, lies at 3*i as tag, x, y. Returns
// the new count, or 0 for a point already present.
int AjoutePoint(TablePoints& t, std::int32_t tag, std::int32_t x, std::int32_t y)
{
    if (t.size() < 3) t.assign(3, 0);
    const int n = t[1];
    // With (5,7) stored, a second (5,7) returns 0 and (5,8) goes to positions 6 to 8 as point 2. A
    // point with x at 0 is never taken as a duplicate, because x at 0 marks a dropped entry.
    for (int i = 1; i <= n; ++i)
        if (x != 0 && t[static_cast<std::size_t>(3 * i + 1)] == x && t[static_cast<std::size_t>(3 * i + 2)] == y)
            return 0;
    const std::size_t e = static_cast<std::size_t>(3 * (n + 1));
    // NouvelleTablePoints reserves for an expected number of points; this lets the table grow when
    // more arrive or when it was made small.
    if (t.size() < e + 3) t.resize(e + 3, 0);
    t[e] = tag;
    t[e + 1] = x;
    t[e + 2] = y;
    t[1] = t[2] = n + 1;
    return n + 1;
}

CString ListePoints(const TablePoints& t)
{
    // Dropped entries, those with x at 0, are left out: (5,7), (0,9), (6,8) give "5,7;6,8". An
    // empty or short table gives an empty text, and ajouteChamp then omits the field.
    std::string s;
    const int n = t.size() >= 3 ? t[1] : 0;
    for (int i = 1; i <= n && static_cast<std::size_t>(3 * i + 2) < t.size(); ++i) {
        const std::int32_t x = t[static_cast<std::size_t>(3 * i + 1)], y = t[static_cast<std::size_t>(3 * i + 2)];
        if (x == 0) continue;
        if (!s.empty()) s += ';';
        s += std::to_string(x) + "," + std::to_string(y);
    }
    return s;
}

// ------------------------------------------------------------ the dossiers

namespace {

// The result serves RegleSection as the length of a leading run of digits. A one-character text
// counts as 0, so a section "5" is not cut away as a prefix and "A1" keeps its digit.
int runNumerique(const std::string& s) { return s.size() < 2 ? 0 : STR::Num(s.c_str(), 0); }

}  // namespace

void RegleSection(CString& section, CString& prefixe)
{
    // Splits off a prefix of one to three digits, padded to three: "12AB" gives prefix "012" and
    // section "AB", while "AB" keeps "000". Both arguments are changed, so the prefix must be used
    // together with the shortened section.
    prefixe = "000";
    if (section.empty()) return;
    const int n = runNumerique(section);
    if (n >= 1 && n <= 3) {
        char b[16];
        std::snprintf(b, sizeof b, "%03d", std::atoi(section.substr(0, static_cast<std::size_t>(n)).c_str()) % 1000);
        prefixe = b;
        section.erase(0, static_cast<std::size_t>(n));
    }
    // A letter followed by a run of digits is reduced to the letter: "A12" becomes "A".
    if (section.size() > 1 && runNumerique(section.substr(1)) > 0) section.erase(1);
}

CString ContourWkt(const char* objet)
{
    // Reads the list between the first ';' and '}' as "x,y!" items, the first absolute and the
    // next ones relative to that first point. "A;100,200!10,0!10,10!}" gives POLYGON((100 200,110
    // 200,110 210,100 200)).
    if (!objet) return {};
    std::string o = objet;
    const auto pv = o.find(';');
    if (pv == std::string::npos) return {};
    o = o.substr(pv + 1);
    o = o.substr(0, o.find('}'));
    // An offset of 0,0 from the first point closes the ring, as WKT requires. The list must end in
    // '!', or this text would run into the last number.
    o += "0,0!";
    std::string liste;
    long x0 = 0, y0 = 0, xd = 0, yd = 0;
    int n = 0;
    std::size_t p = 0;
    for (; n < 60;) {
        const auto fin = o.find('!', p);
        // fin counts from the start of the whole list, not of the item. A first '!' before
        // position 6, as in "1,2!", therefore ends the reading without any point.
        if (fin == std::string::npos || fin < 6) break;
        const std::string pt = o.substr(p, fin - p);
        p = fin + 1;
        const auto v = pt.find(',');
        // An item without a comma is passed over without being counted; p has already moved on, so
        // the loop advances.
        if (v == std::string::npos) continue;
        long x = std::atol(pt.c_str()), y = std::atol(pt.c_str() + v + 1);
        if (n == 0) x0 = x, y0 = y;
        else x += x0, y += y0;
        xd = x, yd = y;
        liste += "," + std::to_string(x) + " " + std::to_string(y);
        ++n;
    }
    // A ring cut by the point limit is closed on its first point all the same.
    if (n >= 60 && (xd != x0 || yd != y0)) {
        liste += "," + std::to_string(x0) + " " + std::to_string(y0);
        ++n;
    }
    // Three corners and the closing point make 4, the least for an area. The test also keeps
    // substr(1) below from an empty list, on which it would throw.
    if (n <= 3) return {};
    // Each point was written with a comma in front; substr(1) removes the first one.
    return "POLYGON((" + liste.substr(1) + "))";
}

// Sends one dossier, with at most two full sendings: a POST, then a PUT either when the dossier
// exists already or after refused points have been tried one by one. Errors are appended to
// m_GeofError. On return compteur has gone up by one and the table is zeroed, so a caller sending
// several parts passes the same two again.
CString EnvoiDossier(GeofConnexion& c, CString& reponse, const char* champs, int& compteur, const char* reference,
                     const char* insee, const char* contour, const char* cadastre, TablePoints* points)
{
    std::string methode = "POST";
    bool trouve = false, reessaye = false, premier = true;
    std::string chemin, envoye;
    const std::string ref = reference ? reference : "";
    std::string refTexte = ref;
    // The first part of a dossier keeps the bare reference; the next ones get a suffix, so with
    // compteur at 2 "R12" becomes "R12_002".
    if (compteur > 0) {
        char b[32];
        std::snprintf(b, sizeof b, "_%03d", compteur);
        refTexte += b;
    }
    std::string cad = cadastre ? cadastre : "";
    // The callers end each parcel entry with ';', and the last one is taken off: "000,A,12;" is
    // sent as "000,A,12".
    if (!cad.empty() && cad.back() == ';') cad.pop_back();
    // A reference to the shared error text, so what is added here is what SendGeofoncier and the
    // other callers test.
    std::string& log = CDialGesUlme::m_GeofError;
    for (;;) {
        // 2. the text to send
        const std::string ch = champs ? champs : "";
        if (chemin.empty()) envoye = ch;
        else {
            // On the second pass the dossier is known: its own path replaces the general one, and
            // the query of champs is kept from the '?' on.
            const auto q = ch.find('?');
            envoye = chemin + (q == std::string::npos ? "?" + ch : ch.substr(q));
        }
        ajouteChamp(envoye, "enr_ref_dossier", refTexte);
        ajouteChamp(envoye, "enr_code_insee", insee ? insee : "");
        ajouteChamp(envoye, "enr_the_geom_wkt", contour ? contour : "");
        ajouteChamp(envoye, "enr_rfu", "-1");
        ajouteChamp(envoye, "cadastre", cad);
        // Built anew on each pass, which is how points moved or dropped in step 8 reach the second
        // sending.
        if (points) ajouteChamp(envoye, "localisant", ListePoints(*points));
        // 3.
        c.RequeteHttp(reponse, envoye.c_str(), methode.c_str());
        // Set right after the first sending, so both ways of repeating the loop update the dossier
        // instead of creating it again.
        methode = "PUT";
        // 4.
        if (premier) {
            premier = false;
            if (ReponseExisteDeja(reponse)) {
                // Also ends the call after the next reply: points refused on a dossier that was
                // there before are not tried one by one.
                trouve = true;
                CString p;
                c.CheminDossier(p, refTexte.c_str());
                if (!p.empty()) {
                    // The dossier is sent again in full, this time to its own path.
                    chemin = p;
                    continue;
                }
            }
        }
        // 5., 6.
        c.CheminDossier(chemin, reponse.c_str());
        if (reponse.empty()) {
            log += "** Error : Pas de Retour du Serveur\n";
            break;
        }
        // "**" marks a text made by Requete when the exchange failed, and the 14 characters a web
        // page in place of an XML reply. Neither can be searched for a dossier, so the text itself
        // is logged.
        if (commencePar(reponse, "**") || reponse.compare(0, 14, "<!DOCTYPE HTML") == 0) {
            log += reponse + "\n";
            break;
        }
        // 7.
        if (chemin.size() < 11 || trouve || reessaye) break;
        // 8. the points refused as not unique, moved by one unit
        if (!ReponseUnicite(reponse) || !points || points->size() < 3) break;
        TablePoints& t = *points;
        const int n = t[1];
        // The new table has 0 in t[0], so the walk starts at point 1. The second condition keeps
        // the index inside the table whatever the count says.
        for (int i = t[0] + 1; i <= n && static_cast<std::size_t>(3 * i + 2) < t.size(); ++i) {
            const std::int32_t x = t[static_cast<std::size_t>(3 * i + 1)], y = t[static_cast<std::size_t>(3 * i + 2)];
            bool accepte = false;
            // The order tries the point where it stands first, then its neighbours: (0,0), (0,1),
            // (0,-1), (1,0) and so on, up to 9 requests for one point.
            for (int dx : {0, 1, -1}) {
                for (int dy : {0, 1, -1}) {
                    t[static_cast<std::size_t>(3 * i + 1)] = x + dx;
                    t[static_cast<std::size_t>(3 * i + 2)] = y + dy;
                    char q[64];
                    // A PUT with this single field asks about one point alone. RequeteHttp moves
                    // it into the body, so the path keeps only the dossier.
                    std::snprintf(q, sizeof q, "?localisant=%d,%d", x + dx, y + dy);
                    CString r;
                    c.RequeteHttp(r, (chemin + q).c_str(), "PUT");
                    if (r.find("unicite_point") == std::string::npos) {
                        accepte = true;
                        // A moved centre is written back, so that the next sending starts from the
                        // accepted place; an unmoved one needs no writing.
                        if ((dx || dy) && g_pConnGesUlme) {
                            try {
                                // The old coordinates are in the WHERE clause, so every parcel of
                                // this dossier with that centre is moved alike. ref is the bare
                                // reference, without the part suffix that the database does not
                                // know from here.
                                g_pConnGesUlme->execute(
                                    "UPDATE GPARCELLES SET CENT_X=?, CENT_Y=? WHERE REF_ARC=? AND CENT_X=? AND CENT_Y=?;",
                                    nullptr, db::adCmdText,
                                    {db::Value(x + dx), db::Value(y + dy), db::Value(ref), db::Value(x), db::Value(y)});
                            } catch (const db::Error& e) {
                                // A database error is printed and goes no further: the portal has
                                // answered already, and the sending continues.
                                mprintf("\n ***Erreur GPARCELLES : %s", e.description().c_str());
                            }
                        }
                        break;
                    }
                }
                if (accepte) break;
            }
            // An x of 0 marks the point as dropped; ListePoints leaves it out, so the second
            // sending goes without it.
            if (!accepte) t[static_cast<std::size_t>(3 * i + 1)] = 0;
        }
        reessaye = true;
    }
    // 9.
    log += ErreursReponse(reponse.c_str());
    // 10.
    if (pvg && pvg->DebugFlags) {
        // What was sent is printed only with DebugFlags set, what was received always.
        mprintf("\n******** ENVOI ***\n");
        imprimeTranches(envoye);
    }
    mprintf("\n******** RECU ***\n");
    imprimeTranches(reponse);
    // 11.
    ++compteur;
    // The count in t[1] becomes 0 too, so AjoutePoint starts again at point 1 while the memory
    // stays for the next commune.
    if (points) std::fill(points->begin(), points->end(), 0);
    DecodeEntitesXml(log);
    DecodeEntitesXml(reponse);
    return reponse;
}

// ------------------------------------------------------------ the office window's operations

namespace {

// The sending stamp's columns, added when missing (their errors ignored).
void ajouteColonnes()
{
    // Each statement has its own try, so a first column that exists already does not keep the
    // second from being added.
    if (!g_pConnGesUlme) return;
    for (const char* sql : {"ALTER TABLE GAFFAIRES ADD COLUMN DAT_AURIGE DATE;", "ALTER TABLE GAFFAIRES ADD COLUMN IDC_E_BP LONG;"}) {
        try {
            g_pConnGesUlme->execute(sql, nullptr, db::adCmdText);
        } catch (const db::Error&) {
        }
    }
}

}  // namespace

CString CDialGesUlme::SendGeofoncier(const char* reference, int flags)
{
    // Returns the replies joined together; whether the sending succeeded is told by m_GeofError
    // alone. Bit 1 of flags shows a box on errors.
    m_GeofError.clear();
    std::string replies;
    const std::string ref = reference ? reference : "";
    GeofConnexion c(1);
    if (!c.m_hConnect) {
        m_GeofError += "** Pas de connexion GEOFONCIER\n";
        return replies;
    }
    std::string champs = kGeofDossiers;
    c.RequeteDossiers(champs, 7);
    MyRecordsetPtr a;
    // A lambda because the query may run twice: once as the table is, and again after a missing
    // column has been added. It is false without a database or when the opening fails.
    auto ouvre = [&] {
        return g_pConnGesUlme && a.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText,
                                        db::adOpenDynamic, db::adLockOptimistic, {db::Value(ref)}) == 0;
    };
    if (!ouvre()) return replies;
    // So that a sending is always stamped.
    if (a.GetIndexFromName("DAT_AURIGE") < 0) {
        // The recordset is closed before the table is altered and opened again afterwards, since
        // an open one would not know the new column.
        a.Close();
        ajouteColonnes();
        if (!ouvre()) return replies;
    }
    if (a.Eof()) return replies;
    // 4. dates
    COleDateTime dermou, ouvert;
    // A missing, invalid or zero date becomes today at midnight, floor removing the time. The
    // opening date then falls back on the day of this one, so the order of the two tests matters.
    if (!a.GetValue("DAT_DERMOU", dermou) || dermou.GetStatus() != COleDateTime::valid || dermou.m_dt == 0)
        dermou = COleDateTime(std::floor(COleDateTime::GetCurrentTime().m_dt));
    if (!a.GetValue("DAT_OUVERT", ouvert) || ouvert.GetStatus() != COleDateTime::valid || ouvert.m_dt == 0)
        ouvert = COleDateTime(std::floor(dermou.m_dt));
    a.SetValue("DAT_DERMOU", dermou);
    a.SetValue("DAT_OUVERT", ouvert);
    ajouteChamp(champs, "enr_date_dossier", dateIso(ouvert.m_dt));
    ajouteChamp(champs, "enr_visible", "true");
    // 5. INSEE code
    std::string insee;
    a.GetValue("TCOM_INSEE", insee);
    // Of a list such as "67001;67002" the first code is kept.
    if (const auto pv = insee.find(';'); pv != std::string::npos && pv > 0) insee.erase(pv);
    insee = trim(insee);
    // A text in m_GeofError serves as a stop: the outline and the parcels below are not read, and
    // nothing is sent.
    if (insee.size() != 5) m_GeofError += "No Insee Erronné\n";
    // 6. title
    std::string titre, responsable;
    a.GetValue("ATITRE", titre);
    a.GetValue("NOM_RESCHA", responsable);
    if (!responsable.empty()) titre += "(" + responsable + ")";
    std::replace(titre.begin(), titre.end(), '&', '/');
    // Inside CDATA the title may hold '<' or '>' without being read as markup; it must not contain
    // "]]>" itself.
    ajouteChamp(champs, "enr_memo", "<![CDATA[" + titre + "]]>");
    // 7. the person in charge's portal number
    m_GeomCreateur.clear();
    {
        MyRecordsetPtr r;
        if (r.Open("SELECT NoGEOFONCIER FROM Responsables WHERE NomRes=?;", g_pConnGesUlme, db::adCmdText,
                   db::adOpenStatic, db::adLockReadOnly, {db::Value(responsable)}) == 0 &&
            !r.Eof())
            r.GetValue("NoGEOFONCIER", m_GeomCreateur);
    }
    // 8. operation code
    std::string op;
    a.GetValue("GOpCode", op);
    op.erase(std::remove(op.begin(), op.end(), ' '), op.end());
    // A comparison of texts: "Ca" passes, while an empty code or one starting with a digit is left
    // out.
    if (op >= "A") ajouteChamp(champs, "op_code", op);
    // 9. survey documents
    {
        MyRecordsetPtr d;
        std::string docs;
        if (d.Open("SELECT * FROM GDOC_ARP WHERE REF_ARC=? ORDER BY NUM_DOCARP;", g_pConnGesUlme, db::adCmdText,
                   db::adOpenStatic, db::adLockReadOnly, {db::Value(ref)}) == 0)
            for (; !d.Eof(); d.MoveNext()) docs += ";" + std::string(d.GetStrValue("NUM_DOCARP"));
        // Empty numbers leave double separators. The rows "12", "" and "14" give ";12;;14", then
        // ";12;14", and substr(1) sends "12;14".
        for (std::size_t p; (p = docs.find(";;")) != std::string::npos;) docs.erase(p, 1);
        docs.erase(std::remove(docs.begin(), docs.end(), ' '), docs.end());
        if (docs.size() > 1) ajouteChamp(champs, "dmpc_ref", docs.substr(1));
    }
    // 10. outline
    std::string contour;
    bool geometrie = false;
    if (m_GeofError.empty()) {
        MyRecordsetPtr o;
        if (o.Open("SELECT * FROM GCHTMinMax WHERE REF_ARC=? AND NOM_CHT='GEOFONCIER';", g_pConnGesUlme,
                   db::adCmdText, db::adOpenStatic, db::adLockReadOnly, {db::Value(ref)}) == 0 &&
            !o.Eof()) {
            // An outline that can be read allows a dossier to be sent without any parcel.
            contour = ContourWkt(o.GetStrValue("OBJECT"));
            geometrie = !contour.empty();
        }
    }
    // 11. parcels
    std::string cadastre;
    TablePoints table;
    // Carried through the successive EnvoiDossier calls: the first commune is sent under the bare
    // reference, the second with "_001".
    int compteur = 0;
    bool parcelles = false;
    std::string commune = insee;
    if (m_GeofError.empty()) {
        MyRecordsetPtr p;
        // Sorting by TCOM_INSEE first is needed by the loop below, which sends a commune as soon
        // as the code changes; unsorted rows would split a commune into several dossiers.
        if (p.Open("SELECT * FROM GPARCELLES WHERE REF_ARC=? AND GEOF=True ORDER BY "
                   "TCOM_INSEE,PSECTION,NUM_PAR,ANC_PAR;",
                   g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly, {db::Value(ref)}) == 0 &&
            !p.Eof()) {
            parcelles = true;
            std::string premiere;
            p.GetValue("TCOM_INSEE", premiere);
            commune = premiere.empty() ? insee : premiere;
            const int lignes = p.GetRecordCount();
            table = NouvelleTablePoints(lignes > 0 ? lignes : 0);
            // Also ends on an error from a commune sent within the loop, so the following ones are
            // not sent after a failure.
            for (; !p.Eof() && m_GeofError.empty(); p.MoveNext()) {
                std::string sa, section, prefixe;
                p.GetValue("TCOM_INSEE", sa);
                // A row without a five-character code is counted with the commune being read.
                if (sa.size() != 5) sa = commune;
                p.GetValue("PSECTION", section);
                section.erase(std::remove(section.begin(), section.end(), ' '), section.end());
                // Sends what was gathered for the previous commune before this row is added.
                // EnvoiDossier empties the table itself, whereas the parcel list has to be cleared
                // here.
                if (sa != commune) {
                    CString r;
                    replies += EnvoiDossier(c, r, champs.c_str(), compteur, ref.c_str(), commune.c_str(),
                                            contour.c_str(), cadastre.c_str(), &table);
                    cadastre.clear();
                }
                commune = sa;
                if (!section.empty()) RegleSection(section, prefixe);
                else prefixe = "000";
                for (const char* champ : {"NUM_PAR", "ANC_PAR"}) {
                    std::string v;
                    p.GetValue(champ, v);
                    // A parcel may give two entries, one for each number; an empty or zero number
                    // gives none. atoi reads leading digits, so "12a" passes and is sent as
                    // written.
                    if (v.empty() || std::atoi(v.c_str()) <= 0) continue;
                    const std::string e = prefixe + "," + section + "," + v + ";";
                    // The ';' in front of both texts makes the search match whole entries, from
                    // one separator to the next, so a parcel listed twice is sent once.
                    if ((";" + cadastre).find(";" + e) == std::string::npos) cadastre += e;
                }
                int x = 0, y = 0, index = 0;
                // The centre is used when both coordinates are read and y is not 0; AjoutePoint
                // then drops a centre that is there already.
                if (p.GetValue("CENT_X", x) && p.GetValue("CENT_Y", y) && y != 0) {
                    p.GetValue("INDEX", index);
                    AjoutePoint(table, index, x, y);
                }
            }
        }
    }
    // Without parcels or an outline there is nothing to place the dossier by, and the message
    // stops the sending below.
    if (!parcelles && !geometrie && m_GeofError.empty())
        m_GeofError += "Pas de parcelle ; Pensez à Cocher les Parcelles à Envoyer";
    auto signale = [&] {
        // The console gets the message in any case. The batch export passes 0 in flags, so no box
        // halts it between two dossiers.
        mprintf("$G$\n Dossier : %s %s", ref.c_str(), m_GeofError.c_str());
        if (flags & 1) sys::messageBox(0, m_GeofError, "GEOFONCIER", sys::MB_OK);
    };
    if (!m_GeofError.empty()) {
        signale();
        return replies;
    }
    {
        CString r;
        // Sends the last commune, or the only one, which no change of code has sent in the loop.
        // Without parcel rows the table is empty and null is passed, so no points are sent.
        replies += EnvoiDossier(c, r, champs.c_str(), compteur, ref.c_str(), commune.c_str(), contour.c_str(),
                                cadastre.c_str(), table.empty() ? nullptr : &table);
    }
    // Leaves before the stamp is written, so after an error the row keeps its former DAT_AURIGE
    // and the standard query of the batch export can select it again.
    if (!m_GeofError.empty()) {
        signale();
        return replies;
    }
    // 13.
    a.SetValue("DAT_AURIGE", COleDateTime::GetCurrentTime());
    // Writes the stamp with the two dates set above. The dossier then leaves the standard batch
    // query until DAT_DERMOU reaches the stamp again, as UpdateDAT_DERMOU brings about.
    a.Update(0);
    char rapport[1001] = {};
    std::string fichier = "C:\\PV_de_Bornage.pdf";
    if (DOS::Gets_ini("GESULME", "GEOFONCIER", "LR", "ReportPdf", rapport, 1000) > 0 && trim(rapport).size() > 0)
        fichier = trim(rapport);
    // The first "%s" is replaced as plain text and the setting is never used as a printf format,
    // so other '%' signs in the path do no harm.
    if (const auto s = fichier.find("%s"); s != std::string::npos) fichier.replace(s, 2, ref);
    std::ifstream pdf(sys::hostPath(fichier), std::ios::binary);
    char tete[4] = {};
    // A file that is absent or does not start with "%PDF" is passed over without an error, as the
    // dossier itself has been sent.
    if (pdf && pdf.read(tete, 4) && std::memcmp(tete, "%PDF", 4) == 0) {
        pdf.close();
        CString r;
        // The path of the dossier is taken from the replies, with no further lookup. The
        // description is split in two literals because the 'f' after \xE9 is a hexadecimal digit
        // and would otherwise be read as part of the escape.
        c.EnvoiPdf(r, replies.c_str(), fichier.c_str(), "PV de Bornage d\xE9" "finitif", "PV", 1);
    }
    return replies;
}

namespace {

bool commencePdf(const std::string& fichier)
{
    // A file of fewer than 4 bytes fails the read and counts as not being a PDF, like one that
    // cannot be opened.
    std::ifstream in(sys::hostPath(fichier), std::ios::binary);
    char tete[4] = {};
    return in && in.read(tete, 4) && std::memcmp(tete, "%PDF", 4) == 0;
}

}  // namespace

CString CDialGesUlme::ReadGeofoncier(const char* reference, int)
{
    m_GeofError.clear();
    std::string result;
    GeofConnexion c(1);
    CString chemin;
    // Without a connection this gives an empty path, and the method returns an empty text with no
    // request sent.
    c.CheminDossier(chemin, reference);
    if (chemin.size() > 10) c.RequeteHttp(result, chemin.c_str());
    // The documents are looked for in the dossier's own text only.
    const std::string dossier = result;
    const std::string marque = "/dossiersoge/documents/";
    int voir = 0;  // 0 not asked, IDYES, IDNO
    for (std::size_t depuis = 0;;) {
        const auto p = dossier.find(marque, depuis + 10);
        if (p == std::string::npos || p < depuis + 3) break;
        // A document's path runs to the next '"', or to the end of the text when there is none; in
        // that case depuis goes to the end and the loop stops at its next search.
        const auto fin = dossier.find('"', p);
        const std::string doc = dossier.substr(p, fin == std::string::npos ? std::string::npos : fin - p);
        depuis = fin == std::string::npos ? dossier.size() : fin;
        // Asked when the first document is found and remembered, so the question appears once at
        // most, and not at all for a dossier without documents.
        if (voir == 0) voir = sys::messageBox(0, "Voir les Fichiers PDF ?", "GEOFONCIER", sys::MB_YESNO);
        CString texte;
        c.RequeteHttp(texte, doc.c_str());
        if (voir == sys::IDYES) {
            std::string libelle;
            const char* pos = texte.c_str();
            GetXmlValue(libelle, pos, "doc_libelle", 1);
            // The label comes from the portal, so it passes through NomDocument before it becomes
            // part of a local path.
            const std::string fichier = temporaires::dossierUtilisateur({}, "C:\\Temp") + "~" + NomDocument(libelle);
            std::string fichierDoc = doc;
            // Replaces the 11 characters of "/documents/", so "/dossiersoge/documents/12" is
            // fetched as "/dossiersoge/documents/fichier/12". The first form returns the
            // description, the second is saved as the file.
            if (const auto d = fichierDoc.find("/documents/"); d != std::string::npos)
                fichierDoc.replace(d, 11, "/documents/fichier/");
            CString r;
            c.RequeteHttp(r, fichierDoc.c_str(), nullptr, nullptr, 0, fichier.c_str());
            // Only what is a PDF is handed to the shell.
            if (commencePdf(fichier)) {
                // s_Ouvre, when set, takes the place of the system's viewer.
                if (s_Ouvre) s_Ouvre(fichier);
                else sys::openDocument(fichier);
            } else
                m_GeofError += "** Document non PDF : " + fichier + "\n";
        }
        // The description is added whether or not the files are viewed, so the returned text is
        // the dossier followed by its documents.
        result += texte;
    }
    return result;
}

int CDialGesUlme::AffaireExportVersGeoFoncier(const char* requete, int flags)
{
    bool ouvre = false;
    if (!g_pConnGesUlme || g_pConnGesUlme->state() == 0) {
        // Returns -1 when the database cannot be opened, -3 when the query fails, and otherwise
        // the number of dossiers sent without an error.
        if (!g_InitGesUlme()) {
            g_CloseGesUlme();
            return -1;
        }
        ouvre = true;
    }
    // Closes the database on each way out, but only when it was opened here; a connection that the
    // caller had open stays open.
    struct Ferme {
        bool f;
        ~Ferme() { if (f) g_CloseGesUlme(); }
    } ferme{ouvre};
    m_GeofError.clear();
    // Must come before the query, because the standard one names DAT_AURIGE and would fail on a
    // table without it.
    ajouteColonnes();
    // Typed text never runs as SQL: a name opens the stored query or table.
    std::string nom = trim(requete ? requete : "");
    MyRecordsetPtr rs;
    int echec = 0;
    // The standard choice takes the dossiers changed since their last sending, or lacking one of
    // the two dates, with an operation code from "A" on.
    if (nom.empty())
        echec = rs.Open("SELECT * FROM GAFFAIRES WHERE (DAT_DERMOU>=[DAT_AURIGE] OR DAT_AURIGE Is Null OR DAT_DERMOU Is "
                        "Null) AND GOpCode >= 'A';",
                        g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly);
    else {
        const bool simple = std::all_of(nom.begin(), nom.end(), [](char ch) {
            // Letters, digits, '_', blanks and bytes from 0xC0 on, where Latin-1 has its accented
            // letters. Quotes, brackets and semicolons are thus refused, and the name is opened as
            // a table and not as a command.
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == ' ' ||
                   static_cast<unsigned char>(ch) >= 0xC0;
        });
        echec = simple ? rs.Open(nom.c_str(), g_pConnGesUlme, db::adCmdTable, db::adOpenStatic, db::adLockReadOnly)
                       : -1;
        // Fills the error text by hand, as no opening was tried, so that the message below serves
        // both cases.
        if (!simple) rs.m_Error.m_Description = "nom de requête invalide : " + nom;
    }
    if (echec) {
        char b[1200];
        std::snprintf(b, sizeof b, "Problème de requète ou d'Ouverture de la DATABASE:%s",
                      rs.m_Error.m_Description.c_str());
        if (flags & 1) sys::messageBox(0, b, "GEOFONCIER", sys::MB_OK);
        else mprintf("\n%s", b);
        return -3;
    }
    std::vector<std::string> references;
    // The references are read out and the recordset closed before the first sending, because
    // SendGeofoncier opens and updates GAFFAIRES itself.
    for (; !rs.Eof(); rs.MoveNext()) {
        std::string r;
        if (rs.GetValue("REF_ARC", r) && !r.empty()) references.push_back(r);
    }
    rs.Close();
    int ok = 0, erreurs = 0;
    std::string listeOk, listeErreurs;
    for (const std::string& r : references) {
        // m_GeofError is cleared at the start of each call, so the test below concerns this
        // dossier alone.
        SendGeofoncier(r.c_str(), 0);
        if (!m_GeofError.empty()) {
            ++erreurs;
            listeErreurs += r + " : " + m_GeofError + "\n";
        } else {
            ++ok;
            listeOk += r + ";";
        }
    }
    char resume[128];
    std::snprintf(resume, sizeof resume, "\n %d Affaires envoyées (OK) , %d en erreurs\n", ok, erreurs);
    if (flags & 1) {
        sys::messageBox(0, resume, "GEOFONCIER", sys::MB_OK);
        if (erreurs) sys::messageBox(0, "Error on:\n" + listeErreurs, "GEOFONCIER", sys::MB_OK);
    }
    const std::string stamp = horodatage("ENVOI GEOFONCIER du %d/%m/%Y %H:%M");
    const std::string texte = "\n****** Poste:" + sys::computerName() + " DEBUT " + stamp + " **********" +
                              "Affaires OK:\n" + listeOk + "\n *****ERREURS****\n" + "Error on:\n" + listeErreurs +
                              "********** FIN " + stamp + "\n";
    mprintf("$G$");
    imprimeTranches(texte);
    std::string journal = g_pConnGesUlme ? g_pConnGesUlme->dataSource() : std::string(pvg ? pvg->BaseGestion : "");
    // The extension is removed only when no separator follows the last '.': "D:\base\gest.mdb"
    // gives "D:\base\gest_Geofoncier.log", while the '.' in "D:\base.v2\gest" belongs to a folder
    // and stays.
    if (const auto point = journal.find_last_of('.'); point != std::string::npos &&
                                                      journal.find_first_of("/\\", point) == std::string::npos)
        journal.erase(point);
    journal += "_Geofoncier.log";
    DOS::AppendFile(journal.c_str(), texte.c_str(), 0);
    return ok;
}

void CDialGesUlme::OnAffaireExportVersGeoFoncier()
{
    CString nom = "_EnvoiGeofoncier";
    CString saisi = nom;
    // A text emptied by the user is accepted and selects the standard query; a negative answer
    // leaves the default name in place.
    if (EditStringBox(saisi, 200, "Nom de requete Parcelles à Utiliser (vide si standard)", 0, nullptr, nullptr, this) >= 0)
        nom = saisi;
    AffaireExportVersGeoFoncier(nom.c_str(), 1);
}

int CDialGesUlme::UpdateDAT_DERMOU()
{
    if (m_Affaire.empty() || m_Affaire == "$NEW$" || !g_pConnGesUlme) return 0;
    MyRecordsetPtr a;
    if (a.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
               db::adLockOptimistic, {db::Value(m_Affaire)}) != 0 ||
        a.Eof())
        return 0;
    // Setting the date to now brings the dossier back into the standard query of the batch export,
    // which compares it with DAT_AURIGE.
    a.SetValue("DAT_DERMOU", COleDateTime::GetCurrentTime());
    if (a.Update(0) != 0) return 0;
    m_ModifAffaire |= 1;
    // A copy, so that the argument stays valid should UpdateDialog assign m_Affaire while it runs.
    const std::string affaire = m_Affaire;
    UpdateDialog(affaire.c_str());
    return 1;
}

// ------------------------------------------------------------ the map dialogs' login

bool geofLogin(const char* adresse, std::string& reponse)
{
    reponse.clear();
    if (!adresse || !debutSansCasse(adresse, "https://")) return false;
    const std::string a = adresse;
    const auto chemin = a.find_first_of("/\\", 8);
    GeofConnexion c(0);
    // Replaces the server from the settings; Connecter keeps it because LireParametres fills only
    // empty members. Without a path chemin is npos and the whole address is taken.
    c.m_Serveur = a.substr(0, chemin);
    if (!c.Connecter()) return false;
    std::string corps = "username=" + valeurEncodee(c.m_Login) + "&password=";
    // The password is encoded step by step instead of through valeurEncodee, so that mdp, enc and
    // corps are at hand afterwards for EffaceTexte.
    std::string mdp = c.m_Passwd;
    STR::AsciiToUtf8(mdp.data());
    std::string enc;
    AjouteParam(enc, "x", mdp.c_str());
    corps += enc.size() > 3 ? enc.substr(3) : std::string();
    // Goes straight to Requete because the body is form-encoded, which RequeteHttp would announce
    // as multipart.
    c.Requete(reponse, chemin == std::string::npos ? "/" : a.substr(chemin), "POST", corps, false, nullptr);
    EffaceTexte(mdp);
    EffaceTexte(enc);
    EffaceTexte(corps);
    // True means that some reply came back, not that the portal accepted the login: the caller has
    // to read the reply for that.
    return !reponse.empty() && !commencePar(reponse, "** Probl");
}

namespace {

bool geofIdentifiants(std::string& nom, std::string& motDePasse)
{
    // May show the password box, as Connecter asks when no password is stored. On failure both
    // arguments are unchanged; on success the caller holds a further copy of the password.
    GeofConnexion c(1);
    if (!c.m_hConnect) return false;
    nom = c.m_Login;
    motDePasse = c.m_Passwd;
    return true;
}

}  // namespace

void InstalleConnexionGeofoncier() { g_GeofConnexion = {&geofLogin, &geofIdentifiants}; }

// ------------------------------------------------------------ a land-consolidation file

namespace {

// A chantier row's value (NOM = nom); false when the row is missing.
bool valeurChantier(const _ConnectionPtr& base, const char* nom, std::string& valeur)
{
    MyRecordsetPtr r;
    // Cleared first, so a missing row leaves an empty text and not the value of an earlier call.
    valeur.clear();
    if (r.Open("SELECT * FROM CHANTIER WHERE NOM=?;", base, db::adCmdText, db::adOpenStatic, db::adLockReadOnly,
               {db::Value(nom)}) != 0 ||
        r.Eof())
        return false;
    r.GetValue("VALEUR", valeur);
    return true;
}

// Day, month and year at positions 0, 3 and 6 of the text, when they make
// a date from 1900 on.
bool dateValide(const std::string& t, int& jour, int& mois, int& an)
{
    // The positions are fixed, so day and month need two characters: "05/07/2023" reads 5, 7 and
    // 2023. In "5/7/2023" position 3 holds '/', the month reads 0 and the date is refused.
    auto nombre = [&](std::size_t p) { return p < t.size() ? std::atoi(t.c_str() + p) : 0; };
    jour = nombre(0), mois = nombre(3), an = nombre(6);
    if (an < 1900 || mois < 1 || mois > 12 || jour < 1) return false;
    using namespace std::chrono;
    // Refuses days the month does not have, such as 31/02 or 29/02 outside a leap year.
    return year_month_day(year{an} / month{static_cast<unsigned>(mois)} / day{static_cast<unsigned>(jour)}).ok();
}

// "x,y" as two reals written with a point; -1, -1 when it does not read.
void litCentre(const std::string& t, double& x, double& y)
{
    // Both are set to -1 first and change only when the two halves have been read, so a half-read
    // pair never comes out.
    x = y = -1;
    const std::size_t v = t.find(',');
    if (v == std::string::npos) return;
    double a = 0, b = 0;
    const std::string sa = trim(t.substr(0, v)), sb = trim(t.substr(v + 1));
    // from_chars expects '.' as the decimal sign whatever the locale, which matters where the
    // system writes a comma: here the comma separates x from y.
    const auto ra = std::from_chars(sa.data(), sa.data() + sa.size(), a);
    const auto rb = std::from_chars(sb.data(), sb.data() + sb.size(), b);
    if (ra.ec != std::errc() || rb.ec != std::errc() || sa.empty() || sb.empty()) return;
    x = a, y = b;
}

}  // namespace

// Sends a land-consolidation database to the portal: for each commune, one dossier with the old
// parcels and one with the new ones, as the user chooses. The questions come first and the
// sendings after, so giving up at the file, the projection or the date leaves nothing half sent.
void CDialGesUlme::OnAmenageAccessExportGeoFoncier()
{
    // 1.
    GeofConnexion c(1);
    if (!c.m_hConnect) return;
    // 2.
    Cchantier cht;
    std::string chemin, titre, service;
    CtesProj* source = nullptr;
    // Choosing a chantier is optional. It supplies folder, title, number and projection, and what
    // it leaves empty is worked out or asked for below.
    if (CDchantier::Dial_cht(&cht, 1, "Nom du Chantier concerné", nullptr) == ui::IDOK) {
        chemin = cht.m_Fichiers;
        titre = cht.m_Titre;
        service = cht.m_Service;
        if (!cht.m_Projection.empty()) source = CtesProj::GetProjection(cht.m_Projection.c_str());
    }
    // 3.
    CMyFileDialog f(1, "MDB", chemin.c_str(), OFN_HIDEREADONLY, "Fichier ACCESS|*.MDB|Tous|*.*||", this);
    if (f.DoModal() != ui::IDOK) return;
    chemin = f.GetPathName();
    // 4.
    Database database;
    _ConnectionPtr base = database.OpenDB(chemin.c_str(), 0, db::adUseClient);
    if (!base || !(base->state() & db::adStateOpen)) {
        sys::messageBox(hwnd(), "Problème sur l'ouverture du fichier de base de donnée", "GEOFONCIER", sys::MB_OK);
        return;
    }
    // Closes the database on every return from here on. It is declared before the recordsets
    // below, so these are destroyed first and never outlive the open connection.
    struct Fermeture {
        _ConnectionPtr b;
        ~Fermeture() { b->close(); }
    } fermeture{base};
    // 5.
    if (titre.empty()) {
        std::string commune;
        titre = "Amenagement Foncier commune de :";
        if (valeurChantier(base, "CommuneChantier", commune)) titre += commune;
    }
    // 6.
    while (!service.empty() && (service.back() == '\\' || service.back() == '/')) service.pop_back();
    // The text after the last separator; without one, the whole. The loop above has removed
    // trailing slashes, which would make it empty: "D:\C\R123\" gives "R123".
    std::string numero = service.substr(service.find_last_of("\\/:") == std::string::npos
                                            ? 0
                                            : service.find_last_of("\\/:") + 1);
    if (numero.empty()) numero = DOS::GetPName(chemin.c_str(), "N");
    // Cut to 6 characters before it is proposed; the user may still change it in the box.
    numero = numero.substr(0, 6);
    // 7.
    EditStringBox(titre, 0, "Titre du dossier pour Geofoncier", 0, nullptr, nullptr, this);
    EditStringBox(numero, 0, "No de Dossier Geofoncier", 0, nullptr, nullptr, this);
    // 8.
    if (!source) {
        // Without a projection the centres could not be converted, so a refusal ends the
        // operation.
        CDialProjections p(this);
        if (p.Choose(1) != ui::IDOK || !p.m_pProjOrigine) return;
        source = p.m_pProjOrigine;
    }
    // 9.
    std::string date;
    // The closing date is preferred, then jdatart, and today when neither starts with a number
    // above 0.
    if (!valeurChantier(base, "pvdatclo", date)) valeurChantier(base, "jdatart", date);
    if (date.empty() || std::atoi(date.c_str()) <= 0) date = horodatage("%d/%m/%Y");
    int jour = 0, mois = 0, an = 0;
    // The box comes back until the date is valid; a result of 0 from it gives up the whole
    // sending.
    for (;;) {
        if (EditStringBox(date, 0, "Date DOSSIER pour Geofoncier", 0, nullptr, nullptr, this) == 0) return;
        if (dateValide(date, jour, mois, an)) break;
    }
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", an, mois, jour);
    // 10.
    const bool anciennes = sys::messageBox(hwnd(), "Envoyer les parcelles Anciennes ", "GEOFONCIER",
                                           sys::MB_YESNO | sys::MB_DEFBUTTON2) == sys::IDYES;
    const bool nouvelles =
        sys::messageBox(hwnd(), "Envoyer les parcelles Nouvelles ", "GEOFONCIER", sys::MB_YESNO) == sys::IDYES;
    // 11.
    m_GeomCreateur.clear();
    {
        MyRecordsetPtr r;
        if (r.Open("SELECT * FROM CHANTIER WHERE NOM='enr_ge_createur' OR NOM='NoGEOFONCIER';", base, db::adCmdText,
                   db::adOpenStatic, db::adLockReadOnly) == 0 &&
            !r.Eof())
            r.GetValue("VALEUR", m_GeomCreateur);
    }
    // 12.
    mprintf("$G$");
    MyRecordsetPtr communes;
    if (communes.Open("SELECT * FROM COMMUNES ORDER BY Cindex;", base, db::adCmdText, db::adOpenStatic,
                      db::adLockReadOnly) != 0)
        return;
    for (; !communes.Eof(); communes.MoveNext()) {
        int index = 0;
        CString dep, com;
        communes.GetValue("CIndex", index);
        communes.GetValue("Ccodep", dep);
        communes.GetValue("Ccocom", com);
        // 12.1
        std::string champs = kGeofDossiers;
        c.RequeteDossiers(champs, 15);
        ajouteChamp(champs, "enr_date_dossier", iso);
        ajouteChamp(champs, "enr_visible", "true");
        // 12.2
        const std::string insee = dep + com;
        if (insee.size() != 5) {
            mprintf("\nNo Insee ERRONNE (No Commune:%d)", index);
            // Skips this commune alone; the others are still sent.
            continue;
        }
        // 12.3
        ajouteChamp(champs, "enr_memo", "<![CDATA[" + titre + "]]>");
        ajouteChamp(champs, "op_code", "Ca");
        char reference[64];
        // The number of the dossier and the index of the commune: "ABC123" and 7 give
        // "ABC123_R007".
        std::snprintf(reference, sizeof reference, "%s_R%03d", numero.c_str(), index);
        // Starts at 0 for each commune and runs over both kinds: with old and new parcels chosen,
        // the second dossier is named "ABC123_R007_001".
        int compteur = 0;
        // Declared outside the loop over the kinds, as are the limits below: the second sending
        // therefore carries the parcels and the extent of the first as well.
        std::string cadastre;
        // The minima start high and the maxima low, so xmin <= xmax holds only once a point has
        // been counted.
        std::int32_t xmin = 2147483647, ymin = 2147483647, xmax = -1879048193, ymax = -1879048193;
        // 12.4
        for (int sorte = 0; sorte < 2; ++sorte) {
            if (!(sorte == 0 ? anciennes : nouvelles)) continue;
            const bool a = sorte == 0;
            // 12.5
            m_GeofError.clear();
            MyRecordsetPtr p;
            std::unique_ptr<TablePoints> table;
            if (p.Open(a ? "SELECT * FROM PApport WHERE ACommune=? ORDER BY ASect,ANParc;"
                         : "SELECT * FROM PNouvelles WHERE NCommune=? ORDER BY NSect,NNParc;",
                       base, db::adCmdText, db::adOpenStatic, db::adLockReadOnly, {db::Value(index)}) == 0) {
                // The table exists only when the query opened; otherwise null is passed to
                // EnvoiDossier and no points are sent.
                table = std::make_unique<TablePoints>(NouvelleTablePoints(std::max(0, p.GetRecordCount())));
                for (; !p.Eof(); p.MoveNext()) {
                    CString no, section, prefixe = "000", xy;
                    p.GetValue(a ? "ANParc" : "NNParc", no);
                    p.GetValue(a ? "ASect" : "NSect", section);
                    p.GetValue(a ? "AXyCentro" : "NXyCentro", xy);
                    if (!section.empty()) RegleSection(section, prefixe);
                    if (!no.empty() && std::atoi(no.c_str()) > 0) {
                        const std::string entree = prefixe + "," + section + "," + no + ";";
                        if ((";" + cadastre).find(";" + entree) == std::string::npos) cadastre += entree;
                    }
                    if (xy.empty()) continue;
                    double pt[3] = {0, 0, 0};
                    litCentre(xy, pt[0], pt[1]);
                    // -1 is what litCentre leaves for a text it cannot read. Such a parcel stays
                    // in the list but gives no point.
                    if (pt[1] == -1) continue;
                    // pt is converted in place, from the chosen projection to the office's default
                    // one, so the unconverted values are gone afterwards.
                    cht.Lambert(pt, source, CtesProj::g_pProjDefGesulme, nullptr);
                    const auto x = static_cast<std::int32_t>(pt[0]), y = static_cast<std::int32_t>(pt[1]);
                    AjoutePoint(*table, 0, x, y);
                    xmin = std::min(xmin, x), ymin = std::min(ymin, y);
                    xmax = std::max(xmax, x), ymax = std::max(ymax, y);
                }
            }
            // 12.6: without any point there is no outline to send.
            std::string contour;
            // The outline is the rectangle around the points, listed from its lower left corner
            // and back to it to close the ring.
            if (xmin <= xmax && ymin <= ymax) {
                char b[256];
                std::snprintf(b, sizeof b, "POLYGON((%d %d,%d %d,%d %d,%d %d,%d %d))", xmin, ymin, xmin, ymax, xmax,
                              ymax, xmax, ymin, xmin, ymin);
                contour = b;
            }
            // Kept before the call because EnvoiDossier raises compteur, while the message must
            // name the dossier as it was sent.
            const int avant = compteur;
            CString reponse;
            EnvoiDossier(c, reponse, champs.c_str(), compteur, reference, insee.c_str(), contour.c_str(),
                         cadastre.c_str(), table.get());
            // 12.7, named as EnvoiDossier named it.
            if (!m_GeofError.empty()) {
                char b[128];
                std::snprintf(b, sizeof b, "**** Probleme sur la Commune No %d : %s", index, insee.c_str());
                // An error is shown and the loop goes on with the next kind or commune;
                // m_GeofError is cleared before each one.
                sys::messageBox(hwnd(), b, "GEOFONCIER", sys::MB_OK);
                sys::messageBox(hwnd(), m_GeofError, "GEOFONCIER", sys::MB_OK);
            } else {
                char nom[96];
                if (avant > 0) std::snprintf(nom, sizeof nom, "%s_%03d", reference, avant);
                else std::snprintf(nom, sizeof nom, "%s", reference);
                sys::messageBox(hwnd(), std::string("Affaire : ") + nom + " Envoyée correctement à Géofoncier",
                                "GEOFONCIER", sys::MB_OK);
            }
        }
    }
}
