#include "tavikgen/chantier/CModifVar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/system/services.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/chantier/CDchantier.h"
#include "tavikgen/frame/Temporaires.h"
#include "widgal/mfc/ModuleState.h"
#include "widgal/widgets/Ressources.h"

namespace {

constexpr unsigned kTimerEtat = 1034;
constexpr std::size_t kLigneMax = 2000;

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    if (!AfxGetModuleState()->FindTemplate(IDD_MODIFVAR, t)) WidgalModuleState()->FindTemplate(IDD_MODIFVAR, t);
    return t;
}

std::string sansBlancsDevant(const std::string& s)
{
    std::size_t a = 0;
    while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
    return s.substr(a);
}

std::string sansBlancsDerriere(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

std::string nomDeFichier(const std::string& chemin)
{
    const std::size_t p = chemin.find_last_of("\\/:");
    return p == std::string::npos ? chemin : chemin.substr(p + 1);
}

// A new file of the temporary folder, made exclusively with the bytes; its
// path, empty when none could be made. A folder whose path holds a double
// quote is not used: the file's name goes between quotes on the editor's
// command line.
std::string fichierTemporaire(const std::string& octets)
{
    sys::File f;
    const std::string chemin = temporaires::creeFichier(f, temporaires::dossierUtilisateur("\""), "~LFICH", ".TXT");
    if (chemin.empty()) return {};
    if (f.write(octets.data(), octets.size()) && f.close()) return chemin;
    sys::deleteFile(chemin);
    return {};
}

// The lines of a text as the editor left them: control characters below
// 27 cut from their ends, a line of kLigneMax - 1 characters or more
// going on in the next one.
CStringArray lignes(const std::string& texte)
{
    CStringArray v;
    std::size_t p = 0;
    while (p < texte.size()) {
        std::size_t fin = texte.find('\n', p);
        fin = fin == std::string::npos ? texte.size() : fin + 1;
        if (fin - p > kLigneMax - 1) fin = p + kLigneMax - 1;
        std::string l = texte.substr(p, fin - p);
        while (!l.empty() && static_cast<unsigned char>(l.back()) < 27) l.pop_back();
        v.push_back(std::move(l));
        p = fin;
    }
    return v;
}

}  // namespace

CModifVar::CModifVar(CWnd* parent) : CDialog(modele(), parent ? parent->hwnd() : 0)
{
    using namespace ui;
    handleCommand(IDC_MV_CHEMIN, BN_CLICKED, [this] { OnChoixChantier(); });
    handleCommand(IDC_MV_DEFAUT, BN_CLICKED, [this] { OnDefaut(); });
    handleCommand(IDC_MV_LISTE, CBN_DROPDOWN, [this] { OnListe(); });
    handleCommand(IDC_MV_LISTE, CBN_SELENDOK, [this] { OnChoixListe(); });
    handleCommand(IDC_MV_SAUVE, BN_CLICKED, [this] { OnSauve(); });
    handleCommand(IDC_MV_EFFACE, BN_CLICKED, [this] { OnEfface(); });
    handleCommand(IDC_MV_NOM, EN_KILLFOCUS, [this] { OnNomQuitte(); });
    handleCommand(IDC_MV_TITRE, EN_KILLFOCUS, [this] { OnTitreQuitte(); });
    handleCommand(IDC_MV_EDITER, BN_CLICKED, [this] { OnEditer(); });
    handleTimer(kTimerEtat, [this] {
        setItemText(IDC_MV_ETAT, "");
        killTimer(kTimerEtat);
    });
}

std::string CModifVar::Section() const
{
    return m_Var.empty() ? std::string() : m_Var[0];
}

void CModifVar::doDataExchange(ui::DataExchange& dx)
{
    if (dx.saving()) {
        m_Filtre = itemText(IDC_MV_FILTRE).substr(0, 15);
        if (m_Var.size() >= 2) m_Var[1] = itemText(IDC_MV_NOM);
        if (m_Var.size() >= 3) {
            m_Var[2] = itemText(IDC_MV_TITRE);
            if (m_Var[2].empty()) m_Var[2] = "Titre Inconnu";
        }
        return;
    }
    if (m_Caption.size() > 2) setText(m_Caption);
    setItemText(IDC_MV_CHEMIN, m_Cht.m_NomCht);
    setItemText(IDC_MV_TITRECHT, m_Cht.m_Titre);
    const std::string defaut = chtdef.m_NomCht;
    if (const ui::Hwnd b = item(IDC_MV_DEFAUT)) {
        const bool autre = defaut.size() > 4 && !sys::equalsNoCase(defaut, m_Cht.m_NomCht);
        if (autre) ui::Window(b).setText("REVENIR\r\nà\r\n" + nomDeFichier(defaut));
        ui::Window(b).show(autre ? sys::SW_SHOW : sys::SW_HIDE);
    }
    setItemText(IDC_MV_FILTRE, m_Filtre);
    const std::string nom = m_Var.size() > 1 ? m_Var[1] : std::string();
    const std::string titre = m_Var.size() > 2 ? m_Var[2] : std::string();
    setItemText(IDC_MV_NOM, nom);
    setItemText(IDC_MV_TITRE, titre);
    CComboBox liste;
    if (liste.subclass(item(IDC_MV_LISTE))) {
        liste.ResetContent();
        liste.AddString((titre.empty() ? nom : nom + " : " + titre).c_str());
        liste.SetCurSel(0);
        liste.unsubclass();
    }
    std::string valeurs;
    for (std::size_t i = 3; i < m_Var.size(); ++i) valeurs += m_Var[i] + "\r\n";
    setItemText(IDC_MV_VALEURS, valeurs);
    setItemText(IDC_MV_SECTION, "Variable : " + Section());
}

bool CModifVar::onInitDialog()
{
    if (const ui::Hwnd f = item(IDC_MV_FILTRE)) sys::sendMessage(f, sys::EM_SETLIMITTEXT, 15, 0);
    return CDialog::onInitDialog();
}

LRESULT CModifVar::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_SHOWWINDOW && wParam) {
        const LRESULT r = CDialog::windowProc(message, wParam, lParam);
        ChargeDerniere();
        return r;
    }
    return CDialog::windowProc(message, wParam, lParam);
}

void CModifVar::Charge(const std::string& nom)
{
    CStringArray lu;
    if (m_Cht.Getvar(Section().c_str(), nom.c_str(), 0, lu) > 0 && !lu.empty()) m_Var = std::move(lu);
    updateData(false);
}

void CModifVar::ChargeDerniere()
{
    const std::string nom = m_Var.size() > 1 ? m_Var[1] : std::string();
    const std::string titre = m_Var.size() > 2 ? m_Var[2] : std::string();
    if (!(nom.empty() || (nom == "DER" && titre.empty()))) return;
    m_Filtre = itemText(IDC_MV_FILTRE).substr(0, 15);
    CStringArray noms;
    const std::string filtre = m_Filtre.empty() ? "*" : m_Filtre;
    if (m_Cht.Getvar(Section().c_str(), filtre.c_str(), 2, noms) <= 0 || noms.size() < 2) return;
    Charge(noms.back());
}

void CModifVar::OnListe()
{
    CComboBox liste;
    if (!liste.subclass(item(IDC_MV_LISTE))) return;
    liste.ResetContent();
    m_Filtre = itemText(IDC_MV_FILTRE).substr(0, 15);
    if (m_Filtre.empty()) m_Filtre = "*";
    const std::string section = Section();
    CStringArray champs;
    if (!section.empty() && m_Cht.Getvar(section.c_str(), m_Filtre.c_str(), 3, champs) > 0) {
        // Three fields a line, two for a line without value: the field
        // after a name is the next line's section when a name follows it.
        for (std::size_t i = 0; i + 1 < champs.size();) {
            const std::string& nom = champs[i + 1];
            const bool avecValeur =
                i + 2 < champs.size() && !(i + 3 < champs.size() && sys::equalsNoCase(champs[i + 2], section));
            const std::string valeur = avecValeur ? champs[i + 2] : std::string();
            const std::size_t pas = avecValeur ? 3 : 2;
            char entree[600];
            std::snprintf(entree, sizeof entree, "%-12s;%s", nom.c_str(), valeur.c_str());
            liste.AddString(entree);
            i += pas;
        }
    }
    liste.unsubclass();
}

void CModifVar::OnChoixListe()
{
    CComboBox liste;
    if (!liste.subclass(item(IDC_MV_LISTE))) return;
    std::string entree;
    const int n = liste.GetCurSel();
    if (n >= 0) liste.GetLBText(n, entree);
    else liste.GetWindowText(entree);
    liste.unsubclass();
    const std::size_t pv = entree.size() >= 6 ? entree.find(';', 1) : std::string::npos;
    if (pv == std::string::npos) return;
    const std::string nom = sansBlancsDerriere(entree.substr(0, pv));
    if (nom.empty()) return;
    Charge(nom);
}

void CModifVar::Etat(const char* texte)
{
    setItemText(IDC_MV_ETAT, texte);
    setTimer(kTimerEtat, 1000);
}

void CModifVar::OnSauve()
{
    updateData(true);
    if (m_Var.size() < 3) return;
    m_Var[1] = sansBlancsDevant(m_Var[1]);
    if (m_Var[1].empty()) {
        sys::messageBox(hwnd(), "Vous devez saisir un NOM de variable correct ", text(), sys::MB_OK);
        if (const ui::Hwnd h = item(IDC_MV_NOM)) gotoControl(h);
        return;
    }
    const int r = m_Cht.Setvar(m_Var);
    updateData(false);
    if (r >= 2) Etat("Variable Sauvegardée");
}

void CModifVar::OnEfface()
{
    updateData(true);
    if (m_Var.size() < 3) return;
    const int changees = m_Cht.Changevar(m_Var[0].c_str(), m_Var[1].c_str(), nullptr);
    if (changees > 0 && m_Cht.Compresse() > 0) Etat("Variable Effacée");
}

void CModifVar::OnNomQuitte()
{
    if (m_Var.empty()) return;
    if (m_Var.size() < 2) m_Var.resize(2);
    m_Var[1] = itemText(IDC_MV_NOM);
}

void CModifVar::OnTitreQuitte()
{
    if (m_Var.empty()) return;
    if (m_Var.size() < 3) m_Var.resize(3);
    m_Var[2] = itemText(IDC_MV_TITRE);
}

void CModifVar::OnEditer()
{
    std::string octets;
    for (std::size_t i = 3; i < m_Var.size(); ++i) octets += m_Var[i] + "\r\n";
    setItemText(IDC_MV_SECTION, "Variable : " + Section());
    const std::string fichier = fichierTemporaire(octets);
    if (fichier.empty()) return;
    char editeur[5000] = {};
    std::string choisi = "NOTEPAD";
    if (gets_ini("TAVIK", "GENERAL", "LR", "EDITEUR", editeur, sizeof editeur) > 2 && std::strlen(editeur) > 2)
        choisi = editeur;
    bool lance = false;
    for (const std::string& e : {choisi, std::string("EDIT"), std::string("NOTEPAD")}) {
        const std::string commande = "\"" + e + "\" \"" + fichier + "\"";
        if (mshell(commande.c_str(), 1, 0)) {
            lance = true;
            break;
        }
    }
    if (!lance) {
        sys::deleteFile(fichier);
        sys::messageBox(hwnd(), "Ne trouve pas d'éditeur adapté ", text(), sys::MB_OK);
        return;
    }
    std::string lu;
    const bool ok = sys::readFile(fichier, lu);
    sys::deleteFile(fichier);
    if (!ok) return;
    CStringArray nouvelle(m_Var.begin(), m_Var.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(m_Var.size(), 3)));
    nouvelle.resize(3);
    for (std::string& l : lignes(lu)) nouvelle.push_back(std::move(l));
    while (nouvelle.size() > 3 && nouvelle.back().empty()) nouvelle.pop_back();
    m_Var = std::move(nouvelle);
    updateData(false);
}

void CModifVar::OnChoixChantier()
{
    CDchantier::Dial_cht(&m_Cht, 0, "Chantier sur lequel vous voulez Lire/Ecrire/Supprimer des Variables", nullptr);
    updateData(false);
}

void CModifVar::OnDefaut()
{
    m_Cht = chtdef;
    updateData(false);
}

// ------------------------------------------------------------- entry

int DialModifVar(Cchantier* chantier, CStringArray& variable, const char* caption)
try {
    if (variable.empty()) return 0;
    AFX_MANAGE_STATE(WidgalModuleState());
    CModifVar d;
    d.m_Cht = chantier ? *chantier : chtdef;
    d.m_Var = variable;
    d.m_Caption = caption ? caption : "";
    if (d.doModal() != ui::IDOK) return 0;
    CStringArray v = d.m_Var;
    if (v.size() < 3) return 0;
    while (v.size() > 3 && v.size() > variable.size() && v.back().size() < 2) v.pop_back();
    variable = v;
    return static_cast<int>(variable.size());
} catch (...) {
    mprintf("error DialModifVar");
    return 0;
}
