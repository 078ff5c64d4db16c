#include "tavikgen/office/PagesGesUlme.h"

#include <algorithm>

#include "platform/sys/window.h"
#include "platform/ui/Canvas.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GesUlme.h"

namespace {

using namespace ui;

DialogTemplate page(int id, const char* titre, std::vector<ControlSpec> controles)
{
    return dialogTemplate(id, titre, 260, 230, WS_CHILD | DS_CONTROL, std::move(controles));
}

bool parmi(int id, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

Hwnd ControleSousCurseur(Hwnd dialog, WPARAM wParam)
{
    const Hwnd sous = static_cast<Hwnd>(wParam);
    return sous && sous != dialog && isDescendant(dialog, sous) ? sous : 0;
}

int IdSurvole(Hwnd dialog, Hwnd control)
{
    const Hwnd parent = sys::getParent(control);
    if (parent && parent != dialog && sys::getDlgCtrlID(parent) > 0) return sys::getDlgCtrlID(parent);
    return sys::getDlgCtrlID(control);
}

int IdCouleur(Hwnd dialog, LPARAM lParam)
{
    Hwnd h = static_cast<Hwnd>(lParam);
    while (h && sys::getParent(h) && sys::getParent(h) != dialog) h = sys::getParent(h);
    return h ? sys::getDlgCtrlID(h) : 0;
}

CPageGesUlme::CPageGesUlme(int templateId, const char* title, std::vector<ui::ControlSpec> controls)
    : CDialog(page(templateId, title, std::move(controls)))
{
}

int CPageGesUlme::UpdateDialog(const char* affaire, int visible)
{
    m_AffaireVue = affaire ? affaire : "";
    m_Visible = visible;
    return 1;
}

int CPageGesUlme::UpdateDatabase()
{
    return 1;
}

int CPageGesUlme::ModifEnCoursOk()
{
    return 1;
}

int CPageGesUlme::Initialise()
{
    ++m_Initialisations;
    return 1;
}

bool CPageGesUlme::onInitDialog()
{
    CDialog::onInitDialog();
    Initialise();
    --m_Initialisations;
    return true;
}

bool CPageGesUlme::Ecrivable()
{
    return g_pConnGesUlme && g_pConnGesUlme->state() && (g_pConnGesUlme->mode() & db::adModeWrite);
}

void CPageGesUlme::Recharge(CString affaire)
{
    UpdateDialog(affaire.c_str(), 1);
}

LRESULT CPageGesUlme::Reaffiche(WPARAM wParam, LPARAM lParam, CString affaire)
{
    const LRESULT r = CDialog::windowProc(WM_SHOWWINDOW, wParam, lParam);
    Recharge(std::move(affaire));
    return r;
}

bool CPageGesUlme::SurvolAide(WPARAM wParam)
{
    const Hwnd sous = ControleSousCurseur(hwnd(), wParam);
    if (!sous) return false;
    if (sous != m_DernierSurvol && m_pDialGesUlme) {
        m_DernierSurvol = sous;
        m_pDialGesUlme->setText(AideSurvol(IdSurvole(hwnd(), sous)));
    }
    return true;
}

std::string CPageGesUlme::AideSurvol(int)
{
    return {};
}

LRESULT CPageGesUlme::Couleurs(WPARAM wParam, LPARAM lParam, std::initializer_list<int> jaunes,
                               std::initializer_list<int> bleus) const
{
    auto* dc = reinterpret_cast<Canvas*>(wParam);
    if (!dc) return 0;
    const int id = IdCouleur(hwnd(), lParam);
    if (parmi(id, jaunes)) {
        constexpr Color kJaune = rgb(255, 255, 128);
        dc->setBkColor(kJaune);
        static const Brush jaune{kJaune, false};
        return reinterpret_cast<LRESULT>(g_pBrushGesUlme ? g_pBrushGesUlme : &jaune);
    }
    if (parmi(id, bleus)) dc->setTextColor(rgb(0, 0, 255));
    return 0;
}
