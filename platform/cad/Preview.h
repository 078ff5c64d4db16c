// Preview views: the host's display of a block, some entities or the
// drawables of a dialog, drawn in a control of the dialog layer (most
// often a static control) through a private view of its own. The control
// paints what the view shows into its canvas, so ui::snapshot reads it
// like any control's picture.
//   The view: a parallel projection looking at a target along a direction
//   (from the target towards the viewer, (0, 0, 1) from above) with a
//   field of width × height drawing units, widened to the control's shape;
//   by default from above at (0, 0, 0), a field of 5 × 5.
//   What is shown: entities (by id, of their database, drawn with their
//   properties as the display draws them; erased ones are left out), the
//   entities of a block record, and drawables the caller keeps alive.
//   Colours as the display's pictures show them (colour 7 black on a white
//   ground); linetypes are drawn plain, texts as one line at their origin.
//   zoomExtents frames what is shown with a margin factor; pan moves the
//   view by drawing units along the control's x and y.
// Failure: a view with nothing to show paints its ground only; an id of a
// closed drawing is skipped. Threads: the host's thread only.
#pragma once

#include <vector>

#include "platform/cad/Display.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/api.h"
#include "platform/ui/Window.h"

namespace cad {

class CAD_API PreviewView : public ui::Window {
public:
    PreviewView() = default;
    ~PreviewView() override;

    // Shows in a window of this thread (a dialog's control): subclasses it.
    bool attach(ui::Hwnd control);
    void detach();

    void addEntity(ObjectId id);
    void addBlock(ObjectId blockRecord);
    void addDrawable(const Drawable* d);
    void clear();

    void setView(const Point3& target, const Vector3& direction, double fieldWidth, double fieldHeight);
    void setViewDirection(const Vector3& direction);
    const Point3& target() const { return target_; }
    const Vector3& direction() const { return direction_; }
    double fieldWidth() const { return fieldW_; }
    double fieldHeight() const { return fieldH_; }
    // Frames what is shown (margin 1: touching the edges); false when
    // nothing is shown.
    bool zoomExtents(double margin = 1.0);
    void pan(double dx, double dy);
    void zoom(double factor);  // > 1 shows more closely
    uint32_t background() const { return background_; }
    void setBackground(uint32_t rgb) { background_ = rgb; }

    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "PreviewView"; }

    // The picture in the control's pixels (y down), as painted.
    void paint(ui::Canvas& canvas);

private:
    struct Item {
        ObjectId id;
        const Drawable* drawable = nullptr;
    };
    std::vector<Item> items_;
    Point3 target_{0, 0, 0};
    Vector3 direction_{0, 0, 1};
    double fieldW_ = 5, fieldH_ = 5;
    uint32_t background_ = 0xFFFFFF;
};

}  // namespace cad
