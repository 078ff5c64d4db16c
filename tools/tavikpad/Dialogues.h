// The editor's dialogs: go to (107), options (106), word-list
// parameters (108), page settings (101), the About box (512) with its big
// icon, and the print preview.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Dialog.h"
#include "tools/tavikpad/Ressources.h"

namespace tavikpad {

// "Aller sur une ligne ou un Caractère": the three fields follow each
// other; OK moves the caret by the field changed last.
class CGoto : public ui::Dialog {
public:
    // The text's lines: the position of each one's first character.
    CGoto(std::vector<int> debuts, int longueur, int caret, ui::Hwnd parent);
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    std::string_view typeName() const override { return "CGoto"; }

    // The field changed last (0: none) and the caret chosen.
    int m_nChange = 0;
    int m_nPos = 0;

    // The arithmetic: a line (from 1; 0 counts as 1) to its position, a
    // position to its line (from 1) and column.
    int PositionDeLigne(int ligne) const;
    void LigneDePosition(int pos, int& ligne, int& colonne) const;

private:
    void Ecrit(int sauf);
    std::vector<int> m_Debuts;
    int m_nLongueur;
    int m_nLigne = 1, m_nFichier = 0, m_nColonne = 0;
    bool m_bEcrit = false;
};

// "Options de Configuration": tab stops in characters (1 to 16) and the
// text screen's line count (20 to 50,000).
class Options : public ui::Dialog {
public:
    explicit Options(ui::Hwnd parent);
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "Options"; }
    int m_nTabStops = 8;
    int m_nLignes = 5001;
};

// "Paramètres de remplacement".
class DialReplace : public ui::Dialog {
public:
    explicit DialReplace(ui::Hwnd parent);
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "DialReplace"; }
    std::string m_strSeparateur = "!";
    int m_bCasse = 0;
    int m_bVide = 0;
};

// "Mise en page": the program's one page settings object.
class CPageSetupDlg : public ui::Dialog {
public:
    explicit CPageSetupDlg(ui::Hwnd parent);
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CPageSetupDlg"; }
    std::string m_strHeader, m_strFooter;
    int m_nHeaderTime = 1, m_nFooterTime = 1;
};

// The icon button of the About box: twice the icon size plus 8 pixels,
// the program's icon stretched inside a black frame with a dark grey
// shadow 4 pixels wide at the right and bottom; no background erased.
class CBigIcon : public ui::Window {
public:
    void SizeToContent() const;
    bool drawItem(const ui::DrawItemStruct& item) override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CBigIcon"; }
};

class CAboutBox : public ui::Dialog {
public:
    explicit CAboutBox(ui::Hwnd parent);
    bool onInitDialog() override;
    std::string_view typeName() const override { return "CAboutBox"; }
    CBigIcon m_icon;
};

// A page of the preview: a window that paints the page on its canvas.
class CPageApercu : public ui::Window {
public:
    std::function<void(ui::Canvas&)> dessin;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CPageApercu"; }
};

// The print preview: each page drawn on a canvas (a child window, id
// IDC_APERCU_PAGE, whose text is "Page n / m"); next, previous, print and
// close.
class CApercu : public ui::Dialog {
public:
    using Dessin = std::function<void(ui::Canvas&, int page)>;  // page from 1
    CApercu(int pages, int premiere, Dessin dessin, ui::Hwnd parent);
    bool onInitDialog() override;
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    std::string_view typeName() const override { return "CApercu"; }
    void Montre(int page);
    int m_nPage;     // from 1
    int m_nPages;
    bool m_bImprime = false;

private:
    Dessin m_Dessin;
    CPageApercu m_Page;
};

}  // namespace tavikpad
