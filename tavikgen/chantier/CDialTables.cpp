#include "tavikgen/chantier/CDialTables.h"

#include <cstring>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/frame/Ressources.h"
#include "widgal/db/Database.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CMyFileDialog.h"
#include "widgal/widgets/TxtToHtml.h"

namespace {

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    tavikgenTemplate(IDD_TABLES, t);
    return t;
}

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

bool trouve(const std::string& name, const std::string& folders)
{
    if (name.size() < 2) return false;
    char situe[261];
    return DOS::Localise_fichier(situe, name.c_str(), folders.c_str(), 0) != nullptr;
}

// One CHANTIER row of the database: added when missing, its VALEUR set.
bool ligneChantier(_ConnectionPtr& c, const char* nom, const char* libelle, const std::string& valeur)
{
    MyRecordsetPtr rs;
    const std::string sql = std::string("SELECT * FROM CHANTIER WHERE NOM = '") + nom + "';";
    if (rs.Open(sql.c_str(), c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic) != 0) return false;
    if (rs.Eof()) {
        if (rs.AddNew() != 0) return false;
        rs.SetValue("NOM", nom);
        rs.SetValue("LIBELLE", libelle);
    }
    rs.SetValue("VALEUR", valeur.c_str());
    const bool ok = rs.Update(0) == 0;
    rs.Close();
    return ok;
}

}  // namespace

CDialTables::CDialTables(Cchantier* chantier, const char* caption, CWnd* parent)
    : Dialog(modele(), parent ? parent->hwnd() : 0), m_pChantier(chantier), m_pCaption(caption)
{
}

CString CDialTables::Texte(int id) const
{
    return itemText(id);
}

void CDialTables::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_WAU, m_cWau);
    ui::ddxControl(dx, IDC_LGN, m_cLgn);
    ui::ddxControl(dx, IDC_SYM, m_cSym);
    ui::ddxControl(dx, IDC_ENTETE, m_cEntete);
}

void CDialTables::SetCombo(int id, const char* name, const char* ext)
{
    CComboBox& c = id == IDC_WAU ? m_cWau : id == IDC_LGN ? m_cLgn : id == IDC_SYM ? m_cSym : m_cEntete;
    c.SetCurSel(-1);
    std::string n = name ? name : "";
    if (n.empty()) n = Texte(IDC_WAU);
    if (ext && !n.empty()) {
        const std::size_t point = n.find('.');
        if (point != std::string::npos && point > 0) n.resize(point);
        n += ext;
    }
    if (n.size() >= 2) c.SetCurSel(c.AddString(n.c_str()));
}

void CDialTables::DeriveTables()
{
    const std::string wau = majuscules(Texte(IDC_WAU));
    if (wau.size() <= 2) return;
    std::size_t chiffres = 0;
    while (4 + chiffres < wau.size() && wau[4 + chiffres] >= '0' && wau[4 + chiffres] <= '9') ++chiffres;
    const bool numerotee = wau.compare(0, 4, "TABL") == 0 && chiffres >= 3;
    SetCombo(IDC_LGN, numerotee ? "TABLE" : wau.c_str(), ".LGN");
    SetCombo(IDC_SYM, numerotee ? "TABLE" : wau.c_str(), ".SYM");
    SetCombo(IDC_ENTETE, wau.c_str(), ".DWG");
}

void CDialTables::Remplir(int id, const char* pattern, const std::string& folders, int width, const char* ext)
{
    CComboBox& c = id == IDC_WAU ? m_cWau : id == IDC_LGN ? m_cLgn : id == IDC_SYM ? m_cSym : m_cEntete;
    std::string avant;
    c.GetWindowText(avant);
    if (ext && avant.empty()) {
        SetCombo(id, "", ext);
        c.GetWindowText(avant);
    }
    ComboFich(&c, pattern, folders.c_str(), 0);
    c.SetWindowText(avant.c_str());
    c.setDroppedWidth(width);
}

bool CDialTables::onInitDialog()
{
    Dialog::onInitDialog();
    DOS::Alloc_ini(&DOS::chemins_ENTETE, "General", "LR", "DirENTETE", nullptr);
    DOS::Alloc_ini(&DOS::chemins_WAU, "General", "LR", "DirWAU", nullptr);
    char tables[4][260] = {};
    if (m_pChantier) m_pChantier->GetTables(tables[0], tables[1], tables[2], tables[3], 0);
    SetCombo(IDC_WAU, tables[0], ".WAU");
    SetCombo(IDC_LGN, tables[1], ".LGN");
    SetCombo(IDC_SYM, tables[2], ".SYM");
    SetCombo(IDC_ENTETE, tables[3], ".DWG");
    if (m_pCaption && *m_pCaption) setText(m_pCaption);
    else if (m_pChantier && !m_pChantier->m_NomCht.empty())
        setText("Chantier : " + m_pChantier->m_NomCht + " ; Titre : " + m_pChantier->m_Titre + " ");
    else setText("Chantier Inconnu ");
    setItemText(IDC_REMEMBREMENT, m_pChantier ? m_pChantier->m_Fichiers : "");
    // A short list opens with a usable height.
    for (CComboBox* c : {&m_cWau, &m_cLgn, &m_cSym, &m_cEntete})
        if (c->GetCount() < 2)
            for (int k = 0; k < 20; ++k) c->AddString("");

    const std::string wau = m_pChantier ? m_pChantier->GetPathWau(1, nullptr) : std::string();
    const std::string entete = m_pChantier ? m_pChantier->GetPathEntete(1) : std::string();
    handleCommand(IDC_WAU, ui::CBN_DROPDOWN, [this, wau] { Remplir(IDC_WAU, "*.WAU", wau, 300, nullptr); });
    handleCommand(IDC_LGN, ui::CBN_DROPDOWN, [this, wau] { Remplir(IDC_LGN, "*.LGN", wau, 250, ".LGN"); });
    handleCommand(IDC_SYM, ui::CBN_DROPDOWN, [this, wau] { Remplir(IDC_SYM, "*.SYM", wau, 250, ".SYM"); });
    handleCommand(IDC_ENTETE, ui::CBN_DROPDOWN, [this, entete] { Remplir(IDC_ENTETE, "*.DWG", entete, 250, ".DWG"); });
    handleCommand(IDC_WAU, ui::CBN_SELENDOK, [this] {
        DeriveTables();
        VerifTables(this, 0, 0);
    });
    for (const int id : {IDC_LGN, IDC_SYM, IDC_ENTETE})
        handleCommand(id, ui::CBN_SELENDOK, [this] { VerifTables(this, 0, 0); });
    handleCommand(IDC_CHOIX_MDB, ui::BN_CLICKED, [this] { ChoixMdb(); });
    return true;
}

void CDialTables::ChoixMdb()
{
    std::string proposition = itemText(IDC_REMEMBREMENT);
    if (proposition.size() < 2 && m_pChantier) proposition = DOS::GetPName(m_pChantier->m_NomCht.c_str(), "URN");
    CMyFileDialog dlg(0, "MDB", proposition.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Fichiers ACCESS(*.mdb)|*.mdb|Tous|*.*||", this);
    if (dlg.DoModal() == ui::IDOK) setItemText(IDC_REMEMBREMENT, dlg.GetPathName());
}

void CDialTables::onOK()
{
    if (VerifTables(this, 1, 1) == 4) endDialog(ui::IDOK);
}

int VerifTables(CDialTables* d, int messages, int save)
{
    if (!d || !d->m_pChantier) return 0;
    Cchantier& cht = *d->m_pChantier;
    const std::string wau = cht.GetPathWau(1, nullptr), entete = cht.GetPathEntete(1);
    const struct {
        int id;
        bool deroule;
        const char* message;
        const std::string& dossiers;
    } kTables[] = {
        {IDC_WAU, true, "Vous devez Selectionner Une WAU Valable pour ce CHANTIER", wau},
        {IDC_LGN, false, "Vous devez Selectionner Une Table --.LGN Valable pour ce CHANTIER", wau},
        {IDC_SYM, true, "Vous devez Selectionner Une Table ---.SYM Valable pour ce CHANTIER", wau},
        {IDC_ENTETE, true, "Vous devez Selectionner Une Entete Valable pour ce CHANTIER", entete},
    };
    std::string noms[4];
    for (int k = 0; k < 4; ++k) {
        noms[k] = d->Texte(kTables[k].id);
        if (trouve(noms[k], kTables[k].dossiers)) continue;
        d->gotoControl(d->item(kTables[k].id));
        if (kTables[k].deroule) ui::ComboBox(d->item(kTables[k].id)).showDropDown(true);
        if (messages) sys::messageBox(d->hwnd(), kTables[k].message, d->text(), sys::MB_OK | sys::MB_ICONWARNING);
        return k;
    }
    d->nextControl();
    if (!save) return 4;

    cht.Setvar("$VARCHT", "TABLES_DEF", (noms[0] + ";" + noms[1] + ";" + noms[2] + ";" + noms[3]).c_str());
    const std::string base = d->itemText(IDC_REMEMBREMENT);
    cht.m_Fichiers = base;
    CStringArray fichiers;
    cht.Getvar("$FUNDAL", "FICHIERS", 0, fichiers);
    if (fichiers.size() < 3) fichiers = {"$FUNDAL", "FICHIERS", ""};
    fichiers[2] = base;
    cht.Setvar(fichiers);
    if (base.size() <= 1) return 4;
    if (!sys::fileExists(base)) {
        char question[600];
        std::snprintf(question, sizeof question, "CREER le fichier \"%s\" Qui n'existe pas ", base.c_str());
        if (sys::messageBox(d->hwnd(), question, d->text(), sys::MB_YESNO | sys::MB_ICONQUESTION) != sys::IDYES) return 4;
        const std::string reference = std::string(pvg ? pvg->DirLocal : "") + "ACCESS\\Remembrement.mdb";
        CMyFileDialog dlg(1, "mdb", reference.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                          "Fichiers ACCESS(*.mdb)|*.mdb|Tous|*.*||", d);
        dlg.m_ofn.lpstrTitle = "Fichier Remembrement de référence Pour Crèer ce fichier";
        if (dlg.DoModal() != ui::IDOK) return 4;
        if (!DOS::Copy(base.c_str(), dlg.GetPathName().c_str(), 1)) {
            mprintf("\n***Erreur copie de '%s' en '%s'", dlg.GetPathName().c_str(), base.c_str());
            return 4;
        }
    }
    Maj_ChantierMdb(nullptr, nullptr);
    Maj_ChantierMdb(base.c_str(), &cht);
    return 4;
}

int Maj_ChantierMdb(const char* path, Cchantier* chantier)
{
    if (!chantier) chantier = &chtdef;
    if (chantier->m_NomCht.empty()) return 0;
    const std::string chemin = path ? path : chantier->m_Fichiers;
    if (chemin.size() < 2) return 0;
    Database base;
    _ConnectionPtr c = base.OpenDB(chemin.c_str(), 0, db::adUseClient);
    if (!c || !(c->state() & db::adStateOpen)) return 0;
    bool ok = ligneChantier(c, "NOMCHT", "Fichier Chantier attaché", chantier->m_NomCht);
    if (ok && chantier->m_Service.size() > 1) ok = ligneChantier(c, "AFFAIRE", "Affaire Ouverte", chantier->m_Service);
    c->close();
    return ok ? 1 : 0;
}
