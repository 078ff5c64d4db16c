#include "widgal/dbwidgets/CDialEditBox.h"

#include <cctype>

#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/ui/Controls.h"
#include "widgal/widgets/Ressources.h"

#ifdef CDIALEDITBOX_COPIE
#include "platform/sys/msgbox.h"
// A program that compiles the dialog into itself gives its template, and
// its help button shows the topic's text when no help file is given.
ui::DialogTemplate modeleEditBox();
#else
static ui::DialogTemplate modeleEditBox()
{
    return widgalTemplate(IDD_DIALEDITBOX);
}
#endif

CDialEditBox::CDialEditBox(CWnd* parent) : Dialog(modeleEditBox(), parent ? parent->hwnd() : 0)
{
    handleCommand(IDC_AIDE, ui::BN_CLICKED, [this] { OnAide(); });
}

int CDialEditBox::EditStringBox(CString& text, int maxChars, const char* title, int flags, const char* helpTopic,
                                const char* helpFile, CWnd* parent)
{
    CDialEditBox box(parent);
    box.m_strTitle = title ? title : "";
    box.m_strHelpTopic = helpTopic ? helpTopic : "";
    box.m_strHelpFile = helpFile ? helpFile : "";
    box.m_nMaxChars = maxChars;
    box.m_nFlags = flags;
    box.m_strText = text;
    if (box.DoModal() != ui::IDOK) return -1;
    text = box.m_strText;
    return static_cast<int>(text.size());
}

int EditStringBox(CString& text, int maxChars, const char* title, int flags, const char* helpTopic,
                  const char* helpFile, CWnd* parent)
{
    return CDialEditBox::EditStringBox(text, maxChars, title, flags, helpTopic, helpFile, parent);
}

void CDialEditBox::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxText(dx, (m_nFlags & 4) ? IDC_EDIT_LIGNES : IDC_EDIT_LIGNE, m_strText);
    ui::ddvMaxChars(dx, m_strText, 100000);
}

bool CDialEditBox::onInitDialog()
{
    const bool r = Dialog::onInitDialog();
    if (!m_strTitle.empty()) setText(m_strTitle);
    const CWnd field(item((m_nFlags & 4) ? IDC_EDIT_LIGNES : IDC_EDIT_LIGNE));
    const CWnd other(item((m_nFlags & 4) ? IDC_EDIT_LIGNE : IDC_EDIT_LIGNES));
    field.show(sys::SW_SHOW);
    other.show(sys::SW_HIDE);
    std::uint32_t add = 0;
    if (m_nFlags & 8) add |= ui::ES_UPPERCASE;
    if (m_nFlags & 16) add |= ui::ES_LOWERCASE;
    if (m_nFlags & 128) add |= ui::ES_AUTOHSCROLL;
    field.modifyStyle(0, add);
    if (m_nMaxChars) ui::Edit(item(IDC_EDIT_LIGNE)).limitText(m_nMaxChars);
    const int h = m_rcSize.bottom - m_rcSize.top, w = m_rcSize.right - m_rcSize.left;
    if (h > 10 && w > 10) {
        const RECT at = windowRect();
        move(RECT{at.left, at.top, at.left + h, at.top + w});
    }
    const RECT client = clientRect();
    OnSize(0, client.right, client.bottom);
    return r;
}

void CDialEditBox::OnSize(UINT, int cx, int cy)
{
    const CWnd ok(item(ui::IDOK));
    if (!ok.hwnd()) return;
    RECT r = ok.windowRect();
    const int okw = r.right - r.left, okh = r.bottom - r.top;
    ok.move(RECT{5, cy - okh, 5 + okw, cy});
    const CWnd aide(item(IDC_AIDE));
    if (!aide.hwnd()) return;
    r = aide.windowRect();
    aide.move(RECT{okw + 10, cy - (r.bottom - r.top), okw + 10 + (r.right - r.left), cy});
    const CWnd lines(item(IDC_EDIT_LIGNES));
    if (!lines.hwnd()) return;
    lines.move(RECT{5, 0, cx - 5, cy - 25});
    const CWnd line(item(IDC_EDIT_LIGNE));
    if (!line.hwnd()) return;
    r = line.windowRect();
    line.move(RECT{5, 0, cx - 5, r.bottom - r.top});
}

void CDialEditBox::OnAide()
{
#ifdef CDIALEDITBOX_COPIE
    if (m_strHelpFile.empty()) {
        sys::messageBox(hwnd(), m_strHelpTopic, m_strTitle, sys::MB_OK);
        return;
    }
#endif
    if (m_strHelpTopic.empty() || m_strHelpFile.empty()) return;
    CString topic = m_strHelpTopic;
    for (char& c : topic) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    DOS::Aide(m_strHelpFile.c_str(), topic.c_str(), 0);
}

LRESULT CDialEditBox::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = Dialog::windowProc(message, wParam, lParam);
    // The client area as it now is: the size the message carries is the window's.
    if (message == ui::WM_SIZE) {
        const RECT client = clientRect();
        OnSize(static_cast<UINT>(wParam), client.right, client.bottom);
    }
    return r;
}
