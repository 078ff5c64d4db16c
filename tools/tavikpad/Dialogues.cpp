/*
 * Runs the text window's dialogs: go to, options, replace, page setup, about and print preview.
 * Options, replace and page setup only exchange members with controls in doDataExchange. The go-to
 * dialog keeps line, file position and column in step while one of them is typed, and settles
 * m_nPos on OK. The preview shows one page at a time through a drawing function received from its
 * caller, and leaves the printing to that caller.
 */
#include "tools/tavikpad/Dialogues.h"

#include <algorithm>
#include <cstdio>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Print.h"

namespace tavikpad {

// ---------------------------------------------------------------- CGoto

CGoto::CGoto(std::vector<int> debuts, int longueur, int caret, ui::Hwnd parent)
    : Dialog(modele(IDD_GOTO), parent), m_nPos(caret), m_Debuts(std::move(debuts)), m_nLongueur(longueur)
{
    // m_Debuts holds the start position of each line, in ascending order from 0. It must never be
    // empty, since both conversions below index its last or preceding entry.
    if (m_Debuts.empty()) m_Debuts.push_back(0);
    LigneDePosition(caret, m_nLigne, m_nColonne);
    m_nFichier = caret;
}

int CGoto::PositionDeLigne(int ligne) const
{
    if (ligne < 1) ligne = 1;
    const std::size_t i = std::min(static_cast<std::size_t>(ligne - 1), m_Debuts.size() - 1);
    return m_Debuts[i];
}

void CGoto::LigneDePosition(int pos, int& ligne, int& colonne) const
{
    pos = std::clamp(pos, 0, m_nLongueur);
    const auto it = std::upper_bound(m_Debuts.begin(), m_Debuts.end(), pos);
    const std::size_t i = static_cast<std::size_t>(it - m_Debuts.begin()) - 1;
    ligne = static_cast<int>(i) + 1;
    colonne = pos - m_Debuts[i];
}

void CGoto::Ecrit(int sauf)
{
    // Writing a field raises EN_CHANGE, which onCommand must ignore while this flag is set;
    // otherwise the fields would keep recomputing one another. The field named by sauf is left
    // alone because the user is typing in it; 0 writes all three.
    m_bEcrit = true;
    if (sauf != IDC_GOTO_LIGNE) setItemInt(IDC_GOTO_LIGNE, m_nLigne);
    if (sauf != IDC_GOTO_FICHIER) setItemInt(IDC_GOTO_FICHIER, m_nFichier);
    if (sauf != IDC_GOTO_COLONNE) setItemInt(IDC_GOTO_COLONNE, m_nColonne);
    m_bEcrit = false;
}

bool CGoto::onInitDialog()
{
    const bool r = Dialog::onInitDialog();
    Ecrit(0);
    return r;
}

bool CGoto::onCommand(int id, unsigned code, ui::Hwnd control)
{
    if (code == ui::EN_CHANGE && (id == IDC_GOTO_LIGNE || id == IDC_GOTO_FICHIER || id == IDC_GOTO_COLONNE)) {
        if (m_bEcrit) return true;
        const int v = itemInt(id);
        if (id == IDC_GOTO_LIGNE) {
            m_nLigne = std::max(v, 1);
            m_nFichier = PositionDeLigne(m_nLigne);
            m_nColonne = 0;
        } else if (id == IDC_GOTO_FICHIER) {
            // Kept as typed, while the line and column come from the position clamped to the text.
            m_nFichier = v;
            LigneDePosition(v, m_nLigne, m_nColonne);
        } else {
            m_nColonne = v;
            m_nFichier = PositionDeLigne(m_nLigne) + v;
        }
        // Remembers the last field typed, which decides the result in onOK.
        m_nChange = id;
        Ecrit(id);
        return true;
    }
    return Dialog::onCommand(id, code, control);
}

void CGoto::onOK()
{
    bool ok = true;
    const struct {
        int id, bas, haut;
    } k[] = {{IDC_GOTO_FICHIER, 0, 1000000000}, {IDC_GOTO_LIGNE, 1, 10000000}, {IDC_GOTO_COLONNE, 0, 1000000}};
    ui::DataExchange dx(*this, true);
    // This loop only checks the ranges: v is thrown away, and the result comes from the members
    // that onCommand has kept up to date.
    for (const auto& c : k) {
        int v = 0;
        ui::ddxText(dx, c.id, v);
        if (c.id == IDC_GOTO_LIGNE && v == 0 && !dx.failed()) continue;  // empty or 0 counts as 1
        ui::ddvMinMaxInt(dx, v, c.bas, c.haut);
        ok = ok && !dx.failed();
    }
    // A field out of range leaves the dialog open and m_nPos untouched.
    if (!ok || dx.failed()) return;
    // If no field was typed in, m_nPos stays at the caret given to the constructor. A file
    // position goes out as typed, not clamped to the text's length, so it may lie past the end.
    switch (m_nChange) {
    case IDC_GOTO_LIGNE: m_nPos = PositionDeLigne(m_nLigne); break;
    case IDC_GOTO_FICHIER: m_nPos = m_nFichier; break;
    case IDC_GOTO_COLONNE: m_nPos = PositionDeLigne(m_nLigne) + m_nColonne; break;
    default: break;
    }
    endDialog(ui::IDOK);
}

// ---------------------------------------------------------------- Options

Options::Options(ui::Hwnd parent) : Dialog(modele(IDD_OPTIONS), parent) {}

void Options::doDataExchange(ui::DataExchange& dx)
{
    // Called for both directions, loading the controls or reading them according to dx. Each range
    // check comes after its transfer, so that it tests the value just read.
    ui::ddxText(dx, IDC_TABSTOPS, m_nTabStops);
    ui::ddvMinMaxInt(dx, m_nTabStops, 1, 16);
    ui::ddxText(dx, IDC_LIGNES, m_nLignes);
    ui::ddvMinMaxInt(dx, m_nLignes, 20, 50000);
}

// ---------------------------------------------------------------- DialReplace

DialReplace::DialReplace(ui::Hwnd parent) : Dialog(modele(IDD_DIALREPLACE), parent) {}

void DialReplace::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxText(dx, IDC_SEPARATEUR, m_strSeparateur);
    ui::ddvMaxChars(dx, m_strSeparateur, 1);
    ui::ddxCheck(dx, IDC_CASSE, m_bCasse);
    ui::ddxCheck(dx, IDC_VIDE, m_bVide);
}

// ---------------------------------------------------------------- CPageSetupDlg

CPageSetupDlg::CPageSetupDlg(ui::Hwnd parent) : Dialog(modele(IDD_PAGESETUP), parent) {}

void CPageSetupDlg::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxText(dx, IDC_TETE, m_strHeader);
    ui::ddxText(dx, IDC_PIED, m_strFooter);
    ui::ddxRadio(dx, IDC_TETE_FICHIER, m_nHeaderTime);
    ui::ddxRadio(dx, IDC_PIED_FICHIER, m_nFooterTime);
}

// ---------------------------------------------------------------- About

void CBigIcon::SizeToContent() const
{
    // Twice the system icon plus 8: icons of 32 give a control of 72. drawItem takes 4 of it for
    // the shadow and 2 for the frame, which leaves 66 for the image.
    const int w = ui::getSystemMetrics(ui::SM_CXICON) * 2 + 8, h = ui::getSystemMetrics(ui::SM_CYICON) * 2 + 8;
    const ui::Rect r = windowRect();
    move(ui::Rect{r.left, r.top, r.left + w, r.top + h});
}

bool CBigIcon::drawItem(const ui::DrawItemStruct& item)
{
    if (!item.dc) return false;
    ui::Canvas& c = *item.dc;
    const ui::Rect r = item.rcItem;
    const int ombre = 4;
    // The frame stops 4 short on the right and at the bottom; the two strips below fill that
    // margin but start 4 further in, which makes them look like a cast shadow.
    const ui::Rect cadre{r.left, r.top, r.right - ombre, r.bottom - ombre};
    c.fillRect(ui::Rect{cadre.right, r.top + ombre, r.right, r.bottom}, ui::getSysColor(ui::COLOR_3DDKSHADOW));
    c.fillRect(ui::Rect{r.left + ombre, cadre.bottom, r.right, r.bottom}, ui::getSysColor(ui::COLOR_3DDKSHADOW));
    c.frameRect(cadre, ui::rgb(0, 0, 0));
    // One pixel inside the frame, so that neither the image nor the plain fill covers its line.
    const ui::Rect dedans{cadre.left + 1, cadre.top + 1, cadre.right - 1, cadre.bottom - 1};
    // The image is the icon of the top-level window above the control; without one the frame is
    // filled with the face colour.
    const ui::Icon icone = ui::Window(sys::getRootWindow(item.hwndItem)).icon(true);
    if (icone) c.drawImage(dedans, ui::iconImage(icone));
    else c.fillRect(dedans, ui::getSysColor(ui::COLOR_3DFACE));
    return true;
}

ui::LResult CBigIcon::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == ui::WM_ERASEBKGND) return 1;  // the drawing covers it
    return Window::windowProc(message, wParam, lParam);
}

CAboutBox::CAboutBox(ui::Hwnd parent) : Dialog(modele(IDD_ABOUTBOX), parent) {}

bool CAboutBox::onInitDialog()
{
    const bool r = Dialog::onInitDialog();
    // The control must be attached first: SizeToContent measures and moves the window that m_icon
    // holds.
    m_icon.subclass(item(IDC_BIGICON));
    m_icon.SizeToContent();
    char t[64];
    std::snprintf(t, sizeof t, chaine(IDS_MEMOIRE), static_cast<unsigned long>(sys::physicalMemory() / 1024));
    setItemText(IDC_MEMOIRE, t);
    std::uint64_t libre = 0;
    if (sys::diskFreeSpace(sys::currentDirectory(), libre)) {
        std::snprintf(t, sizeof t, chaine(IDS_LIBRE), static_cast<unsigned long>(libre / 1024));
        setItemText(IDC_DISQUE, t);
    } else {
        setItemText(IDC_DISQUE, chaine(IDS_LIBRE_INVALIDE));
    }
    return r;
}

// ---------------------------------------------------------------- preview

CApercu::CApercu(int pages, int premiere, Dessin dessin, ui::Hwnd parent)
    : Dialog(modele(IDD_PREVIEW), parent), m_nPage(std::clamp(premiere, 1, std::max(pages, 1))),
      m_nPages(std::max(pages, 1)), m_Dessin(std::move(dessin))
{
}

ui::LResult CPageApercu::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == ui::WM_PAINT) {
        ui::Canvas& c = ui::beginPaint(hwnd());
        // The canvas takes the A4 size whatever the child window's own, so the drawing function
        // works in page coordinates. The white fill comes before it, as it would cover the page
        // otherwise.
        c.setSize(ui::kA4Width, ui::kA4Height);
        c.setClip(ui::Rect{});
        c.fillRect(ui::Rect{0, 0, ui::kA4Width, ui::kA4Height}, ui::rgb(255, 255, 255));
        if (dessin) dessin(c);
        return 0;
    }
    return Window::windowProc(message, wParam, lParam);
}

bool CApercu::onInitDialog()
{
    const bool r = Dialog::onInitDialog();
    const ui::Rect c = clientRect();
    // Starts 24 down, below the strip left for the buttons. It has to exist before Montre, which
    // sets its text and redraws it.
    m_Page.create(ui::kWindowClass, "", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{0, 24, c.right, c.bottom}, hwnd(),
                  IDC_APERCU_PAGE);
    Montre(m_nPage);
    return r;
}

void CApercu::Montre(int page)
{
    // Clamped here, so the callers may pass m_nPage + 1 or - 1 without a test.
    m_nPage = std::clamp(page, 1, m_nPages);
    char t[64];
    std::snprintf(t, sizeof t, "Page %d / %d", m_nPage, m_nPages);
    m_Page.setText(t);
    // Captures the dialog, not the page number: m_nPage is read at each painting, and the dialog
    // must outlive the page window's last one.
    m_Page.dessin = [this](ui::Canvas& c) {
        if (m_Dessin) m_Dessin(c, m_nPage);
    };
    m_Page.redraw();
    // Each button is disabled at its end of the range; with a single page both are.
    sys::enableWindow(item(IDC_APERCU_SUIVANTE), m_nPage < m_nPages);
    sys::enableWindow(item(IDC_APERCU_PRECEDENTE), m_nPage > 1);
}

bool CApercu::onCommand(int id, unsigned code, ui::Hwnd control)
{
    if (code == ui::BN_CLICKED) {
        switch (id) {
        case IDC_APERCU_SUIVANTE: Montre(m_nPage + 1); return true;
        case IDC_APERCU_PRECEDENTE: Montre(m_nPage - 1); return true;
        case IDC_APERCU_IMPRIMER:
            // Nothing is printed here: the flag tells the caller to do it once the dialog has
            // closed.
            m_bImprime = true;
            endDialog(ui::IDOK);
            return true;
        case IDC_APERCU_FERMER: endDialog(ui::IDCANCEL); return true;
        default: break;
        }
    }
    return Dialog::onCommand(id, code, control);
}

}  // namespace tavikpad
