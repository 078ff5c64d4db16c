// The zone list of a drawing: its entries, the state record, the current
// zone, and one manager per open drawing.
#include "wyn/zones/GestionZone.h"

#include <ctime>
#include <cstdio>
#include <cstring>
#include <map>

#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/zones/CKltAtl.h"
#include "wyn/zones/EntreeZone.h"

// Manager of the current document, or null when it has none. suit moves it on each document
// switch. The map returned by gestions owns the object, so nothing else may delete it.
GestionZone* gestionZone = nullptr;

namespace {

bool memeTexte(const std::string& a, const std::string& b) { return sys::equalsNoCase(a, b); }

std::string majuscules(std::string s)
{
    // The cast to unsigned char keeps accented bytes, 128 and above, from turning negative before
    // the conversion.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// A text made of nothing but blanks and tabs comes back empty, which AjouteZone then refuses as a
// name.
std::string sansBlancs(const std::string& s)
{
    const size_t d = s.find_first_not_of(" \t");
    if (d == std::string::npos) return {};
    return s.substr(d, s.find_last_not_of(" \t") - d + 1);
}

using Champs = zone_champs;

bool decoupe(const std::string& e, Champs& c) { return zone_decoupe(e, c); }

// Flags shorter than three characters give 0, which counts as a type other than 'L'.
char typeDe(const Champs& c) { return c.drapeaux.size() > 2 ? c.drapeaux[2] : 0; }

// The options padded to their five characters.
void completeOptions(std::string& o)
{
    // Nine zeros are added, then the text is cut: "1" becomes "10000", an empty text "00000", and
    // anything past the fifth character is dropped.
    o += "000000000";
    o.resize(5);
}

}  // namespace

std::string zone_entree(const std::string& fichier, const std::string& zone, const std::string& drapeaux,
                        const std::string& titre, const std::string& date, bool avec_date)
{
    std::string e = fichier + GestionZone::kSep + zone + GestionZone::kSep + drapeaux + GestionZone::kSep + titre;
    // Without the date its separator is left off too, so the entry then has four fields.
    if (avec_date) e += GestionZone::kSep + date;
    return e;
}

GestionZone::GestionZone(HWND parent, cad::Database* dessin) : CDialog({}, parent), m_pDessin(dessin)
{
    m_TitreDefaut = std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "N")) + ",DOROVEVOR";
}

GestionZone::~GestionZone() = default;

// A manager made without a drawing follows whichever one is current at the time of the call.
cad::Database* GestionZone::Dessin() const { return m_pDessin ? m_pDessin : db_courante(0); }

int GestionZone::LitTable()
{
    DicrvarTab("ACADZONES", m_Zones, Dessin());
    return static_cast<int>(m_Zones.size());
}

void GestionZone::EcritTable() { Dicwvar("ACADZONES", m_Zones, Dessin()); }

int GestionZone::NombreZones()
{
    // An empty list stands for one not read yet, so a drawing without zones is read again at each
    // call.
    if (m_Zones.empty()) LitTable();
    return static_cast<int>(m_Zones.size());
}

// Takes either a whole entry, recognised by its separator and just split, or a bare zone name to
// look up; an empty text means the current zone. The lookup passes over entries of type 'L', but a
// whole entry of that type is still split, which is why ActiveZone tests the type itself. On 0 the
// output strings keep their former content.
int GestionZone::LitZone(std::string entree, std::string& fichier, std::string& zone, std::string& drapeaux,
                         std::string& titre, std::string& date)
{
    if (m_Zones.empty()) LitTable();
    Champs c;
    if (entree.find(kSep) == std::string::npos) {
        const std::string nom = entree.empty() ? m_ZoneCourante : entree;
        bool trouve = false;
        for (const std::string& e : m_Zones)
            if (decoupe(e, c) && typeDe(c) != 'L' && memeTexte(c.zone, nom)) {
                trouve = true;
                break;
            }
        if (!trouve) return 0;
    } else if (!decoupe(entree, c)) {
        return 0;
    }
    fichier = c.fichier;
    zone = c.zone;
    drapeaux = c.drapeaux;
    titre = c.titre;
    date = c.date;
    return 1;
}

// Gives back the whole text of the first match, or an empty string. File and zone names compare
// without case, the other fields exactly, and a champ other than 0 to 3 or 5 matches nothing.
// Since entree is cleared first, cle must be a different string.
std::string& GestionZone::ChercheZone(std::string& entree, const std::string& cle, int champ)
{
    entree.clear();
    if (m_Zones.empty()) LitTable();
    Champs c;
    for (const std::string& e : m_Zones) {
        if (!decoupe(e, c)) continue;
        bool egal = false;
        switch (champ) {
        case 0: egal = memeTexte(c.fichier, cle); break;
        case 1: egal = memeTexte(c.zone, cle); break;
        case 2: egal = c.drapeaux == cle; break;
        case 3: egal = c.titre == cle; break;
        case 5: egal = c.date == cle; break;
        default: break;
        }
        if (egal) {
            entree = e;
            break;
        }
    }
    return entree;
}

std::string& GestionZone::NomCalque(std::string& prefixe)
{
    if (m_Zones.empty()) MajEtat(0);
    // Zone "PLAN" gives "PLAN$"; without a current zone the prefix is empty.
    prefixe = m_ZoneCourante.empty() ? std::string() : m_ZoneCourante + "$";
    return prefixe;
}

// Moves the member, the process-wide buffer and the Lisp symbol together; assigning m_ZoneCourante
// directly would leave the other two behind.
void GestionZone::FixeZoneCourante(const std::string& nom)
{
    m_ZoneCourante = nom;
    // At most 30 characters and the "$": the 32 bytes hold it with its end.
    std::string p = nom.substr(0, kNomMaxi);
    if (p.size() >= 2 && p.back() != '$') p += '$';
    // Clearing the whole buffer removes the tail of a longer former name and leaves the copy
    // terminated.
    std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
    std::memcpy(vfVar.ZoneCourante, p.data(), std::min(p.size(), sizeof vfVar.ZoneCourante - 1));
    if (etape_chargement & 4) {
        cad::ResBuf* v = cad::newRbString(cad::RTSTR, large(p.c_str()));
        cad::putSym(u"GZoneCourante", v);
        cad::relRb(v);
    }
}

std::string& GestionZone::ActiveZone(std::string& prefixe, const std::string& nom)
{
    // Reading the state sets the current zone, so it has to come before the choice made below.
    if (m_Zones.empty()) MajEtat(0);
    std::string entree, f, z, d, t, dt;
    ChercheZone(entree, nom, 1);
    // An unknown name leaves entree empty, which LitZone takes as the current zone: that zone is
    // then set again instead of a new one.
    if (LitZone(entree, f, z, d, t, dt) && d[2] != 'L') {
        FixeZoneCourante(z);
        MajEtat(1);
    }
    return NomCalque(prefixe);
}

int GestionZone::AjouteZone(const std::string& zone, const std::string& fichier, const std::string& titre)
{
    // The order matters: upper case, then one final "$" off, then the blanks, so " plan $" becomes
    // "PLAN".
    std::string nom = majuscules(zone);
    if (!nom.empty() && nom.back() == '$') nom.pop_back();
    nom = sansBlancs(nom);
    if (nom.empty()) return 0;
    if (nom.size() > kNomMaxi) {
        _print("\n Zone  :'%s' Nom trop long (30 car. maxi) ", nom.c_str());
        return 0;
    }
    if (m_Zones.empty()) LitTable();
    Champs c;
    for (const std::string& e : m_Zones) {
        if (!decoupe(e, c)) continue;
        // The given path is compared as a prefix: "C:\P\A" is refused when "C:\P\A.DWG" is listed,
        // and an empty path matches any entry.
        if (c.fichier.size() >= fichier.size() && memeTexte(c.fichier.substr(0, fichier.size()), fichier)) {
            _print("\n Fichier :'%s' Déja chargé ", fichier.c_str());
            return 0;
        }
        if (memeTexte(c.zone, nom)) {
            _print("\n Zone  :'%s' Déja utilisée ", nom.c_str());
            return 0;
        }
    }
    // The third flag character makes the type 'C', and the four zeros after it are what
    // zone_couleur reads as colour 0.
    m_Zones.push_back(zone_entree(fichier, nom, "ALC0000", titre));
    EcritTable();
    return 1;
}

int GestionZone::RetireZone(const std::string& zone)
{
    LitTable();
    Champs c;
    for (auto it = m_Zones.begin(); it != m_Zones.end(); ++it)
        if (decoupe(*it, c) && memeTexte(c.zone, zone)) {
            // The function returns right after the erase, which invalidates the iterator. The
            // current zone is not touched here; MajEtat(1) picks another if it was the one
            // removed.
            m_Zones.erase(it);
            EcritTable();
            return 1;
        }
    return 0;
}

// The format receives the zone, the file and the title in that order, so it may hold three text
// items at most.
int GestionZone::RemplitCombo(CComboBox& combo, const char* format)
{
    GestionZone* g = gestionZone;
    if (!g || !format) return 0;
    std::string texte;
    // The typed text is taken before ResetContent, which also empties the edit field, and is put
    // back afterwards.
    combo.GetWindowText(texte);
    g->LitTable();
    combo.ResetContent();
    combo.SetWindowText(texte.c_str());
    int n = 0;
    Champs c;
    for (const std::string& e : g->m_Zones) {
        if (!decoupe(e, c)) continue;
        char l[2000];
        std::snprintf(l, sizeof l, format, c.zone.c_str(), c.fichier.c_str(), c.titre.c_str());
        combo.AddString(l);
        ++n;
    }
    return n;
}

// Mode 0 loads the state record into the members; any other mode checks that the current zone is
// still listed, picks another if not, and writes the record.
void GestionZone::MajEtat(int mode)
{
    if (mode == 0) {
        CStringArray v;
        DicrvarTab("VAR_ZONES", v, Dessin());
        zones_etat e{m_ModeDuplication, m_TitreDefaut, m_ZoneCourante, m_RepBase, m_Options, m_FiltreXdata};
        zones_etat_lit(v, e, DOS::GetPName(chtdef.m_NomCht.c_str(), "N"));
        m_ModeDuplication = e.mode;
        m_TitreDefaut = e.titre;
        // Set through FixeZoneCourante so that the buffer and the Lisp symbol follow the loaded
        // state.
        FixeZoneCourante(e.courante);
        m_RepBase = e.base;
        m_Options = e.options;
        m_FiltreXdata = e.filtre;
        return;
    }
    if (m_Zones.empty()) LitTable();
    Champs c;
    bool reste = false;
    std::string derniere;
    bool uneAutre = false;
    for (const std::string& e : m_Zones) {
        if (!decoupe(e, c) || typeDe(c) == 'L') continue;
        if (memeTexte(c.zone, m_ZoneCourante)) {
            reste = true;
            break;
        }
        derniere = c.zone;
        uneAutre = true;
    }
    // When the current zone is gone, the last entry not of type 'L' takes over: with A, B of type
    // 'L' and C listed, C is chosen. With no such entry there is no current zone.
    if (!reste) FixeZoneCourante(uneAutre ? derniere : std::string());
    std::string macro;
    getvar_str(u"MODEMACRO", macro);
    const size_t p = macro.find("P=");
    // Everything before "P=" is replaced and the rest kept: "Z=OLD P=abc" becomes "Z=NEW P=abc".
    // Without "P=" the former text is dropped.
    setvar_str(u"MODEMACRO", ("Z=" + m_ZoneCourante + " " + (p == std::string::npos ? "" : macro.substr(p))).c_str());
    // The six values go out in the same order as the zones_etat fields filled in mode 0.
    Dicwvar("VAR_ZONES",
            CStringArray{std::to_string(m_ModeDuplication), m_TitreDefaut, m_ZoneCourante, m_RepBase, m_Options,
                         m_FiltreXdata},
            Dessin());
    completeOptions(m_Options);
}

// When the pattern matches several files, the most recently modified one is described and
// directories are ignored. With no match the text is empty and chemin is left as it was.
std::string& GestionZone::InfoFichier(std::string& texte, const std::string& motif, std::string* chemin)
{
    texte.clear();
    const size_t sep = motif.find_last_of("\\/:");
    const std::string dossier = sep == std::string::npos ? std::string() : motif.substr(0, sep + 1);
    // Points into fichiers, so that vector must stay alive and unchanged until the end.
    const sys::DirEntry* meilleur = nullptr;
    const std::vector<sys::DirEntry> fichiers = sys::findFiles(motif);
    for (const sys::DirEntry& f : fichiers)
        if (!f.isDirectory && (!meilleur || f.modified > meilleur->modified)) meilleur = &f;
    if (!meilleur) return texte;
    const std::time_t t = static_cast<std::time_t>(meilleur->modified);
    std::tm l{};
    localtime_r(&t, &l);
    char date[40];
    // Always 19 characters; SauveZones cuts the text there to separate the date from the size.
    std::strftime(date, sizeof date, "%d/%m/20%y %H:%M:%S", &l);
    const uint32_t taille = static_cast<uint32_t>(meilleur->size);
    char t3[40];
    std::snprintf(t3, sizeof t3, "%03d %03d %03d", static_cast<int>(taille / 1000000),
                  static_cast<int>(taille / 1000 % 1000), static_cast<int>(taille % 1000));
    // Leading zeros and blanks are blanked, but the last character is spared: 1234 goes from "000
    // 001 234" to "      1 234", and an empty file still shows a 0.
    for (char* c = t3; c[0] && c[1] && (c[0] == '0' || c[0] == ' '); ++c) *c = ' ';
    texte = std::string(date) + t3;
    if (chemin) *chemin = dossier + meilleur->name;
    return texte;
}

int zone_couleur(const char* zone)
{
    if (!gestionZone || !zone) return 0;
    std::string e, f, z, d, t, dt;
    gestionZone->ChercheZone(e, zone, 1);
    // The test for an empty entry is needed because LitZone would otherwise answer with the
    // current zone, and its colour would be given for an unknown name.
    if (e.empty() || !gestionZone->LitZone(e, f, z, d, t, dt)) return 0;
    // Flags "ALC0012" give "0012", so 12. Values below 0 or from 256 up come back as 0.
    const int c = std::atoi(d.substr(3, 4).c_str());
    return c >= 256 || c < 0 ? 0 : c;
}

// --- One manager per document.

namespace {

// Held inside the function so that the map exists from the first call, whatever the order in which
// static objects are built.
std::map<cad::Document*, GestionZone*>& gestions()
{
    static std::map<cad::Document*, GestionZone*> m;
    return m;
}

// The current document's manager named, its zone prefix made the process's.
void suit(cad::Document* doc)
{
    gestionZone = gestion_zone_de(doc);
    if (gestionZone) gestionZone->FixeZoneCourante(gestionZone->m_ZoneCourante);
}

// Does not free the manager of a destroyed document; gestion_zone_supprime does that.
struct SuiviDocuments : cad::DocManagerReactor {
    void documentBecameCurrent(cad::Document* doc) override { suit(doc); }
    // A drawing closed: another one became current without activation.
    void documentDestroyed(const char16_t*) override { suit(cad::curDocument()); }
} suivi;

}  // namespace

GestionZone* gestion_zone_de(cad::Document* doc)
{
    const auto it = gestions().find(doc);
    return it == gestions().end() ? nullptr : it->second;
}

GestionZone* gestion_zone_cree(cad::Document* doc)
{
    if (!doc) doc = cad::curDocument();
    GestionZone* g = gestion_zone_de(doc);
    if (!g) {
        g = new GestionZone(0, doc ? doc->database() : nullptr);
        gestions()[doc] = g;
        g->MajEtat(0);
    }
    // Loading the new manager's state has just put its zone in the process-wide buffer; this puts
    // back the one of the current document, which may be another.
    suit(cad::curDocument());
    return g;
}

void gestion_zone_supprime(cad::Document* doc)
{
    const auto it = gestions().find(doc);
    if (it == gestions().end()) return;
    // Cleared before the delete so that the global never points to a freed manager.
    if (gestionZone == it->second) gestionZone = nullptr;
    delete it->second;
    gestions().erase(it);
}

void gestion_zone_suivi(bool actif)
{
    static bool pose = false;
    // The flag keeps a repeated call from adding the reactor twice or removing one that was not
    // added.
    if (actif && !pose) cad::addDocManagerReactor(&suivi);
    if (!actif && pose) cad::removeDocManagerReactor(&suivi);
    pose = actif;
    // The plug-in unloads with drawings still open: their managers go too.
    if (!actif) {
        for (auto& [doc, g] : gestions()) delete g;
        gestions().clear();
        gestionZone = nullptr;
    }
}
