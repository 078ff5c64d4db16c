#include "widgal/chantier/Cchantier.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "widgal/chantier/interne.h"

char* Cchantier::chemins_CHT = nullptr;
CStringArray Cchantier::m_ChtIVAR;
CStringArray Cchantier::m_ChtIVAROK;
char Cchantier::last_dir_cht[260] = "_$$$";
char Cchantier::last_service[260] = "$$$";

namespace {

std::string gLigne;        // the logical line handed out
char gChemin[261];         // the located path handed out by Open
std::string gJoint;        // the joined values of Getvar

constexpr int kPhysique = 4998;

// One physical line: at most kPhysique bytes, through its LF. False at the
// end of the stream.
bool lisPhysique(std::FILE* f, std::string& l, size_t maxi)
{
    l.clear();
    int c;
    while (l.size() < maxi && (c = std::getc(f)) != EOF) {
        l.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !l.empty();
}

bool estBlanc(char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r'; }

// Every byte 2 of a value stands for ';'.
std::string pointsVirgules(std::string v)
{
    std::replace(v.begin(), v.end(), '\2', ';');
    return v;
}

// The folder tokens of a value replaced, against the file holding the line.
std::string remplaceJetons(std::string v, const std::string& fichier)
{
    if (v.size() < 4) return v;
    for (long i = static_cast<long>(v.size()) - 4; i >= 0; --i) {
        const size_t u = static_cast<size_t>(i);
        if (v[u] != '.' || v[u + 1] != '.') continue;
        const char c = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(v[u + 2])]);
        std::string remplace;
        size_t longueur;
        if (c == '\\' && (u == 0 || v[u - 1] == ';')) {
            remplace = widgal::dossierDe(fichier);
            longueur = 3;
        } else if ((c == 'L' || c == 'N' || c == 'R' || c == 'C') && v[u + 3] == '\\') {
            remplace = c == 'L' ? pvg->DirLocal
                       : c == 'C' ? (DOS::m_NomChtDef[0] ? widgal::dossierDe(DOS::m_NomChtDef) : "")
                                  : pvg->DirRef;
            longueur = 4;
        } else {
            continue;
        }
        size_t fin = u + longueur;
        while (v.compare(fin, 3, "..\\") == 0) {
            if (!remplace.empty() && remplace.back() == '\\') remplace.pop_back();
            const size_t s = remplace.find_last_of('\\');
            remplace.resize(s == std::string::npos ? 0 : s + 1);
            fin += 3;
        }
        v = v.substr(0, u) + remplace + v.substr(fin);
    }
    return v;
}

bool contientSansCasse(const CStringArray& liste, const std::string& texte)
{
    for (const std::string& s : liste)
        if (widgal::egalSansCasse(s, texte)) return true;
    return false;
}

}  // namespace

namespace widgal {

std::string majuscules(std::string texte)
{
    STR::Majuscules(texte.data());
    return texte;
}

bool egalSansCasse(const std::string& a, const std::string& b)
{
    return majuscules(a) == majuscules(b);
}

std::string dossierDe(const std::string& chemin) { return DOS::GetPName(chemin.c_str(), "UR"); }

std::string lisTout(std::FILE* f)
{
    std::string octets;
    std::rewind(f);
    char tampon[65536];
    size_t n;
    while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) octets.append(tampon, n);
    std::rewind(f);
    return octets;
}

}  // namespace widgal

using widgal::majuscules;

int ChantierInterne::reecrit(Cchantier& c,
                             const std::function<bool(const std::string&, std::string&)>& edit)
{
    if (!c.ouvreOuRembobine()) return -1;
    const std::string chemin = c.m_Ouvert;
    sys::WriteLock verrou(chemin);
    // The stream opened before the lock may show a file a rival has since
    // replaced: the file is read again under the lock.
    std::fclose(c.m_fp);
    c.m_fp = verrou.locked() ? sys::openFile(chemin, "r+b") : nullptr;
    if (!c.m_fp) {
        c.Close();
        return -1;
    }
    const std::string octets = widgal::lisTout(c.m_fp);
    std::string nouveau;
    const bool ecrire = edit(octets, nouveau);
    c.Close();
    if (!ecrire) return 0;
    return sys::replaceFile(chemin, nouveau) ? 1 : -2;
}

Cchantier::Cchantier() { _Init_cht(); }

Cchantier::Cchantier(const char* file) : Cchantier() { Set(file, 0); }

// A copy never takes the stream: two owners of one C stream would close it
// twice.
Cchantier::Cchantier(const Cchantier& o)
    : m_NomCht(o.m_NomCht), m_Service(o.m_Service), m_Titre(o.m_Titre), m_Fichiers(o.m_Fichiers),
      m_bDwg(o.m_bDwg), m_Projection(o.m_Projection), m_NomGestion(o.m_NomGestion),
      m_RefAffaire(o.m_RefAffaire), m_Etat(o.m_Etat), m_Etat2(o.m_Etat2)
{
}

Cchantier& Cchantier::operator=(const Cchantier& o)
{
    if (this == &o) return *this;
    Close();
    m_NomCht = o.m_NomCht;
    m_Service = o.m_Service;
    m_Titre = o.m_Titre;
    m_Fichiers = o.m_Fichiers;
    m_bDwg = o.m_bDwg;
    m_Projection = o.m_Projection;
    m_NomGestion = o.m_NomGestion;
    m_RefAffaire = o.m_RefAffaire;
    m_Etat = o.m_Etat;
    m_Etat2 = o.m_Etat2;
    return *this;
}

Cchantier::~Cchantier() { Close(); }

void Cchantier::_Init_cht()
{
    Close();
    m_bDwg = DOS::Dwg_Dxf && std::strlen(DOS::Dwg_Dxf) >= 3 && DOS::Dwg_Dxf[2] == 'X' ? 0 : 1;
    m_Etat = m_Etat2 = 0;
    m_Projection.clear();
    DOS::Alloc_ini(&chemins_CHT, "General", "LR", "DirCht", nullptr);
    std::strcpy(last_dir_cht, "_$$$");
    std::strcpy(last_service, "$$$");
}

void Cchantier::Close()
{
    if (m_fp) std::fclose(m_fp);
    m_fp = nullptr;
    m_Ouvert.clear();
}

const char* Cchantier::Open(const char* name)
{
    Close();
    if (!name || std::strlen(name) < 2) return nullptr;
    char texte[261];
    std::strncpy(texte, name, 260);
    texte[260] = '\0';
    ReplaceStdDir(texte, 'R', 260);
    std::string nom = texte;
    // The extension is the name's own: a dot in a folder name is no
    // extension.
    const size_t point = nom.rfind('.'), sep = nom.find_last_of("\\/");
    if (point != std::string::npos && (sep == std::string::npos || point > sep)) nom.resize(point);
    nom += ".cht";
    if (!DOS::Localise_fichier(gChemin, nom.c_str(), chemins_CHT ? chemins_CHT : "", 0))
        return nullptr;
    m_fp = sys::openFile(gChemin, "r+b");
    if (!m_fp) return nullptr;
    m_Ouvert = gChemin;
    return gChemin;
}

const char* Cchantier::Open()
{
    if (m_fp) {
        std::rewind(m_fp);
        return m_NomCht.c_str();
    }
    return Open(m_NomCht.c_str());
}

const char* Cchantier::ouvreOuRembobine()
{
    if (m_fp) {
        std::rewind(m_fp);
        return m_Ouvert.c_str();
    }
    return Open(m_NomCht.c_str());
}

int Cchantier::Lisligne(char*& line)
{
    gLigne.clear();
    line = gLigne.data();
    if (!m_fp) return 0;
    int physiques = 0;
    std::string p;
    while (lisPhysique(m_fp, p, kPhysique)) {
        ++physiques;
        size_t debut = 0;
        while (debut < p.size() && estBlanc(p[debut])) ++debut;
        gLigne.append(p, debut, std::string::npos);
        while (!gLigne.empty() && estBlanc(gLigne.back())) gLigne.pop_back();
        if (gLigne.empty() || gLigne.back() != '+') break;
        gLigne.pop_back();
    }
    line = gLigne.data();
    return physiques;
}

long Cchantier::Findvar(char*& line, const char* section, const char* name)
{
    const bool ouvertIci = !m_fp;
    if (ouvertIci && !Open(m_NomCht.c_str())) return -1;
    const std::string sec = majuscules(std::string(section ? section : "").substr(0, 1000));
    const std::string nom = majuscules(std::string(name ? name : "").substr(0, 1000));
    long trouve = -1;
    for (;;) {
        const long p = std::ftell(m_fp);
        char* l;
        if (!Lisligne(l)) break;
        std::string copie = l;
        MyPCharArray f;
        if (STR::Separe(copie.data(), ';', f, 4) < 2) continue;
        const std::string premier = majuscules(f[0]);
        if (premier == "CHTIVAR") {
            m_ChtIVAR.push_back(f[1]);
        } else if (premier == sec &&
                   STR::Teste_ASCII(majuscules(f[1]).c_str(), nom.c_str(), ",*~?")) {
            line = l;
            trouve = p;
            break;
        }
    }
    if (ouvertIci) Close();
    return trouve;
}

int Cchantier::collecte(const char* section, const char* nom, int maxFields, int etoiles,
                        bool inclus, const std::string& chemin, CStringArray& out)
{
    int n = 0;
    char* l;
    while (Findvar(l, section, nom) >= 0) {
        if (!inclus && etoiles >= 2) continue;
        std::string copie = l;
        MyPCharArray f;
        const int k = STR::Separe(copie.data(), ';', f, maxFields > 0 ? maxFields : 0);
        ++n;
        for (int i = 0; i < k; ++i) {
            std::string v = pointsVirgules(f[static_cast<unsigned>(i)]);
            if (i == 1 && inclus && etoiles < 2) v = "**" + v;
            if (i >= 2) v = remplaceJetons(v, chemin);
            out.push_back(std::move(v));
        }
        if (k >= 2 && widgal::egalSansCasse(f[1], nom)) {
            if (!inclus) m_ChtIVAR.clear();
            break;
        }
    }
    return n;
}

int Cchantier::Getvar(const char* section, const char* name, int maxFields, CStringArray& out)
{
    std::string nom = name ? name : "";
    int etoiles = 0;
    if (nom.size() >= 3 && nom[0] == '*')
        while (!nom.empty() && nom[0] == '*') {
            nom.erase(0, 1);
            ++etoiles;
        }
    if (!section || !*section || nom.empty()) return 0;
    if (!ouvreOuRembobine()) return 0;
    const std::string projet = m_Ouvert;
    m_ChtIVAR.clear();
    m_ChtIVAROK.clear();
    // The project file itself counts as read: an include that leads back
    // to it does not bring its lines twice.
    m_ChtIVAROK.push_back(projet);
    out.clear();
    int n = collecte(section, nom.c_str(), maxFields, etoiles, false, projet, out);
    Close();

    const std::string dossier = widgal::dossierDe(projet);
    while (!m_ChtIVAR.empty()) {
        const std::string entree = m_ChtIVAR.front();
        m_ChtIVAR.erase(m_ChtIVAR.begin());
        if (contientSansCasse(m_ChtIVAROK, entree)) continue;
        m_ChtIVAROK.push_back(entree);
        const char* situe = nullptr;
        if (entree.find_first_of("\\/") == std::string::npos)
            situe = Open((dossier + entree).c_str());
        if (!situe) situe = Open(entree.c_str());
        if (!situe) continue;
        const std::string chemin = situe;
        if (contientSansCasse(m_ChtIVAROK, chemin)) {
            Close();
            continue;
        }
        m_ChtIVAROK.push_back(chemin);
        n += collecte(section, nom.c_str(), maxFields, etoiles, true, chemin, out);
        Close();
    }
    m_ChtIVAR.clear();
    m_ChtIVAROK.clear();
    return n;
}

int Cchantier::Getvar(const char*& out, const char* section, const char* name, int maxFields,
                      CDWordArray* offsets)
{
    CStringArray champs;
    const int n = Getvar(section, name, maxFields, champs);
    gJoint.clear();
    if (offsets) offsets->clear();
    if (n > 0)
        for (const std::string& c : champs) {
            if (offsets) offsets->push_back(static_cast<std::uint32_t>(gJoint.size()));
            gJoint += c;
            gJoint.push_back('\0');
        }
    out = gJoint.c_str();
    return n;
}

int Cchantier::Setvar(const char* section, const char* name, const char* value)
{
    std::string sec = std::string(section ? section : "").substr(0, 55);
    std::string nom = name ? name : "";
    nom.erase(0, nom.find_first_not_of(' ') == std::string::npos ? nom.size()
                                                                   : nom.find_first_not_of(' '));
    const std::string ligne = majuscules(sec + ";" + nom + ";") + (value ? value : "");
    const int r = ChantierInterne::reecrit(*this, [&](const std::string& octets, std::string& nouveau) {
        char* l;
        long p = Findvar(l, sec.c_str(), nom.c_str());
        if (p < 0 && sec.size() >= 2) {
            std::rewind(m_fp);
            std::string efface = sec;
            efface[1] = '.';
            p = Findvar(l, efface.c_str(), nom.c_str());
        }
        if (p < 0) {
            nouveau = octets;
            while (!nouveau.empty() && nouveau.back() == '\x1A') nouveau.pop_back();
            if (nouveau.empty() || nouveau.back() != '\n') nouveau += "\r\n";
            nouveau += ligne + "\r\n";
            return true;
        }
        const size_t debut = static_cast<size_t>(p);
        const size_t n = static_cast<size_t>(std::ftell(m_fp)) - debut;
        if (ligne.size() + 2 <= n) {
            std::string remplace = ligne;
            remplace.resize(n - 2, ' ');
            nouveau = octets.substr(0, debut) + remplace + "\r\n" + octets.substr(debut + n);
            return true;
        }
        std::string reste = octets.substr(debut + n);
        if (reste.size() < 4 && reste.find_first_not_of("\r\n\x1A") == std::string::npos)
            reste.clear();
        nouveau = octets.substr(0, debut) + ligne + "\r\n" + reste;
        return true;
    });
    if (r != 1) return 1;
    return static_cast<int>(std::count(ligne.begin(), ligne.end(), ';'));
}

namespace {

// The line of an array of section, name and values: section and name
// upper-cased, ';' in values as byte 2, "+" CR LF before a value that would
// bring the running length to 80.
std::string ligneDeChamps(const std::string& section, const std::string& nom,
                          const std::vector<std::string>& valeurs)
{
    long courant = static_cast<long>(std::min<size_t>(section.size(), 19) +
                                     std::min<size_t>(nom.size(), 254) + 2);
    std::string texte;
    for (size_t i = 0; i < valeurs.size(); ++i) {
        std::string v = valeurs[i];
        std::replace(v.begin(), v.end(), ';', '\2');
        if (i) texte += ";";
        if (courant > 0 && courant + static_cast<long>(v.size()) >= 80) {
            texte += "+\r\n";
            courant = 0;
        }
        texte += v;
        courant += static_cast<long>(v.size());
    }
    return texte;
}

}  // namespace

int Cchantier::Setvar(const CStringArray& fields)
{
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) return 0;
    const std::vector<std::string> valeurs(fields.begin() + 2, fields.end());
    const std::string texte = ligneDeChamps(fields[0], fields[1], valeurs);
    return Setvar(majuscules(fields[0].substr(0, 19)).c_str(),
                  majuscules(fields[1].substr(0, 254)).c_str(), texte.c_str());
}

int Cchantier::Setvar(MyPCharArray& fields)
{
    if (fields.GetSize() < 2 || !fields[0] || !fields[1]) return 0;
    std::vector<std::string> valeurs;
    for (int i = 2; i < fields.GetSize() && fields[static_cast<unsigned>(i)]; ++i) {
        char* v = fields[static_cast<unsigned>(i)];
        STR::Replace(v, ';', '\2');  // in the caller's texts
        valeurs.emplace_back(v);
    }
    const std::string texte = ligneDeChamps(fields[0], fields[1], valeurs);
    return Setvar(majuscules(std::string(fields[0]).substr(0, 19)).c_str(),
                  majuscules(std::string(fields[1]).substr(0, 254)).c_str(), texte.c_str());
}

int Cchantier::Changevar(const char* section, const char* name, const char* newSection)
{
    const std::string sec = majuscules(section ? section : "");
    const std::string nom = majuscules(name ? name : "");
    const std::string mot = majuscules(newSection ? newSection : "");
    const size_t longueur = mot.size() - (!mot.empty() && mot[0] == '$' ? 1 : 0);
    if (static_cast<long>(longueur) > static_cast<long>(sec.size()) - 1) return -1;
    int changees = 0;
    const int r = ChantierInterne::reecrit(*this, [&](const std::string& octets, std::string& nouveau) {
        nouveau = octets;
        const std::string ecrit = mot.empty() ? "." : mot;
        char* l;
        for (long p; (p = Findvar(l, sec.c_str(), nom.c_str())) >= 0;) {
            const size_t fin = static_cast<size_t>(std::ftell(m_fp));
            const size_t dollar = octets.find('$', static_cast<size_t>(p));
            if (dollar == std::string::npos || dollar >= fin) continue;
            nouveau.replace(dollar + 1, std::min(ecrit.size(), nouveau.size() - dollar - 1), ecrit);
            ++changees;
        }
        return changees > 0;
    });
    return r < 0 ? -1 : changees;
}

int Cchantier::Compresse()
{
    int otees = 0;
    const int r = ChantierInterne::reecrit(*this, [&](const std::string& octets, std::string& nouveau) {
        for (;;) {
            const long p = std::ftell(m_fp);
            char* l;
            if (!Lisligne(l)) break;
            const long q = std::ftell(m_fp);
            if (std::strlen(l) >= 2 && l[0] == '$' && l[1] == '.') ++otees;
            else nouveau.append(octets, static_cast<size_t>(p), static_cast<size_t>(q - p));
        }
        return otees > 0;
    });
    return r < 0 ? -1 : otees;
}
