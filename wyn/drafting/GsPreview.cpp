/*
 * Runs a private preview view inside a subclassed static control. InitGs builds the view for the
 * working drawing and LibereGs drops it; a null vue marks the released state, which painting,
 * resizing and VerifieGs test. VerifieGs also compares the remembered database with the working
 * one and rebuilds on a difference, which discards the old view and its contents.
 */
#include "wyn/drafting/GsPreview.h"

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/ui/messages.h"

CGsPreviewCtrl::~CGsPreviewCtrl()
{
    // Called from a destructor, this virtual call runs this class's own LibereGs, not an override.
    LibereGs();
    detach();
}

bool CGsPreviewCtrl::attach(ui::Hwnd control) { return control && subclass(control); }

void CGsPreviewCtrl::detach()
{
    // Unhooks only while the handle still maps to this object, so a second detach does nothing.
    if (hwnd() && fromHandle(hwnd()) == this) unsubclass();
}

void CGsPreviewCtrl::InitGs(int drapeaux, cad::Database*)
{
    LibereGs();
    if (!hwnd()) return;
    const ui::Rect r = clientRect();
    vue = std::make_unique<cad::PreviewView>();
    largeur = r.right - r.left;
    hauteur = r.bottom - r.top;
    database = cad::workingDatabase();
    modele = (drapeaux & 1) != 0;
    vue->setView({0, 0, 0}, {0, 0, 1}, 5, 5);
    invalidate();
}

int CGsPreviewCtrl::LibereGs()
{
    try {
        // Clearing needs a working database; the reset below runs even without one or after a
        // throw.
        if (cad::workingDatabase() && vue) vue->clear();
    } catch (...) {
    }
    vue.reset();
    database = nullptr;
    modele = false;
    largeur = hauteur = 0;
    return 0;
}

void CGsPreviewCtrl::VerifieGs(int drapeaux, cad::Database* db)
{
    if (!vue || database != cad::workingDatabase()) InitGs(drapeaux, db);
}

void CGsPreviewCtrl::OnSize(int, int, int)
{
    if (!vue) return;
    // The size is measured again here; the message's own figures go unused.
    const ui::Rect r = clientRect();
    largeur = r.right - r.left;
    hauteur = r.bottom - r.top;
    invalidate();
}

ui::LResult CGsPreviewCtrl::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    switch (message) {
    case ui::WM_PAINT:
        if (!vue) break;
        vue->paint(ui::beginPaint(hwnd()));
        return 0;
    case ui::WM_ERASEBKGND:
        if (vue) return 1;
        break;
    case ui::WM_SIZE:
        OnSize(static_cast<int>(wParam), static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
        break;
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

cad::PreviewView* ut_gs_manager(CGsPreviewCtrl* controle)
{
    return controle && controle->modele ? controle->vue.get() : nullptr;
}

cad::Entity* ut_est_attdef(cad::Entity* entite)
{
    return entite && entite->isKindOf(cad::AttributeDefinition::desc()) ? entite : nullptr;
}
