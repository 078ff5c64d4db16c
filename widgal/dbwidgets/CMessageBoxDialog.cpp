#include "widgal/dbwidgets/CMessageBoxDialog.h"

#include <algorithm>
#include <cstdio>

#include "fundal/settings/settings.h"
#include "platform/sys/env.h"
#include "platform/sys/screen.h"
#include "platform/ui/Controls.h"
#include "platform/sys/registry.h"
#include "widgal/db/CWidgalApp.h"
#include "widgal/widgets/Ressources.h"

namespace {

constexpr unsigned kIdiHand = 32513, kIdiQuestion = 32514, kIdiExclamation = 32515, kIdiAsterisk = 32516;

// The program's name: the title of untitled boxes and the profile's name.
std::string nomProgramme()
{
    std::string p = sys::programPath();
    const std::size_t slash = p.find_last_of("/\\");
    if (slash != std::string::npos) p = p.substr(slash + 1);
    const std::size_t dot = p.rfind('.');
    if (dot != std::string::npos && dot > 0) p = p.substr(0, dot);
    return p.empty() ? "Tavik" : p;
}

}  // namespace

CMessageBoxDialog::CMessageBoxDialog(CWnd* parent, const char* message, const char* title, unsigned style,
                                     unsigned helpId)
    : Dialog(widgalTemplate(IDD_MESSAGEBOX), parent ? parent->hwnd() : 0), m_Style(style), m_AideId(helpId)
{
    SetMessage(message);
    SetTitle(title);
}

CMessageBoxDialog::CMessageBoxDialog(CWnd* parent, unsigned messageId, unsigned titleId, unsigned style,
                                     unsigned helpId)
    : Dialog(widgalTemplate(IDD_MESSAGEBOX), parent ? parent->hwnd() : 0), m_Style(style), m_AideId(helpId)
{
    SetMessage(messageId);
    SetTitle(titleId);
}

CMessageBoxDialog::~CMessageBoxDialog() = default;

void CMessageBoxDialog::SetMessage(unsigned id)
{
    m_Message = widgalString(id);
}

void CMessageBoxDialog::SetTitle(const char* text)
{
    m_Titre = text && *text ? text : nomProgramme();
}

void CMessageBoxDialog::SetTitle(unsigned id)
{
    m_Titre = id ? widgalString(id) : nomProgramme();
}

// ---------------------------------------------------------- remembered answers

std::string CMessageBoxDialog::RegistryPath()
{
    return std::string(g_RegTAVIK_32) + "\\" + nomProgramme() + "\\MessageBoxes";
}

CString CMessageBoxDialog::GenerateRegistryKey() const
{
    if (m_AideId) return std::to_string(m_AideId);
    // FNV-1a over every byte: the weighted sum of the characters gave one
    // name to messages that differ in their first character.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : m_Message) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char name[24];
    std::snprintf(name, sizeof name, "Msg%016llx", static_cast<unsigned long long>(h));
    return name;
}

void CMessageBoxDialog::ResetMessageBoxes()
{
    sys::RegKey root;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, "", root) == sys::kErrorSuccess) root.deleteTree(RegistryPath());
}

std::intptr_t CMessageBoxDialog::DoModal()
{
    if (m_Style & (MB_NEPLUSAFFICHER | MB_NEPLUSDEMANDER)) {
        const CString name = m_NomValeur.empty() ? GenerateRegistryKey() : m_NomValeur;
        sys::RegKey key;
        std::uint32_t v = 0;
        if (sys::RegKey::open(sys::RegRoot::CurrentUser, RegistryPath(), key) == sys::kErrorSuccess &&
            key.getDword(name, v) == sys::kErrorSuccess && static_cast<std::int32_t>(v) != -1)
            return static_cast<std::int32_t>(v);
    }
    return Dialog::doModal();
}

void CMessageBoxDialog::EndDialog(int result)
{
    if ((m_Style & (MB_NEPLUSAFFICHER | MB_NEPLUSDEMANDER)) && m_CheckBox &&
        ui::Button(m_CheckBox).check() == ui::BST_CHECKED) {
        const CString name = m_NomValeur.empty() ? GenerateRegistryKey() : m_NomValeur;
        sys::RegKey key;
        if (sys::RegKey::create(sys::RegRoot::CurrentUser, RegistryPath(), key) == sys::kErrorSuccess)
            key.setDword(name, static_cast<std::uint32_t>(result));
    }
    if (m_IdTimer) killTimer(m_IdTimer);
    m_IdTimer = 0;
    endDialog(result);
}

// ---------------------------------------------------------- building

void CMessageBoxDialog::AddButton(int id, unsigned textId, bool isDefault, bool isEscape)
{
    m_Boutons.push_back({id, textId});
    if (isDefault) m_BoutonDefaut = id;
    if (isEscape) m_BoutonEchap = id;
}

void CMessageBoxDialog::ParseStyle()
{
    m_Boutons.clear();
    m_BoutonDefaut = m_BoutonEchap = -1;
    const bool ouiTous = m_Style & MB_OUIPOURTOUS, nonTous = m_Style & MB_NONPOURTOUS;
    unsigned set = m_Style & 0xF;
    if (set > 9) set = 0;
    switch (set) {
    case 0: AddButton(1, 32788, true, true); break;
    case 1:
        AddButton(1, 32788, true, false);
        AddButton(2, 32791, false, true);
        break;
    case 2:
        AddButton(3, 32792, true, false);
        AddButton(4, 32793, false, false);
        AddButton(5, 32794, false, false);
        break;
    case 3:
    case 4:
        AddButton(6, 32789, true, false);
        if (ouiTous) AddButton(IDOUIPOURTOUS, 32780, false, false);
        AddButton(7, 32790, false, false);
        if (nonTous) AddButton(IDNONPOURTOUS, 32781, false, false);
        if (set == 3) AddButton(2, 32791, false, true);
        break;
    case 5:
        AddButton(4, 32793, true, false);
        AddButton(2, 32791, false, true);
        break;
    case 6:
        AddButton(2, 32791, true, true);
        AddButton(10, 32793, false, false);
        AddButton(11, 32782, false, false);
        break;
    case 7:
        AddButton(11, 32782, true, false);
        AddButton(3, 32792, false, false);
        break;
    case 8:
        AddButton(IDPASSER, 32783, true, false);
        AddButton(IDPASSERTOUT, 32784, false, false);
        AddButton(2, 32791, false, true);
        break;
    case 9:
        AddButton(5, 32794, true, false);
        AddButton(IDIGNORERTOUT, 32795, false, false);
        AddButton(2, 32791, false, true);
        break;
    default: break;
    }
    if (m_Style & MB_HELP) AddButton(9, 32785, false, false);
    const unsigned def = m_Style & 0xF00;
    if (def) {
        const std::size_t n = def >= 0x100 && def <= 0x500 ? def / 0x100 : 0;
        if (n < m_Boutons.size()) m_BoutonDefaut = m_Boutons[n].id;
        else if (def > 0x500) m_BoutonDefaut = m_Boutons.front().id;
    }
    if (!m_Icone) {
        switch (m_Style & 0xF0) {
        case 0x10: m_Icone = kIdiHand; break;
        case 0x20: m_Icone = kIdiQuestion; break;
        case 0x30: m_Icone = kIdiExclamation; break;
        case 0x40: m_Icone = kIdiAsterisk; break;
        default: break;
        }
    }
}

int CMessageBoxDialog::XDialogUnitToPixel(int x)
{
    if (!m_Dlu.cx) {
        const RECT r = ui::mapDialogRect(RECT{0, 0, 1000, 1000});
        m_Dlu = {r.right - r.left, r.bottom - r.top};
    }
    return x * m_Dlu.cx / 1000;
}

int CMessageBoxDialog::YDialogUnitToPixel(int y)
{
    XDialogUnitToPixel(0);
    return y * m_Dlu.cy / 1000;
}

void CMessageBoxDialog::CreateMessageControl()
{
    int width = ui::getSystemMetrics(ui::SM_CXSCREEN) / 2 + 100 - 2 * XDialogUnitToPixel(8);
    if (m_Icone) width -= m_IconSize.cx;
    ui::Canvas measure;
    RECT r{0, 0, width, 0};
    measure.drawText(m_Message, r, ui::DT_CALCRECT | ui::DT_WORDBREAK | ui::DT_NOPREFIX);
    m_MessageSize = {r.right - r.left, r.bottom - r.top};
    std::uint32_t style = ui::SS_LEFT | ui::SS_NOPREFIX;
    if (m_Style & 0x80000) style = ui::SS_RIGHT | ui::SS_NOPREFIX;
    m_MessageControl = addControlPixels(ui::kStaticClass, m_Message, ui::WS_CHILD | ui::WS_VISIBLE | style,
                                        RECT{0, 0, m_MessageSize.cx, m_MessageSize.cy}, -1,
                                        (m_Style & 0x100000) ? 0x2000u : 0u);
}

void CMessageBoxDialog::CreateCheckboxControl()
{
    if (!(m_Style & (MB_NEPLUSAFFICHER | MB_NEPLUSDEMANDER))) return;
    const char* caption = widgalString((m_Style & MB_NEPLUSAFFICHER) ? 32786 : 32787);
    const ui::Size t = ui::textExtent(caption);
    m_CheckSize = {t.cx + XDialogUnitToPixel(14), t.cy};
    m_CheckBox = addControlPixels(ui::kButtonClass, caption,
                                  ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_AUTOCHECKBOX,
                                  RECT{0, 0, m_CheckSize.cx, m_CheckSize.cy}, IDC_NEPLUS);
    ui::Button(m_CheckBox).setCheck(ui::BST_CHECKED);
}

void CMessageBoxDialog::CreateButtonControls()
{
    m_ButtonSize = {XDialogUnitToPixel(40), YDialogUnitToPixel(14)};
    for (const tagMSGBOXBTN& b : m_Boutons) {
        std::string caption = widgalString(b.texteId);
        if (m_Delai > 0) caption = caption + " = " + std::to_string(m_Delai);
        const ui::Size t = ui::textExtent(caption);
        m_ButtonSize.cx = std::max(m_ButtonSize.cx, t.cx);
        m_ButtonSize.cy = std::max(m_ButtonSize.cy, t.cy);
    }
    m_ButtonSize.cx += 2 * XDialogUnitToPixel(4);
    m_ButtonSize.cy += 2 * YDialogUnitToPixel(1);
    for (const tagMSGBOXBTN& b : m_Boutons)
        addControlPixels(ui::kButtonClass, widgalString(b.texteId),
                         ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_PUSHBUTTON,
                         RECT{0, 0, m_ButtonSize.cx, m_ButtonSize.cy}, b.id);
}

void CMessageBoxDialog::DefineLayout()
{
    const int x8 = XDialogUnitToPixel(8), y8 = YDialogUnitToPixel(8), x4 = XDialogUnitToPixel(4),
              y4 = YDialogUnitToPixel(4);
    int w = 2 * x8, h = 2 * y8, left = x8;
    if (m_Icone) {
        if (m_IconControl) CWnd(m_IconControl).move(RECT{x8, y8, x8 + m_IconSize.cx, y8 + m_IconSize.cy});
        w += x8 + m_IconSize.cx;
        h += y8 + m_IconSize.cy;
        left += x8 + m_IconSize.cx;
    }
    w += x8 + m_MessageSize.cx;
    h = std::max(h, m_MessageSize.cy + y4 + 2 * y8);
    CWnd(m_MessageControl).move(RECT{left, y8, left + m_MessageSize.cx, y8 + m_MessageSize.cy});
    if (m_CheckBox) {
        const int top = y8 + m_MessageSize.cy + y4 + y8;
        CWnd(m_CheckBox).move(RECT{left, top, left + m_CheckSize.cx, top + m_CheckSize.cy});
        w = std::max(w, left + m_CheckSize.cx + x8);
        h = std::max(h, top + m_CheckSize.cy + y8);
    }
    const int n = static_cast<int>(m_Boutons.size());
    const int total = n * m_ButtonSize.cx + (n - 1) * x4;
    w = std::max(w, total + 2 * x8);
    int x = (m_Style & MB_BOUTONSADROITE) ? w - x8 - total : (w - total) / 2;
    for (const tagMSGBOXBTN& b : m_Boutons) {
        if (const HWND bh = item(b.id)) CWnd(bh).move(RECT{x, h, x + m_ButtonSize.cx, h + m_ButtonSize.cy});
        x += m_ButtonSize.cx + x4;
    }
    const RECT frame = ui::frameOf(hwnd_);
    const int ww = w + frame.left + frame.right, wh = h + m_ButtonSize.cy + y8 + frame.top + frame.bottom;
    const ui::Rect screen = sys::virtualScreen();
    const int sx = screen.left + (screen.right - screen.left - ww) / 2, sy = screen.top + (screen.bottom - screen.top - wh) / 2;
    move(RECT{sx, sy, sx + ww, sy + wh});
}

bool CMessageBoxDialog::onInitDialog()
{
    Dialog::onInitDialog();
    setText(m_Titre);
    ParseStyle();
    if (m_Icone) {
        m_IconSize = {ui::getSystemMetrics(ui::SM_CXICON), ui::getSystemMetrics(ui::SM_CYICON)};
        m_IconControl = addControlPixels(ui::kStaticClass, std::to_string(m_Icone),
                                         ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_DISABLED | ui::SS_ICON,
                                         RECT{0, 0, m_IconSize.cx, m_IconSize.cy}, -1);
    }
    CreateMessageControl();
    CreateCheckboxControl();
    CreateButtonControls();
    DefineLayout();
    if (m_Style & 0x1000) modifyStyle(0, ui::DS_SYSMODAL);
    if (m_Style & 0x10000) sys::setForegroundWindow(hwnd_);
    if (m_Style & 0x40000) ui::setExStyle(hwnd_, ui::getExStyle(hwnd_) | ui::WS_EX_TOPMOST);
    if (m_Delai > 0) {
        if (m_DelaiBloque) EnableAll(false);
        m_IdTimer = setTimer(kMessageBoxTimer, 1000);
    }
    if (m_BoutonDefaut != -1) {
        if (const HWND b = item(m_BoutonDefaut)) {
            ui::Button(b).setButtonStyle(ui::BS_DEFPUSHBUTTON);
            setDefId(m_BoutonDefaut);
            sys::setFocus(b);
        }
    }
    return false;
}

void CMessageBoxDialog::EnableAll(bool on)
{
    for (const tagMSGBOXBTN& b : m_Boutons)
        if (const HWND h = item(b.id)) CWnd(h).enable(on);
    if (m_CheckBox) CWnd(m_CheckBox).enable(on);
}

// ---------------------------------------------------------- running

void CMessageBoxDialog::OnTimer()
{
    --m_Delai;
    if (m_Delai <= 0) {
        killTimer(m_IdTimer);
        m_IdTimer = 0;
        if (m_DelaiBloque) EnableAll(true);
        else {
            EndDialog(m_BoutonDefaut);
            return;
        }
    }
    for (const tagMSGBOXBTN& b : m_Boutons) {
        if (b.id != m_BoutonDefaut) continue;
        std::string caption = widgalString(b.texteId);
        if (m_Delai > 0) caption += " = " + std::to_string(m_Delai);
        if (const HWND h = item(b.id)) CWnd(h).setText(caption);
    }
}

bool CMessageBoxDialog::preTranslateMessage(sys::Msg& msg)
{
    if (msg.message != ui::WM_KEYDOWN) return Dialog::preTranslateMessage(msg);
    if (Countdown() && m_DelaiBloque) return true;
    const unsigned vk = static_cast<unsigned>(msg.wParam);
    if (vk == ui::VK_RETURN) {
        const HWND focus = sys::getFocus();
        for (const tagMSGBOXBTN& b : m_Boutons)
            if (focus && focus == item(b.id)) m_BoutonDefaut = b.id;
        EndDialog(m_BoutonDefaut);
        return true;
    }
    if (vk == ui::VK_ESCAPE || vk == ui::VK_CANCEL) {
        if (m_BoutonEchap != -1) EndDialog(m_BoutonEchap);
        return true;
    }
    return Dialog::preTranslateMessage(msg);
}

bool CMessageBoxDialog::onCommand(int id, unsigned code, HWND control)
{
    if (code != ui::BN_CLICKED) return Dialog::onCommand(id, code, control);
    if (id == 9 && (m_Style & MB_HELP)) {
        WinHelpA(hwnd_, "", HELP_CONTEXT, m_AideId);
        return true;
    }
    if (id == IDC_NEPLUS || id == -1 || id == 0xFFFF) return true;
    if (id == ui::IDCANCEL && !control) {
        // The dialog manager's Escape or close: only the escape button answers.
        if (!(Countdown() && m_DelaiBloque) && m_BoutonEchap != -1) EndDialog(m_BoutonEchap);
        return true;
    }
    EndDialog(id);
    return true;
}

LRESULT CMessageBoxDialog::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_TIMER && wParam == kMessageBoxTimer) {
        OnTimer();
        return 0;
    }
    if (message == ui::WM_CLOSE) {
        if (!(Countdown() && m_DelaiBloque) && m_BoutonEchap != -1) EndDialog(m_BoutonEchap);
        return 0;
    }
    return Dialog::windowProc(message, wParam, lParam);
}

int MyAfxMessageBox(const char* text, unsigned style, unsigned helpId)
{
    CMessageBoxDialog box(nullptr, text, text, style, helpId);
    return static_cast<int>(box.DoModal());
}
