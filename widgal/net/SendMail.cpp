#include "widgal/net/SendMail.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <strings.h>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "platform/sys/files.h"
#include "widgal/net/Base64Encoder.h"
#include "widgal/net/CSocketX.h"

namespace {

constexpr const char* kDelimiteur = "--08zs01293eraf47a7804dcd17b1e";
constexpr int kDelaiAccueil = 10000;

bool aUnRetourLigne(const char* t)
{
    return t && std::strpbrk(t, "\r\n");
}

// The entries of a list separated by ';', up to the first empty one.
std::vector<std::string> entrees(const char* liste)
{
    std::vector<std::string> out;
    if (!liste) return out;
    std::string copie(liste);
    MyPCharArray champs;
    const int n = STR::Separe(copie.data(), ';', champs, 0);
    for (int i = 0; i < n && champs[i] && *champs[i]; ++i) out.emplace_back(champs[i]);
    return out;
}

// An address as the headers show it: a bare one between '<' and '>'.
std::string enTete(const std::string& adresse)
{
    return adresse.find('>') == std::string::npos ? "<" + adresse + ">" : adresse;
}

// The part between '<' and '>' that MAIL FROM and RCPT TO take.
std::string enveloppe(const std::string& adresse)
{
    const std::string a = enTete(adresse);
    const std::size_t debut = a.rfind('<');
    if (debut == std::string::npos) return a;
    const std::size_t fin = a.find('>', debut);
    return a.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut + 1);
}

// The date and the time of a Date header (RFC 5322), in UTC.
std::string dateMail()
{
    static const char* const kJours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::time(nullptr);
    std::tm u{};
    gmtime_r(&t, &u);
    char texte[64];
    std::snprintf(texte, sizeof texte, "%s, %02d %s %04d %02d:%02d:%02d +0000", kJours[u.tm_wday],
                  u.tm_mday, kMois[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec);
    return texte;
}

// The message's lines beginning with '.' get one more, so that none of
// them ends the data early.
std::string pointsDoubles(const std::string& message)
{
    std::string out;
    out.reserve(message.size() + message.size() / 64);
    bool debutDeLigne = true;
    for (const char c : message) {
        if (debutDeLigne && c == '.') out += '.';
        out += c;
        debutDeLigne = c == '\n';
    }
    return out;
}

// The file name of a path, without its folder.
std::string nomDeFichier(const std::string& chemin)
{
    const std::size_t s = chemin.find_last_of("\\/:");
    return s == std::string::npos ? chemin : chemin.substr(s + 1);
}

struct Compte {
    std::string hote, expediteur, login, motDePasse;
    bool aLogin = false, aMotDePasse = false;
    int port = 0;
};

// Fills what is missing from MAILLOGIN.
void completeParReglage(Compte& c)
{
    char texte[501] = {};
    if (gets_ini("TAVIK", "GENERAL", "LR", "MAILLOGIN", texte, sizeof texte) >= 10) {
        MyPCharArray f;
        const int n = STR::Separe(texte, ';', f, 10);
        auto champ = [&](int i) { return i < n && f[i] ? std::string(f[i]) : std::string(); };
        if (c.hote.empty()) c.hote = champ(0);
        if (c.port == 0) {
            const std::string p = champ(1);
            std::from_chars(p.data(), p.data() + p.size(), c.port);
        }
        if (c.expediteur.empty()) c.expediteur = champ(2);
        if (!c.aLogin) {
            c.login = champ(3);
            c.aLogin = true;
        }
        if (!c.aMotDePasse) {
            c.motDePasse = champ(4);
            c.aMotDePasse = true;
        }
    }
    explicit_bzero(texte, sizeof texte);
}

// The message from its Date header to the closing delimiter and the empty
// line after it, before its lines are dot-stuffed.
std::string message(const Compte& c, const std::vector<std::string>& dest, const char* subject,
                    const char* body, const std::vector<std::string>& attachments)
{
    std::string m = "DATE: " + dateMail() + "\r\n";
    m += "From: " + enTete(c.expediteur) + "\r\nTo: " + enTete(dest[0]) + "\r\n";
    if (dest.size() > 1) {
        m += "Cc:";
        for (std::size_t i = 1; i < dest.size(); ++i) m += (i > 1 ? "," : "") + enTete(dest[i]);
        m += "\r\n";
    }
    if (subject) m += std::string("Subject:") + subject + "\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n";
    m += std::string("      boundary=\"") + (kDelimiteur + 2) + "\"\r\n\r\n\r\n";
    const char* texte = body ? body : "";
    const bool html = strncasecmp(texte, "HTML:", 5) == 0;
    m += kDelimiteur;
    m += html ? "\r\nContent-Type: text/html; charset=windows-1252\r\n\r\n"
              : "\r\nContent-Type: text/plain; charset=windows-1252\r\n\r\n";
    m += (html ? texte + 5 : texte);
    m += "\r\n";
    Base64Encoder b64;
    for (const std::string& chemin : attachments) {
        std::string octets;
        if (!sys::readFile(chemin, octets)) continue;
        m += kDelimiteur;
        m += "\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=\"" + nomDeFichier(chemin) + "\"\r\n\r\n";
        // An empty file gives length 0, read as the length of "": 0 too.
        m += b64.Encode(octets.c_str(), octets.size(), 0);
        m += "\r\n";
    }
    m += std::string(kDelimiteur) + "--\r\n\r\n";
    return m;
}

int envoie(Compte& c, const char* recipients, const char* subject, const char* body,
           const char* attachments)
{
    const std::vector<std::string> dest = entrees(recipients);
    if (dest.empty()) return 0;
    if (c.hote.empty() || c.expediteur.empty()) completeParReglage(c);
    // A line break would let a text add commands or headers of its own.
    if (aUnRetourLigne(c.expediteur.c_str()) || aUnRetourLigne(recipients) ||
        aUnRetourLigne(subject) || aUnRetourLigne(attachments))
        return 0;

    CSocketX s;
    if (!s.Create()) {
        mprintf("$G$Socket creation failed");
        return 0;
    }
    if (!s.Connect(c.hote.c_str(), c.port)) {
        mprintf("$G$Could not connect to server");
        return 0;
    }
    CString reponse;
    if (s.Receive(reponse, kDelaiAccueil, 0) < 0) return 0;
    auto refuse = [&] {
        s.Send("QUIT\r\n", 0, 0);
        return 0;
    };
    if (reponse.compare(0, 3, "220") != 0) return refuse();

    const bool login = c.aLogin && !c.login.empty();
    if (!s.Send(login ? "EHLO ULME\r\n" : "HELO ULME\r\n", "250", 0, 0)) return 0;
    if (login && c.aMotDePasse) {
        Base64Encoder b64;
        if (!s.Send("AUTH LOGIN\r\n", "334", 0, 0)) return 0;
        if (!s.Send((std::string(b64.Encode(c.login.c_str(), 0, 0)) + "\r\n").c_str(), "334", 0, 0))
            return 0;
        std::string secret = std::string(b64.Encode(c.motDePasse.c_str(), 0, 0)) + "\r\n";
        const int accepte = s.Send(secret.c_str(), "235", 0, 0);
        explicit_bzero(secret.data(), secret.size());
        if (!accepte) return 0;
    }
    if (!s.Send(("MAIL FROM: " + enveloppe(c.expediteur) + "\r\n").c_str(), "250", 0, 0)) return 0;
    for (const std::string& d : dest)
        if (!s.Send(("RCPT TO:" + enveloppe(d) + "\r\n").c_str(), "250", 0, 0)) return 0;
    if (!s.Send("DATA\r\n", "354", 0, 0)) return 0;

    const std::string texte =
        pointsDoubles(message(c, dest, subject, body, entrees(attachments))) + "\r\n.\r\n";
    if (s.SendBin(texte.data(), static_cast<int>(texte.size()), 0, 0) != static_cast<int>(texte.size()))
        return 0;
    if (s.Receive(reponse, 0, 0) < 0) return 0;
    const int envoye = reponse.compare(0, 3, "250") == 0;
    s.Send("QUIT\r\n", 0, 0);
    return envoye;
}

}  // namespace

int SendMail(const char* host, int port, const char* login, const char* password,
             const char* sender, const char* recipients, const char* subject, const char* body,
             const char* attachments)
try {
    Compte c;
    c.hote = host ? host : "";
    c.port = port;
    c.expediteur = sender ? sender : "";
    c.aLogin = login != nullptr;
    c.login = login ? login : "";
    c.aMotDePasse = password != nullptr;
    c.motDePasse = password ? password : "";
    const int r = envoie(c, recipients, subject, body, attachments);
    explicit_bzero(c.motDePasse.data(), c.motDePasse.size());
    return r;
} catch (...) {
    return 0;  // no memory for the message: nothing sent
}

int SendMailAuto(const char* recipients, const char* subject, const char* body,
                 const char* attachments)
{
    return SendMail(nullptr, 0, nullptr, nullptr, nullptr, recipients, subject, body, attachments);
}
