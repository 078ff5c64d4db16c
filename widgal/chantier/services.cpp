// Service folders and project paths of Cchantier.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/chantier/interne.h"

using widgal::majuscules;

namespace {

// The key as the services file compares it: upper case, cut at a '-' in
// its 5th to 8th character (the suffix of a key such as 1234-01 or
// A1234-01), without a leading 'A' before a digit.
std::string normaliseCle(const char* key)
{
    std::string cle = majuscules(key ? key : "");
    for (size_t i = 4; i < 8 && i < cle.size(); ++i)
        if (cle[i] == '-') {
            cle.resize(i);
            break;
        }
    if (cle.size() >= 2 && cle[0] == 'A' && cle[1] >= '0' && cle[1] <= '9') cle.erase(0, 1);
    return cle;
}

int compareOctets(const std::string& a, const std::string& b)
{
    const int s = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (s) return s;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool estChiffreDeNombre(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// A template applied to the key: "s(a,b)" gives b characters of the key
// from its a-th, a final "x" the whole key, every other character itself.
std::string appliqueModele(const std::string& modele, const std::string& cle)
{
    std::string r;
    for (size_t i = 0; i < modele.size();) {
        if (modele[i] == 's' && i + 1 < modele.size() && modele[i + 1] == '(') {
            size_t j = i + 2;
            auto nombre = [&]() {
                const size_t d = j;
                while (j < modele.size() && estChiffreDeNombre(modele[j])) ++j;
                return std::atoi(modele.substr(d, j - d).c_str());
            };
            int a = nombre();
            if (j < modele.size()) ++j;  // the comma, or what stands for it
            const int b = nombre();
            if (j < modele.size()) ++j;  // the bracket
            if (a < 1) a = 1;
            if (static_cast<size_t>(a - 1) < cle.size() && b > 0)
                r += cle.substr(static_cast<size_t>(a - 1), static_cast<size_t>(b));
            i = j;
            continue;
        }
        if (modele[i] == 'x' && i + 1 == modele.size()) {
            r += cle;
            ++i;
            continue;
        }
        r += modele[i++];
    }
    return r;
}

std::string sansBlancs(std::string s)
{
    const size_t d = s.find_first_not_of(" \t");
    if (d == std::string::npos) return "";
    s.erase(0, d);
    s.erase(s.find_last_not_of(" \t") + 1);
    return s;
}

}  // namespace

int Cchantier::Serv_dir(const char* key, char* folder)
{
    if (folder) *folder = '\0';
    std::string fichier = std::string(pvg->DirLocal) + "ini\\services.ini";
    bool estIni = true;
    std::string texte;
    if (!sys::readFile(fichier, texte)) {
        fichier = std::string(pvg->DirRef) + "ini\\services.def";
        estIni = false;
        if (!sys::readFile(fichier, texte)) {
            mMessageBox(48, nullptr,
                        "**** VOUS devez Creer un fichier 'SERVICES.INI' en %s ou 'SERVICES.DEF' en %s",
                        pvg->DirLocal, pvg->DirRef);
            return -1;
        }
    }
    const std::string cle = normaliseCle(key);
    std::string basse = cle;
    if (!basse.empty() && basse.back() == '*') basse.back() = '\x7F';

    for (size_t p = 0; p < texte.size();) {
        size_t f = texte.find('\n', p);
        if (f == std::string::npos) f = texte.size();
        std::string ligne = texte.substr(p, std::min<size_t>(f - p, 1998));
        p = f + 1;
        const size_t ctrl = std::find_if(ligne.begin(), ligne.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 14; }) -
                            ligne.begin();
        ligne.resize(ctrl);
        MyPCharArray champs;
        const int n = STR::Separe(ligne.data(), ';', champs, 5);
        if (n < 3) continue;
        if (compareOctets(majuscules(champs[1]), cle) < 0 ||
            compareOctets(majuscules(champs[0]), basse) > 0)
            continue;
        std::string dossier = champs[2];
        bool aOptions = false, appliquee = false;
        for (int k = 3; k < champs.GetSize(); ++k) {
            const std::string option = sansBlancs(champs[static_cast<unsigned>(k)] ? champs[static_cast<unsigned>(k)] : "");
            if (option.empty()) break;
            aOptions = true;
            if (option[0] == 'x' || option[0] == 'X') {
                dossier += (option[0] == 'X' ? "ACAD" : "") + cle;
                appliquee = true;
                break;
            }
            std::string modele = option;
            const size_t chevron = option.find('>');
            if (chevron != std::string::npos) {
                if (std::atoi(option.substr(0, chevron).c_str()) > static_cast<int>(cle.size())) continue;
                modele = option.substr(chevron + 1);
            }
            dossier += appliqueModele(modele, cle);
            appliquee = true;
            break;
        }
        if (aOptions && !appliquee) continue;
        char tampon[600];
        std::strncpy(tampon, dossier.c_str(), 260);
        tampon[260] = '\0';
        ReplaceStdDir(tampon, estIni ? 'L' : 'R', 260);
        directory(tampon, 1);
        tampon[259] = '\0';
        if (folder) std::strcpy(folder, tampon);
        return static_cast<int>(std::strlen(tampon));
    }
    return 0;
}

int Cchantier::Dir_serv(const char* path, char* service)
{
    if (service) *service = '\0';
    if (!path) return 0;
    char lecteur[300] = {}, dossier[300] = {};
    DOS::Controle_chemin(path, lecteur, dossier, nullptr, nullptr, 0);
    std::string d = majuscules(dossier);
    for (int tour = 0; tour < 2; ++tour) {
        if (d.size() < 2) return 0;
        std::string sansFin = d;
        if (sansFin.back() == '\\') sansFin.pop_back();
        const size_t s = sansFin.find_last_of("\\/");
        std::string candidat = s == std::string::npos ? sansFin : sansFin.substr(s + 1);
        if (candidat.compare(0, 4, "ACAD") == 0) candidat.erase(0, 4);
        char trouve[600];
        if (Serv_dir(candidat.c_str(), trouve) > 0 &&
            widgal::egalSansCasse(trouve, std::string(lecteur) + d)) {
            if (service) std::strcpy(service, candidat.c_str());
            return static_cast<int>(candidat.size());
        }
        d = s == std::string::npos ? "" : sansFin.substr(0, s + 1);
    }
    return 0;
}

CString GetAffaire(const char* name)
{
    const std::string n = name ? name : "";
    const std::string avant = n.substr(0, n.find_first_of("-/"));
    return avant.empty() ? n : avant;
}

namespace {

// A folder without '\' is a service key: its service's folder (empty when
// there is no services file); unchanged when no service matches.
void resoutCle(CString& folder)
{
    if (folder.find('\\') != std::string::npos) return;
    char trouve[600];
    const int r = Cchantier::Serv_dir(GetAffaire(folder.c_str()).c_str(), trouve);
    if (r != 0) folder = r > 0 ? trouve : "";
}

}  // namespace

int Cchantier::GetPathCht(CString& folder, CString& name)
{
    if (folder.empty()) return 0;
    resoutCle(folder);
    if (!folder.empty() && name.find(':') == std::string::npos) {
        name = folder + name;
        std::replace(name.begin(), name.end(), '/', '\\');
        for (size_t i; (i = name.find("\\\\")) != std::string::npos;) name.erase(i, 1);
    }
    const size_t depuis = name.size() > 4 ? name.size() - 4 : 0;
    if (name.find('.', depuis) == std::string::npos) name += ".CHT";
    return static_cast<int>(name.size());
}

int Cchantier::GetNomCourtCht(CString& folder, CString& path)
{
    resoutCle(folder);
    if (!folder.empty() && path.size() >= folder.size() &&
        widgal::egalSansCasse(path.substr(0, folder.size()), folder))
        path.erase(0, folder.size());
    if (path.size() >= 4 && widgal::egalSansCasse(path.substr(path.size() - 4), ".CHT"))
        path.resize(path.size() - 4);
    return static_cast<int>(path.size());
}

CString Cchantier::GetPathWau(int withDefaults, const char* subFolder)
{
    const std::string sous = subFolder ? subFolder : "";
    const std::string dossier = widgal::dossierDe(m_NomCht);
    std::string liste = dossier + sous + ";";
    std::string parent = dossier;
    if (!parent.empty()) parent.pop_back();
    const size_t s = parent.find_last_of('\\');
    parent.resize(s == std::string::npos ? 0 : s + 1);
    if (parent.size() >= 11 &&
        parent.substr(parent.size() - 4, 3).find_first_of("\\/") == std::string::npos)
        liste += parent + sous + ";";
    if (withDefaults && DOS::chemins_WAU) liste += DOS::chemins_WAU;
    return liste;
}

CString Cchantier::GetPathEntete(int flags)
{
    std::string liste;
    CStringArray valeurs;
    if (chtdef.Getvar("$VARCHT", "DIRENTETE", 10, valeurs) > 0)
        for (size_t i = 2; i < valeurs.size(); ++i)
            if (!sys::findFiles(valeurs[i] + "*.*").empty()) liste += valeurs[i] + ";";
    liste += GetPathWau(0, "ENTETES\\");
    if (flags & 1) liste += widgal::dossierDe(m_NomCht) + ";";
    if (DOS::chemins_ENTETE) liste += DOS::chemins_ENTETE;
    return liste;
}

int Cchantier::GetTables(char* styleTable, char* lineTable, char* symbolTable, char* titleBlock,
                         int locate)
{
    const char* joint = nullptr;
    CDWordArray debuts;
    Getvar(joint, "$VARCHT", "TABLES_DEF", 0, &debuts);
    const int n = debuts.size() > 2 ? static_cast<int>(debuts.size()) - 2 : 0;
    std::string valeurs[4];
    for (int k = 0; k < 4 && k < n; ++k) valeurs[k] = joint + debuts[static_cast<size_t>(k) + 2];
    const char* defauts[4] = {"", "TABLE.LGN", "TABLE.LGN", ""};
    char* sorties[4] = {styleTable, lineTable, symbolTable, titleBlock};
    const std::string wau = locate ? GetPathWau(1, nullptr) : "";
    const std::string entete = locate ? GetPathEntete(1) : "";
    for (int k = 0; k < 4; ++k) {
        if (!sorties[k]) continue;
        std::string v = valeurs[k].empty() ? defauts[k] : valeurs[k];
        if (locate && !valeurs[k].empty()) {
            char situe[261];
            v = DOS::Localise_fichier(situe, v.c_str(), (k < 3 ? wau : entete).c_str(), 0) ? situe : "";
        }
        std::strncpy(sorties[k], v.c_str(), 259);
        sorties[k][259] = '\0';
    }
    return n;
}

int Cchantier::Maj_DirCht()
{
    Close();
    if (m_NomCht.size() < 2) return 0;
    const int r = ChantierInterne::reecrit(*this, [&](const std::string& octets, std::string& nouveau) {
        const std::string neuf = majuscules(widgal::dossierDe(m_Ouvert));
        auto jusquAuBout = [&](size_t d) {
            size_t f = d;
            while (f < octets.size() && octets[f] != ';' &&
                   static_cast<unsigned char>(octets[f]) >= 32)
                ++f;
            return octets.substr(d, f - d);
        };
        static const std::string kMaj = "$VARCHT;MAJDIRCHT;", kCht = "$VARCHT;CHANTIER;";
        const size_t maj = octets.find(kMaj);
        std::string ancien;
        if (maj != std::string::npos) {
            ancien = jusquAuBout(maj + kMaj.size());
        } else if (const size_t c = octets.find(kCht); c != std::string::npos) {
            const size_t pv = octets.find(';', c + kCht.size());
            if (pv != std::string::npos) ancien = jusquAuBout(pv + 1);
        }
        nouveau = octets;
        if (!ancien.empty() && ancien != neuf)
            for (size_t i = 0; (i = nouveau.find(ancien, i)) != std::string::npos; i += neuf.size())
                nouveau.replace(i, ancien.size(), neuf);
        if (maj == std::string::npos) {
            if (!nouveau.empty()) {
                char& dernier = nouveau.back();
                if (dernier == '\n') {
                } else if (static_cast<unsigned char>(dernier) < 32) {
                    dernier = ' ';
                } else {
                    nouveau += "\r\n";
                }
            }
            nouveau += kMaj + neuf + "\r\n";
        }
        return nouveau != octets;
    });
    return r == 1 || r == 0 ? 1 : 0;
}

int Cchantier::Maj_DirService()
{
    if (m_NomCht.size() < 2) return 0;
    if (sys::fileExists(m_NomCht)) return 1;
    const std::string dossier = widgal::dossierDe(m_NomCht);
    if (dossier.size() < 3) return 0;
    for (const sys::DirEntry& e : sys::findFiles(dossier + "*.*"))
        if (!e.isDirectory) return 1;
    std::string sansFin = dossier.substr(0, dossier.size() - 1);
    const std::string nom = sansFin.substr(sansFin.find_last_of('\\') + 1);
    if (nom.size() < 3) return 0;
    char service[600];
    if (Serv_dir(nom.c_str(), service) <= 0) return 0;
    const std::string candidat = std::string(service) + DOS::GetPName(m_NomCht.c_str(), "NE");
    if (!sys::fileExists(candidat)) return 0;
    m_NomCht = candidat;
    Maj_DirCht();
    return 2;
}

namespace {

// A number with the C rules at p, commas and blanks before it skipped.
bool lisNombre(const std::string& t, size_t& p, double& v)
{
    while (p < t.size() && (t[p] == ',' || t[p] == ' ')) ++p;
    const char* debut = t.data() + p;
    if (p < t.size() && t[p] == '+') ++debut;
    const auto r = std::from_chars(debut, t.data() + t.size(), v);
    if (r.ec != std::errc()) return false;
    p = static_cast<size_t>(r.ptr - t.data());
    return true;
}

}  // namespace

int Cchantier::GetMinMaxMepCht(const char* file, long box[4])
{
    if (box) box[0] = box[1] = box[2] = box[3] = 0;
    if (!file || std::strlen(file) < 2 || !box) return 0;
    std::string texte;
    if (!sys::readFile(file, texte)) return 0;
    int compte = 0;
    for (size_t q = 0; (q = texte.find("$MEP;", q)) != std::string::npos; q += 5) {
        const std::string t = texte.substr(q, 500);
        size_t p = 0;
        for (int k = 0; k < 3 && p != std::string::npos; ++k) {
            p = t.find(';', p);
            if (p != std::string::npos) ++p;
        }
        if (p == std::string::npos) continue;
        p = t.find("INS,", p);
        if (p == std::string::npos) continue;
        p += 4;
        double v[5];
        int lus = 0;
        while (lus < 5 && lisNombre(t, p, v[lus])) ++lus;
        if (lus < 5) continue;
        p = t.find("ECH,", p);
        double echelle;
        if (p == std::string::npos) continue;
        p += 4;
        if (!lisNombre(t, p, echelle) || v[0] <= 20000.0) continue;
        const double theta = (100.0 - v[2]) * grade_en_radian;
        const double w = v[3] * echelle / 100.0, h = v[4] * echelle / 100.0;
        const double c = std::cos(theta), s = std::sin(theta);
        const double coins[4][2] = {{v[0], v[1]},
                                    {v[0] + w * c, v[1] + w * s},
                                    {v[0] + w * c - h * s, v[1] + w * s + h * c},
                                    {v[0] - h * s, v[1] + h * c}};
        if (compte == 0) {
            box[0] = box[2] = static_cast<long>(v[0]);
            box[1] = box[3] = static_cast<long>(v[1]);
        }
        for (const auto& k : coins) {
            const long x = static_cast<long>(k[0]), y = static_cast<long>(k[1]);
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
        ++compte;
    }
    return compte;
}
