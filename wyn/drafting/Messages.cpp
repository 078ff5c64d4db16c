// The message services and the row drawing (Messages.h).
#include "wyn/drafting/Messages.h"

#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "platform/cad/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ListView.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Erreurs.h"

// Zero takes the singular, as French does: -1, 0 and 1 give un, 2 or -2 give plusieurs.
const char* ut_pluriel(int n, const char* un, const char* plusieurs)
{
    return n >= -1 && n <= 1 ? un : plusieurs;
}

// Returns the length written, or a negative value with texte untouched. The buffer must hold maxi
// characters plus the terminator; with maxi at 0 nothing is cut here, so the caller must provide
// for the box's own limit, as S_CENTREE does.
int ut_edit_chaine(char* texte, int maxi, const char* titre, const char* sujet, int style)
{
    if (!texte) return -1;
    // Never read, but it must live until the box has closed.
    [[maybe_unused]] const CTemporaryResourceOverride ressources;
    CString valeur = texte;
    ui::Window* parent = ui::Window::fromHandle(static_cast<ui::Hwnd>(cad::mainWindow()));
    const int n = EditStringBox(valeur, maxi, titre ? titre : "", style, sujet, aide_fichier_chm(), parent);
    if (n >= 0) {
        // The caller's buffer holds maxi characters (its own limit when 0).
        const size_t place = maxi > 0 ? static_cast<size_t>(maxi) : valeur.size();
        const size_t lg = valeur.size() < place ? valeur.size() : place;
        std::memcpy(texte, valeur.data(), lg);
        texte[lg] = 0;
        return static_cast<int>(lg);
    }
    return n;
}

int ut_cls()
{
    // The console host has no separate text screen to switch to.
    mcls();
    return 1;
}

void liste_couleur_item(const ui::ListView& liste, const ui::DrawItemStruct& item)
{
    if (!item.dc) return;
    ui::Canvas& dc = *item.dc;
    const int ligne = static_cast<int>(item.itemId);
    // Either source is enough: the state passed with the draw request or the list's own.
    const bool choisie = (item.itemState & ui::ODS_SELECTED) || liste.itemState(ligne, ui::LVIS_SELECTED);
    const ui::Color avant = dc.textColor();
    const ui::Color encre = choisie ? ui::rgb(255, 255, 255) : ui::rgb(0, 0, 0);
    const ui::Color fond = choisie ? ui::rgb(0, 0, 0) : ui::rgb(255, 255, 255);
    const bool cases = (liste.extendedStyle() & ui::LVS_EX_CHECKBOXES) != 0;
    const int colonnes = liste.columnCount();
    int gauche = item.rcItem.left;
    for (int c = 0; c < colonnes; ++c) {
        const int largeur = liste.columnWidth(c);
        ui::Rect cellule{gauche, item.rcItem.top, gauche + largeur, item.rcItem.bottom};
        // Advanced before the check-box column leaves the loop early, so later cells stay aligned.
        // From a left edge of 0, widths 80 and 50 give cells 0 to 80 and 80 to 130.
        gauche += largeur;
        const std::string texte = liste.itemText(ligne, c);
        // A final asterisk colours this cell alone, on selected rows too. The asterisk is still
        // drawn.
        const bool marquee = !texte.empty() && texte.back() == '*';
        dc.fillRect(cellule, marquee ? ui::rgb(250, 150, 150) : fond);
        if (c == 0 && cases) {
            // The box is a square as wide as the row is high. This column's text is not drawn.
            const int h = cellule.bottom - cellule.top;
            dc.drawFrameControl(ui::Rect{cellule.left, cellule.top, cellule.left + h, cellule.bottom}, ui::DFC_BUTTON,
                                ui::DFCS_BUTTONCHECK | (liste.check(ligne) ? ui::DFCS_CHECKED : 0u));
            continue;
        }
        unsigned format = ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_NOPREFIX;
        const int alignement = liste.columnFormat(c) & ui::LVCFMT_JUSTIFYMASK;
        if (alignement == ui::LVCFMT_CENTER) format |= ui::DT_CENTER;
        else if (alignement == ui::LVCFMT_RIGHT) format |= ui::DT_RIGHT;
        dc.setTextColor(encre);
        dc.setBkMode(ui::TRANSPARENT);
        dc.drawText(" " + texte, cellule, format);
    }
    // Puts back the caller's text colour; the transparent background mode stays set.
    dc.setTextColor(avant);
}
