/*
 * Builds the text window's two bars from plain child windows. The toolbar hands its clicks and the
 * mouse's passage over a button to the frame as messages, and runs no command itself. The status
 * bar finds its panes by control id, and Disposition places them from the bar's width at the
 * moment of the call.
 */
#include "tools/tavikpad/Cadre.h"

#include "platform/ui/Controls.h"

namespace tavikpad {

namespace {

// Pane i has the control id kPaneBase + i (the third is 0xE812); creation, layout and text access
// all count on it.
constexpr int kPaneBase = 0xE810;

}  // namespace

bool CToolBar::Create(ui::Hwnd frame, const std::vector<tavikpad::Bouton>& boutons)
{
    if (!create(ui::kWindowClass, "", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{0, 0, 800, Hauteur()}, frame, 0xE800))
        return false;
    // x is the left edge of the next button: a text 40 wide at x = 2 gives a button of 52 and the
    // next one at 55.
    int x = 2;
    for (const tavikpad::Bouton& b : boutons) {
        if (!b.id) {
            x += 8;
            continue;
        }
        const int w = ui::textWidth(b.texte) + 12;
        if (!ui::createWindow(ui::kButtonClass, b.texte, ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_PUSHBUTTON,
                              ui::Rect{x, 2, x + w, Hauteur() - 2}, hwnd(), b.id))
            return false;
        x += w + 1;
    }
    return true;
}

bool CToolBar::onCommand(int id, unsigned code, ui::Hwnd)
{
    if (code != ui::BN_CLICKED) return false;
    // Posted, not sent: the button's click handling ends before the frame acts on the command.
    sys::postMessage(parent(), ui::WM_COMMAND, static_cast<ui::WParam>(id), 0);
    return true;
}

ui::LResult CToolBar::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    // A button under the mouse shows its command's text in the status bar.
    if (message == ui::WM_SETCURSOR) {
        const int id = sys::getDlgCtrlID(static_cast<ui::Hwnd>(wParam));
        // The bar itself is left out, since its own id, 0xE800, would pass for a command.
        if (id && static_cast<ui::Hwnd>(wParam) != hwnd())
            sys::sendMessage(parent(), 0x0362 /* WM_SETMESSAGESTRING */, static_cast<ui::WParam>(id), 0);
    }
    return Window::windowProc(message, wParam, lParam);
}

bool CStatusBar::Create(ui::Hwnd frame, const std::vector<int>& ids, const std::vector<int>& largeurs)
{
    ids_ = ids;
    largeurs_ = largeurs;
    if (!create(ui::kWindowClass, "", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{0, 0, 800, Hauteur()}, frame, 0xE801))
        return false;
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (!ui::createWindow(ui::kStaticClass, "", ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_LEFT,
                              ui::Rect{0, 2, 10, Hauteur() - 2}, hwnd(), kPaneBase + static_cast<int>(i)))
            return false;
    Disposition();
    return true;
}

void CStatusBar::Disposition() const
{
    const ui::Rect r = clientRect();
    int droite = r.right;
    // From the last pane down to pane 1, so that the message pane gets what is left. With a width
    // of 800 and largeurs_ {60, 40}, pane 2 spans 760 to 798, pane 1 700 to 758, and the message
    // pane 2 to 698.
    for (std::size_t i = ids_.size(); i-- > 1;) {
        const int w = i - 1 < largeurs_.size() ? largeurs_[i - 1] : 40;
        sys::moveWindow(item(kPaneBase + static_cast<int>(i)), ui::Rect{droite - w, 2, droite - 2, Hauteur() - 2});
        droite -= w;
    }
    sys::moveWindow(item(kPaneBase), ui::Rect{2, 2, std::max(droite - 2, 3), Hauteur() - 2});
}

void CStatusBar::SetPaneText(int index, std::string_view text) const
{
    if (const ui::Hwnd h = item(kPaneBase + index)) sys::setWindowText(h, text);
}

std::string CStatusBar::GetPaneText(int index) const
{
    const ui::Hwnd h = item(kPaneBase + index);
    return h ? sys::getWindowText(h) : std::string();
}

}  // namespace tavikpad
