/*
 * Picks paths and error texts out of replies, moves a query into a request body and builds
 * document names, by plain searches for tags and marks rather than by parsing the markup. The
 * functions share no changing state and do not call each other, so no order of calls is needed.
 */
#include "tavikgen/office/GeofTextes.h"

#include <cstring>
#include <strings.h>

#include "tavikgen/frame/Textes.h"

namespace {

constexpr const char* kBase = "/dossiersoge/dossiers";

std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s, textes::kBlancsEtFins)); }

}  // namespace

std::string CheminDansTexte(const std::string& texte, bool parId)
{
    const std::string base = kBase;
    const auto id = parId ? texte.find("<id>") : std::string::npos;
    // The text "<id>12</id>" gives kBase followed by "/12"; an <id> without a closing tag gives an
    // empty path. Found at 100 or later, the tag is ignored and kBase is searched instead.
    if (id != std::string::npos && id < 100) {
        const auto fin = texte.find("</", id + 4);
        return fin == std::string::npos ? std::string() : base + "/" + texte.substr(id + 4, fin - id - 4);
    }
    const auto p = texte.find(base);
    if (p == 0) return texte;
    if (p != std::string::npos && p >= 11) {
        const auto guillemet = texte.find('"', p);
        return texte.substr(p, guillemet == std::string::npos ? std::string::npos : guillemet - p);
    }
    return {};
}

std::string ErreursReponse(const char* reponse)
{
    std::string log;
    if (!reponse) return log;
    const std::string r = reponse;
    for (const char* tag : {"<commentaire>", "<erreur>"}) {
        const std::size_t n = std::strlen(tag);
        // All of one tag is collected before the other, so the log does not follow the order of
        // the reply.
        for (auto p = r.find(tag); p != std::string::npos; p = r.find(tag, p + n)) {
            const auto fin = r.find("</", p + n);
            log += "** " + r.substr(p + n, fin == std::string::npos ? std::string::npos : fin - p - n) + "\n";
        }
    }
    return log;
}

bool ReecritPost(const std::string& verbe, std::string& chemin, std::string& corps)
{
    if (verbe.empty() || verbe[0] != 'P' || !corps.empty()) return false;
    const auto q = chemin.find('?');
    if (q == std::string::npos || q < 11) return false;
    // Taken before chemin is cut, or the query would be lost: "/dossiers/liste?a=1" becomes
    // "/dossiers/liste/" with body "a=1".
    corps = chemin.substr(q + 1);
    chemin = chemin.substr(0, q) + "/";
    return true;
}

std::string NomDocument(const std::string& libelle)
{
    std::string n;
    for (char c : libelle) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || std::strchr("/\\:*?\"<>|", c)) continue;
        n += c;
    }
    for (std::size_t p; (p = n.find("..")) != std::string::npos;) n.erase(p, 2);
    n = trim(n);
    while (!n.empty() && n.front() == '.') n.erase(0, 1);
    while (!n.empty() && (n.back() == '.' || n.back() == ' ')) n.pop_back();
    if (n.empty()) n = "MyDoc";
    // The length is tested first, so the pointer never starts before the text. "Plan.PDF" stays as
    // it is, and a name with nothing left becomes "MyDoc.pdf".
    if (n.size() < 4 || strcasecmp(n.c_str() + n.size() - 4, ".pdf") != 0) n += ".pdf";
    return n;
}

bool ReponseExisteDeja(const std::string& r)
{
    // The portal's UTF-8 as the reply decoding leaves it, or as sent.
    return r.rfind("<erreur", 0) == 0 &&
           (r.find("existe d\xE9j\xE0", 11) != std::string::npos || r.find("existe déjà", 11) != std::string::npos);
}

bool ReponseUnicite(const std::string& r)
{
    const auto u = r.find("unicite_point");
    return u != std::string::npos && u >= 1;
}
