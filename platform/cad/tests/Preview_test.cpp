// A preview view in a scripted dialog: the block it shows read back from
// the dialog's snapshot at the expected pixels, framed, panned, turned,
// and emptied when its drawing closes.
#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Preview.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/dump.h"

namespace {

using namespace cad;

// The lines of a snapshot in the given colour.
std::vector<std::string> lines(ui::Hwnd dialog, ui::Color color)
{
    std::vector<std::string> out;
    const ui::Canvas picture = ui::snapshot(dialog);
    for (const ui::Canvas::Op& op : picture.ops())
        if (op.kind == ui::Canvas::Kind::Line && op.color == color)
            out.push_back(std::to_string(op.points[0].x) + "," + std::to_string(op.points[0].y) + "-" +
                          std::to_string(op.points[1].x) + "," + std::to_string(op.points[1].y));
    return out;
}

TEST(CadPreview, ShowsABlockInADialogAtItsPlace)
{
    newDocument();
    Database* db = workingDatabase();
    // A block "CROIX": a red cross of arms 2 around its base (10, 10).
    ObjectId block;
    {
        ObjectPtr<SymbolTable> blocks(db->blockTableId(), OpenMode::Write);
        auto* b = new BlockTableRecord();
        b->setName(u"CROIX");
        ASSERT_EQ(blocks->add(block, b), eOk);
    }
    for (auto* l : {new Line({8, 10, 0}, {12, 10, 0}), new Line({10, 8, 0}, {10, 12, 0})}) {
        l->setColorIndex(1);
        ASSERT_TRUE(cadtest::append(db, l, block));
    }
    // A dialog of 100 × 100 dialog units with the preview (a static control)
    // of 80 × 80 units at (10, 10): 120 × 130 pixels at (15, 16.25).
    ui::DialogTemplate t;
    t.title = "Aperçu";
    t.cx = 100;
    t.cy = 100;
    t.controls = {ui::label(1237, "", 10, 10, 80, 80)};
    ui::Dialog d(t);
    ASSERT_TRUE(d.createModeless());
    const ui::Hwnd control = d.item(1237);
    const ui::Rect rc = ui::Window(control).windowRect();
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    ASSERT_GT(w, 0);
    PreviewView view;
    ASSERT_TRUE(view.attach(control));
    view.addBlock(block);
    const ui::Color red = ui::rgb(255, 0, 0);

    // Framed with a margin of 1.2: the cross's 4 units take 1/1.2 of the
    // smaller side, centred.
    ASSERT_TRUE(view.zoomExtents(1.2));
    EXPECT_DOUBLE_EQ(view.target().x, 10);
    EXPECT_DOUBLE_EQ(view.target().y, 10);
    const double k = std::min(w, h) / 4.8;  // pixels per unit
    auto at = [&](double x, double y) {
        return std::to_string(rc.left + static_cast<int>(std::lround(w / 2.0 + (x - view.target().x) * k))) + "," +
               std::to_string(rc.top + static_cast<int>(std::lround(h - (h / 2.0 + (y - view.target().y) * k))));
    };
    std::vector<std::string> expected = {at(8, 10) + "-" + at(12, 10), at(10, 8) + "-" + at(10, 12)};
    EXPECT_EQ(lines(d.hwnd(), red), expected);

    // Panned by 1 unit right: the picture moves k pixels left.
    view.pan(1, 0);
    expected = {at(8, 10) + "-" + at(12, 10), at(10, 8) + "-" + at(10, 12)};
    EXPECT_EQ(view.target().x, 11);
    EXPECT_EQ(lines(d.hwnd(), red), expected);

    // Seen from the front (looking along +y): the vertical arm is edge-on.
    view.setViewDirection({0, -1, 0});
    ASSERT_TRUE(view.zoomExtents(1.2));
    const std::vector<std::string> front = lines(d.hwnd(), red);
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[1].substr(0, front[1].find('-')), front[1].substr(front[1].find('-') + 1));

    // An erased entity is left out; an empty view shows its ground only.
    {
        ObjectPtr<BlockTableRecord> b(block, OpenMode::Read);
        ObjectPtr<Line> first(b->entityIds()[0], OpenMode::Write);
        first->erase();
    }
    view.invalidate();
    EXPECT_EQ(lines(d.hwnd(), red).size(), 1u);
    view.clear();
    EXPECT_FALSE(view.zoomExtents());
    EXPECT_TRUE(lines(d.hwnd(), red).empty());
    view.detach();
    shutdownHost();
}

}  // namespace
