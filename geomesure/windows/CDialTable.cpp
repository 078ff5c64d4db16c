#include "geomesure/windows/CDialTable.h"

#include <strings.h>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"

CDialTable::CDialTable(int templateId, CWnd* parent)
    : Dialog(geomesureTemplate(templateId), parent ? parent->hwnd() : 0)
{
    handleCommand(IDC_BAFFICHAGE, ui::BN_CLICKED, [this] { OnBnClickedBAffichage(); });
    handleCommand(IDC_CHECK_MODIF, ui::BN_CLICKED, [this] { OnBnClickedCheckModif(); });
    handleMessage(ui::WM_SHOWWINDOW, [this](WPARAM shown, LPARAM) -> LRESULT {
        if (shown && m_nRefresh == -1) UpdateDialog(1);
        return 0;
    });
    handleMessage(ui::WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
        m_DefAffichage.m_FiltreIntelligent = 0;
        if (!m_DefAffichage.m_Famille.empty())
            m_DefAffichage.ConfigSave(m_DefAffichage.m_Famille.c_str(), "LASTCONFIG", "Dernière Configuration");
        return 0;
    });
}

void CDialTable::ConfigInitiale(const char* nom, const char* affichage)
{
    m_DefAffichage.m_Famille = nom;
    m_DefAffichage.m_AffichageStandard = affichage;
    m_DefAffichage.m_Affichage = affichage;
    m_DefAffichage.ConfigLoad(nom, "*");
    if (m_DefAffichage.m_Affichage.size() < 5) m_DefAffichage.m_Affichage = affichage;
}

bool CDialTable::onInitDialog()
{
    Liste().subclass(item(ListId()));
    m_DefAffichage.ListColumnsFromASCII(&Liste());
    Dialog::onInitDialog();
    return false;
}

void CDialTable::onCancel()
{
    if (!m_pDialGeomesure) Dialog::onCancel();
}

void CDialTable::NoteDate()
{
    std::int64_t t = 0;
    if (fGetDateFichier(m_FilePath.c_str(), t)) m_FileDate = t;
}

int CDialTable::TestModifDate()
{
    if (m_FilePath.empty() || !m_FileDate) return 0;
    if (!fFichierModifie(m_FilePath.c_str(), m_FileDate)) return 0;
    m_nFlags |= 1;
    Recharge();
    m_nFlags &= ~1;
    return 1;
}

int CDialTable::QuestionSauver(const char* quoi) const
{
    CString q = CString("Sauver les modifications ") + quoi;
    if (!m_FilePath.empty()) q += "en \"" + m_FilePath + "\"";
    q += " ? ";
    const int r = mMessageBox(sys::MB_YESNOCANCEL | sys::MB_ICONQUESTION, "Geomesure", "%s", q.c_str());
    return r == sys::IDYES ? 1 : r == sys::IDNO ? 0 : -1;
}

CString CDialTable::NomChantier(const char* ext, bool etoile)
{
    CString nom = chtdef.m_NomCht.empty() ? "" : DOS::GetPName(chtdef.m_NomCht.c_str(), "N");
    if (nom.empty() && etoile) nom = "*";
    const CString dossier = chtdef.m_NomCht.empty() ? "" : DOS::GetPName(chtdef.m_NomCht.c_str(), "UR");
    return dossier + "VADUD\\" + nom + ext;
}

bool CDialTable::MemeTexte(const CString& a, const CString& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

CString CDialTable::Extension(const CString& path) { return DOS::GetPName(path.c_str(), "E"); }

CString CDialTable::SansExtension(const CString& path)
{
    return path.empty() ? CString() : CString(DOS::GetPName(path.c_str(), "URN"));
}

CString CDialTable::CibleConversion(const CString& source, const char* ext)
{
    CString dossier = DOS::GetPName(source.c_str(), "UR");
    const CString nom = DOS::GetPName(source.c_str(), "N");
    // The survey folder of the chantier has one name whatever its case.
    if (!chtdef.m_NomCht.empty() && MemeTexte(dossier, DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")))
        dossier += "VAdud\\";
    return dossier + nom + ext;
}

void CDialTable::FichierPropreLu(const CString& path)
{
    CLinesBuf* t = Table();
    m_FilePath = path;
    const CString& ligne = t->m_LigneAffichage;
    if (!(m_nFlags & 1) && ligne.size() > 20) {
        const std::size_t eg = ligne.find('=');
        m_DefAffichage.SetConfigString(ligne.substr(eg == CString::npos ? 0 : eg + 1).c_str());
        if (m_DefAffichage.m_Affichage.size() > 6 && Liste().isWindow()) m_DefAffichage.ListColumnsFromASCII(&Liste());
    }
    t->m_Flags &= ~1u;
    NoteDate();
}

void CDialTable::EcritConversion(const CString& source, const char* ext, const char* question)
{
    const CString cible = CibleConversion(source, ext);
    if (sys::fileExists(cible) && mMessageBox(sys::MB_YESNO | sys::MB_ICONQUESTION, "Geomesure", question,
                                              cible.c_str(), source.c_str()) != sys::IDYES) {
        m_FilePath.clear();
        return;
    }
    DOS::CreateDir(DOS::GetPName(cible.c_str(), "UR"), 2);
    m_FilePath = cible;
    Table()->m_Separ = ';';
    Table()->SaveToFile(cible.c_str(), 3);
    NoteDate();
}

bool CDialTable::LigneAffichage(const CString& path, const char* ext)
{
    const bool propre = MemeTexte(Extension(path), ext);
    CString& affichage = Table()->m_LigneAffichage;
    affichage.clear();
    if (propre) affichage = "AFFICHAGE=" + m_DefAffichage.GetConfigString();
    if (affichage.size() < 20) affichage.clear();
    return propre;
}

void CDialTable::EchangeCommun(ui::DataExchange& dx)
{
    VAdudListCtrl& l = Liste();
    ui::ddxControl(dx, ListId(), l);
    l.UpdateEdit(-1);
    int modif = l.m_nEditFlags & 1;
    ui::ddxCheck(dx, IDC_CHECK_MODIF, modif);
    if (dx.saving()) l.m_nEditFlags = modif ? (l.m_nEditFlags | 1) : 0;
    setItemText(IDC_CHECK_MODIF, modif ? "Modif Cellules:On" : "Modif Cellules:Off");
}

void CDialTable::PrepareListe()
{
    VAdudListCtrl& l = Liste();
    ui::ListView(l.hwnd()).setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_HEADERDRAGDROP |
                                            ui::LVS_EX_FLATSB | ui::LVS_EX_INFOTIP | ui::LVS_EX_LABELTIP |
                                            ui::LVS_EX_BORDERSELECT);
    if (l.columnCount() == 0) m_DefAffichage.ListColumnsFromASCII(&l);
    l.SetItemHeight(18);
}

void CDialTable::OnBnClickedBAffichage()
{
    updateData(true);
    m_DefAffichage.ListColumnsToASCII(&Liste());
    if (m_DefAffichage.DoModal() == ui::IDOK) m_DefAffichage.ListColumnsFromASCII(&Liste());
    Affiche();
}

void CDialTable::OnBnClickedCheckModif()
{
    VAdudListCtrl& l = Liste();
    const int avant = l.m_nEditFlags & 1;
    l.UpdateEdit(-1);
    const int maintenant = isButtonChecked(IDC_CHECK_MODIF) ? 1 : 0;
    l.m_nEditFlags = maintenant ? (l.m_nEditFlags | 1) : 0;
    if (avant != maintenant) Affiche();
}

LRESULT CDialTable::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (m_pDialGeomesure && m_pDialGeomesure->isWindow()) {
        const HWND bouton = m_pDialGeomesure->item(IDC_NOM_FICHIER_COURANT);
        if (bouton && isVisible() && CWnd(bouton).text() != m_FilePath) CWnd(bouton).setText(m_FilePath);
        const HWND sous = static_cast<HWND>(wParam);
        if (message == ui::WM_SETCURSOR && m_pDernierSurvol && sous != hwnd_ && sous != *m_pDernierSurvol) {
            *m_pDernierSurvol = sous;
            const CString nom = chtdef.m_NomCht.empty() ? "" : DOS::GetPName(chtdef.m_NomCht.c_str(), "N");
            m_pDialGeomesure->setText("[VADUD-" + nom + "]  " + Aide(CWnd(sous).id()));
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}
