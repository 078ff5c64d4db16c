// DOS: paths split, rebuilt, derived from models and searched for.
#include <cstring>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/strings/Resultat.h"
#include "fundal/system/Chemin.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

using fundal::Chemin;

namespace {

void copiePartie(char* out, const std::string& partie)
{
    if (!out) return;
    std::memcpy(out, partie.c_str(), partie.size() + 1);
}

// Copies text into a caller's buffer of 260 bytes.
char* copie260(char* out, const std::string& text)
{
    const size_t n = text.size() < 259 ? text.size() : 259;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return out;
}

// Fills the wildcards of model from source: '?' takes the next character
// (and stays when none is left), '*' all the rest; other characters are
// kept and use up nothing.
std::string remplitJokers(const std::string& model, const std::string& source)
{
    std::string out;
    size_t s = 0;
    for (char c : model) {
        if (c == '?') {
            if (s < source.size()) out += source[s++];
            else out += c;
        } else if (c == '*') {
            if (s < source.size()) out += source.substr(s);
            s = source.size();
        } else {
            out += c;
        }
    }
    return out;
}

std::string avecSeparateur(std::string dossier)
{
    if (!dossier.empty() && dossier.back() != '\\' && dossier.back() != '/') dossier += '\\';
    return dossier;
}

// The folders that the platform's search looks in by default: the
// program's, the current one, the system folders, then the PATH (a host
// PATH is read with ':' and host paths).
std::vector<std::string> dossiersParDefaut()
{
    std::vector<std::string> out;
    const Chemin programme = Chemin::decoupe(sys::programPath());
    out.push_back(programme.lecteur + programme.dossier);
    out.push_back(sys::currentDirectory());
    const std::string systeme = sys::getEnv("SystemRoot").value_or("C:\\WINDOWS");
    out.push_back(systeme + "\\system32");
    out.push_back(systeme);
    const std::string path = sys::getEnv("PATH").value_or("");
    const bool hote = !path.empty() && path[0] == '/' && path.find(';') == std::string::npos;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find(hote ? ':' : ';', i);
        if (j == std::string::npos) j = path.size();
        const std::string d = path.substr(i, j - i);
        if (!d.empty()) out.push_back(hote ? sys::windowsPath(sys::toUtf8(d)) : d);
        i = j + 1;
    }
    return out;
}

}  // namespace

int DOS::Controle_chemin(const char* path, char* drive, char* folder, char* name,
                         char* extension, int test)
{
    const std::string p = fundal::absolu(path ? path : "");
    const Chemin c = Chemin::decoupe(p);
    copiePartie(drive, c.lecteur);
    copiePartie(folder, c.dossier);
    copiePartie(name, c.nom);
    copiePartie(extension, c.extension);
    if (test && (p.empty() || !sys::fileExists(p))) return 2;
    return 0;
}

char* DOS::GetPName(const char* path, const char* letters)
{
    static char tampon[261];
    tampon[0] = 0;
    if (!path || !*path || !letters || !*letters) return tampon;
    std::string p = fundal::barresWindows(path);
    if (p.size() >= 7 && sys::equalsNoCase(p.substr(0, 7), "file:\\\\")) {
        size_t i = 5;
        while (i < p.size() && p[i] == '\\') ++i;
        p = p.substr(i);
        if (!(p.size() >= 2 && p[1] == ':')) p = "\\\\" + p;
    }
    const Chemin c = Chemin::decoupe(fundal::absolu(p));
    std::string out;
    for (const char* l = letters; *l; ++l) {
        switch (*l) {
        case 'U': out += c.lecteur; break;
        case 'R': out += c.dossier; break;
        case 'N': out += c.nom; break;
        case 'E': out += c.extension; break;
        default: break;
        }
    }
    return copie260(tampon, out);
}

int DOS::TestJocker(const char* path)
{
    if (!path) return 0;
    const Chemin c = Chemin::decoupe(path);
    auto joker = [](const std::string& s) { return s.find_first_of("*?") != std::string::npos; };
    return (joker(c.extension) ? 1 : 0) + (joker(c.nom) ? 2 : 0) +
           (joker(c.lecteur + c.dossier) ? 4 : 0);
}

char* DOS::GetNameAs(const char* source, const char* model)
{
    const std::string src = source ? source : "";
    const std::string mod = model ? model : "";
    std::string out;
    if (mod.empty()) {
        out = src;
    } else if (src.empty()) {
        out = mod;
    } else {
        const Chemin s = Chemin::decoupe(src);
        const Chemin m = Chemin::decoupe(mod);
        Chemin r;
        r.lecteur = m.lecteur;
        r.dossier = m.dossier;
        if (const size_t e = r.lecteur.find('*'); e != std::string::npos)
            r.lecteur.replace(e, 1, s.lecteur);
        if (const size_t e = r.dossier.find('*'); e != std::string::npos)
            r.dossier.replace(e, 1, s.dossier);
        const auto sep = [](const std::string& d, size_t i) {
            return d.size() > i && (d[i] == '\\' || d[i] == '/');
        };
        if (m.lecteur.empty() && !sep(r.dossier, 0)) r.dossier = s.dossier + r.dossier;
        if (!s.lecteur.empty() && m.lecteur.empty() && !sep(m.dossier, 1)) r.lecteur = s.lecteur;
        if (const size_t e = r.lecteur.find("::"); e != std::string::npos) r.lecteur.erase(e, 1);
        if (m.dossier.empty() || m.dossier == "*") r.dossier = s.dossier;
        // Doubled separators made single, but a network path keeps its "\\".
        const bool reseau = r.lecteur.empty() && r.dossier.rfind("\\\\", 0) == 0;
        for (size_t i = reseau ? 2 : 0; (i = r.dossier.find("\\\\", i)) != std::string::npos;)
            r.dossier.erase(i, 1);
        r.nom = m.nom.empty() ? s.nom : remplitJokers(m.nom, s.nom);
        if (!m.extension.empty() && m.extension != ".") {
            const std::string ext = s.extension.empty() ? "" : s.extension.substr(1);
            r.extension = "." + remplitJokers(m.extension.substr(1), ext);
        }
        out = r.assemble();
    }
    return fundal::resultatCopie(out.c_str(), out.size() + 361);
}

char* DOS::Localise_fichier(char* result, const char* name, const char* folders, int flag)
{
    static char tampon[261];
    if (!name || !*name) return nullptr;
    const Chemin n = Chemin::decoupe(fundal::barresWindows(name));
    const std::string fichier = n.nom + n.extension;
    if (fichier.empty()) return nullptr;

    std::vector<std::string> dossiers;
    const Chemin a = Chemin::decoupe(fundal::absolu(name));
    dossiers.push_back(a.lecteur + a.dossier);
    if (flag && m_NomChtDef[0]) {
        const Chemin cht = Chemin::decoupe(fundal::absolu(m_NomChtDef));
        dossiers.push_back(cht.lecteur + cht.dossier);
        std::string parent = cht.dossier;
        if (parent.size() > 1) {
            parent.pop_back();
            parent.resize(parent.find_last_of('\\') + 1);
            dossiers.push_back(cht.lecteur + parent);
        }
    }
    if (folders) {
        const std::string liste = folders;
        size_t i = 0;
        while (i <= liste.size()) {
            size_t j = liste.find(';', i);
            if (j == std::string::npos) j = liste.size();
            if (j > i) dossiers.push_back(fundal::absolu(liste.substr(i, j - i)));
            i = j + 1;
        }
    } else {
        for (std::string& d : dossiersParDefaut()) dossiers.push_back(std::move(d));
    }
    for (const std::string& d : dossiers) {
        if (d.empty()) continue;
        const std::string chemin = avecSeparateur(d) + fichier;
        if (sys::fileExists(chemin)) return copie260(result ? result : tampon, chemin);
    }
    return nullptr;
}

char* DOS::Chemin_comme(const char* model, const char* path, const char* extension, int flags)
{
    const Chemin p = Chemin::decoupe(fundal::absolu(path ? path : ""));
    const Chemin m = Chemin::decoupe(fundal::barresWindows(model ? model : ""));
    Chemin r;
    r.lecteur = (flags & 1) && !m.lecteur.empty() ? m.lecteur : p.lecteur;
    r.dossier = (flags & 2) && !m.dossier.empty() ? m.dossier : p.dossier;
    r.nom = m.nom;
    r.extension = m.extension;
    if (r.extension.empty() && extension && *extension) r.extension = extension;
    std::string out = r.assemble();
    if (out.size() > 259) out.resize(259);
    return fundal::resultatCopie(out.c_str(), 261);
}

char* DOS::GetIeLocal(const char* path)
{
    const std::string p = path ? path : "";
    std::string out = p;
    const char lecteur = p.empty() ? 0 : static_cast<char>(p[0] & ~0x20);
    if (p.size() >= 2 && p[1] == ':' && (lecteur == 'C' || lecteur == 'D' || lecteur == 'E')) {
        char valeur[9] = "";
        if (gets_ini("TAVIK", "GENERAL", "LR", "CFOR_IE", valeur, sizeof valeur) > 0 && *valeur) {
            std::string v = valeur;
            if (v == "*") v = std::string("\\\\") + ComputerName() + "\\C";
            const bool fin = v.back() == '\\' || v.back() == '/';
            out = v + p.substr(fin && p.size() >= 3 ? 3 : 2);
        }
    }
    return fundal::resultatCopie(out.c_str(), out.size() + 1000);
}
