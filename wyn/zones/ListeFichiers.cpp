// The file list object: its making, entries added, the walk, files found,
// patterns, titles, saved lists and the listing.
#include "wyn/zones/DListFich.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/ui/DropFiles.h"
#include "tavikgen/chantier/CModifVar.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/recent/Cfichder.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/Wyn.h"

// The object whose dialog is on screen: OnInitDialog sets it, WM_DESTROY and the destructor clear
// it. MajCompte, OnDialVarCht and ExporteListe compare it with this and test isWindow() before
// touching controls, so a list can also be counted and walked with no dialog. DevelopeMasque and
// the keyboard hook find the dialog through it.
DListFich* DListFich::s_Ouvert = nullptr;
// One count for all objects of the class, so it describes the list that MajCompte(0) last went
// through.
int DListFich::s_Compte = 0;
// Text of the folder box at the moment it got the focus, compared later by ChangeRepertoire. While
// it is not empty OnFileNameOK adds no names, so the focus handlers clear it once the folder is
// dealt with.
std::string DListFich::s_TexteDossier;
std::uint32_t DListFich::s_DernierAjout = 0;

namespace {

constexpr const char* kFiltreDefaut = "AutoCad Dxf et Dwg|*.dxf;*.dwg|AutoCad Dxf|*.dxf|AutoCad Dwg|*.dwg|tous|*.*|||";

std::string majuscules(std::string s)
{
    // The cast to unsigned char keeps accented letters, whose codes lie above 127, from being
    // passed as negative numbers.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// The texts between the bars of a filter.
std::vector<std::string> champsFiltre(const char* filtre)
{
    std::vector<std::string> c;
    std::string t = filtre ? filtre : "";
    size_t debut = 0;
    for (size_t p = t.find('|'); p != std::string::npos; p = t.find('|', debut)) {
        c.push_back(t.substr(debut, p - debut));
        debut = p + 1;
    }
    // Empty fields between two bars are kept above, so labels and patterns stay in step; an empty
    // text after the last bar is not a field. "a||b|" gives "a", "" and "b".
    if (debut < t.size()) c.push_back(t.substr(debut));
    return c;
}

std::string projetDossier()
{
    return chtdef.m_NomCht.size() >= 2 ? std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")) : std::string();
}

// The user's temporary folder: TEMP, else C:\TEMP\ (made when missing).
std::string dossierTemporaire()
{
    std::string d = sys::getEnv("TEMP").value_or("");
    if (d.empty()) d = "C:\\TEMP\\";
    // back() needs a text that is not empty, which the fallback just above ensures. The separator
    // lets callers append a file name directly.
    if (d.back() != '\\' && d.back() != '/') d += '\\';
    sys::createDirectories(d);
    return d;
}

bool existe(const std::string& chemin, sys::FileInfo* info)
{
    sys::FileInfo i;
    // A folder of that name counts as missing, and info is written only on success.
    if (!sys::fileInfo(chemin, i) || i.isDirectory) return false;
    if (info) *info = i;
    return true;
}

}  // namespace

DListFich::DListFich(const char* titre, const char* filtre, const char* dossier, CWnd* parent)
    : CFileDialog(1, nullptr, nullptr,
                  OFN_HIDEREADONLY | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_ENABLESIZING, nullptr,
                  parent)
{
    m_ofn.lpTemplateName = IDD;
    const std::string projet = projetDossier();
    // The first three texts are a header: [1] is the name and [2] the title shown on the save
    // button. Loops over entries start at 3. "D=" opens a folder, "F=" and "f=" are its marked and
    // unmarked files, and "X=" holds a whole path waiting for TrieListe.
    m_Liste = {"$L_FICH", "", "Liste Fichiers départ", projet};
    m_pNoms = std::make_unique<char[]>(kTailleNoms + 1);
    m_pNoms[0] = 0;
    m_ofn.nMaxFile = kTailleNoms;
    std::snprintf(m_Filtre, sizeof m_Filtre, "%s", filtre && *filtre ? filtre : kFiltreDefaut);
    m_Titre = std::string(titre && *titre ? titre : "Création d'une Liste des Fichiers ") + "; Chantier:" +
              chtdef.m_NomCht;
    m_ofn.lpstrTitle = m_Titre;
    const std::vector<std::string> champs = champsFiltre(m_Filtre);
    m_Filtres.clear();
    // Fields go in pairs, label then patterns, and a label left without a partner is ignored. The
    // default filter gives 10 fields: four real pairs, then one with both texts empty, which is
    // dropped. nFilterIndex, counted from 1, points into this table.
    for (size_t i = 0; i + 1 < champs.size(); i += 2)
        if (!champs[i].empty() || !champs[i + 1].empty()) m_Filtres.emplace_back(champs[i], champs[i + 1]);
    for (size_t i = 1; i < champs.size(); i += 2) {
        const std::string& m = champs[i];
        // The star goes and the dot stays, so the result can be put straight after a base name:
        // "*.dxf" gives ".dxf". "*.*" adds nothing.
        if (m.size() >= 3 && m[0] == '*' && m[1] == '.' && m[2] != '*') m_Extensions.push_back(m.substr(1));
    }
    // The list is never left empty, so a first extension exists to fall back on.
    if (m_Extensions.empty()) m_Extensions.push_back(".DWG");
    const std::string initial = dossier && *dossier ? std::string(dossier) : projet;
    std::snprintf(m_RepInitial, sizeof m_RepInitial, "%s", initial.c_str());
    if (m_RepInitial[0]) m_ofn.lpstrInitialDir = m_RepInitial;
}

DListFich::~DListFich()
{
    // Another object may own the open dialog by now, so the pointer is cleared only if it is this
    // one.
    if (s_Ouvert == this) s_Ouvert = nullptr;
    delete m_pFichder;
}

int DListFich::Rembobine()
{
    // Both cursors of the walk restart together. They live in the object, so two walks of the same
    // list cannot be nested.
    m_Index = m_IndexRep = 0;
    return 1;
}

int DListFich::FichierSuivant(std::string& chemin, std::string* texte)
{
    return liste_fichiers_suivant(m_Liste, m_Index, m_IndexRep, chemin, texte);
}

int DListFich::MajCompte(int changement)
{
    // Zero asks for a full recount of the entries, marked or not; another value is added to the
    // count, as when one item is removed from the view.
    if (changement == 0) {
        s_Compte = 0;
        for (size_t i = 3; i < m_Liste.size(); ++i) {
            const std::string& e = m_Liste[i];
            if (e.size() >= 2 && e[1] == '=' && (e[0] == 'F' || e[0] == 'f')) ++s_Compte;
        }
    } else {
        s_Compte += changement;
    }
    if (s_Ouvert == this && isWindow()) {
        char t[200];
        std::snprintf(t, sizeof t,
                      "%d Fichier(s) sélectionné(s)  (Vous pouvez glisser vos fichiers dans la fenêtre ci-dessous)",
                      s_Compte);
        setItemText(IDC_COMPTE, t);
    }
    return s_Compte;
}

int DListFich::AjouteFichier(const char* chemin)
{
    const std::string dossier = majuscules(DOS::GetPName(chemin, "UR"));
    const std::string nom = majuscules(DOS::GetPName(chemin, "NE"));
    std::string dernier;
    bool trouve = false;
    // The test comes before the decrement, so the last index looked at is 3 and the unsigned
    // counter cannot wrap below the header.
    for (size_t i = m_Liste.size(); i-- > 3;)
        if (m_Liste[i].size() >= 2 && m_Liste[i][0] == 'D' && m_Liste[i][1] == '=') {
            dernier = m_Liste[i].substr(2);
            trouve = true;
            break;
        }
    // A folder entry is added only when the folder differs from the last one in the list, so two
    // files in a row from one folder share a single "D=". The flag tells "no folder yet" from a
    // folder entry with an empty text.
    if (!trouve || dernier != dossier) m_Liste.push_back("D=" + dossier);
    m_Liste.push_back("F=" + nom);
    return 1;
}

int DListFich::AjouteDeposes(WPARAM depot)
{
    int n = 0;
    for (std::string f : ui::droppedFiles(depot)) {
        if (f.size() > 1999) f.resize(1999);
        AjouteFichier(f.c_str());
        ++n;
    }
    return n;
}

void DListFich::TrieListe() { liste_fichiers_normalise(m_Liste); }

int DListFich::TrouveFichier(std::string& chemin, sys::FileInfo* info)
{
    // Looks for the path as given, then with each known extension in place of its own. On success
    // chemin holds the path that exists. Paths over 260 characters are refused untouched.
    if (chemin.size() > 260) return 0;
    if (existe(chemin, info)) return 1;
    const size_t sep = chemin.find_last_of("\\/:");
    const size_t point = chemin.rfind('.');
    // A dot counts as an extension only after the last separator: in "C:\A.B\PLAN" it belongs to
    // the folder.
    const bool avecExt = point != std::string::npos && (sep == std::string::npos || point > sep);
    const std::string base = avecExt ? chemin.substr(0, point) : chemin;
    const std::string ext = avecExt ? chemin.substr(point) : std::string();
    // Done before the search, so a name without extension comes back with one even when no file is
    // found.
    if (ext.size() < 2 && !m_Extensions.empty()) chemin = base + m_Extensions[0];
    for (const std::string& e : m_Extensions)
        if (existe(base + e, info)) {
            chemin = base + e;
            return 1;
        }
    return 0;
}

int DListFich::DevelopeMasque(std::string& motif)
{
    if (motif.empty()) motif = "*";
    // The filter of the open dialog is used when there is one, even if another object makes the
    // call.
    const DListFich* d = s_Ouvert ? s_Ouvert : this;
    const size_t i = d->m_ofn.nFilterIndex >= 1 ? static_cast<size_t>(d->m_ofn.nFilterIndex - 1) : 0;
    std::string filtre = i < d->m_Filtres.size() ? d->m_Filtres[i].second : std::string();
    // A mask that starts with a dot is left as it is and counts as one pattern.
    if (motif[0] == '.') return 1;
    for (std::string* t : {&motif, &filtre})
        for (char& c : *t)
            if (c == ',') c = ';';
    std::vector<char> mt(motif.begin(), motif.end()), ft(filtre.begin(), filtre.end());
    mt.push_back(0);
    ft.push_back(0);
    MyPCharArray parts, motifs;
    const int np = STR::Separe(mt.data(), ';', parts, 0);
    const int nf = STR::Separe(ft.data(), ';', motifs, 0);
    std::string resultat;
    int n = 0;
    auto ajoute = [&](const std::string& p) {
        if (!resultat.empty()) resultat += ';';
        resultat += p;
        ++n;
    };
    for (int k = 0; k < np; ++k) {
        const std::string p = parts[static_cast<unsigned>(k)];
        bool developpe = false;
        // A pattern without a dot is joined to each "*." pattern of the filter: "PLAN*" with
        // "*.dxf;*.dwg" gives "PLAN*.dxf;PLAN*.dwg" and the result 2. A pattern with a dot, or one
        // the filter cannot extend, is kept unchanged.
        if (p.find('.') == std::string::npos)
            for (int j = 0; j < nf; ++j) {
                const std::string f = motifs[static_cast<unsigned>(j)];
                if (f.size() >= 2 && f[0] == '*' && f[1] == '.') {
                    ajoute(p + f.substr(1));
                    developpe = true;
                }
            }
        if (!developpe) ajoute(p);
    }
    motif = resultat;
    return n;
}

std::string DListFich::GetTitre(const char* chemin)
{
    char titre[200] = "Titre du Fichier ";
    const int c = d_libre(0, 0);
    // With no free channel, a null path or a file that does not open, the default text is
    // returned. The channel is closed only if it was opened.
    if (c > 0 && chemin && d_ropen(c, chemin, titre) > 0) d_rclose(c);
    // The channel clears the buffer when the file has no title.
    if (!titre[0]) std::snprintf(titre, sizeof titre, "%s", "Titre du Fichier ");
    return titre;
}

int DListFich::EcritTitre(const char* chemin, const char* titre)
{
    const int c = d_libre(0, 0);
    if (c > 0 && chemin && d_ropen(c, chemin, nullptr) > 0) {
        d_rtitre(c, titre ? titre : "");
        d_rclose(c);
    }
    // The result is 1 whether or not the title could be written.
    return 1;
}

void DListFich::OnDialVarCht()
{
    const bool ouvert = s_Ouvert == this && isWindow();
    try {
        // The screen is saved into m_Liste before the other dialog works on it, and the views are
        // refilled afterwards even if that dialog throws.
        if (ouvert) Sauve();
        if (m_Liste.size() > 3 && m_Liste.size() > 1 && m_Liste[1].empty()) m_Liste[1] = " ";
        DialModifVar(&chtdef, m_Liste, "Charger / Sauver une liste de fichiers");
    } catch (...) {
        _print("erreure OnDialVarCht");
    }
    if (ouvert) Recharge();
}

void DListFich::ExporteListe()
{
    if (s_Ouvert == this && isWindow()) Sauve();
    Rembobine();
    std::string texte;
    try {
        std::string chemin;
        while (FichierSuivant(chemin)) {
            // The search works on a copy, so the line prints the path as listed; a file not found
            // keeps its line with empty date and title.
            std::string date, titre, trouve = chemin;
            sys::FileInfo info;
            if (TrouveFichier(trouve, &info)) {
                const std::time_t t = static_cast<std::time_t>(info.modified);
                std::tm l{};
                localtime_r(&t, &l);
                char d[40];
                std::strftime(d, sizeof d, "%d/%m/%Y", &l);
                date = d;
                titre = GetTitre(trouve.c_str());
            }
            char ligne[1200];
            std::snprintf(ligne, sizeof ligne, "!%-50s!%-11s!%-80s!\r\n", chemin.c_str(), date.c_str(), titre.c_str());
            texte += ligne;
        }
    } catch (...) {
        return;
    }
    // A listing of its own for this run, removed once the editor is done.
    static std::atomic<int> serie{0};
    std::string fichier;
    // Each try takes a new number, and Exclusive makes a name already in use fail, so an existing
    // file is not overwritten.
    for (int essai = 0; essai < 1000 && fichier.empty(); ++essai) {
        const std::string f =
            dossierTemporaire() + "LST" + std::to_string(::getpid()) + "_" + std::to_string(++serie) + ".txt";
        sys::File sortie;
        if (sortie.open(f, sys::File::Write | sys::File::Create | sys::File::Exclusive | sys::File::Private) &&
            sortie.write(texte.data(), texte.size()) && sortie.close())
            fichier = f;
    }
    if (fichier.empty()) return;
    EditIniFile(fichier.c_str(), "LR", 1);
    sys::deleteFile(fichier);
}
