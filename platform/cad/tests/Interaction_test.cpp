// What the host does with its user: jigs answered by scripts, the order of
// the reactors' notifications, undo back to a saved drawing, and menus.
#include <algorithm>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Jig.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/Selection.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/paths.h"
#include "platform/sys/files.h"
#include "platform/sys/registry.h"
#include "platform/sys/window.h"
#include "testsupport/child.h"

namespace {

using cadtest::hostPath;
using cadtest::winPath;

// The host's printed text since the last clear. The output sink set in start() appends to it, the
// checks search it, and failing checks print it as context. Tests that look for one case's output
// clear it first, or a match from an earlier case would count.
std::string said;

// Puts a test at its starting point. The sink is set before the document is made, so anything
// printed while making it lands in said too, and the test's folder exists before anything is saved
// there.
void start()
{
    said.clear();
    cad::setOutputSink([](std::u16string_view t) { said += sys::toUtf8(sys::fromUtf16(t)); });
    sys::createDirectories(winPath(""));
    cad::newDocument();
}

// A circle dragged from its centre: its radius is a distance from there.
class CircleJig : public cad::Jig {
public:
    // The circle starts with radius 1, the same value as radius_. If the first answer is 1,
    // sampler() reports no change and the circle is right without a call to update().
    explicit CircleJig(const cad::Point3& c) : circle_(new cad::Circle(c, cad::kZAxis, 1)), center_(c) {}
    ~CircleJig() override
    {
        // Until the append succeeds the jig owns the circle, so a drag that is cancelled or
        // answered by a keyword frees it here. Once appended it belongs to the database and must
        // not be deleted.
        if (!appended_) delete circle_;
    }
    // Asks for one sample of the radius. The status it returns tells the drag whether the circle
    // has to be redrawn, whether to go on, or with what result to stop.
    DragStatus sampler() override
    {
        setUserInputControls(kNoZeroResponseAccepted | kNoNegativeResponseAccepted);
        // The local keyword comes first, the global one after the underscore. Both stand for the
        // first keyword, so "D" and "_Diameter" each end the drag with status 1.
        setKeywordList(u"Diamètre _Diameter");
        double d = 0;
        // Passing the centre as base point lets a point answer the distance: with centre 0,0 the
        // answer 3,4 gives 5.
        const DragStatus st = acquireDist(d, center_);
        // Keywords, cancel and refused input go back unchanged, and radius_ keeps the last
        // accepted value.
        if (st != kNormal) return st;
        // An unchanged distance is reported as such, which spares an update and a redraw of the
        // same circle.
        if (d == radius_) return kNoChange;
        radius_ = d;
        return kNormal;
    }
    // Carries the radius kept by sampler() over to the circle. The two are separate steps, so
    // sampler() itself leaves the entity alone.
    bool update() override
    {
        circle_->setRadius(radius_);
        return true;
    }
    cad::Entity* entity() const override { return circle_; }
    // A null id means that the append failed. appended_ then stays false and the destructor still
    // frees the circle.
    void keep() { appended_ = !append().isNull(); }

private:
    cad::Circle* circle_;
    cad::Point3 center_;
    double radius_ = 1;
    bool appended_ = false;
};

// Asks for the centre by an ordinary prompt, drags the radius, then prints the drag's status and
// the text typed for it. The tests read that printed line to learn how the drag ended.
void cmdJigCircle()
{
    cad::Point3 c;
    if (cad::getPoint(nullptr, u"\nCentre : ", c) != cad::RTNORM) return;
    CircleJig jig(c);
    jig.setDispPrompt(u"\nRayon : ");
    const int st = jig.drag();
    std::u16string typed;
    // Called after the drag, this gives back the text of the answer the drag took: "5" for a
    // radius, "D" for a keyword, "-2" for a refused value, and nothing after Escape.
    jig.acquireString(typed);
    cad::printOut("\nDRAG %d \"%s\"\n", st, sys::fromUtf16(typed).c_str());
    // The circle enters the drawing for a normal end alone. For a keyword or a cancel, jig goes
    // out of scope with the circle still its own.
    if (st == cad::Jig::kNormal) jig.keep();
}

// The same circle through the prompts.
void cmdCircle()
{
    cad::Point3 c;
    double r = 0;
    if (cad::getPoint(nullptr, u"\nCentre : ", c) != cad::RTNORM) return;
    // initGet holds for the next prompt, so it stands directly before getDist. It refuses zero and
    // negative values, as the jig's input controls do, which keeps the two commands comparable.
    cad::initGet(cad::kNoZero | cad::kNoNegative);
    if (cad::getDist(&c, u"\nRayon : ", r) != cad::RTNORM) return;
    // The circle is made after both answers are in, so a refused or cancelled prompt returns above
    // with nothing to free.
    cadtest::append(cad::workingDatabase(), new cad::Circle(c, cad::kZAxis, r));
}

// A command that runs TCERCLE nested (its answers from the input below),
// then UNDO BEgin ... End around one circle.
void cmdNeste()
{
    // The list holds the command's name and no answers. TCERCLE therefore takes its centre and
    // radius from the input that follows TNESTE.
    cad::ResBuf* l = cad::newRbString(cad::RTSTR, u"TCERCLE");
    cad::printOut("\nNESTE %d", cad::commandS(l));
    // commandS leaves the list with its caller, so each list built in this command is released
    // after its call.
    cad::relRb(l);
    cad::ResBuf* be = cad::newRbString(cad::RTSTR, u"_undo");
    cad::rbAppend(be, cad::newRbString(cad::RTSTR, u"_be"));
    cad::commandS(be);
    cad::relRb(be);
    // This circle lies between the group's begin and end, so one U takes it back as a unit.
    cadtest::append(cad::workingDatabase(), new cad::Circle({50, 50, 0}, cad::kZAxis, 5));
    cad::ResBuf* e = cad::newRbString(cad::RTSTR, u"_undo");
    cad::rbAppend(e, cad::newRbString(cad::RTSTR, u"_e"));
    cad::commandS(e);
    cad::relRb(e);
    // Added after the group was closed, this circle is undone by a U of its own, before the one
    // that undoes the group.
    cadtest::append(cad::workingDatabase(), new cad::Circle({60, 60, 0}, cad::kZAxis, 5));
}

// Registers the three commands in one group, with the same word as global and local name, so a
// script's name works with or without an underscore. Tests call it after start().
void addTestCommands()
{
    cad::addCommand(u"ESSAIS", u"TNESTE", u"TNESTE", cad::kCmdModal, cmdNeste);
    cad::addCommand(u"ESSAIS", u"TJIGCERCLE", u"TJIGCERCLE", cad::kCmdModal, cmdJigCircle);
    cad::addCommand(u"ESSAIS", u"TCERCLE", u"TCERCLE", cad::kCmdModal, cmdCircle);
}

// An entity's groups without its handle.
std::string withoutHandle(cad::ObjectId id)
{
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
    std::istringstream in(e ? cadtest::dump(e.get()) : "");
    std::string out;
    // Only a line that begins with "5=" is dropped, which is the handle's group. A line such as
    // "40=5" has the same characters further on and stays.
    for (std::string l; std::getline(in, l);)
        if (l.rfind("5=", 0) != 0) out += l + "\n";
    return out;
}

TEST(CadJig, ScriptedDragMakesTheEntityOfThePrompts)
{
    start();
    addTestCommands();
    // The script answers the prompts in order: 10,20 is the centre and 5 the radius, with a space
    // ending an answer as Enter does.
    ASSERT_EQ(cad::runCommandText(u"TJIGCERCLE 10,20 5\n"), cad::RTNORM) << said;
    const cad::ObjectId jigged = cad::workingDatabase()->lastEntity();
    ASSERT_EQ(cad::runCommandText(u"TCERCLE 10,20 5\n"), cad::RTNORM) << said;
    const cad::ObjectId prompted = cad::workingDatabase()->lastEntity();
    ASSERT_NE(jigged, prompted);
    // The two circles have different handles by nature, so they are compared without them. Equal
    // text means that the jig and the prompts give the same entity, its common properties
    // included.
    EXPECT_EQ(withoutHandle(jigged), withoutHandle(prompted));
    // Group 40 of a circle is its radius. This check keeps the comparison above from passing on
    // two empty dumps.
    EXPECT_NE(withoutHandle(jigged).find("40=5"), std::string::npos) << withoutHandle(jigged);
    EXPECT_NE(said.find("DRAG 0 \"5\""), std::string::npos) << said;
    // A point answers a distance from the base point as the prompts do.
    ASSERT_EQ(cad::runCommandText(u"TJIGCERCLE 0,0 3,4\n"), cad::RTNORM) << said;
    EXPECT_NE(withoutHandle(cad::workingDatabase()->lastEntity()).find("40=5"), std::string::npos);

    // Keywords by number, Escape, refused answers.
    const struct { const char16_t* text; const char* expected; } kCases[] = {
        {u"TJIGCERCLE 0,0 D\n", "DRAG 1 \"D\""},
        {u"TJIGCERCLE 0,0 _Diameter\n", "DRAG 1 \"_Diameter\""},
        {u"TJIGCERCLE 0,0 \x1b\n", "DRAG -4 \"\""},
        {u"TJIGCERCLE 0,0 -2\n", "DRAG -4 \"-2\""},
    };
    // None of the cases above ends normally, so none may add an entity. The last entity is noted
    // here and compared after the loop.
    const cad::ObjectId before = cad::workingDatabase()->lastEntity();
    for (const auto& c : kCases) {
        said.clear();
        cad::runCommandText(c.text);
        EXPECT_NE(said.find(c.expected), std::string::npos) << c.expected << "\n" << said;
    }
    EXPECT_EQ(cad::workingDatabase()->lastEntity(), before);
    cad::shutdownHost();
}

TEST(CadJig, TheDraggedEntityShowsInThePictureOfTheView)
{
    start();
    addTestCommands();
    // A picture taken transparently at the jig's prompt, then the answer.
    ASSERT_EQ(cad::runCommandText(u"TJIGCERCLE 30,40 'SVGOUT\n" + sys::toUtf16(winPath("drag.svg")) + u"\n7\n"),
              cad::RTNORM)
        << said;
    // Taken once the command has ended, for comparison with the picture taken during the drag.
    ASSERT_EQ(cad::writeViewSvg(winPath("apres.svg")), cad::RTNORM);
    int status = 0;
    const std::string during = cadtest::python("svg_summary.py", {hostPath("drag.svg")}, &status);
    ASSERT_EQ(status, 0) << during;
    // During the drag the circle is drawn as a provisional shape and not as a drawing entity, for
    // keep() has not yet appended it. Afterwards it is the other way round.
    EXPECT_NE(during.find("provisoire circle"), std::string::npos) << during;
    EXPECT_EQ(during.find("g CIRCLE"), std::string::npos) << during;
    const std::string after = cadtest::python("svg_summary.py", {hostPath("apres.svg")}, &status);
    EXPECT_EQ(after.find("provisoire"), std::string::npos) << after;
    EXPECT_NE(after.find("g CIRCLE"), std::string::npos) << after;
    cad::shutdownHost();
}

// Notes every notification as a word.
class Recorder : public cad::EditorReactor, public cad::DocManagerReactor, public cad::InputContextReactor {
public:
    // The words noted since the last take(), in order of arrival.
    std::vector<std::string> events;
    // Called after each word is stored, so a test can act in the middle of a notification, for
    // instance by removing reactors. Left empty, it is skipped.
    std::function<void(const std::string&)> onEvent;
    // Adds the name in brackets where one is given, as in "commandEnded(REGEN)". The word is
    // recorded before onEvent runs, so whatever that callback does, the notification that set it
    // off is kept.
    void note(std::string e, const char16_t* name = nullptr)
    {
        if (name) e += "(" + sys::fromUtf16(name) + ")";
        events.push_back(e);
        if (onEvent) onEvent(e);
    }
    // Joins the words with single spaces and empties the list. Each call therefore covers what
    // happened since the one before, and a call whose result is not wanted still serves to clear
    // old events.
    std::string take()
    {
        std::string s;
        for (const auto& e : events) s += (s.empty() ? "" : " ") + e;
        events.clear();
        return s;
    }
    void beginDwgOpen(const char16_t*) override { note("beginDwgOpen"); }
    void endDwgOpen(const char16_t*, cad::Database*) override { note("endDwgOpen"); }
    void dwgFileOpened(cad::Database*, const char16_t*) override { note("dwgFileOpened"); }
    void beginDxfIn(cad::Database*) override { note("beginDxfIn"); }
    void dxfInComplete(cad::Database*) override { note("dxfInComplete"); }
    void beginSave(cad::Database*, const char16_t*) override { note("beginSave"); }
    void saveComplete(cad::Database*, const char16_t*) override { note("saveComplete"); }
    void abortSave(cad::Database*) override { note("abortSave"); }
    void beginClose(cad::Database*) override { note("beginClose"); }
    void commandWillStart(const char16_t* n) override { note("commandWillStart", n); }
    void commandEnded(const char16_t* n) override { note("commandEnded", n); }
    void commandCancelled(const char16_t* n) override { note("commandCancelled", n); }
    void commandFailed(const char16_t* n) override { note("commandFailed", n); }
    void unknownCommand(const char16_t* n) override { note("unknownCommand", n); }
    void lispWillStart(const char16_t*) override { note("lispWillStart"); }
    void lispEnded() override { note("lispEnded"); }
    void lispCancelled() override { note("lispCancelled"); }
    void documentCreateStarted(cad::Document*) override { note("documentCreateStarted"); }
    void documentCreated(cad::Document*) override { note("documentCreated"); }
    void documentCreateCanceled(cad::Document*) override { note("documentCreateCanceled"); }
    void documentToBeDestroyed(cad::Document*) override { note("documentToBeDestroyed"); }
    void documentDestroyed(const char16_t*) override { note("documentDestroyed"); }
    void documentToBeActivated(cad::Document*) override { note("documentToBeActivated"); }
    void documentActivated(cad::Document*) override { note("documentActivated"); }
    void documentBecameCurrent(cad::Document*) override { note("documentBecameCurrent"); }
    void beginDragSequence(const char16_t*) override { note("beginDragSequence"); }
    // The status follows the word without a space, so a normal end reads "endDragSequence0" and a
    // failed distance "endGetDistance-5001".
    void endDragSequence(int status, const cad::Point3&) override { note("endDragSequence" + std::to_string(status)); }
    void beginGetDistance(const cad::Point3*, const char16_t*) override { note("beginGetDistance"); }
    void endGetDistance(int status, double, const char16_t*) override { note("endGetDistance" + std::to_string(status)); }
};

TEST(CadReactors, EventsComeInThePlatformsOrder)
{
    start();
    addTestCommands();
    Recorder r;
    // Registered after start(), so the making of the first document is not among the events. The
    // recorder lives on the stack and has to be removed from each list before the test returns.
    cad::addEditorReactor(&r);
    cad::addDocManagerReactor(&r);
    cadtest::append(cad::workingDatabase(), new cad::Line({0, 0, 0}, {1, 1, 0}));
    ASSERT_EQ(cad::saveDocumentAs(cad::curDocument(), winPath("r.dxf")), cad::RTNORM);
    EXPECT_EQ(r.take(), "beginSave saveComplete");
    // This reads back the file saved just above, so the save must come first. The opened drawing
    // becomes the current one, as the last word of the expected list shows.
    ASSERT_TRUE(cad::openDocument(winPath("r.dxf")));
    EXPECT_EQ(r.take(), "documentCreateStarted beginDwgOpen beginDxfIn dxfInComplete endDwgOpen dwgFileOpened "
                        "documentCreated documentToBeActivated documentActivated documentBecameCurrent");
    EXPECT_FALSE(cad::openDocument(winPath("absent.dxf")));
    const std::string failed = r.take();
    // Only the start of the sequence and the cancel are fixed for a file that is not there. What
    // comes between them is left open.
    EXPECT_EQ(failed.rfind("documentCreateStarted beginDwgOpen", 0), 0u) << failed;
    EXPECT_NE(failed.find("documentCreateCanceled"), std::string::npos) << failed;
    // The prompts of the document opened.
    cad::inputPointManager()->addInputContextReactor(&r);

    // Each script is paired with the whole list of events it must cause. \x1b is Escape, which
    // cancels LAYOUT at its prompt, while "abc" is no distance and makes TCERCLE fail. The jig's
    // radius is announced as a drag, with no distance notification.
    const struct { const char16_t* text; const char* events; } kCases[] = {
        {u"REGEN\n", "commandWillStart(REGEN) commandEnded(REGEN)"},
        {u"LAYOUT \x1b\n", "commandWillStart(LAYOUT) commandCancelled(LAYOUT)"},
        {u"TCERCLE 0,0 abc\n", "commandWillStart(TCERCLE) beginGetDistance endGetDistance-5001 "
                               "commandFailed(TCERCLE)"},
        {u"NIMPORTE\n", "unknownCommand(NIMPORTE)"},
        {u"(+ 1 2)\n", "lispWillStart lispEnded"},
        {u"(car 1)\n", "lispWillStart lispCancelled"},
        {u"(command \"_REGEN\")\n", "lispWillStart commandWillStart(REGEN) commandEnded(REGEN) lispEnded"},
        {u"TJIGCERCLE 0,0 2\n", "commandWillStart(TJIGCERCLE) beginDragSequence endDragSequence0 "
                                "commandEnded(TJIGCERCLE)"},
    };
    for (const auto& c : kCases) {
        said.clear();
        cad::runCommandText(c.text);
        // An exact comparison, so an extra, missing or misplaced notification fails. take() also
        // leaves the list empty for the next case.
        EXPECT_EQ(r.take(), c.events) << sys::fromUtf16(c.text) << "\n" << said;
    }
    cad::removeEditorReactor(&r);
    cad::removeDocManagerReactor(&r);
    cad::inputPointManager()->removeInputContextReactor(&r);
    cad::shutdownHost();
}

TEST(CadReactors, ARemovedReactorIsNotCalledAgain)
{
    start();
    // They are added in the order a, b, c, and the outcome depends on it: a must be called first
    // to remove b before b's turn.
    Recorder a, b, c;
    // a removes itself and b when the command starts: b, added after it,
    // does not hear that notification; c does.
    a.onEvent = [&](const std::string& e) {
        // The name is part of the word, so the test is on its beginning. Other notifications pass
        // without effect.
        if (e.rfind("commandWillStart", 0) != 0) return;
        cad::removeEditorReactor(&a);
        cad::removeEditorReactor(&b);
    };
    for (Recorder* x : {&a, &b, &c}) cad::addEditorReactor(x);
    // The second REGEN shows that the removal lasts: a stays with the one word it heard, b with
    // none, and c hears start and end of both commands.
    cad::runCommandText(u"REGEN\nREGEN\n");
    EXPECT_EQ(a.take(), "commandWillStart(REGEN)");
    EXPECT_EQ(b.take(), "");
    EXPECT_EQ(c.take(), "commandWillStart(REGEN) commandEnded(REGEN) commandWillStart(REGEN) commandEnded(REGEN)");
    // a and b are already off the list, so c is the one still registered, and it has to go before
    // the recorders leave scope.
    cad::removeEditorReactor(&c);
    cad::shutdownHost();
}

// Rounds points to whole units; the one it hands over to when revoked.
class GridFilter : public cad::InputPointFilter {
public:
    // What revokeInputFilter() hands back. Null leaves the manager without a filter.
    cad::InputPointFilter* next = nullptr;
    std::vector<cad::ObjectId> picked;
    int history = 0;
    // Keeps what the manager passed for the point, so the test can look at it afterwards, then
    // answers with the rounded point. Each call overwrites the values of the one before.
    cad::ErrorStatus processInputPoint(const cad::InputPoint& in, cad::InputPointResult& out) override
    {
        picked = in.pickedEntities;
        history = in.history;
        // 4.6,0.2 becomes 5,0. The height is passed on as it came.
        out.newPoint = {std::round(in.rawPoint.x), std::round(in.rawPoint.y), in.rawPoint.z};
        // The result carries a flag beside the new point, which marks the point as replaced.
        out.changedPoint = true;
        out.tooltip = u"grille";
        return cad::eOk;
    }
    cad::InputPointFilter* revokeInputFilter(cad::InputPointFilter*) override { return next; }
};

// Leaves the point alone and supplies a text of its own. Setting append asks for it to be added to
// the tooltip so far, not put in its place.
class Monitor : public cad::InputPointMonitor {
public:
    cad::ErrorStatus monitorInputPoint(const cad::InputPoint&, std::u16string& tooltip, bool& append) override
    {
        tooltip = u"+suivi";
        append = true;
        return cad::eOk;
    }
};

TEST(CadReactors, InputPointFilterChangesThePointAndMonitorsAddToTheTooltip)
{
    start();
    addTestCommands();
    cad::InputPointManager* m = cad::inputPointManager();
    ASSERT_TRUE(m);
    // The line runs along y = 0, so the point 4.6,0.2 used below falls near enough to it for the
    // entity to be picked.
    cadtest::append(cad::workingDatabase(), new cad::Line({0, 0, 0}, {10, 0, 0}));
    GridFilter grid, other;
    Monitor monitor;
    ASSERT_EQ(m->registerPointFilter(&grid), cad::eOk);
    // There is one place for a filter. While grid holds it, a second registration is refused and
    // grid stays in force.
    EXPECT_EQ(m->registerPointFilter(&other), cad::eInvalidInput);
    ASSERT_EQ(m->addPointMonitor(&monitor), cad::eOk);
    ASSERT_EQ(cad::runCommandText(u"TCERCLE 4.6,0.2 2\n"), cad::RTNORM) << said;
    // Group 10 is the centre. The circle was made from the filter's point, not from the 4.6,0.2
    // that was typed.
    EXPECT_NE(withoutHandle(cad::workingDatabase()->lastEntity()).find("10=5,0,0"), std::string::npos);
    ASSERT_EQ(grid.picked.size(), 1u);  // the line lies under the aperture
    EXPECT_TRUE(grid.history & cad::kHistFromKeyboard);
    EXPECT_EQ(cad::inputPointTooltip(), u"grille\n+suivi");  // a monitor's text on a line of its own
    // Revoked, the filter names the one that takes its place.
    grid.next = &other;
    ASSERT_EQ(m->revokePointFilter(), cad::eOk);
    EXPECT_EQ(m->currentPointFilter(), &other);
    ASSERT_EQ(m->revokePointFilter(), cad::eOk);
    EXPECT_EQ(m->currentPointFilter(), nullptr);
    ASSERT_EQ(m->removePointMonitor(&monitor), cad::eOk);
    // The same input with neither filter nor monitor: the centre now stays at 4.6,0.2.
    ASSERT_EQ(cad::runCommandText(u"TCERCLE 4.6,0.2 2\n"), cad::RTNORM) << said;
    EXPECT_NE(withoutHandle(cad::workingDatabase()->lastEntity()).find("10=4.6,0.2,0"), std::string::npos);
    cad::shutdownHost();
}

// A drawing file without the groups that change at each save.
std::string stable(const std::string& dxf)
{
    std::istringstream in(dxf);
    std::string out, l;
    bool skip = false;
    while (std::getline(in, l)) {
        // Files with CR LF line ends leave a CR at the end of each line read, and the name would
        // not equal "$HANDSEED" with it.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l == "$HANDSEED" || l.rfind("$TD", 0) == 0) {
            skip = true;  // the name, then its group code and value
            out += l + "\n";
            // These two reads drop the group code and the value. From "$HANDSEED", "5", "2F" only
            // the first line reaches the result.
            std::getline(in, l);
            std::getline(in, l);
            continue;
        }
        out += l + "\n";
    }
    (void)skip;
    return out;
}

TEST(CadUndo, UndoingTheCommandsGivesBackTheSavedDrawing)
{
    start();
    addTestCommands();
    cadtest::fillSample(cad::workingDatabase());
    // This file is the reference for both undo checks, so it is saved after the sample is filled
    // in and before the first command to be undone.
    ASSERT_EQ(cad::saveDocumentAs(cad::curDocument(), winPath("avant.dxf")), cad::RTNORM);
    uint64_t highest = 0;
    // Five commands: a circle, a dragged circle erased, a block inserted
    // with its attribute, and everything moved.
    const std::u16string commands = u"TCERCLE 1,1 1\nTJIGCERCLE 2,2 2\nERASE D\n\n"
                                    u"INSERT BORNE\n5,5 1 1 0\nvaleur\nMOVE C -100,-100 200,200\n\n0,0 3,3\n";
    ASSERT_EQ(cad::runCommandText(commands), cad::RTNORM) << said;
    // Read before the undo, while the seed stands beyond the handles that the five commands used.
    // The last check of the test compares a new handle with it.
    highest = cad::workingDatabase()->handseed().value();
    ASSERT_EQ(cad::runCommandText(u"UNDO 5\n"), cad::RTNORM) << said;
    ASSERT_EQ(cad::saveDocumentAs(cad::curDocument(), winPath("apres.dxf")), cad::RTNORM);
    const std::string before = stable(tavik::test::readHostFile(hostPath("avant.dxf")));
    const std::string after = stable(tavik::test::readHostFile(hostPath("apres.dxf")));
    // Equal text means that the undo brought back the erased, moved and inserted entities alike,
    // and left no trace of them in the other sections.
    EXPECT_EQ(before, after);
    // UNDO Begin ... End makes one group of the commands between them.
    ASSERT_EQ(cad::runCommandText(u"UNDO BE\nTCERCLE 1,1 1\nTCERCLE 2,2 2\nUNDO E\nU\n"), cad::RTNORM) << said;
    ASSERT_EQ(cad::saveDocumentAs(cad::curDocument(), winPath("groupe.dxf")), cad::RTNORM);
    EXPECT_EQ(stable(tavik::test::readHostFile(hostPath("groupe.dxf"))), before);
    // Handles are not used again.
    ASSERT_EQ(cad::runCommandText(u"TCERCLE 1,1 1\n"), cad::RTNORM);
    {
        cad::ObjectPtr<cad::Entity> e(cad::workingDatabase()->lastEntity(), cad::OpenMode::Read);
        ASSERT_TRUE(e);
        EXPECT_GE(e->handle().value(), highest);
    }
    cad::shutdownHost();
}

TEST(CadNested, CommandSRunsACommandInsideAnotherAndUndoGroupsInIt)
{
    start();
    addTestCommands();
    // Counts the entities of model space, whatever their kind. The document is new and these
    // commands make circles alone, so the number is that of the circles.
    const auto cercles = [] {
        cad::ObjectPtr<cad::BlockTableRecord> ms(cad::workingDatabase()->modelSpaceId(), cad::OpenMode::Read);
        return ms->entityIds().size();
    };
    // The nested TCERCLE reads its centre and radius after TNESTE's name.
    ASSERT_EQ(cad::runCommandText(u"TNESTE 3,3 1\n"), cad::RTNORM) << said;
    // 5100 is RTNORM, the result commandS gave for the nested TCERCLE.
    EXPECT_NE(said.find("NESTE 5100"), std::string::npos) << said;
    // One from the nested TCERCLE, one inside the undo group and one after it. The two U below
    // bring this to 2 and then to 1, the nested circle.
    EXPECT_EQ(cercles(), 3u);
    // One U: the circle after the group; another: the group's circle.
    ASSERT_EQ(cad::runCommandText(u"U\n"), cad::RTNORM) << said;
    EXPECT_EQ(cercles(), 2u);
    ASSERT_EQ(cad::runCommandText(u"U\n"), cad::RTNORM) << said;
    EXPECT_EQ(cercles(), 1u);
    cad::shutdownHost();
}

TEST(CadSelection, FlagModesPromptsAndTheNestedPickDescription)
{
    start();
    cad::Database* db = cad::workingDatabase();
    cadtest::append(db, new cad::Line({0, 0, 0}, {10, 0, 0}));
    // A block with a line, inserted at (100, 0) turned a quarter.
    {
        cad::ObjectPtr<cad::BlockTable> bt(db->blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord();
        b->setName(u"B");
        cad::ObjectId bid;
        bt->add(bid, b);
        cadtest::append(db, new cad::Line({0, 0, 0}, {0, 10, 0}), bid);
        b->close();
        auto* ref = new cad::BlockReference({100, 0, 0}, bid);
        // A quarter turn takes the block's line end 0,10 to -10,0, so in the drawing the line runs
        // from 100,0 to 90,0. The pick at 95,0 further down meets its middle.
        ref->setRotation(M_PI / 2);
        cadtest::append(db, ref);
    }
    // ":$" shows the prompts given, once.
    cad::setSelectionPrompts(u"\nAjouter ces polylignes ", u"\nEnlever ");
    // The text is queued before ssGet asks. 5,0 picks the line, and the empty line ends the
    // selection.
    cad::pushText(u"5,0\n\n", u"essai");
    cad::AdsName ss;
    ASSERT_EQ(cad::ssGet(u":$", nullptr, nullptr, nullptr, nullptr, ss), cad::RTNORM) << said;
    EXPECT_NE(said.find("Ajouter ces polylignes "), std::string::npos) << said;
    cad::ssFree(ss);
    // Cleared so that the next search sees the second selection alone. Without the ":$" flag, the
    // prompts set earlier must not come back.
    said.clear();
    cad::pushText(u"5,0\n\n", u"essai");
    ASSERT_EQ(cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss), cad::RTNORM) << said;
    EXPECT_EQ(said.find("Ajouter"), std::string::npos) << said;
    cad::ssFree(ss);
    // A nested single pick ("_:n:s-m") of the line: (1 line marker (0 pick direction)).
    const auto description = [&](const char16_t* point) {
        cad::pushText(point, u"essai");
        cad::AdsName s;
        EXPECT_EQ(cad::ssGet(u"_:n:s-m", nullptr, nullptr, nullptr, nullptr, s), cad::RTNORM) << said;
        cad::ResBuf* d = cad::ssNameX(s, 0);
        std::vector<const cad::ResBuf*> v;
        // v holds pointers into the chain that starts at d. The chain is therefore released after
        // the text has been built.
        for (const cad::ResBuf* r = d; r; r = r->rbnext) v.push_back(r);
        std::string t;
        for (const cad::ResBuf* r : v) {
            char b[100];
            if (r->restype == cad::RT3DPOINT) std::snprintf(b, sizeof b, " (%g %g %g)", r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]);
            else std::snprintf(b, sizeof b, " %d", r->restype);
            t += b;
        }
        cad::relRb(d);
        cad::ssFree(s);
        return t;
    };
    const std::string plain = description(u"5,0\n");
    // 5016 and 5017 open and close a list. The outer one holds the kind of pick (5003), the
    // entity's name (5006), the marker (5010) and an inner list with the pick's point and
    // direction.
    EXPECT_EQ(plain, " 5016 5003 5006 5010 5016 5003 (5 0 0) (0 0 1) 5017 5017") << plain;
    // Inside the block: the transformation's origin and axes follow.
    const std::string dedans = description(u"95,0\n");
    // The pick itself is given in the drawing's coordinates. The first point after the inner list
    // is the block's insertion point.
    EXPECT_NE(dedans.find("(95 0 0) (0 0 1) 5017 (100 0 0)"), std::string::npos) << dedans;
    // Elements 10 to 13: the origin and the three axes, then the list's end.
    EXPECT_EQ(std::count(dedans.begin(), dedans.end(), '('), 2 + 4) << dedans;
    EXPECT_EQ(dedans.substr(dedans.size() - 5), " 5017") << dedans;
    cad::shutdownHost();
}

TEST(CadMenus, MenuFilesToolbarsAndTheMenuBar)
{
    start();
    addTestCommands();
    cad::createHostWindows();
    // Covers the parts the checks rely on: two menus for the bar, a shortcut menu under POP0, a
    // separator, a submenu opened by "->" and closed by "<-", and one toolbar shown and one
    // hidden.
    ASSERT_TRUE(sys::replaceFile(winPath("essai.mns"),
                                 "// Menu d'essai\r\n***MENUGROUP=ESSAI\r\n***POP1\r\n**FICHIER\r\n[&Fichier]\r\n"
                                 "ID_Cercle [&Cercle]^C^C_TCERCLE 1,1 1\r\n[--]\r\n[->Arcs]\r\n[<-Arc]_arc \r\n"
                                 "[Régénérer]^C^C_REGEN\r\n***POP2\r\n**OUTILS\r\n[Outils]\r\n[Rien]\r\n"
                                 "***POP0\r\n**CONTEXTE\r\n[Contexte]\r\n[Annuler]^C^C\r\n***TOOLBARS\r\n"
                                 "**TB_STANDARD\r\nID_TbStd [_Toolbar(\"Standard\", _Top, _Show, 0, 0, 1)]\r\n"
                                 "ID_B1 [_Button(\"Cercle\", \"ICON\", \"ICON\")]^C^C_TCERCLE 2,2 2\r\n"
                                 "**TB_CALQUES\r\nID_TbCal [_Toolbar(\"Calques\", _Left, _Hide, 0, 0, 1)]\r\n"));
    ASSERT_EQ(cad::runCommandText(u"MENULOAD\n" + sys::toUtf16(winPath("essai.mns")) + u"\n"), cad::RTNORM) << said;
    // The group is found although the file writes its name in capitals. Menu names are looked up
    // the same way below.
    cad::MenuGroup* g = cad::menuGroup(u"essai");
    ASSERT_TRUE(g);
    EXPECT_EQ(cad::menuBarCount(), 0);  // a partial menu places nothing
    ASSERT_EQ(g->menuCount(), 3);
    EXPECT_TRUE(g->menu(u"contexte")->isShortcutMenu());
    EXPECT_EQ(cad::menuDump().substr(0, 0), u"");
    const std::string dump = sys::fromUtf16(cad::menuDump());
    EXPECT_NE(dump.find("  MENU FICHIER \"&Fichier\"\n    [") , std::string::npos) << dump;
    // Two hyphens stand for the separator. The submenu's entry lies two spaces deeper than its
    // title, and the item's macro follows the label.
    EXPECT_NE(dump.find("\"&Cercle\" ^C^C_TCERCLE 1,1 1\n    --\n    -> \"Arcs\"\n      ["), std::string::npos) << dump;
    EXPECT_NE(dump.find("  BARRE \"Calques\" cachée gauche\n"), std::string::npos) << dump;

    // Every toolbar switched twice is as before.
    std::vector<bool> first;
    // The state at loading, from _Show and _Hide in the file: true, then false.
    for (int i = 0; i < g->toolbarCount(); ++i) first.push_back(g->toolbar(i)->visible());
    EXPECT_EQ(first, (std::vector<bool>{true, false}));
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < g->toolbarCount(); ++i) g->toolbar(i)->setVisible(!g->toolbar(i)->visible());
    for (int i = 0; i < g->toolbarCount(); ++i) EXPECT_EQ(g->toolbar(i)->visible(), first[static_cast<size_t>(i)]);

    // A menu added twice is there twice, each after the last of the bar.
    for (int n = 0; n < 2; ++n) {
        cad::PopupMenu* m = g->addMenu(u"VekAddFromArx");
        m->addMenuItem(0, u"line", u"_line ");
        m->addSubMenu(1, u"Arcs")->addMenuItem(0, u"Arc", u"_arc ");
        // Places in the bar count from 1, so the count plus one is the place after the last: 1 for
        // the first round, 2 for the second.
        EXPECT_TRUE(m->insertInMenuBar(cad::menuBarCount() + 1));
    }
    ASSERT_EQ(cad::menuBarCount(), 2);
    EXPECT_EQ(cad::menuBarItem(0)->name(), u"VekAddFromArx");
    EXPECT_EQ(cad::menuBarItem(1)->name(), u"VekAddFromArx");
    EXPECT_NE(cad::menuBarItem(0), cad::menuBarItem(1));
    // Inserts Outils before the first menu, which makes three. "P1=-" then takes the first place
    // out again, so the two added menus remain.
    EXPECT_EQ(cad::menuCommand(u"P1=+ESSAI.OUTILS"), cad::RTNORM);
    EXPECT_EQ(cad::menuBarItem(0)->name(), u"Outils");
    EXPECT_EQ(cad::menuCommand(u"P1=-"), cad::RTNORM);
    EXPECT_EQ(cad::menuBarCount(), 2);
    EXPECT_EQ(cad::menuCommand(u"P2=+ESSAI.ABSENT"), cad::RTERROR);

    // The item's command sent to the main window runs its macro.
    cad::PopupMenu* fichier = g->menu(u"FICHIER");
    // The first item of FICHIER is Cercle. Its number was given at loading, so it is read from the
    // item and not written here.
    const unsigned id = fichier->item(0)->id;
    const cad::ObjectId before = cad::workingDatabase()->lastEntity();
    sys::sendMessage(cad::mainWindow(), sys::WM_COMMAND, id, 0);
    // Lets the host work through what the message left to do. The new circle is looked for after
    // this call.
    cad::runInput(false);
    const cad::ObjectId made = cad::workingDatabase()->lastEntity();
    ASSERT_NE(made, before) << said;
    EXPECT_NE(withoutHandle(made).find("10=1,1,0"), std::string::npos) << withoutHandle(made);
    EXPECT_FALSE(cad::runMenuItem(99999));
    // A window message filter swallows the posted command; a watcher sees it.
    static int watched = 0;
    watched = 0;
    const cad::WinMsgWatcher watch = [](const sys::Msg* msg) { watched += msg->message == sys::WM_COMMAND; };
    const cad::WinMsgFilter swallow = [](sys::Msg* msg) { return msg->message == sys::WM_COMMAND; };
    ASSERT_TRUE(cad::registerWatchWinMsg(watch));
    ASSERT_TRUE(cad::registerFilterWinMsg(swallow));
    // Posted, not sent: the message waits in the queue and passes the watcher and the filter when
    // runInput takes it out.
    sys::postMessage(cad::mainWindow(), sys::WM_COMMAND, id, 0);
    cad::runInput(false);
    EXPECT_EQ(cad::workingDatabase()->lastEntity(), made);
    // The watcher counted the message although the filter kept it from the window, so no circle
    // was made.
    EXPECT_EQ(watched, 1);
    ASSERT_TRUE(cad::removeFilterWinMsg(swallow));
    ASSERT_TRUE(cad::removeWatchWinMsg(watch));
    sys::postMessage(cad::mainWindow(), sys::WM_COMMAND, id, 0);
    cad::runInput(false);
    EXPECT_NE(cad::workingDatabase()->lastEntity(), made) << said;
    // With both functions removed, the same message makes a circle again and the count stands
    // still.
    EXPECT_EQ(watched, 1);

    // A missing file loads nothing; the base menu replaces every group and
    // fills the bar.
    EXPECT_EQ(cad::loadMenuGroup(u"Vek.mns", false), nullptr);
    ASSERT_EQ(cad::runCommandText(u"MENU\n" + sys::toUtf16(winPath("essai.mns")) + u"\n"), cad::RTNORM) << said;
    ASSERT_EQ(cad::menuGroupCount(), 1);
    EXPECT_TRUE(cad::menuGroup(0)->isBaseMenu());
    // Two again, but now they are Fichier and Outils from the file. The menus added by hand went
    // with the group they were in, and the shortcut menu has no place in the bar.
    ASSERT_EQ(cad::menuBarCount(), 2);
    EXPECT_EQ(cad::menuBarItem(1)->name(), u"Outils");
    EXPECT_EQ(cad::runCommandText(u"MENUUNLOAD\nESSAI\n"), cad::RTNORM);
    EXPECT_EQ(cad::menuGroupCount(), 0);
    EXPECT_EQ(cad::menuBarCount(), 0);
    // What a menu set-up asks of the screen besides.
    EXPECT_EQ(cad::runCommandText(u"_RIBBONCLOSE\n_MENUBAR 1\n_COMMANDLINE\n(getvar \"MENUBAR\")\n"), cad::RTNORM) << said;
    // The value printed by getvar, on a line of its own, shows that MENUBAR took the 1 given to
    // it.
    EXPECT_NE(said.find("\n1"), std::string::npos) << said;
    cad::shutdownHost();
}

// Profiles as a menu set-up handles them: the unnamed profile copied to
// "VEK" and made current, its registry key opened without its root's name,
// its support path where menu files are found.
TEST(CadProfiles, CopyRenameMakeCurrentAndTheSupportPath)
{
    start();
    EXPECT_EQ(cad::profileNames(), std::vector<std::u16string>{u"<<Profil sans nom>>"});
    std::u16string cprofile;
    ASSERT_TRUE(cad::getVarString(u"CPROFILE", cprofile));
    EXPECT_EQ(cprofile, u"<<Profil sans nom>>");

    // The source is found in spite of the capitals. For the same reason "vek" counts as taken in
    // the next check.
    ASSERT_EQ(cad::copyProfile(u"<<PROFIL SANS NOM>>", u"VEK", u"Profil Standard VEK"), cad::eOk);
    EXPECT_EQ(cad::copyProfile(u"<<Profil sans nom>>", u"vek", u""), cad::eDuplicateKey);
    EXPECT_EQ(cad::copyProfile(u"ABSENT", u"AUTRE", u""), cad::eKeyNotFound);
    // A backslash separates the parts of a registry path, so it is refused in a profile's name.
    EXPECT_EQ(cad::copyProfile(u"VEK", u"A\\B", u""), cad::eInvalidInput);
    ASSERT_EQ(cad::setCurrentProfile(u"vek"), cad::eOk);
    ASSERT_TRUE(cad::getVarString(u"CPROFILE", cprofile));
    // The current profile goes by the spelling it was stored under, not by the one used to select
    // it.
    EXPECT_EQ(cprofile, u"VEK");
    // The current profile cannot be deleted. The unnamed one can be deleted at the end of the
    // test, since by then another is current.
    EXPECT_EQ(cad::deleteProfile(u"VEK"), cad::eNotApplicable);

    // The key without its first component opens under the current user.
    std::u16string key;
    ASSERT_EQ(cad::profileRegistryKey(u"VEK", key), cad::eOk);
    ASSERT_EQ(key.rfind(u"HKEY_CURRENT_USER\\", 0), 0u);
    // Cuts off everything up to the first backslash, that is the root's name, because RegKey::open
    // takes the root as a separate argument.
    const std::string sub = sys::fromUtf16(key.substr(key.find(u'\\') + 1));
    sys::RegKey general;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, sub + "\\General", general), sys::kErrorSuccess);
    std::string support, description;
    ASSERT_EQ(general.getString("ACAD", support), sys::kErrorSuccess);
    EXPECT_EQ(support, "C:\\TAVIK_32\\");
    sys::RegKey profile;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, sub, profile), sys::kErrorSuccess);
    profile.getString("ProfileDescription", description);
    EXPECT_EQ(description, "Profil Standard VEK");

    // A folder put in front of the support path is where menus are found.
    ASSERT_EQ(general.setString("ACAD", sys::fromUtf16(sys::toUtf16(winPath("")))+ ";" + support), sys::kErrorSuccess);
    ASSERT_TRUE(sys::replaceFile(winPath("petit.mns"), "***MENUGROUP=PETIT\r\n***POP1\r\n[Petit]\r\n[Rien]\r\n"));
    EXPECT_NE(cad::loadMenuGroup(u"petit.mns", false), nullptr) << said;

    // Renamed, the current profile stays current under its new name.
    ASSERT_EQ(cad::renameProfile(u"VEK", u"VEK2", u"Renommé"), cad::eOk);
    EXPECT_EQ(cad::currentProfile(), u"VEK2");
    // The old name no longer leads to a key, so the profile was renamed and not copied.
    EXPECT_EQ(cad::profileRegistryKey(u"VEK", key), cad::eKeyNotFound);
    ASSERT_EQ(cad::deleteProfile(u"<<Profil sans nom>>"), cad::eOk);
    EXPECT_EQ(cad::profileNames(), std::vector<std::u16string>{u"VEK2"});
    cad::shutdownHost();
}

}  // namespace

// The help registered for a command opens at "'?" typed inside it; the page
// goes to the system browser, recorded here where there is none.
TEST(CadHelp, FunctionPageOpenedAtQuestionMark)
{
    start();
    addTestCommands();
    // The help is registered as aide.chm with the topic cercle, and the page opened is cercle.htm
    // in a folder named after that file. Both are made before the help is asked for.
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\aide"));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\aide\\cercle.htm", "<html>cercle</html>"));
    // No xdg-open: the opening is recorded. The search path comes back
    // for the tests after.
    struct Chemin {
        std::string avant = sys::getEnv("PATH").value_or("");
        // Restoring in a destructor also covers a failed ASSERT, which returns from the test at
        // once.
        ~Chemin() { sys::setEnv("PATH", avant.c_str()); }
    } chemin;
    // Changed after chemin was built, since its initialiser has to read the path as it was.
    sys::setEnv("PATH", "/nonexistent");
    EXPECT_EQ(cad::setFunHelp(u"TCERCLE", u"C:\\TAVIK_32\\aide.chm", u"cercle", 0), cad::RTNORM);
    // "'?" is typed at the centre prompt. The prompt stays open after the help, and 10,20 and 5
    // then answer the command as usual.
    ASSERT_EQ(cad::runCommandText(u"TCERCLE '? 10,20 5\n"), cad::RTNORM) << said;
    std::string log;
    ASSERT_TRUE(sys::readFile(sys::windowsPath(tavik::test::rootPath() + "/trace/documents.log"), log));
    // The log is compared whole and before help is shown a second time, so it holds the single
    // opening from the prompt.
    EXPECT_EQ(log, "C:\\TAVIK_32\\aide\\cercle.htm\n");
    EXPECT_EQ(cad::showFunHelp(u"TCERCLE"), cad::RTNORM);
    EXPECT_EQ(cad::showFunHelp(u"TJIGCERCLE"), cad::RTERROR);
    // Without registered help the question mark gives a message, and the command still runs to its
    // normal end.
    ASSERT_EQ(cad::runCommandText(u"TJIGCERCLE '? 10,20 5\n"), cad::RTNORM) << said;
    EXPECT_NE(said.find("Aucune aide pour cette fonction."), std::string::npos) << said;
}
