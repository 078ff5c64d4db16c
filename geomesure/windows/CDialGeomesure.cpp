#include "geomesure/windows/CDialGeomesure.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/Progression.h"
#include "geomesure/com/VAdudAcad.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialGeometrie.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudParamsDlg.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/sys/registry.h"
#include "platform/sys/screen.h"
#include "platform/sys/window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropFiles.h"
#include "tavikgen/chantier/CDchantier.h"
#include "widgal/chantier/Cchantier.h"

namespace {

CString majuscules(CString s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The fields of a chantier key; empty when absent.
CStringArray litCle(const char* nom)
{
    CStringArray champs;
    if (chtdef.m_NomCht.empty()) return champs;
    CStringArray lignes;
    chtdef.Getvar("$Geomesure", nom, 40, lignes);
    // Getvar gives SECTION, NAME, then the values.
    for (std::size_t i = 2; i < lignes.size(); ++i) champs.push_back(lignes[i]);
    return champs;
}

}  // namespace

std::string CleFenetreGeomesure() { return std::string(g_RegTAVIK_32) + "\\CDialGeomesure\\"; }

// ---------------------------------------------------------------- about

CAboutDlg::CAboutDlg() : Dialog(geomesureTemplate(IDD_ABOUTBOX)) {}

void CAboutDlg::doDataExchange(ui::DataExchange& dx)
{
    Dialog::doDataExchange(dx);
    setItemText(IDC_VERSION, "Version 1.014");
}

// ---------------------------------------------------------- main window

CDialGeomesure::CDialGeomesure(CWnd* parent)
    : Dialog(geomesureTemplate(IDD_GEOMESURE), parent ? parent->hwnd() : 0), m_DialPoints(nullptr),
      m_DialPointsTh(nullptr), m_DialCarnet(nullptr), m_DialCalculs(nullptr)
{
    for (CDialTable* p : std::initializer_list<CDialTable*>{&m_DialPoints, &m_DialPointsTh, &m_DialCarnet})
        p->m_pDialGeomesure = this;
    CDialGeometrie::Installe();
    m_DialCalculs.m_pDialGeomesure = this;
    if (!g_DialExportTopo.m_pOwner) g_DialExportTopo.m_pOwner = this;
    m_hIcon = geomesureIcon(IDI_GEOMESURE);
    setMenu(geomesureMenu(IDR_MENU_GEOMESURE));
    handleNotify(IDC_TAB_GEOMESURE, ui::TCN_SELCHANGE, [this](const NMHDR&) -> LRESULT {
        OnNMClickTabGeomesure();
        return 0;
    });
    handleCommand(IDC_NOM_FICHIER_COURANT, ui::BN_CLICKED, [this] { OnFichierCourant(); });
    handleMessage(ui::WM_DROPFILES, [this](WPARAM drop, LPARAM) -> LRESULT {
        OnDropFiles(drop);
        return 0;
    });
    handleMessage(ui::WM_ACTIVATE, [this](WPARAM how, LPARAM) -> LRESULT {
        if ((how & 0xffff) != ui::WA_INACTIVE) {
            m_DialCarnet.TestModifDate();
            m_DialPoints.TestModifDate();
            m_DialPointsTh.TestModifDate();
            invalidate();
        }
        return 0;
    });
    handleMessage(ui::WM_SIZE, [this](WPARAM, LPARAM) -> LRESULT {
        place();
        return 0;
    });
    // Minimised, the window shows its icon centred in its client area.
    handleMessage(ui::WM_PAINT, [this](WPARAM w, LPARAM l) -> LRESULT {
        if (!sys::isIconic(hwnd())) return defaultProc(ui::WM_PAINT, w, l);
        ui::Canvas& c = ui::beginPaint(hwnd());
        const RECT rc = clientRect();
        c.fillRect(rc, ui::getSysColor(ui::COLOR_3DFACE));
        const int n = ui::iconSize(m_hIcon);
        ui::drawIcon(c, {(rc.right - rc.left - n + 1) / 2, (rc.bottom - rc.top - n + 1) / 2}, m_hIcon);
        return 0;
    });
    handleMessage(ui::WM_QUERYDRAGICON, [this](WPARAM, LPARAM) -> LRESULT { return static_cast<LRESULT>(m_hIcon); });
    handleMessage(ui::WM_SYSCOMMAND, [this](WPARAM cmd, LPARAM) -> LRESULT {
        if ((cmd & 0xfff0) == IDM_ABOUTBOX) {
            OnAbout();
            return 0;
        }
        return defaultProc(ui::WM_SYSCOMMAND, cmd, 0);
    });
    handleMessage(ui::WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
        OnClose();
        return 0;
    });
}

CDialGeomesure::~CDialGeomesure()
{
    if (g_DialExportTopo.m_pOwner == this) g_DialExportTopo.m_pOwner = nullptr;
    if (isWindow()) destroy();
}

bool CDialGeomesure::onInitDialog()
{
    setIcon(m_hIcon, true);
    setIcon(m_hIcon, false);
    Dialog::onInitDialog();
    if (const char* about = geomesureString(101); about && *about) {
        ui::Menu& systeme = systemMenu();
        systeme.appendItem(ui::MF_SEPARATOR);
        systeme.appendItem(ui::MF_STRING, IDM_ABOUTBOX, about);
    }
    sys::RegKey cle;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, CleFenetreGeomesure(), cle) == sys::kErrorSuccess) {
        std::uint32_t type = 0;
        std::string octets;
        if (cle.queryValue("WindowRect", type, octets) == sys::kErrorSuccess && octets.size() == 16) {
            std::int32_t v[4];
            std::memcpy(v, octets.data(), 16);
            const ui::Rect ecran = sys::virtualScreen();
            if (v[0] > ecran.left && v[1] > ecran.top && v[0] < ecran.right - 40 && v[1] < ecran.bottom - 60)
                move(ui::Rect{v[0], v[1], v[2], v[3]});
        }
    }
    m_TabGeomesure.subclass(item(IDC_TAB_GEOMESURE));
    m_TabGeomesure.AddPage(&m_DialPoints, IDD_POINTS, "Points");
    m_TabGeomesure.AddPage(&m_DialCarnet, IDD_CARNET, "Carnet");
    m_TabGeomesure.AddPage(&m_DialCalculs, IDD_CALCULS, "Calculs");
    m_TabGeomesure.AddPage(&m_DialPointsTh, IDD_POINTS, "Points Théoriques");
    ui::setExStyle(hwnd_, ui::getExStyle(hwnd_) | ui::WS_EX_ACCEPTFILES);
    // Foreground permissions stay as they are: the window only asks to come
    // to the front.
    const ui::Rect r = screenRect();
    if (r.top < 10 && r.left < 10) move(ui::Rect{50, 50, 50 + r.right - r.left, 50 + r.bottom - r.top});
    place();
    show(sys::SW_SHOW);
    sys::setForegroundWindow(hwnd_);
    UpdateDialog(1);
    return false;
}

void CDialGeomesure::place()
{
    if (!m_TabGeomesure.isWindow()) return;
    const ui::Rect c = clientRect();
    const int w = c.right - c.left, h = c.bottom - c.top;
    m_TabGeomesure.move(ui::Rect{0, 0, std::max(0, w - 8), std::max(0, h - 45)});
    m_TabGeomesure.SetRectangle();
    if (HWND b = item(IDC_NOM_FICHIER_COURANT)) CWnd(b).move(ui::Rect{310, 0, std::max(310, w - 8), 20});
}

int CDialGeomesure::PageCourante() const
{
    return m_TabGeomesure.isWindow() ? m_TabGeomesure.curSel() : 0;
}

CDialPoints* CDialGeomesure::GetCurDialPoints(int orFirst)
{
    const int page = PageCourante();
    if (page == 0) return &m_DialPoints;
    if (page == 3) return &m_DialPointsTh;
    return (orFirst & 1) ? &m_DialPoints : nullptr;
}

CLinesPoints* CDialGeomesure::PointsExport(CString& file)
{
    CDialPoints* p = GetCurDialPoints(1);
    file = p->m_FilePath;
    return p->m_pLinesPoints;
}

CLinesCarnet* CDialGeomesure::CarnetExport(CString& file)
{
    file = m_DialCarnet.m_FilePath;
    return m_DialCarnet.m_pLinesCarnet;
}

void CDialGeomesure::TitreExport(const char* text)
{
    if (isWindow()) setText(text ? text : "");
}

void CDialGeomesure::SetTitle(const char* text) { setText(std::string("VEK Geomesure:") + (text ? text : "")); }

// ------------------------------------------------------------ chantier

int CDialGeomesure::OpenChtFiles(int flags)
{
    int resultat = 0;
    if (chtdef.m_NomCht.empty() || (flags & 1)) {
        if (CDchantier::Dial_cht(&chtdef, chtdef.m_NomCht.empty() ? 27 : 25, "Chantier Topo désiré ", nullptr) != 1)
            return 0;
        resultat = 1;
        m_DialPoints.Initialise();
        m_DialPointsTh.Initialise();
        m_DialCarnet.Initialise();
    }
    if (chtdef.m_NomCht.empty()) return resultat;
    DOS::CreateDir((CString(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")) + "VADUD").c_str(), 1);
    CStringArray projection;
    if (chtdef.Getvar("$GESULME", "PROJECTION", 3, projection) > 0 && projection.size() > 2 && !projection[2].empty())
        g_VAdudParams.m_Projection = projection[2];
    // The title and the parameters are taken before the files are opened:
    // each opening writes the keys back, which would replace the stored
    // parameters with the current ones.
    const CStringArray titre = litCle("TITLE");
    g_VAdudParams.m_Titre = !titre.empty() ? titre[0] : chtdef.m_Titre;
    const CStringArray param = litCle("PARAM");
    if (!param.empty()) {
        CString texte;
        for (std::size_t i = 0; i < param.size(); ++i) texte += (i ? ";" : "") + param[i];
        g_VAdudParams.FromString(texte.c_str());
    }
    if (FenetreGeom* g = FenetreGeom::Courante()) {
        const CStringArray geom = litCle("DIALGEOM");
        int v[3] = {g->m_TypeObjet, g->m_ModeHelmert, g->m_ModeEchelle};
        for (std::size_t i = 0; i < 3 && i < geom.size(); ++i) v[i] = std::atoi(geom[i].c_str());
        g->m_TypeObjet = v[0];
        g->m_ModeHelmert = v[1];
        g->m_ModeEchelle = v[2];
    }
    const CStringArray fichiers = litCle("FILES");
    auto valeur = [&](std::size_t i) { return i < fichiers.size() ? fichiers[i] : CString(); };
    if (flags & 2) {
        if (m_DialPoints.m_FilePath.empty() && !valeur(0).empty()) {
            m_DialPoints.m_FilePath = valeur(0);
            if (!CDialTable::MemeTexte(CDialTable::Extension(valeur(0)), ".Points") ||
                m_DialPoints.OpenPoints(valeur(0).c_str(), 0) <= 0)
                m_DialPoints.OnOpenPoints();
            resultat |= 2;
        }
        if (m_DialPointsTh.m_FilePath.empty() && !valeur(2).empty()) {
            m_DialPointsTh.m_FilePath = valeur(2);
            if (CDialTable::MemeTexte(CDialTable::Extension(valeur(2)), ".Points"))
                m_DialPointsTh.OpenPoints(valeur(2).c_str(), 0);
            resultat |= 2;
        }
    }
    if ((flags & 4) && m_DialCarnet.m_FilePath.empty() && !valeur(1).empty()) {
        m_DialCarnet.m_FilePath = valeur(1);
        if (!CDialTable::MemeTexte(CDialTable::Extension(valeur(1)), ".Carnet") ||
            m_DialCarnet.OpenCarnet(valeur(1).c_str(), 0) <= 0)
            m_DialCarnet.OnAddOpenCarnet(0);
        resultat |= 4;
    }
    return resultat;
}

void CDialGeomesure::SaveChtData()
{
    if (chtdef.m_NomCht.empty()) return;
    chtdef.Setvar("$Geomesure", "FILES",
                  (m_DialPoints.m_FilePath + ";" + m_DialCarnet.m_FilePath + ";" + m_DialPointsTh.m_FilePath).c_str());
    if (!g_VAdudParams.m_Titre.empty()) chtdef.Setvar("$Geomesure", "TITLE", g_VAdudParams.m_Titre.c_str());
    CString param;
    g_VAdudParams.ToString(param);
    chtdef.Setvar("$Geomesure", "PARAM", param.c_str());
    chtdef.Setvar("$Geomesure", "DIALIMPEXP", "");
    if (FenetreGeom* g = FenetreGeom::Courante()) chtdef.Setvar("$Geomesure", "DIALGEOM", g->GetParamGeom().c_str());
}

// ------------------------------------------------------------- refresh

void CDialGeomesure::UpdateDialog(int flags)
{
    if (m_nFlags & 2) return;
    m_nFlags |= 2;
    if (flags & 4)
        for (CLinesBuf* t : {static_cast<CLinesBuf*>(m_DialPoints.m_pLinesPoints),
                             static_cast<CLinesBuf*>(m_DialPointsTh.m_pLinesPoints),
                             static_cast<CLinesBuf*>(m_DialCarnet.m_pLinesCarnet)})
            if (t && t->GetSize() > 0) {
                t->m_Flags |= 1;
                ++t->m_Compteur;
            }
    if (flags & 8) m_DialCarnet.m_pLinesCarnet->m_Flags |= 2;
    const int page = PageCourante();
    m_DialPoints.UpdateDialog((page == 0) | flags);
    m_DialCarnet.UpdateDialog((page == 1) | flags);
    m_DialCalculs.UpdateDialog((page == 2) | flags);
    m_DialPointsTh.UpdateDialog((page == 3) | flags);
    m_nFlags &= ~2u;
}

void CDialGeomesure::AppairePoints()
{
    CLinesPoints* a = m_DialPoints.m_pLinesPoints;
    CLinesPoints* b = m_DialPointsTh.m_pLinesPoints;
    if (!a || !b) return;
    for (auto [de, vers] : {std::pair{a, b}, std::pair{b, a}})
        for (int i = 0; i < de->GetSize(); ++i) {
            CLinePoint* p = de->At(static_cast<unsigned>(i));
            if (CLinePoint* q = vers->Find(p->m_Nom)) p->m_PtComp = q->m_Pt;
            else p->m_PtComp.setVide();
        }
}

void CDialGeomesure::OnNMClickTabGeomesure()
{
    if (ui::Menu* barre = menu()) {
        const ui::Menu::Item* points = barre->itemAt(1);
        if (points && points->popup)
            barre->setItemTextAt(1, PageCourante() == 3 ? "Points Th." : "Points");
    }
    m_DialPoints.m_nRefresh = -1;
    m_DialPointsTh.m_nRefresh = -1;
}

// ------------------------------------------------------------ commands

bool CDialGeomesure::onCommand(int id, unsigned code, HWND control)
{
    if (control == 0 && code <= 1) {
        switch (id) {
        case ID_PROJET_SAVEALL: OnProjetSaveall(); return true;
        case ID_OPEN_CHT: OnOpenCht(); return true;
        case ID_EXPLORE_CHT: OnExploreCht(); return true;
        case ID_REINIT_ALL: OnReinitAll(); return true;
        case ID_IMPORT_EXPORT: OnDialImportExport(); return true;
        case ID_OPEN_TAVIKPAD: OnOpenTavikpad(); return true;
        case ID_PRINT_HTML: OnPrintHtml(); return true;
        case ID_PRINT_PRETTY_HTML: OnPrintPrettyHtml(); return true;
        case ID_PROJET_QUITTER: OnProjetQuitter(); return true;
        case ID_FILTRE_A_CALCULER: OnFiltrePointsACalculer(); return true;
        case ID_FILTRE_DERNIER_CALCUL: OnFiltreDernierCalcul(); return true;
        case ID_CALCULS_PREPARATION: OnCalculsAddPtnameFromCarnet(); return true;
        case ID_CALCULS_RAYONNES: OnCalculsPtsRayonnes(); return true;
        case ID_CALCULS_G0: OnCalculsGisOrigines(); return true;
        case ID_CALCULS_Z0: OnCalculsAltLibres(); return true;
        case ID_FUNC_REINIT_CALCUL: OnFuncReinitCalcul(); return true;
        case ID_FUNC_DESSIN: OnFuncDessinAutoCAD(); return true;
        case ID_FUNC_GEOMETRIE: OnFuncOpenGeometrie(); return true;
        case ID_FUNC_REPERE: OnFuncOpenRepere(); return true;
        case ID_FUNC_GPS: OnFuncOpenTopoGps(); return true;
        case ID_CALCULS_PARAMETRES: OnProjetGlobalParam(); return true;
        case ID_EXPORT_DXF: OnExportDXF(); return true;
        case ID_FUNC_PROJECTION: OnFuncChangeProjection(); return true;
        // The menu items run what the computations page's buttons run.
        case ID_CALCULS_APPROCHES: m_DialCalculs.OnApproches(); return true;
        case ID_CALCULS_BLOC: m_DialCalculs.OnBloc(); return true;
        case ID_MENU_AIDE: OnHelpInfo(); return true;
        case ID_ABOUT: OnAbout(); return true;
        default: break;
        }
        CDialPoints* p = GetCurDialPoints(1);
        switch (id) {
        case ID_POINTS_OUVRIR: p->OnOpenPoints(); return true;
        case ID_POINTS_CLORE: p->OnClosePoints(); return true;
        case ID_POINTS_AJOUTER: p->OnAddOtherPoints(); return true;
        case ID_POINTS_COMPLETER: p->OnSynchroPoints(); return true;
        case ID_POINTS_SAUVER: p->OnSavePoints(); return true;
        case ID_POINTS_SAUVER_SOUS: p->OnSaveAsPoints(); return true;
        case ID_POINTS_TABLE_SOUS: p->OnSaveTableAs(); return true;
        case ID_POINTS_EDIT: p->OnEditPoints(); return true;
        case ID_CARNET_OUVRIR: m_DialCarnet.OnOpenCarnet(); return true;
        case ID_CARNET_CLORE: m_DialCarnet.OnCloseCarnet(); return true;
        case ID_CARNET_AJOUTER: m_DialCarnet.OnAddOtherCarnet(); return true;
        case ID_CARNET_SYNCHRO: m_DialCarnet.OnSynchroCarnet(); return true;
        case ID_CARNET_SAUVER: m_DialCarnet.OnSaveCarnet(); return true;
        case ID_CARNET_SAUVER_SOUS: m_DialCarnet.OnSaveAsCarnet(); return true;
        case ID_CARNET_TABLE_SOUS: m_DialCarnet.OnSaveTableAs(); return true;
        case ID_CARNET_EDIT: m_DialCarnet.OnEditCarnet(); return true;
        case ID_CARNET_HMIRES: m_DialCarnet.OnMajHmires(); return true;
        case ID_CARNET_DERIVE: m_DialCarnet.OnCorrDerive(); return true;
        case ID_CARNET_ANNULER_DERIVE: m_DialCarnet.OnCancelCorrDerive(); return true;
        default: break;
        }
    }
    return Dialog::onCommand(id, code, control);
}

void CDialGeomesure::OnNonDisponible()
{
    mMessageBox(sys::MB_OK | sys::MB_ICONINFORMATION, "Geomesure", "Cette fonction n'est pas disponible dans cette version.");
}

void CDialGeomesure::OnProjetSaveall()
{
    m_DialCarnet.SaveCarnet(nullptr, 1);
    m_DialPoints.SavePoints(nullptr, 1);
    m_DialPointsTh.SavePoints(nullptr, 1);
}

void CDialGeomesure::OnExploreCht()
{
    if (chtdef.m_NomCht.size() < 4) return;
    sys::startProcess({"explorer", DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")});
}

void CDialGeomesure::OnFichierCourant()
{
    const int page = PageCourante();
    const CString fichier = page == 0 ? m_DialPoints.m_FilePath
                            : page == 1 ? m_DialCarnet.m_FilePath
                            : page == 3 ? m_DialPointsTh.m_FilePath
                                        : CString();
    const CString dossier = fichier.empty() ? CString() : CString(DOS::GetPName(fichier.c_str(), "UR"));
    sys::startProcess({"explorer", dossier});
}

void CDialGeomesure::OnReinitAll()
{
    if (mMessageBox(sys::MB_YESNO | sys::MB_ICONQUESTION, "Geomesure",
                    "Etes-vous sûr de vouloir tout vider?\r\n(Pts,Car,Pts Th., réinitialiser params calcul et affichage)") !=
        sys::IDYES)
        return;
    m_DialPoints.Initialise();
    m_DialPointsTh.Initialise();
    m_DialCarnet.Initialise();
    m_DialCalculs.Initialise();
    g_VAdudParams.SetDefaultValues();
    for (CDialTable* p : std::initializer_list<CDialTable*>{&m_DialPoints, &m_DialCarnet, &m_DialPointsTh}) {
        p->m_DefAffichage.ConfigLoad(p->m_DefAffichage.m_Famille.c_str(), p == &m_DialPointsTh ? "DEFAULT_TH" : "DEFAULT");
        if (p->Liste().isWindow()) p->m_DefAffichage.ListColumnsFromASCII(&p->Liste());
    }
    CStringArray projection;
    if (chtdef.m_NomCht.size() >= 4 && chtdef.Getvar("$GESULME", "PROJECTION", 3, projection) > 0 &&
        projection.size() > 2 && !projection[2].empty())
        g_VAdudParams.m_Projection = projection[2];
    UpdateDialog(1);
}

void CDialGeomesure::OnDialImportExport()
{
    g_DialExportTopo.m_Flags &= 1;
    g_DialExportTopo.m_pOwner = this;
    g_DialExportTopo.DoModal();
}

void CDialGeomesure::OnOpenTavikpad() { mprintf("$G$"); }

void CDialGeomesure::imprime(bool jolie)
{
    CDialTable* page = nullptr;
    switch (PageCourante()) {
    case 0: page = &m_DialPoints; break;
    case 1: page = &m_DialCarnet; break;
    case 3: page = &m_DialPointsTh; break;
    default: return;  // the computations page has no list yet
    }
    int lignes = std::atoi(page->m_DefAffichage.m_LignesPage.c_str());
    CString texte;
    if (!jolie) {
        page->Liste().PrintToHtml(nullptr, lignes, texte, 0);
        return;
    }
    if (lignes == 38) lignes = 32;
    else if (lignes == 55) lignes = 47;
    page->Liste().PrintToPrettyHtml(nullptr, lignes, texte, 0);
}

void CDialGeomesure::OnProjetQuitter()
{
    if (m_DialCarnet.SaveCarnet(nullptr, 3) < 0 || m_DialPoints.SavePoints(nullptr, 3) < 0 ||
        m_DialPointsTh.SavePoints(nullptr, 3) < 0)
        return;
    if (isModal()) endDialog(ui::IDOK);
    else destroy();
}

void CDialGeomesure::OnClose()
{
    const bool annule = m_DialCarnet.SaveCarnet(nullptr, 3) < 0 || m_DialPoints.SavePoints(nullptr, 3) < 0 ||
                        m_DialPointsTh.SavePoints(nullptr, 3) < 0;
    if (!annule && isWindow()) {
        const ui::Rect r = screenRect();
        sys::RegKey cle;
        if (sys::RegKey::create(sys::RegRoot::CurrentUser, CleFenetreGeomesure(), cle) == sys::kErrorSuccess) {
            const std::int32_t v[4] = {r.left, r.top, r.right, r.bottom};
            // Sixteen bytes: a binary value (a double word holds four).
            cle.setValue("WindowRect", sys::kRegBinary, std::string_view(reinterpret_cast<const char*>(v), 16));
        }
    }
    if (isModal()) endDialog(ui::IDCANCEL);
    else if (isWindow()) destroy();
}

// -------------------------------------------------------------- filters

void CDialGeomesure::filtrer(int mode)
{
    int valeur = mode;
    if (mode == 1) {
        m_bFiltreACalculer = 0;
        m_bFiltreDernierCalcul = !m_bFiltreDernierCalcul;
        valeur = m_bFiltreDernierCalcul;
    } else if (mode == 3) {
        m_bFiltreDernierCalcul = 0;
        m_bFiltreACalculer = !m_bFiltreACalculer;
        valeur = m_bFiltreACalculer;
    }
    updateData(true);
    for (CDialTable* p : std::initializer_list<CDialTable*>{&m_DialPoints, &m_DialPointsTh, &m_DialCarnet}) {
        if (p->Liste().isWindow()) p->m_DefAffichage.ListColumnsToASCII(&p->Liste());
        p->m_DefAffichage.m_FiltreIntelligent = valeur * mode;
        if (p->Liste().isWindow()) p->m_DefAffichage.ListColumnsFromASCII(&p->Liste());
    }
    marquesFiltres();
    updateData(false);
    UpdateDialog(13);
}

void CDialGeomesure::marquesFiltres()
{
    if (ui::Menu* barre = menu()) {
        barre->checkItem(ID_FILTRE_A_CALCULER, m_bFiltreACalculer != 0);
        barre->checkItem(ID_FILTRE_DERNIER_CALCUL, m_bFiltreDernierCalcul != 0);
    }
}

// -------------------------------------------------------- computations

void CDialGeomesure::ReinitCalcul()
{
    if (mMessageBox(sys::MB_YESNO | sys::MB_ICONQUESTION, "Geomesure",
                    "Etes-vous sûr de vouloir remettre à zéro le calcul?\r\n(suppression des coordonnées non fixes et des G0)") !=
        sys::IDYES)
        return;
    CLinesPoints* pts = m_DialPoints.m_pLinesPoints;
    for (int i = 0; i < pts->GetSize(); ++i) {
        CLinePoint* p = pts->At(static_cast<unsigned>(i));
        CString v;
        const auto relit = [&](int code, double& c) {
            c = _RVIDE;
            if (p->GetValue(code, v) > 0 && !v.empty()) p->GetReal(code, c);
        };
        if (p->m_Type[0] == 'F') {
            relit(CODE("10"), p->m_Pt.x);
            relit(CODE("11"), p->m_Pt.y);
        } else {
            p->m_Pt.x = p->m_Pt.y = _RVIDE;
        }
        if (p->m_Type[1] == 'F') relit(CODE("12"), p->m_Pt.z);
        else p->m_Pt.z = _RVIDE;
        for (int k = 0; k < 2; ++k)
            if (p->m_Type[k] == 'A' || p->m_Type[k] == 'C') p->m_Type[k] = 'I';
        for (int c : {CODE("10"), CODE("11"), CODE("12")}) p->SetValue(c, "");
    }
    CLinesCarnet* c = m_DialCarnet.m_pLinesCarnet;
    for (int i = 0; i < c->GetSize(); ++i) c->At(static_cast<unsigned>(i))->SetValue(CODE("13"), "");
    UpdateDialog(1);
}

void CDialGeomesure::OnCalculsAddPtnameFromCarnet()
{
    CFunctCalculs calcul(m_DialPoints.m_pLinesPoints, m_DialCarnet.m_pLinesCarnet);
    calcul.C_PrepareCalculs(-1);
    UpdateDialog(1);
}

void CDialGeomesure::OnCalculsPtsRayonnes()
{
    {
        CFunctCalculs calcul(m_DialPoints.m_pLinesPoints, m_DialCarnet.m_pLinesCarnet);
        calcul.C_Rayonnes();
    }
    UpdateDialog(13);
}

void CDialGeomesure::OnCalculsGisOrigines()
{
    m_DialCarnet.m_pLinesCarnet->InitLastCalcul(m_DialPoints.m_pLinesPoints);
    {
        CFunctCalculs calcul(m_DialPoints.m_pLinesPoints, m_DialCarnet.m_pLinesCarnet);
        calcul.C_G0(nullptr, 1);
    }
    UpdateDialog(13);
}

void CDialGeomesure::OnCalculsAltLibres()
{
    m_DialCarnet.m_pLinesCarnet->InitLastCalcul(m_DialPoints.m_pLinesPoints);
    {
        CFunctCalculs calcul(m_DialPoints.m_pLinesPoints, m_DialCarnet.m_pLinesCarnet);
        calcul.C_Z0(nullptr, 1);
    }
    UpdateDialog(13);
}

void CDialGeomesure::OnFuncDessinAutoCAD()
{
    if (!g_pVAdudAcad) return;
    CLinesPoints* pts = m_DialPoints.m_pLinesPoints;
    CLinesCarnet* car = m_DialCarnet.m_pLinesCarnet;
    progression::plage(200);
    CFichierDxf dxf("", 0);
    dxf.CalculeTailles(pts);
    const int n = pts->GetSize();
    for (int i = 0; i < n; ++i) {
        CLinePoint* p = pts->At(static_cast<unsigned>(i));
        progression::position(100 * i / n);
        if ((p->m_Flags & 1) || p->m_Pt.x == _RVIDE || p->m_Pt.y == _RVIDE) continue;
        double xyz[3] = {p->m_Pt.x, p->m_Pt.y, p->m_Pt.z};
        g_pVAdudAcad->DrawPt(xyz, p->m_Nom, p, 2 * dxf.m_Taille);
    }
    CString station;
    for (int i = 0; i < car->GetSize(); ++i) {
        CLineCarnet* l = car->At(static_cast<unsigned>(i));
        progression::position(100 * i / car->GetSize() + 100);
        if (l->m_Type[0] == 'S') station = l->m_Nom;
        if ((l->m_Flags & 1) || l->m_Type[0] != 'V') continue;
        CLinePoint* st = pts->Find(station.c_str());
        CLinePoint* vise = pts->Find(l->m_Nom);
        if (!st || !vise) continue;
        if (st->m_Pt.x == _RVIDE || st->m_Pt.y == _RVIDE || vise->m_Pt.x == _RVIDE || vise->m_Pt.y == _RVIDE) continue;
        double a[3] = {st->m_Pt.x, st->m_Pt.y, st->m_Pt.z}, b[3] = {vise->m_Pt.x, vise->m_Pt.y, vise->m_Pt.z};
        g_pVAdudAcad->DrawVisee(a, b, vise->IsStation(car, 0) < 0 ? 2 : 1);
    }
    progression::position(0);
}

void CDialGeomesure::OnProjetGlobalParam()
{
    VAdudParamsDlg d(this);
    if (d.doModal() != ui::IDOK) return;
    SaveChtData();
    UpdateDialog(13);
}

int CDialGeomesure::EcouteGps(int quality, double latitude, double longitude)
{
    if (quality != 1 && quality != 2) return 0;
    mprintf("\n$*$*$*$* A Exploiter : Lat=%.2f Long=%.2f ", latitude, longitude);
    return 1;
}

// ------------------------------------------------------------- dropping

void CDialGeomesure::OnDropFiles(WPARAM drop)
{
    std::vector<CString> fichiers;
    for (const std::string& f : ui::droppedFiles(drop)) fichiers.push_back(f);
    const int ajout = (ui::getKeyState(ui::VK_CONTROL) < 0 || ui::getKeyState(ui::VK_SHIFT) < 0) ? 1 : 0;
    ui::dragFinish(drop);
    OuvreFichiers(fichiers, ajout);
}

void CDialGeomesure::OuvreFichiers(const std::vector<CString>& files, int append)
{
    updateData(true);
    bool premierCarnet = true;
    for (const CString& f : files) {
        const CString ext = majuscules(CDialTable::Extension(f));
        const CString fin = majuscules(f.size() > 6 ? f.substr(f.size() - 6) : f);
        std::string debut;
        if (std::FILE* fp = sys::openFile(f, "rb")) {
            char tampon[50];
            debut.assign(tampon, std::fread(tampon, 1, sizeof tampon, fp));
            std::fclose(fp);
        }
        if (debut.size() < 5) return;
        if (debut.rfind("OPLDatabaseFile", 0) == 0) {
            if (ext == ".T") m_DialPoints.OpenPoints(f.c_str(), append | 0x10000);
            else m_DialCarnet.OpenCarnet(f.c_str(), append | 0x10000);
        } else if (ext == ".POINTS" || fin == "_T.COD") {
            GetCurDialPoints(1)->OpenPoints(f.c_str(), append);
        } else if (ext == ".CARNET" || fin == "_L.COD") {
            m_DialCarnet.OpenCarnet(f.c_str(), append);
        } else if (CDialPoints* p = GetCurDialPoints(0)) {
            p->OpenPoints(f.c_str(), append);
        } else {
            CString& courant = m_DialCarnet.m_FilePath;
            if (premierCarnet && !courant.empty()) {
                const CString nom = DOS::GetPName(courant.c_str(), "N");
                if (nom.size() < 5 || nom.substr(nom.size() - 5) != "Multi")
                    courant = CDialTable::SansExtension(courant) + "Multi" + CDialTable::Extension(courant);
            }
            premierCarnet = false;
            m_DialCarnet.OpenCarnet(f.c_str(), append);
        }
    }
    UpdateDialog(1);
}

// ------------------------------------------------------ help and hints

int CDialGeomesure::OnHelpInfo()
{
    const char* pages[] = {"DIAL_PointsTopo", "DIAL_Carnet", "DIAL_Calculs"};
    const int page = PageCourante();
    const std::string sujet = std::string("DIAL_GEOMESURE.htm#") + (page >= 0 && page < 3 ? pages[page] : "DIAL_Geomesure");
    return DOS::Aide("VEK", sujet.c_str(), 0);
}

void CDialGeomesure::OnAbout()
{
    CAboutDlg about;
    about.doModal();
}

bool CDialGeomesure::preTranslateMessage(sys::Msg& msg)
{
    if (msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_F1 &&
        (msg.hwnd == hwnd_ || ui::isDescendant(hwnd_, msg.hwnd))) {
        OnHelpInfo();
        return true;
    }
    // Escape does not close the window.
    if (msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_ESCAPE &&
        (msg.hwnd == hwnd_ || ui::isDescendant(hwnd_, msg.hwnd)))
        return true;
    return Dialog::preTranslateMessage(msg);
}

LRESULT CDialGeomesure::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_SETCURSOR) {
        const HWND sous = static_cast<HWND>(wParam);
        if (sous != hwnd_ && sous != m_DernierSurvol &&
            (CWnd(sous).id() > 0 || CWnd(CWnd(sous).parent()).id() > 0)) {
            if (text().size() < 2) {
                const std::string t = "Points : " + m_DialPoints.m_FilePath + " ;Carnet : " + m_DialCarnet.m_FilePath;
                SetTitle(t.c_str());
            }
            m_DernierSurvol = sous;
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}
