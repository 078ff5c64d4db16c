// Named layouts: drawings with several sheets written by ezdxf read, shown
// (CTAB), copied and brought in from a template (LAYOUT) in cadconsole, and
// the saves read back by ezdxf; the viewports' scale, lock and on/off.
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cad/Layouts.h"
#include "platform/cad/console/Console.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

namespace {

using cadtest::hostPath;
using cadtest::python;
using cadtest::winPath;

// The script goes to a file named by -s ahead of the caller's arguments, and standard input stays
// empty, so commands come from the script alone. Normal output comes first in the result and error
// output after it, so a test can look for a message whichever stream carried it.
std::string console(const std::string& script, std::vector<std::string> args)
{
    sys::createDirectories("C:\\T");
    tavik::test::writeHostFile(hostPath("layouts.scr"), script);
    args.insert(args.begin(), {"-s", hostPath("layouts.scr")});
    std::istringstream in;
    std::ostringstream out, err;
    cad::runConsole(args, in, out, err);
    return out.str() + err.str();
}

// A nonzero status fails the test yet still returns the output. Two reads that break in the same
// way therefore can't pass as equal.
std::string ezdxfRead(const std::string& file)
{
    int status = -1;
    const std::string out = python("layouts_check.py", {"read", hostPath(file)}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// ASSERT_EQ needs a function returning void, and on failure it leaves only this helper: the
// calling test is marked failed but carries on.
void makeDrawing(const std::string& file)
{
    sys::createDirectories("C:\\T");
    int status = -1;
    const std::string out = python("layouts_check.py", {"make", hostPath(file)}, &status);
    ASSERT_EQ(status, 0) << out;
}

TEST(Layouts, EzdxfSheetsAreShownCopiedAndSavedAsEzdxfReadsThem)
{
    makeDrawing("plans.dxf");
    // Read and saved untouched: the same layouts, blocks and viewports.
    console("", {"-i", hostPath("plans.dxf"), "-o", hostPath("plans1.dxf")});
    EXPECT_EQ(ezdxfRead("plans1.dxf"), ezdxfRead("plans.dxf"));
    // After "vp|" come the scale, the lock and the on flag: Plan A's viewport is at 1, unlocked
    // and on, Plan B's at 2, locked and on.
    EXPECT_EQ(ezdxfRead("plans1.dxf"),
              "Plan A|*Paper_Space|TITRE A|420x297\n"
              "  vp|1.0000|0|1||0.0,0.0\n"
              "Plan B|*Paper_Space1|TITRE B|420x297\n"
              "  vp|2.0000|1|1|CACHE|0.0,0.0\n"
              "ACTIVE Plan A\n");
    // The name is given as "plan b" but must come back as "Plan B": lookup ignores case and CTAB
    // reports the stored spelling. Plan C is shown last, so it is the active layout in the save.
    const std::string out = console("(setvar \"CTAB\" \"plan b\")\n(princ (strcat \"<\" (getvar \"CTAB\") \">\"))\n"
                                    "_LAYOUT _C\nPlan B\nPlan C\n_LAYOUT ?\n"
                                    "(setvar \"CTAB\" \"Plan C\")\n",
                                    {"-i", hostPath("plans.dxf"), "-o", hostPath("plans2.dxf")});
    EXPECT_NE(out.find("<Plan B>"), std::string::npos) << out;
    EXPECT_NE(out.find("\nModel\nPlan A\nPlan B\nPlan C\n"), std::string::npos) << out;
    // The layout shown holds *Paper_Space, so block names move between sheets. The result fits a
    // swap at each showing: Plan B takes *Paper_Space and Plan A gets *Paper_Space1, the copy
    // starts as *Paper_Space0, then showing Plan C trades names with Plan B. The copy keeps Plan
    // B's title, size and viewport.
    const std::string attendu =
        "Plan A|*Paper_Space1|TITRE A|420x297\n"
        "  vp|1.0000|0|1||0.0,0.0\n"
        "Plan B|*Paper_Space0|TITRE B|420x297\n"
        "  vp|2.0000|1|1|CACHE|0.0,0.0\n"
        "Plan C|*Paper_Space|TITRE B|420x297\n"
        "  vp|2.0000|1|1|CACHE|0.0,0.0\n"
        "ACTIVE Plan C\n";
    EXPECT_EQ(ezdxfRead("plans2.dxf"), attendu);
    // The host reads its own save the same way.
    console("", {"-i", hostPath("plans2.dxf"), "-o", hostPath("plans3.dxf")});
    EXPECT_EQ(ezdxfRead("plans3.dxf"), attendu);
}

TEST(Layouts, ShowingAndCopyingAreUndone)
{
    makeDrawing("annule.dxf");
    const std::string original = ezdxfRead("annule.dxf");
    // One _U takes back one step: the first script has a single showing, the second a copy and a
    // showing, hence two. The save must then match the drawing as made, block names included.
    for (const char* script : {"(setvar \"CTAB\" \"Plan B\")\n_U\n",
                               "_LAYOUT _C\nPlan B\nPlan C\n(setvar \"CTAB\" \"Plan C\")\n_U\n_U\n"}) {
        const std::string out = console(script, {"-i", hostPath("annule.dxf"), "-o", hostPath("annule1.dxf")});
        // The sheets' names given back find their blocks again.
        EXPECT_EQ(ezdxfRead("annule1.dxf"), original) << script << out;
    }
}

TEST(Layouts, WrongNamesAreRefusedAndChangeNothing)
{
    makeDrawing("refus.dxf");
    // Each message is a fragment searched for anywhere in the output. "plan b" clashes with the
    // existing Plan B despite its case, and Model can't name a copy. For _T the drawing serves as
    // its own template, so Plan A is found there but already exists here, while Nulle is not in
    // it.
    const struct {
        const char* script;
        const char* message;
    } cas[] = {
        {"(setvar \"CTAB\" \"Nulle\")\n", "\"Nulle\" introuvable"},
        {"_LAYOUT _C\nNulle\nPlan D\n", "\"Nulle\" introuvable"},
        {"_LAYOUT _C\nPlan A\nplan b\n", "\"plan b\" existe d"},
        {"_LAYOUT _C\nPlan A\nModel\n", "\"Model\" refus"},
        {"_LAYOUT _T\nC:\\T\\refus.dxf\nNulle\n", "absente du gabarit"},
        {"_LAYOUT _T\nC:\\T\\refus.dxf\nPlan A\n", "\"Plan A\" existe d"},
        {"_LAYOUT _T\nC:\\T\\absent.dxf\nPlan A\n", "illisible"},
    };
    for (const auto& c : cas) {
        const std::string out = console(c.script, {"-i", hostPath("refus.dxf"), "-o", hostPath("refus1.dxf")});
        EXPECT_NE(out.find(c.message), std::string::npos) << c.script << out;
    }
    EXPECT_EQ(ezdxfRead("refus1.dxf"), ezdxfRead("refus.dxf"));
}

TEST(Layouts, ATemplatesLayoutComesWithItsSheetViewportsAndPage)
{
    makeDrawing("gabarit.dxf");
    // Without -i the console starts on a new drawing, whose own Layout1 stays beside the imported
    // sheet. It gives up *Paper_Space once Plan B is shown.
    console("._LAYOUT _T\n" + winPath("gabarit.dxf") + "\nPlan B\n(setvar \"CTAB\" \"Plan B\")\n",
            {"-o", hostPath("neuf.dxf")});
    EXPECT_EQ(ezdxfRead("neuf.dxf"),
              "Layout1|*Paper_Space0||0x0\n"
              "Plan B|*Paper_Space|TITRE B|420x297\n"
              "  vp|2.0000|1|1|CACHE|0.0,0.0\n"
              "ACTIVE Plan B\n");
}

TEST(Layouts, ViewportScaleLockAndOnOffAsEzdxfReadsThem)
{
    sys::createDirectories("C:\\T");
    cad::Database db;
    auto* vp = new cad::Viewport();
    vp->setCenterPoint({200, 150, 0});
    vp->setSize(300, 200);
    // In DXF, number 1 is the sheet's own viewport, so this one takes 2; the reread below finds it
    // by that number.
    vp->setNumber(2);
    const cad::ObjectId id = cadtest::append(&db, vp, db.paperSpaceId());
    const struct {
        double echelle;
        bool verrou, allume;
        const char* ligne;
    } cas[] = {
        {2, true, true, "  vp|2.0000|1|1||"},
        {0.5, false, true, "  vp|0.5000|0|1||"},
        {1, true, false, "  vp|1.0000|1|0||"},
    };
    // The same viewport goes through all the rows, so each starts from the state the last one
    // left. In the second, the scale goes from 2 to 0.5 while the lock of the first is still set,
    // and must change all the same.
    for (const auto& c : cas) {
        {
            // The inner block ends this write access before the database is saved.
            cad::ObjectPtr<cad::Viewport> v(id, cad::OpenMode::Write);
            ASSERT_TRUE(v);
            v->setCustomScale(c.echelle);
            if (c.verrou) v->setLocked();
            else v->setUnlocked();
            if (c.allume) v->setOn();
            else v->setOff();
            EXPECT_EQ(v->isLocked(), c.verrou);
            EXPECT_EQ(v->isOn(), c.allume);
            EXPECT_DOUBLE_EQ(v->customScale(), c.echelle);
        }
        ASSERT_EQ(db.saveAs(winPath("vp.dxf")), cad::eOk);
        const std::string out = ezdxfRead("vp.dxf");
        // The expected text stops before the last field, so this is a search for part of a line,
        // not a full comparison.
        EXPECT_NE(out.find(c.ligne), std::string::npos) << out;
        cad::Database relu(false);
        ASSERT_EQ(relu.readDxf(winPath("vp.dxf")), cad::eOk);
        cad::ObjectPtr<cad::BlockTableRecord> ps(relu.paperSpaceId(), cad::OpenMode::Read);
        // Without this flag, a save that lost the viewport would pass, since the checks inside the
        // loop would not run.
        bool vu = false;
        for (cad::ObjectId e : ps->entityIds())
            if (cad::ObjectPtr<cad::Viewport> r(e, cad::OpenMode::Read); r && r->number() == 2) {
                vu = true;
                EXPECT_EQ(r->isLocked(), c.verrou);
                EXPECT_EQ(r->isOn(), c.allume);
                EXPECT_DOUBLE_EQ(r->customScale(), c.echelle);
            }
        EXPECT_TRUE(vu);
    }
    // Adding a viewport to paper space and saving leave Model current. The switch by "layout1"
    // again ignores case, and the count of 1 shows that paperLayouts leaves Model out.
    EXPECT_EQ(cad::currentLayoutName(&db), u"Model");
    ASSERT_EQ(cad::setCurrentLayout(&db, u"layout1"), cad::eOk);
    EXPECT_EQ(cad::currentLayoutName(&db), u"Layout1");
    EXPECT_EQ(cad::paperLayouts(&db).size(), 1u);
}

}  // namespace
