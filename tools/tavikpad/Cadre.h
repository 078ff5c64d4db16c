// The framework's bars of the text window: the toolbar (its buttons are
// their texts: the program has no bitmap) and the status bar (panes of
// static texts: the message pane first, then the indicators).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"
#include "tools/tavikpad/Ressources.h"

namespace tavikpad {

// A bar docked at the top: a push button for each command (a gap for a
// separator); a click sends WM_COMMAND with the command to the frame.
class CToolBar : public ui::Window {
public:
    bool Create(ui::Hwnd frame, const std::vector<Bouton>& boutons);
    int Hauteur() const { return 24; }
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CToolBar"; }
    // The button of a command, 0 when none.
    ui::Hwnd Bouton(int id) const { return item(id); }
};

// A bar docked at the bottom: one static text a pane, the first
// stretching, the others of their widths.
class CStatusBar : public ui::Window {
public:
    // widths in pixels for the panes after the first.
    bool Create(ui::Hwnd frame, const std::vector<int>& ids, const std::vector<int>& largeurs);
    int Hauteur() const { return 20; }
    void SetPaneText(int index, std::string_view text) const;
    std::string GetPaneText(int index) const;
    // Lays the panes out over the bar's width.
    void Disposition() const;
    std::string_view typeName() const override { return "CStatusBar"; }

private:
    std::vector<int> ids_;
    std::vector<int> largeurs_;
};

}  // namespace tavikpad
