#include "geomesure/windows/CDialCalculs.h"

#include <algorithm>
#include <cstdio>

#include "fundal/system/DOS.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/Progression.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/windows/CDialCarnet.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudParamsDlg.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr const char* kAffVisees = "OK:40!ID:0040!TY:0045!No:0060!NS:0060!04:0067!03,06:0067!mH:50!mD:50!mV:50!"
                                   "eH:50!eD:50!eV:50!eS:50!ob:50!";
constexpr const char* kAffPoints = "OK:40!TY:0045!No:0060!eM:0040!nP:0030!nZ:0030!";

void configInitiale(CDialDefAffichage& c, const char* section, const char* defaut)
{
    c.m_Famille = section;
    c.m_AffichageStandard = defaut;
    c.m_Affichage = defaut;
    c.ConfigLoad(section, "*");
    if (c.m_Affichage.size() < 5) c.m_Affichage = defaut;
}

}  // namespace

CDialCalculs::CDialCalculs(CWnd* parent) : Dialog(geomesureTemplate(IDD_CALCULS), parent ? parent->hwnd() : 0)
{
    m_ListPoints.m_pDefAffichage = &m_DefAffPoints;
    m_ListVisees.m_pDefAffichage = &m_DefAffVisees;
    handleCommand(IDC_PREPARATION, ui::BN_CLICKED, [this] { OnPreparation(); });
    handleCommand(IDC_APPROCHES, ui::BN_CLICKED, [this] { OnApproches(); });
    handleCommand(IDC_BLOC, ui::BN_CLICKED, [this] { OnBloc(); });
    handleCommand(IDC_CONTROLES, ui::BN_CLICKED, [this] { OnControles(); });
    handleCommand(ID_CALCULS_PARAMETRES, ui::BN_CLICKED, [this] { OnParametres(); });
    handleCommand(IDC_AFF_POINTS, ui::BN_CLICKED, [this] { OnAffPoints(); });
    handleCommand(IDC_AFF_CARNET, ui::BN_CLICKED, [this] { OnAffCarnet(); });
    handleCommand(IDC_CHECK_MODIF, ui::BN_CLICKED, [this] { OnModifs(); });
    handleCommand(IDC_SAUVER_TOUT_CALC, ui::BN_CLICKED, [this] { OnSauverTout(); });
    handleCommand(IDC_DEV, ui::BN_CLICKED, [this] { OnDev(); });
    handleMessage(ui::WM_SHOWWINDOW, [this](WPARAM shown, LPARAM) -> LRESULT {
        if (shown) {
            g_pProgressCalculs = m_Progress.hwnd() ? &m_Progress : nullptr;
            MajTitres();
            if (m_nRefresh == -1) UpdateDialog(1);
        } else if (g_pProgressCalculs == &m_Progress) {
            g_pProgressCalculs = nullptr;
        }
        return 0;
    });
    handleMessage(ui::WM_SIZE, [this](WPARAM, LPARAM) -> LRESULT {
        Place();
        return 0;
    });
    handleMessage(ui::WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
        if (g_pProgressCalculs == &m_Progress) g_pProgressCalculs = nullptr;
        if (!m_DefAffPoints.m_Famille.empty() && m_ListPoints.isWindow()) {
            m_DefAffPoints.ListColumnsToASCII(&m_ListPoints);
            m_DefAffPoints.ConfigSave(m_DefAffPoints.m_Famille.c_str(), "LASTCONFIG", "Dernière Configuration");
        }
        if (!m_DefAffVisees.m_Famille.empty() && m_ListVisees.isWindow()) {
            m_DefAffVisees.ListColumnsToASCII(&m_ListVisees);
            m_DefAffVisees.ConfigSave(m_DefAffVisees.m_Famille.c_str(), "LASTCONFIG", "Dernière Configuration");
        }
        return 0;
    });
    Initialise();
}

CDialCalculs::~CDialCalculs()
{
    if (g_pProgressCalculs == &m_Progress) g_pProgressCalculs = nullptr;
    if (isWindow()) destroy();
}

void CDialCalculs::Initialise()
{
    configInitiale(m_DefAffVisees, "VIEWS_CALCULS", kAffVisees);
    configInitiale(m_DefAffPoints, "VIEWS_CALCULS_XYZ", kAffPoints);
    if (m_ListPoints.isWindow()) m_DefAffPoints.ListColumnsFromASCII(&m_ListPoints);
    if (m_ListVisees.isWindow()) m_DefAffVisees.ListColumnsFromASCII(&m_ListVisees);
    m_CompteurPoints = m_CompteurCarnet = -1;
    m_nRefresh = -1;
}

bool CDialCalculs::onInitDialog()
{
    m_ListVisees.subclass(item(IDC_LIST_VISEES));
    m_ListPoints.subclass(item(IDC_LIST_CALC_POINTS));
    m_Progress.subclass(item(IDC_PROGRESS));
    Dialog::onInitDialog();
    MajTitres();
    Place();
    if (isVisible()) g_pProgressCalculs = &m_Progress;
    return false;
}

void CDialCalculs::MajTitres()
{
    if (!isWindow()) return;
    const int k = g_VAdudParams.m_TypeCalcul;
    CString suffixe;
    if (!(k & 1)) suffixe += "XY";
    if (!(k & 2)) suffixe += "Z";
    setItemText(IDC_APPROCHES, "Pts. Approchés " + suffixe);
    setItemText(IDC_BLOC, "Calcul en Bloc " + suffixe);
}

bool CDialCalculs::tables()
{
    if (m_pDialGeomesure) {
        m_pLinesPoints = m_pDialGeomesure->m_DialPoints.m_pLinesPoints;
        m_pLinesCarnet = m_pDialGeomesure->m_DialCarnet.m_pLinesCarnet;
    }
    return m_pLinesPoints && m_pLinesCarnet;
}

void CDialCalculs::apresCalcul()
{
    if (m_pDialGeomesure) m_pDialGeomesure->UpdateDialog(-1);
    else UpdateDialog(-1);
}

void CDialCalculs::OnPreparation()
{
    if (!tables()) return;
    {
        CFunctCalculs calcul(m_pLinesPoints, m_pLinesCarnet);
        calcul.C_PrepareCalculs(-1);
    }
    apresCalcul();
}

void CDialCalculs::OnApproches()
{
    if (!tables()) return;
    int r = 0;
    {
        CFunctCalculs calcul(m_pLinesPoints, m_pLinesCarnet);
        r = calcul.C_CalculApproches(0, nullptr);
    }
    if (r) apresCalcul();
}

void CDialCalculs::OnBloc()
{
    if (!tables()) return;
    {
        CFunctCalculs calcul(m_pLinesPoints, m_pLinesCarnet);
        calcul.C_CalculBlock(3, false);
        calcul.C_UpdateComptage();
    }
    apresCalcul();
}

void CDialCalculs::OnControles()
{
    if (!tables()) return;
    {
        CFunctCalculs calcul(m_pLinesPoints, m_pLinesCarnet);
        calcul.C_ControleCalculs();
    }
    apresCalcul();
}

void CDialCalculs::OnParametres()
{
    VAdudParamsDlg d(this);
    if (d.doModal() == ui::IDOK && m_pDialGeomesure) {
        m_pDialGeomesure->SaveChtData();
        m_pDialGeomesure->UpdateDialog(13);
    }
    MajTitres();
}

void CDialCalculs::OnAffPoints()
{
    updateData(true);
    m_DefAffPoints.ListColumnsToASCII(&m_ListPoints);
    if (m_DefAffPoints.DoModal() == ui::IDOK) m_DefAffPoints.ListColumnsFromASCII(&m_ListPoints);
    updateData(false);
}

void CDialCalculs::OnAffCarnet()
{
    updateData(true);
    m_DefAffVisees.ListColumnsToASCII(&m_ListVisees);
    if (m_DefAffVisees.DoModal() == ui::IDOK) m_DefAffVisees.ListColumnsFromASCII(&m_ListVisees);
    updateData(false);
}

void CDialCalculs::OnModifs()
{
    m_bModif = isButtonChecked(IDC_CHECK_MODIF) ? 1 : 0;
    m_ListVisees.m_nEditFlags = m_bModif ? (m_ListVisees.m_nEditFlags | 1) : 0;
    setItemText(IDC_CHECK_MODIF, m_bModif ? "Modifs:On" : "Modifs:Off");
    if (m_ListVisees.UpdateEdit(-1)) updateData(false);
}

void CDialCalculs::OnSauverTout()
{
    updateData(true);
    if (m_pDialGeomesure) {
        m_pDialGeomesure->m_DialCarnet.SaveCarnet(nullptr, 1);
        m_pDialGeomesure->m_DialPoints.SavePoints(nullptr, 1);
        m_pDialGeomesure->m_DialPointsTh.SavePoints(nullptr, 1);
    }
    updateData(false);
}

void CDialCalculs::OnDev()
{
    if (!tables()) return;
    {
        CFunctCalculs calcul(m_pLinesPoints, m_pLinesCarnet);
        calcul.C_UpdateComptage();
    }
    UpdateDialog(1);
}

bool CDialCalculs::onCommand(int id, unsigned code, HWND control)
{
    if (code == ui::BN_CLICKED && m_pDialGeomesure) {
        switch (id) {
        case ID_CALCULS_RAYONNES: m_pDialGeomesure->OnCalculsPtsRayonnes(); return true;
        case ID_CALCULS_G0: m_pDialGeomesure->OnCalculsGisOrigines(); return true;
        case ID_CALCULS_Z0: m_pDialGeomesure->OnCalculsAltLibres(); return true;
        case IDC_VISU: m_pDialGeomesure->OnExportDXF(); return true;
        default: break;
        }
    }
    return Dialog::onCommand(id, code, control);
}

void CDialCalculs::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_LIST_VISEES, m_ListVisees);
    ui::ddxControl(dx, IDC_LIST_CALC_POINTS, m_ListPoints);
    ui::ddxControl(dx, IDC_PROGRESS, m_Progress);
    tables();
    m_ListPoints.UpdateEdit(-1);
    m_ListVisees.UpdateEdit(-1);
    ui::ddxCheck(dx, IDC_CHECK_MODIF, m_bModif);
    m_ListVisees.m_nEditFlags = m_bModif ? (m_ListVisees.m_nEditFlags | 1) : 0;
    setItemText(IDC_CHECK_MODIF, m_bModif ? "Modifs:On" : "Modifs:Off");
    if (dx.saving()) {
        m_ListVisees.UpdateEdit(-1);
        m_ListVisees.SetCurrentSubItem(m_ListVisees.m_nCurItem, -1, nullptr);
    } else {
        const auto prepare = [](VAdudListCtrl& l, CDialDefAffichage& c) {
            ui::ListView(l.hwnd()).setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_HEADERDRAGDROP |
                                                    ui::LVS_EX_FLATSB | ui::LVS_EX_INFOTIP | ui::LVS_EX_LABELTIP |
                                                    ui::LVS_EX_BORDERSELECT);
            if (l.columnCount() == 0) c.ListColumnsFromASCII(&l);
            l.SetItemHeight(18);
        };
        prepare(m_ListPoints, m_DefAffPoints);
        prepare(m_ListVisees, m_DefAffVisees);
        const int points = CDialPoints::_mListPointsUpdate(m_ListPoints, m_DefAffPoints, m_pLinesPoints);
        m_ListVisees.m_pLinesBuf = m_pLinesCarnet;
        const int visees = CDialCarnet::_mListCarnetUpdate(m_ListVisees, m_DefAffVisees, m_pLinesPoints);
        char statut[200];
        std::snprintf(statut, sizeof statut, " %d Points dont %d Affichés ; %d Visées dont %d Affichées",
                      m_pLinesPoints ? m_pLinesPoints->GetSize() : 0, points,
                      m_pLinesCarnet ? m_pLinesCarnet->GetSize() : 0, visees);
        CString texte = statut;
        const CString fPoints = m_DefAffPoints.getStringFiltres();
        const CString fCarnet = m_DefAffVisees.getStringFiltres();
        if (!fPoints.empty()) texte += " ; Pts:" + fPoints;
        if (!fCarnet.empty()) texte += " ; Car:" + fCarnet;
        setItemText(IDC_STATUS, texte);
        m_CompteurPoints = m_pLinesPoints ? m_pLinesPoints->m_Compteur : -1;
        m_CompteurCarnet = m_pLinesCarnet ? m_pLinesCarnet->m_Compteur : -1;
    }
    if (HWND dev = item(IDC_DEV)) CWnd(dev).show(sys::SW_HIDE);
}

int CDialCalculs::UpdateDialog(int flags)
{
    if (!isWindow()) return 0;
    m_nRefresh = -1;
    if (!(flags & 7) && !isVisible()) return 0;
    Place();
    tables();
    const bool points = m_pLinesPoints && m_pLinesPoints->m_Compteur != m_CompteurPoints;
    const bool carnet = m_pLinesCarnet && (m_pLinesCarnet->m_Compteur != m_CompteurCarnet || (m_pLinesCarnet->m_Flags & 2));
    if (points || carnet) updateData(false);
    m_nRefresh = 0;
    invalidate();
    return 0;
}

void CDialCalculs::Place()
{
    if (!isWindow() || !m_ListPoints.isWindow() || !m_ListVisees.isWindow()) return;
    const ui::Rect c = clientRect();
    const ui::Rect lp = m_ListPoints.windowRect();
    int largeur = 22;
    for (int i = 0; i < m_ListPoints.columnCount(); ++i) largeur += m_ListPoints.GetColumnWidth(i);
    largeur = std::min(largeur, (c.right - c.left) / 2);
    m_ListPoints.move(ui::Rect{lp.left, lp.top, lp.left + largeur, c.bottom});
    const ui::Rect lv = m_ListVisees.windowRect();
    m_ListVisees.move(ui::Rect{lp.left + largeur + 4, lv.top, std::max(lp.left + largeur + 4, c.right), c.bottom});
    if (HWND s = item(IDC_STATUS)) {
        const ui::Rect r = CWnd(s).windowRect();
        CWnd(s).move(ui::Rect{r.left, r.top, std::max(r.left, c.right), r.bottom});
    }
}

CString CDialCalculs::Aide(int id) const
{
    switch (id) {
    case IDC_AFF_POINTS: return "Filtrage de la table Points et Gestion de l'affichage";
    case IDC_AFF_CARNET: return "Filtrage de la table carnet et Gestion de l'affichage";
    case IDC_CHECK_MODIF: return "Passage en mode Modification de données Carnet; Permet l'ajout d'enregistrements";
    case ID_CALCULS_PARAMETRES: return "Saisie/modification des paramètres généraux et de calcul relatifs à ce projet";
    case IDC_PREPARATION:
        return "Prépare le calcul. Trouve les points manquants à la liste et précise si ce sont des points rayonnés ou "
               "non. Les nouveaux points viennent en (I)=Inconnus";
    case IDC_APPROCHES:
        return "Essaie de calculer les XYZ approchés des points encore inconnus (I). Ils deviennent (A) Approchés";
    case IDC_BLOC:
        return "Compensation en Bloc (XYZ) de tous les points connus en coordonnées 'FCA'. Les points Approchés (A) "
               "deviennent (C=Compensés)";
    case ID_CALCULS_G0:
        return "Ce calcul de G0 est fait régulièrement. Avec ce bouton, vous imposez un nouveau calcul";
    case ID_CALCULS_Z0:
        return "Ce calcul de Z0 est fait régulièrement. Avec ce bouton, vous imposez un nouveau calcul";
    case ID_CALCULS_RAYONNES:
        return "Calcul des points rayonnés (R). S'il sont mesurés plusieurs fois, on prend la moyenne";
    case IDC_CONTROLES: return "Lance une série de tests pour contrôler les mesures du Carnet de Terrain";
    case IDC_VISU: return "Lance un export DXF du levé, en se servant des coordonnées des points";
    default: break;
    }
    char pts[400] = "", car[400] = "";
    std::snprintf(pts, sizeof pts, "%d Points (%s)", m_pLinesPoints ? m_pLinesPoints->GetSize() : 0,
                  m_pDialGeomesure ? m_pDialGeomesure->m_DialPoints.m_FilePath.c_str() : "");
    std::snprintf(car, sizeof car, "%d Li.Carnet (%s)", m_pLinesCarnet ? m_pLinesCarnet->GetSize() : 0,
                  m_pDialGeomesure ? m_pDialGeomesure->m_DialCarnet.m_FilePath.c_str() : "");
    if (id == IDC_LIST_CALC_POINTS) return pts;
    if (id == IDC_LIST_VISEES) return car;
    return CString(pts) + " ; " + car;
}

LRESULT CDialCalculs::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (m_pDialGeomesure && m_pDialGeomesure->isWindow()) {
        const HWND bouton = m_pDialGeomesure->item(IDC_NOM_FICHIER_COURANT);
        if (bouton && isVisible() && !CWnd(bouton).text().empty()) CWnd(bouton).setText("");
        const HWND sous = static_cast<HWND>(wParam);
        if (message == ui::WM_SETCURSOR && sous && sous != hwnd_ && sous != m_DernierSurvol) {
            m_DernierSurvol = sous;
            tables();
            const CString nom = chtdef.m_NomCht.empty() ? "" : DOS::GetPName(chtdef.m_NomCht.c_str(), "N");
            m_pDialGeomesure->setText("[VADUD-" + nom + "] " + Aide(CWnd(sous).id()));
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}
