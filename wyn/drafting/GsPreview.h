// CGsPreviewCtrl: the static control in which the WAU tablet shows the
// symbol or line of the cell under the mouse: a private view of the
// host's preview layer painted into the control, kept matched to the
// working drawing (set up again when another drawing is the working one).
//   The view looks from above at (0, 0, 0), a field of 5 x 5 drawing units,
//   until the dialog frames it; with flag 1 the control draws its own
//   model (what ut_gs_manager gives the dialog to fill).
//   Failure: before set-up it paints as a plain static and a resize does
//   nothing; releasing swallows the host's faults.
//   Threads: the dialog's thread (the host's main thread).
#pragma once

#include <memory>
#include <string_view>

#include "platform/cad/Preview.h"
#include "platform/ui/Window.h"

namespace cad {
class Database;
class Entity;
}  // namespace cad

class CGsPreviewCtrl : public ui::Window {
public:
    CGsPreviewCtrl() = default;
    ~CGsPreviewCtrl() override;
    CGsPreviewCtrl(const CGsPreviewCtrl&) = delete;
    CGsPreviewCtrl& operator=(const CGsPreviewCtrl&) = delete;

    // The dialog's static control taken over (its messages come here).
    bool attach(ui::Hwnd control);
    void detach();

    // Flags bit 1: an own model. The database is not read.
    virtual void InitGs(int drapeaux, cad::Database* db);
    virtual int LibereGs();
    // InitGs unless set up for the current working database.
    virtual void VerifieGs(int drapeaux, cad::Database* db);
    void OnSize(int type, int largeur, int hauteur);

    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CGsPreviewCtrl"; }

    cad::Database* database = nullptr;            // the working database at set-up
    std::unique_ptr<cad::PreviewView> vue;        // the device and its view
    bool modele = false;                          // the control's own model
    int largeur = 0, hauteur = 0;                 // the device's size
};

// The model to which the dialog adds its drawables: the control's own, or
// none (the host keeps no model of the working database).
cad::PreviewView* ut_gs_manager(CGsPreviewCtrl* controle);
// The entity when it is an attribute definition, else null.
cad::Entity* ut_est_attdef(cad::Entity* entite);
