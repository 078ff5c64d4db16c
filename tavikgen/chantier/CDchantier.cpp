#include "tavikgen/chantier/CDchantier.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/chantier/CDialTables.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/frame/Ressources.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/titres/TitreNTFS.h"
#include "widgal/widgets/Ressources.h"

CDchantier* CDchantier::s_pDernier = nullptr;
int (*CDchantier::s_OuvreGesUlme)(const char* filter) = OuvreGesUlmeModal;

namespace {

bool aSeparateur(const std::string& s)
{
    return s.find_first_of("\\/") != std::string::npos;
}

bool absolu(const std::string& p)
{
    return (p.size() > 1 && p[1] == ':') || (!p.empty() && p[0] == '\\');
}

std::string dossierDe(const std::string& p)
{
    const std::size_t s = p.find_last_of('\\');
    return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}

std::string nomDe(const std::string& p)
{
    const std::size_t s = p.find_last_of('\\');
    return s == std::string::npos ? p : p.substr(s + 1);
}

std::string extension(const std::string& p)
{
    const std::string n = nomDe(p);
    const std::size_t d = n.rfind('.');
    return d == std::string::npos ? std::string() : n.substr(d);
}

std::string doubleQuotes(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// A text of at most n characters, as the Part's buffers hold them.
std::string coupe(std::string s, std::size_t n)
{
    if (s.size() > n) s.resize(n);
    return s;
}

// The projection name as stored: cut after a ':' past the third character.
std::string nomProjection(const std::string& nom)
{
    const std::size_t deux = nom.find(':');
    return deux != std::string::npos && deux >= 3 ? nom.substr(0, deux + 1) : nom;
}

}  // namespace

CDchantier::CDchantier(int open, const char* defaultExtension, const char* fileName, unsigned long flags,
                       const char* filter, CWnd* parent)
    : CFileDialog(open, defaultExtension, fileName, static_cast<std::uint32_t>(flags), filter, parent),
      m_pPrecedent(s_pDernier)
{
    s_pDernier = this;
}

CDchantier::~CDchantier()
{
    delete m_pAffaires;
    delete m_pDefauts;
    if (s_pDernier == this) s_pDernier = m_pPrecedent;
}

// ------------------------------------------------------------ entries

int CDchantier::Dial_cht(Cchantier* chantier, int options, const char* caption, HINSTANCE)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    try {
        Cchantier& cht = chantier ? *chantier : chtdef;
        if (options == 0) options = 27;
        std::string filtre = "Fichiers Chantiers *.CHT|*.CHT|";
        if (options & 64) filtre += "Fichiers *.DXF|*.DXF|";
        filtre += "Tous *.*|*.*||";

        std::string depart;
        if (options & 6) {
            char fichier[5001] = {};
            gets_ini("fichder", (options & 2) ? "chtder" : "chtdefaut", "L", "FILE0", fichier, 5000);
            depart = fichier;
        }
        if (cht.m_NomCht.size() >= 2 && !(options & 2)) {
            if (!aSeparateur(cht.m_NomCht)) {
                char dossier[600] = {};
                if (Cchantier::Serv_dir(cht.m_NomCht.c_str(), dossier) > 0) {
                    std::string d = dossier;
                    if (!d.empty() && d.back() != '\\') d += '\\';
                    depart = d + cht.m_NomCht + ".CHT";
                }
            } else {
                depart = cht.m_NomCht;
            }
        }
        if (!depart.empty() && depart.back() == '\\') depart += "*.cht";

        CDchantier dlg(1, "CHT", coupe(depart, 259).c_str(),
                       OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLESIZING,
                       filtre.c_str(), nullptr);
        dlg.m_ofn.hInstance = TavikgenModuleState();
        dlg.m_ofn.lpTemplateName = IDD_CHANTIER;
        dlg.m_ofn.nMaxFile = 260;
        if (caption && std::strlen(caption) > 1) dlg.m_ofn.lpstrTitle = caption;
        dlg.m_nOptions = options;
        const int r = static_cast<int>(dlg.DoModal());
        if (r == ui::IDOK) {
            cht.m_Etat2 = dlg.m_bReinit ? 1 : 0;
            const std::string chemin = dlg.GetPathName();
            if (cht.Set(chemin.c_str(), 0)) {
                char t[4][260];
                if (cht.GetTables(t[0], t[1], t[2], t[3], 0) < 4) Dial_tables(&cht, nullptr, nullptr);
                if (options & 8) cht.Maj_DirCht();
            } else if (options & 64) {
                // Not a chantier: nothing is written into that file.
                cht.m_NomCht = chemin;
                char service[600] = {};
                cht.m_Service = Cchantier::Dir_serv(chemin.c_str(), service) > 0 ? service : "";
                cht.m_Titre.clear();
            }
        }
        delete dlg.m_pAffaires;
        dlg.m_pAffaires = nullptr;
        delete dlg.m_pDefauts;
        dlg.m_pDefauts = nullptr;
        return r;
    } catch (const std::exception& e) {
        mprintf("\n***Erreur CDchantier::Dial_cht : %s", e.what());
        return ui::IDCANCEL;
    }
}

int CDchantier::Dial_tables(Cchantier* chantier, const char* caption, HINSTANCE)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    try {
        CDialTables dlg(chantier ? chantier : &chtdef, caption);
        return static_cast<int>(dlg.doModal());
    } catch (const std::exception& e) {
        mprintf("\n***Erreur CDchantier::Dial_tables : %s", e.what());
        return ui::IDCANCEL;
    }
}

// ------------------------------------------------------------ opening

void CDchantier::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_AFFAIRE, m_cAffaire);
    ui::ddxControl(dx, IDC_DEFAUT, m_cDefaut);
    ui::ddxControl(dx, IDC_PROJECTION, m_cProjection);
    ui::ddxCheck(dx, IDC_REINIT, m_bReinit);
    ui::ddxCheck(dx, IDC_ZONEDWG, m_bDwg);
    if (!pvg || pvg->EnLigne == 0)
        for (const int id : {IDC_LGESULME, IDC_GREFARC, IDC_BCREEGESULME, IDC_BGESULME})
            if (const ui::Hwnd h = item(id)) ui::Window(h).show(sys::SW_HIDE);
}

LRESULT CDchantier::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CFileDialog::WindowProc(message, wParam, lParam);
}

bool CDchantier::OnInitDialog()
{
    m_cProjection.setDroppedWidth(400);
    if (m_cProjection.GetCount() < 2) UpdateProjection("", &m_cProjection);

    handleCommand(IDC_AFFAIRE, ui::CBN_SETFOCUS, [this] { OnSetfocusAffaire(); });
    handleCommand(IDC_AFFAIRE, ui::CBN_SELCHANGE, [this] { OnSelchangeAffaire(); });
    handleCommand(IDC_AFFAIRE, ui::CBN_KILLFOCUS, [this] { OnKillfocusAffaire(); });
    handleCommand(IDC_DEFAUT, ui::CBN_SETFOCUS, [this] { OnSetfocusDefaut(); });
    handleCommand(IDC_DEFAUT, ui::CBN_SELCHANGE, [this] { OnSelchangeDefaut(); });
    handleCommand(IDC_DEFAUT, ui::CBN_KILLFOCUS, [this] { OnCbnKillfocusDefaut(); });
    handleCommand(IDC_TITRECHT, ui::EN_SETFOCUS, [this] { OnSetfocusTitrecht(); });
    handleCommand(IDC_TITRECHT, ui::EN_KILLFOCUS, [this] { OnKillfocusTitrecht(); });
    handleCommand(IDC_COMPRESS, ui::BN_CLICKED, [this] { OnCompress(); });
    handleCommand(IDC_BTABLES, ui::BN_CLICKED, [this] { OnTables(); });
    handleCommand(IDC_ZONEDWG, ui::BN_CLICKED, [this] { OnZoneDwg(); });
    handleCommand(IDC_EXPLORER, ui::BN_CLICKED, [this] { OnBnClickedExplorer(); });
    handleCommand(IDC_BGESULME, ui::BN_CLICKED, [this] { OnBnClickedBGesulme(); });
    handleCommand(IDC_BCREEGESULME, ui::BN_CLICKED, [this] { OnBnClickedBCreeGesulme(); });
    handleCommand(IDC_PROJECTION, ui::CBN_SELENDOK, [this] { OnCbnSelendokCProjection(); });
    handleCommand(IDC_GREFARC, ui::EN_UPDATE, [this] { OnEnUpdateGRefArc(); });
    return true;
}

void CDchantier::OnInitDone()
{
    delete m_pAffaires;
    m_pAffaires = new Cfichder("chtder", &m_cAffaire, 20);
    m_pAffaires->ReadList();
    std::string liste = Cchantier::chemins_CHT ? Cchantier::chemins_CHT : "";
    std::size_t debut = 0;
    while (debut < liste.size()) {
        const std::size_t fin = std::min(liste.find(';', debut), liste.size());
        std::string entree = liste.substr(debut, fin - debut);
        debut = fin + 1;
        if (entree.empty()) continue;
        if (entree.find_first_of("*.") == std::string::npos) {
            if (entree.back() != '\\') entree += '\\';
            entree += "*.cht";
        }
        m_cDefaut.AddString(entree.c_str());
    }
    delete m_pDefauts;
    m_pDefauts = new Cfichder("chtdefaut", &m_cDefaut, 10);
    m_pDefauts->ReadList();
    OnFileNameChange();
}

void CDchantier::UpdateProjection(const char* name, CComboBox* combo)
{
    CComboBox& c = combo ? *combo : m_cProjection;
    if (c.GetCount() < 2) {
        CtesProj::GetProjection("L-93");
        c.AddString("_Non Définie");
        c.AddString("_Locale");
        for (const CtesProj* p = CtesProj::g_pFirstCtesProj; p; p = p->m_pNext) c.AddString(p->m_Nom);
    }
    c.SelectString(-1, name ? name : "");
}

void CDchantier::UpdateRefArc(const char* reference)
{
    const std::string ref = reference ? reference : "";
    setItemText(IDC_GREFARC, ref);
    if (const ui::Hwnd b = item(IDC_BCREEGESULME)) ui::Window(b).enable(ref.empty());
}

void CDchantier::OnEnUpdateGRefArc()
{
    if (const ui::Hwnd b = item(IDC_BCREEGESULME)) ui::Window(b).enable(true);
}

// ------------------------------------------------------------ following the typing

void CDchantier::OnSetfocusAffaire()
{
    if (m_nFocus != -1) m_nFocus = IDC_AFFAIRE;
}

void CDchantier::OnSetfocusDefaut()
{
    if (m_nFocus != -1) m_nFocus = IDC_DEFAUT;
}

void CDchantier::OnCbnKillfocusDefaut()
{
    if (m_nFocus == IDC_DEFAUT) m_nFocus = 0;
    m_nLeave = ui::getTickCount();
}

void CDchantier::OnKillfocusAffaire()
{
    if (m_nFocus == IDC_AFFAIRE) maj(1);
    m_nLeave = ui::getTickCount();
}

void CDchantier::OnSetfocusTitrecht()
{
    FileNameChange(0);
    if (m_nFocus != -1) m_nFocus = IDC_TITRECHT;
}

void CDchantier::SauveTitre()
{
    const std::string titre = coupe(itemText(IDC_TITRECHT), 1000);
    Cchantier c;
    c.m_NomCht = m_szPath;
    if (std::strlen(m_szPath) >= 2 && c.Setvar("$VARCHT", "TITRE", titre.c_str()) > 1)
        SetTitreNTFS(m_szPath, titre.c_str(), nullptr, nullptr);
}

void CDchantier::OnKillfocusTitrecht()
{
    if (m_nFocus == -1) return;
    SauveTitre();
    m_nFocus = 0;
    m_nLeave = ui::getTickCount();
}

void CDchantier::OnSelchangeAffaire()
{
    const int sel = m_cAffaire.GetCurSel();
    std::string texte;
    if (sel < 0 || m_cAffaire.GetLBText(sel, texte) <= 2) return;
    m_cAffaire.SetWindowText(texte.c_str());
    if (m_nFocus != -1) m_nFocus = IDC_AFFAIRE;
    maj(1);
}

void CDchantier::OnSelchangeDefaut()
{
    const int sel = m_cDefaut.GetCurSel();
    std::string texte;
    if (sel < 0 || m_cDefaut.GetLBText(sel, texte) <= 2) return;
    m_cDefaut.SetWindowText(texte.c_str());
    if (m_nFocus != -1) m_nFocus = IDC_DEFAUT;
    maj(1);
}

void CDchantier::OnTypeChange()
{
    const std::string t = ui::ComboBox(item(IDC_TYPES)).text();
    const std::size_t p = t.find("*.");
    if (p == std::string::npos) return;
    const std::string motif = coupe(t.substr(p), sizeof m_Motif - 1);
    std::memcpy(m_Motif, motif.c_str(), motif.size() + 1);
}

void CDchantier::OnFileNameChange()
{
    FileNameChange(1);
}

void CDchantier::Montre(const std::string& path)
{
    Cchantier c;
    const bool lu = path.size() >= 2 && c.Set(path.c_str(), 0) != 0;
    setItemText(IDC_TITRECHT, lu ? c.m_Titre : std::string());
    UpdateRefArc(lu ? c.m_RefAffaire.c_str() : "");
    UpdateProjection(lu ? c.m_Projection.c_str() : "", &m_cProjection);
    if (lu) m_bDwg = c.m_bDwg;
    checkButton(IDC_ZONEDWG, m_bDwg ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}

int CDchantier::FileNameChange(int setFocus)
{
    const std::string chemin = coupe(GetPathName(), sizeof m_szPath - 1);
    if (chemin == m_szPath) return 0;
    maj(setFocus);
    std::memcpy(m_szPath, chemin.c_str(), chemin.size() + 1);
    Montre(chemin);
    return 1;
}

int CDchantier::maj(int setFocus)
{
    if (m_nFocus == -1) return 0;
    if (m_nFocus == IDC_TITRECHT) SauveTitre();
    const int etat = m_nFocus;
    int applique = 0;
    if (etat == IDC_AFFAIRE || etat == IDC_DEFAUT) {
        CComboBox& combo = etat == IDC_AFFAIRE ? m_cAffaire : m_cDefaut;
        std::string texte;
        combo.GetWindowText(texte);
        texte = coupe(texte, 1000);
        if (!texte.empty()) {
            m_nFocus = -1;
            std::string chemin;
            bool suite = true;
            if (!aSeparateur(texte)) {
                char dossier[600] = {};
                if (Cchantier::Serv_dir(texte.c_str(), dossier) > 0) {
                    chemin = dossier;
                    if (!chemin.empty() && chemin.back() != '\\') chemin += '\\';
                } else {
                    suite = false;  // an unknown service leaves the list where it is
                }
            } else if (texte.find_first_of("*?") == std::string::npos && texte.find('.') != std::string::npos) {
                setItemText(IDC_NOM_FICHIER, texte);
                chemin = dossierDe(texte);
            } else if (texte.find('.') == std::string::npos) {
                chemin = texte;
                if (chemin.back() != '\\') chemin += '\\';
            } else {
                chemin = texte;
            }
            if (suite) {
                if (!chemin.empty() && chemin.back() == '\\') chemin += m_Motif;
                // The name the box held: a file of that name is kept in the new folder.
                const std::string avant = nomDe(itemText(IDC_NOM_FICHIER));
                chemin = SendWM_OK(this, chemin.c_str());
                if (!chemin.empty() && !ended() && texte.find('.') == std::string::npos &&
                    chemin.find('*') != std::string::npos)
                    SendWM_OK(this, m_Motif);
                if (!ended() && !chemin.empty()) {
                    // The name box gets a file of the folder now shown.
                    const std::string vue = GetPathName();
                    const std::string dossier = GetFolderPath();
                    const std::string dans = dossier.empty() || dossier.back() == '\\' ? dossier : dossier + "\\";
                    std::string nom;
                    if (vue.find('*') != std::string::npos && !avant.empty() && avant.find('*') == std::string::npos &&
                        sys::fileExists(dans + avant) && !sys::isDirectory(dans + avant)) {
                        nom = avant;
                    } else {
                        for (const sys::DirEntry& e : sys::findFiles(vue))
                            if (!e.isDirectory && !e.name.empty() && e.name[0] != '.') {
                                nom = e.name;
                                break;
                            }
                    }
                    if (!nom.empty()) setItemText(IDC_NOM_FICHIER, nom);
                }
                applique = 1;
            }
        }
    }
    if (!ended()) {
        const std::string vue = coupe(GetPathName(), sizeof m_szPath - 1);
        if (vue != m_szPath) {
            std::memcpy(m_szPath, vue.c_str(), vue.size() + 1);
            Montre(vue);
        }
        if (etat != IDC_DEFAUT) {
            char service[600] = {};
            if (std::strlen(m_szPath) >= 2 && Cchantier::Dir_serv(m_szPath, service) > 0)
                m_cAffaire.SetWindowText(service);
        }
        if (setFocus) gotoControl(item(IDC_NOM_FICHIER));
    }
    m_nFocus = 0;
    return applique;
}

CString CDchantier::SendWM_OK(CWnd* dialog, const char* text)
{
    std::string texte = text ? text : "";
    if (!dialog) return texte;
    const ui::Hwnd h = dialog->hwnd();
    const ui::Hwnd nom = ui::findItem(h, IDC_NOM_FICHIER);
    sys::setWindowText(nom, texte);
    // The folder the text names, a relative one from the folder shown.
    std::string dossier = dossierDe(texte);
    if (!dossier.empty() && !absolu(dossier)) {
        auto* fichiers = dynamic_cast<CFileDialog*>(dialog);
        const std::string base = fichiers ? fichiers->GetFolderPath() : std::string();
        dossier = (base.empty() || base.back() == '\\' ? base : base + "\\") + dossier;
    }
    if (!dossier.empty() && !sys::isDirectory(dossier)) {
        std::string sans = dossier;
        while (!sans.empty() && sans.back() == '\\') sans.pop_back();
        const std::string dernier = sans.size() > 2 ? nomDe(sans) : std::string();
        char question[1200];
        std::string q;
        if (!dernier.empty()) {
            std::snprintf(question, sizeof question, "Creer l'Affaire :'%s'\r\nEt ", dernier.c_str());
            q = question;
        }
        std::snprintf(question, sizeof question, "Creer le répertoire :'%s'", dossier.c_str());
        q += question;
        if (sys::messageBox(h, q, dialog->text(), sys::MB_YESNO | sys::MB_ICONQUESTION | sys::MB_DEFBUTTON2) !=
            sys::IDYES)
            return CString();
        DOS::CreateDir(dossier.c_str(), 4);
        if (!dernier.empty())
            for (std::size_t i = texte.find("*."); i != std::string::npos; i = texte.find("*.", i + dernier.size() + 1))
                texte.replace(i, 2, dernier + ".");
    }
    auto* dlg = dynamic_cast<ui::Dialog*>(dialog);
    dialog->send(ui::WM_COMMAND, ui::makeWParam(ui::IDOK, ui::BN_CLICKED), static_cast<LPARAM>(ui::findItem(h, ui::IDOK)));
    ui::pump();
    if (dlg && dlg->ended()) return texte;
    sys::setWindowText(nom, texte);
    dialog->send(ui::WM_COMMAND, ui::makeWParam(ui::IDOK, ui::BN_CLICKED), static_cast<LPARAM>(ui::findItem(h, ui::IDOK)));
    return texte;
}

// ------------------------------------------------------------ OK

void CDchantier::onOK()
{
    // A Return typed in a combo or the title box is meant for it.
    if (m_nFocus == IDC_AFFAIRE || m_nFocus == IDC_DEFAUT || m_nFocus == IDC_TITRECHT) {
        maj(1);
        return;
    }
    CFileDialog::onOK();
}

int CDchantier::OnFileNameOK()
{
    const int etat = m_nFocus;
    maj(1);
    if (etat != 0) return 1;
    if (ui::getTickCount() - m_nLeave < 500) return 1;
    std::string chemin = GetPathName();
    if (nomDe(chemin).find('.') == std::string::npos) {
        chemin += ".cht";
        setItemText(IDC_NOM_FICHIER, chemin);
    }
    if (sys::equalsNoCase(extension(chemin), ".cht")) {
        if (!sys::fileExists(chemin)) {
            if (!(m_nOptions & 1)) return 1;
            if (sys::messageBox(hwnd_, "CREATION du CHANTIER : " + chemin, text(),
                                sys::MB_YESNO | sys::MB_ICONQUESTION | sys::MB_DEFBUTTON2) != sys::IDYES)
                return 1;
            Cchantier prototype;
            const std::string titre = "Chantier PROTOTYPE du CHANTIER : " + chemin;
            if (Dial_cht(&prototype, 12, titre.c_str(), nullptr) != ui::IDOK || prototype.m_NomCht.size() < 2) return 1;
            Cchantier neuf;
            if (neuf.Create(chemin.c_str(), prototype.m_NomCht.c_str()) <= 0) return 0;
            CStringArray v;
            if (neuf.Getvar("$VARCHT", "DWG_DXF", 0, v) == 0)
                neuf.Setvar("$VARCHT", "DWG_DXF", DOS::Dwg_Dxf && *DOS::Dwg_Dxf ? DOS::Dwg_Dxf : ".DWG");
            v.clear();
            neuf.Getvar("$VARCHT", "TABLES_DEF", 0, v);
            if (v.size() < 6) {
                CStringArray proto;
                if (prototype.Getvar("$VARCHT", "TABLES_DEF", 0, proto) > 0 && proto.size() >= 3) neuf.Setvar(proto);
            }
            neuf.Set(neuf.m_NomCht.c_str(), 0);
            Dial_tables(&neuf, nullptr, nullptr);
            m_nFocus = IDC_AFFAIRE;
            m_cAffaire.SetWindowText(neuf.m_NomCht.c_str());
            maj(1);
            return 1;
        }
        if (m_nOptions & 16) {
            if (itemText(IDC_TITRECHT).size() < 2) {
                gotoControl(item(IDC_TITRECHT));
                sys::messageBox(hwnd_, "Vous devez Mettre un TITRE à ce CHANTIER", text(), sys::MB_OK | sys::MB_ICONWARNING);
                return 1;
            }
            if (m_cProjection.isVisible() && m_cProjection.GetCurSel() <= 0) {
                gotoControl(m_cProjection.hwnd());
                if (sys::messageBox(hwnd_, "Saisir une PROJECTION ? ", text(), sys::MB_YESNO | sys::MB_ICONQUESTION) ==
                    sys::IDYES) {
                    m_cProjection.showDropDown(true);
                    return 1;
                }
            }
        }
        if (m_nOptions & 8) {
            Cfichder* liste = (m_nOptions & 2) ? m_pAffaires : m_pDefauts;
            if (liste) {
                liste->Add(chemin.c_str(), 0);
                liste->WriteList();
            }
        }
    } else if (!(m_nOptions & 64)) {
        return 1;
    }
    updateData(true);
    return 0;
}

// ------------------------------------------------------------ buttons

void CDchantier::OnCompress()
{
    Cchantier c;
    const std::string chemin = GetPathName();
    if (chemin.size() >= 2 && c.Set(chemin.c_str(), 0)) c.Compresse();
    gotoControl(item(IDC_NOM_FICHIER));
}

void CDchantier::OnTables()
{
    Cchantier c;
    const std::string chemin = GetPathName();
    if (chemin.size() < 2 || !c.Set(chemin.c_str(), 0)) return;
    CStringArray avant;
    c.Getvar("$VARCHT", "TABLES_DEF", 10, avant);
    for (std::string& s : avant) s = coupe(s, 500);
    Dial_tables(&c, nullptr, nullptr);
    CStringArray apres;
    c.Getvar("$VARCHT", "TABLES_DEF", 10, apres);
    m_bReinit = isButtonChecked(IDC_REINIT) == ui::BST_CHECKED;
    bool change = avant.size() != apres.size();
    for (std::size_t k = 0; !change && k < avant.size(); ++k) change = avant[k] != coupe(apres[k], 500);
    if (change) m_bReinit = 1;
    if (m_bReinit) checkButton(IDC_REINIT, ui::BST_CHECKED);
}

void CDchantier::OnZoneDwg()
{
    updateData(true);
    Cchantier c;
    c.m_NomCht = GetPathName();
    if (c.m_NomCht.size() >= 2) c.Setvar("$VARCHT", "DWG_DXF", m_bDwg ? ".DWG" : ".DXF");
}

void CDchantier::OnBnClickedExplorer()
{
    const std::string chemin = GetPathName();
    if (chemin.size() <= 2) return;
    std::string dossier = DOS::GetPName(chemin.c_str(), "UR");
    // The folder is one argument: a backslash before the closing quote is
    // doubled, as the platform's command-line rules read it.
    if (!dossier.empty() && dossier.back() == '\\') dossier += '\\';
    DOS::Shell(("explorer \"" + dossier + "\"").c_str(), 0);
}

void CDchantier::OnCbnSelendokCProjection()
{
    const int sel = m_cProjection.GetCurSel();
    std::string nom;
    if (sel < 0 || m_cProjection.GetLBText(sel, nom) < 0) return;
    Cchantier c;
    c.m_NomCht = m_szPath;
    if (c.m_NomCht.size() >= 2) c.Setvar("$GESULME", "PROJECTION", nomProjection(nom).c_str());
}

void CDchantier::OuvreGesUlme()
{
    std::string filtre;
    const std::string ref = itemText(IDC_GREFARC);
    std::string affaire;
    m_cAffaire.GetWindowText(affaire);
    if (!ref.empty()) filtre = "WHERE REF_ARC='" + doubleQuotes(ref) + "'";
    else if (!affaire.empty() && affaire.find('\\') == std::string::npos)
        filtre = "WHERE REF_ARC LIKE '" + doubleQuotes(affaire) + "%'";
    AFX_MANAGE_STATE(TavikgenModuleState());
    if (s_OuvreGesUlme) s_OuvreGesUlme(filtre.c_str());
    else mprintf("\nGESULME : fenêtre de gestion non disponible, filtre \"%s\"", filtre.c_str());
}

void CDchantier::OnBnClickedBGesulme()
{
    OuvreGesUlme();
}

void CDchantier::OnBnClickedBCreeGesulme()
{
    std::string ref = itemText(IDC_GREFARC);
    if (ref.empty()) {
        std::string affaire;
        m_cAffaire.GetWindowText(affaire);
        if (affaire.find('\\') == std::string::npos) ref = affaire;
    }
    if (ref.empty()) {
        sys::messageBox(hwnd_, "Veuillez saisir un No affaire pour cette Affaire", text(), sys::MB_OK);
        gotoControl(item(IDC_GREFARC));
        return;
    }
    setItemText(IDC_GREFARC, ref);
    if (g_InitGesUlme()) {
        bool ok = false;
        Cchantier c;
        std::string court;
        if (std::strlen(m_szPath) >= 2 && c.Set(m_szPath, 0)) {
            MyRecordsetPtr rs;
            ok = rs.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                         db::adLockOptimistic, {db::Value(ref)}) == 0;
            if (ok && rs.Eof()) {
                ok = rs.AddNew() == 0 && rs.SetValue("REF_ARC", ref.c_str()) && rs.SetValue("ATITRE", c.m_Titre.c_str()) &&
                     rs.SetValue("DAT_DERMOU", COleDateTime::GetCurrentTime()) && rs.Update(0) == 0;
            }
            rs.Close();
            if (ok) {
                CString dossier = ref;
                court = c.m_NomCht;
                Cchantier::GetNomCourtCht(dossier, court);
                ok = rs.Open("SELECT * FROM GCHTMinMax WHERE REF_ARC=? AND NOM_CHT=?;", g_pConnGesUlme, db::adCmdText,
                             db::adOpenDynamic, db::adLockOptimistic, {db::Value(ref), db::Value(court)}) == 0;
                if (ok && rs.Eof()) {
                    ok = rs.AddNew() == 0 && rs.SetValue("REF_ARC", ref.c_str()) &&
                         rs.SetValue("NOM_CHT", court.c_str()) && rs.SetValue("TITRE_CHT", c.m_Titre.c_str()) &&
                         rs.Update(0) == 0;
                }
                rs.Close();
            }
        }
        if (ok) {
            c.Setvar("$GESULME", "INFOS", (ref + ";" + court).c_str());
            UpdateRefArc(ref.c_str());
            OuvreGesUlme();
        }
    }
    g_CloseGesUlme();
}

void CDchantier::GetIDdialog()
{
    for (int i = 0; i < 10; ++i) {
        nextControl();
        const ui::Hwnd f = sys::getFocus();
        mprintf("\nid i=%d %x %d %s!", i, static_cast<unsigned>(f), sys::getDlgCtrlID(f), sys::getWindowText(f).c_str());
    }
}
