#include "widgal/chantier/CDialProjections.h"

#include <cstring>

#include "fundal/settings/settings.h"
#include "fundal/state/fVar.h"
#include "fundal/state/FundalSeg.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CMyFileDialog.h"
#include "widgal/widgets/Ressources.h"

namespace {

std::string rogne(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

CDialProjections::CDialProjections(CWnd* parent)
    : Dialog(widgalTemplate(IDD_DIALPROJECTIONS), parent ? parent->hwnd() : 0)
{
    handleCommand(IDC_APPLIQUER, ui::BN_CLICKED, [this] { OnBnClickedApply(); });
    handleCommand(IDC_CHEMIN_ORIGINE, ui::BN_CLICKED, [this] { OnBnClickedBPathFrom(); });
    handleCommand(IDC_CHEMIN_FINALE, ui::BN_CLICKED, [this] { OnBnClickedBPathTo(); });
}

CDialProjections::~CDialProjections() = default;

std::intptr_t CDialProjections::Choose(int mode)
{
    m_Mode = mode;
    return doModal();
}

void CDialProjections::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_PROJ_ORIGINE, m_ComboOrigine);
    ui::ddxControl(dx, IDC_PROJ_FINALE, m_ComboFinale);
    ui::ddxControl(dx, IDC_ALTI_ORIGINE, m_ComboAltiOrigine);
    ui::ddxControl(dx, IDC_ALTI_FINALE, m_ComboAltiFinale);
    ui::ddxCBString(dx, IDC_PROJ_ORIGINE, m_ProjOrigine);
    ui::ddxCBString(dx, IDC_PROJ_FINALE, m_ProjFinale);
    ui::ddxCBString(dx, IDC_ALTI_ORIGINE, m_AltiOrigine);
    ui::ddxCBString(dx, IDC_ALTI_FINALE, m_AltiFinale);
    ui::ddxText(dx, IDC_DELTAZ, m_DeltaZ);
}

bool CDialProjections::onInitDialog()
{
    ui::DataExchange attach(*this, false);
    ui::ddxControl(attach, IDC_PROJ_ORIGINE, m_ComboOrigine);
    ui::ddxControl(attach, IDC_PROJ_FINALE, m_ComboFinale);
    ui::ddxControl(attach, IDC_ALTI_ORIGINE, m_ComboAltiOrigine);
    ui::ddxControl(attach, IDC_ALTI_FINALE, m_ComboAltiFinale);
    if (m_ProjOrigine.empty()) m_ProjOrigine = chtdef.m_Projection.empty() && pvg ? pvg->ProjDefaut : chtdef.m_Projection;
    Cchantier::UpdateComboProjection(m_ProjOrigine.empty() ? "*" : m_ProjOrigine.c_str(), &m_ComboOrigine);
    Cchantier::UpdateComboProjection("*", &m_ComboFinale);
    m_ComboAltiOrigine.setDroppedWidth(250);
    m_ComboAltiFinale.setDroppedWidth(250);
    m_ComboAltiOrigine.AddString(" ");
    m_ComboAltiOrigine.AddString("$Hauteur Ellipsoide");
    char keys[4000] = "";
    int n = gets_ini("projections", "ALTITUDES", "LR", nullptr, keys, sizeof keys);
    if (n < 2) n = gets_ini("projections", "ALTITUDES", "PLR", nullptr, keys, sizeof keys);
    bool any = false;
    if (n >= 2) {
        const std::string list = keys;
        std::size_t from = 0;
        while (from < list.size()) {
            const std::size_t semi = list.find(';', from);
            const std::string key = list.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
            if (!key.empty()) {
                char value[600] = "";
                if (gets_ini("projections", "ALTITUDES", "LR", key.c_str(), value, sizeof value) > 0 && *value) {
                    m_ComboAltiOrigine.AddString((key + "=" + value).c_str());
                    any = true;
                }
            }
            if (semi == std::string::npos) break;
            from = semi + 1;
        }
    }
    if (!any && n < 2) {
        m_ComboAltiOrigine.AddString("Altitudes NGF(RAF2009) =RAF09.MNT");
        m_ComboAltiOrigine.AddString("Altitudes ED50(EGM08)  =EGM08fr.MNT");
        m_ComboAltiOrigine.AddString("Altitudes ED50(EGM96) =egm96fr.MNT");
    }
    for (int i = 0; i < m_ComboAltiOrigine.GetCount(); ++i) {
        std::string t;
        m_ComboAltiOrigine.GetLBText(i, t);
        m_ComboAltiFinale.AddString(t.c_str());
    }
    for (const int id : {IDC_PROJ_ORIGINE, IDC_ALTI_ORIGINE}) CWnd(item(id)).enable(m_Mode & 1);
    for (const int id : {IDC_PROJ_FINALE, IDC_ALTI_FINALE, IDC_DELTAZ}) CWnd(item(id)).enable(m_Mode & 2);
    if (!m_TitreDial.empty()) setText(m_TitreDial);
    if (!m_TexteOK.empty()) setItemText(IDC_APPLIQUER, m_TexteOK);
    updateData(false);
    return true;
}

AltiConvert* CDialProjections::Grille(const CString& text)
{
    const std::string t = rogne(text);
    if (t.empty() || t[0] == '$') return nullptr;
    const std::size_t eq = t.find('=');
    const std::string file = rogne(eq == std::string::npos ? t : t.substr(eq + 1));
    AltiConvert* grid = file.empty() ? nullptr : AltiConvert::FindAltiConvert(file.c_str(), 1);
    if (!grid || grid->LoadGRID() == 0) {
        m_Erreurs += "Grille : '" + file + "' Introuvable\n";
        return nullptr;
    }
    return grid;
}

void CDialProjections::OnBnClickedApply()
{
    if (!updateData(true)) return;
    m_pProjOrigine = CtesProj::GetProjection(m_ProjOrigine.c_str());
    m_pProjFinale = CtesProj::GetProjection(m_ProjFinale.c_str());
    m_Erreurs.clear();
    m_pAltiOrigine = Grille(m_AltiOrigine);
    m_pAltiFinale = Grille(m_AltiFinale);
    endDialog(ui::IDOK);
}

void CDialProjections::OnBnClickedBPathFrom()
{
    OnBnClickedBPath(IDC_ALTI_ORIGINE);
}

void CDialProjections::OnBnClickedBPathTo()
{
    OnBnClickedBPath(IDC_ALTI_FINALE);
}

void CDialProjections::OnBnClickedBPath(int control)
{
    char reference[300] = "";
    tavik_32(nullptr, reference);
    const std::string start = std::string(reference) + "INI\\*.MNT";
    CMyFileDialog dlg(1, "MNT", start.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Grilles MNT (*.MNT;*.GRA)|*.MNT;*.GRA|Tous (*.*)|*.*||", this);
    if (dlg.DoModal() == ui::IDOK) setItemText(control, dlg.GetPathName());
}

int CDialProjections::Transform(const double* in, double* out)
{
    if (!in || !out || !m_pProjOrigine || !m_pProjFinale || !m_pProjOrigine->m_pEllipsoide) return 0;
    double z = in[2];
    const double xy[3] = {in[0], in[1], in[2]};
    if (!m_pProjOrigine->XyToGeo(xy, m_Geo)) return 0;
    m_pProjOrigine->m_pEllipsoide->DatumShift(m_Geo, m_pProjFinale->m_pEllipsoide);
    if (m_pAltiOrigine != m_pAltiFinale) {
        if (m_pAltiOrigine) z = m_pAltiOrigine->Convert(z, m_Geo, 1);
        if (m_pAltiFinale) z = m_pAltiFinale->Convert(z, m_Geo, 0);
    }
    m_Geo[2] = z;
    if (m_pProjOrigine == m_pProjFinale) {
        out[0] = in[0];
        out[1] = in[1];
    } else {
        double plane[3] = {0, 0, z};
        if (!m_pProjFinale->GeoToXy(m_Geo, plane)) return 0;
        out[0] = plane[0];
        out[1] = plane[1];
    }
    out[2] = z + m_DeltaZ;
    return 1;
}
