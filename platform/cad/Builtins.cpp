// The host's own commands, those the plug-ins send as strings.
#include <algorithm>
#include <charconv>
#include <memory>
#include <cmath>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/FeatureLine.h"
#include "platform/cad/Field.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Plot.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Layouts.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"

namespace cad {
namespace {

// Runs the host's own drawing commands at the command line: each command asks for its input
// through prompts, then changes the working database, the view, the plot settings or the open
// documents. registerBuiltinCommands ties the handlers to their names, and must run before those
// names can be used. Points come from prompts in user coordinates and go through toWorld before
// they touch an entity. Handlers return nothing: they end early by throwing CommandCancel or
// CommandFailure, or through fail with a message, so objects they have created must be handed over
// or deleted first. The undo marks and nesting in undoState and the view history in docState
// outlast a single command.
Database* db()
{
    Database* d = workingDatabase();
    if (!d) fail(u"aucun dessin");
    return d;
}

// Codes of trans used here: 0 is world, 1 the current user system, 2 the display. The false says
// that p is a point, not a displacement, so the origin of the user system counts. A displacement
// is therefore made by subtracting two converted points, as cmdMove does.
Point3 toWorld(const Point3& p)
{
    Point3 w;
    trans(p, 1, 0, false, w);
    return w;
}

// The objects of a selection set, which is freed.
std::vector<ObjectId> takeSet(const AdsName ss)
{
    // Entity names hold only as long as the editing session, so the set is turned into object ids
    // at once. An entry that no longer resolves to an id is left out, so the result may be shorter
    // than the set, or empty.
    std::vector<ObjectId> ids;
    int32_t n = 0;
    ssLength(ss, n);
    for (int32_t i = 0; i < n; ++i) {
        AdsName en;
        ObjectId id;
        if (ssName(ss, i, en) == RTNORM && getObjectId(id, en) == eOk) ids.push_back(id);
    }
    // The caller's set is finished after this call: its name must not be used again, nor freed a
    // second time.
    ssFree(ss);
    return ids;
}

// The objects to work on: the pick-first set, else asked (mode ":S": one
// answer).
std::vector<ObjectId> selectObjects(std::u16string_view mode = u"")
{
    AdsName ss;
    // "I" asks for the implied set, what was selected before the command began. Only when there is
    // none does the user get a prompt, so a command started with a selection asks nothing here.
    if (ssGet(u"I", nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) {
        const int rc = ssGet(mode, nullptr, nullptr, nullptr, nullptr, ss);
        // A cancel ends the command without a message, while an empty answer is reported as an
        // error. Callers can thus count on a set having been made.
        if (rc == RTCAN) throw CommandCancel{};
        if (rc != RTNORM) fail(u"aucun objet choisi");
    }
    // The pick-first set is used up by the command that reads it; left in place, the next command
    // would find the same objects selected and work on them without asking.
    setPickFirst({});
    return takeSet(ss);
}

// Applies one world matrix to each object in turn. The first object that cannot be opened or
// refuses the matrix ends the command through fail, and the objects before it in the list have
// been transformed by then.
void transformAll(const std::vector<ObjectId>& ids, const Matrix3d& m)
{
    for (ObjectId id : ids) {
        ObjectPtr<Entity> e(id, OpenMode::Write);
        if (!e || e->transformBy(m) != eOk) fail(u"objet non transformable");
    }
}

// Moves the view's centre to a world point and keeps direction, target and twist. A height of zero
// or less means "keep the present height".
void setView(const Point3& centerWorld, double height)
{
    ViewState v = currentView();
    Point3 c;
    // The view's centre is held in display coordinates, in the plane of the screen, hence the
    // conversion from world to display and the z set to 0.
    trans(centerWorld, 0, 2, false, c);
    v.center = {c.x, c.y, 0};
    if (height > 0) v.height = height;
    setCurrentView(v);
}

// Takes two opposite corners in user coordinates, in whatever order. They are compared in display
// coordinates, since a rectangle on the screen is one only there when the user system or the view
// is turned.
void zoomWindow(const Point3& a, const Point3& b)
{
    Point3 da, dbp;
    trans(toWorld(a), 0, 2, false, da);
    trans(toWorld(b), 0, 2, false, dbp);
    double w, h;
    screenSize(w, h);
    const double dx = std::fabs(dbp.x - da.x), dy = std::fabs(dbp.y - da.y);
    ViewState v = currentView();
    v.center = {(da.x + dbp.x) / 2, (da.y + dbp.y) / 2, 0};
    // The height must hold the window both ways. On an 800 by 600 screen, a window 400 wide and
    // 100 high needs max(100, 400 * 600 / 800) = 300. The 1e-9 keeps the height above zero when
    // both corners are the same point, as a later scale divides or multiplies it.
    v.height = std::max({dy, dx * h / w, 1e-9});
    setCurrentView(v);
}

void zoomExtents()
{
    Database* d = db();
    // The extents in the header are brought up to date first, as the two points read below come
    // from there.
    d->updateExt();
    Point3 a = d->headerPoint("$EXTMIN"), b = d->headerPoint("$EXTMAX");
    // A minimum beyond the maximum is how an empty drawing shows in the header. The drawing limits
    // stand in then, with 420 by 297 as the upper corner when the header has none.
    if (a.x > b.x) { a = d->headerPoint("$LIMMIN"); b = d->headerPoint("$LIMMAX", {420, 297, 0}); }
    Point3 ua, ub;
    // Header points are in world coordinates but zoomWindow expects user ones and converts them
    // back itself, so they are turned round here. Passing a and b straight on would shift the view
    // whenever the user system is not the world one.
    trans(a, 0, 1, false, ua);
    trans(b, 0, 1, false, ub);
    zoomWindow(ua, ub);
}

void cmdZoom()
{
    // The names before the underscore are what the user may type in French, those after it the
    // global names, in the same order. getInput gives back the global name, which is why the tests
    // below compare with "Window" or "Center". kArbitrary lets other text through as a keyword
    // too, so a typed "2x" arrives with RTKWORD.
    initGet(kArbitrary, u"Tout Centre Etendue Précédent Echelle Fenêtre _All Center Extents Previous Scale Window");
    Point3 p;
    const int rc = need(getPoint(nullptr, u"\nSpécifiez le coin de la fenêtre, entrez un facteur d'échelle (nX ou nXP), ou\n"
                                          u"[Tout/Centre/Etendue/Précédent/Echelle/Fenêtre] <temps réel> : ", p));
    if (rc == RTNONE) return;
    std::u16string kw;
    if (rc == RTKWORD) getInput(kw);
    // Reads a scale factor with its ending taken off: "2", "2x" and "2xp" all give 2. The height
    // is divided by it, so a view 100 high becomes 50 and things look twice as large. Zero,
    // negative or unreadable factors are refused before the view is touched.
    auto scaleBy = [&](std::u16string s) {
        while (!s.empty() && (s.back() == u'X' || s.back() == u'x' || s.back() == u'P' || s.back() == u'p')) s.pop_back();
        double k = 0;
        if (!readDistance(s, k) || k <= 0) fail(u"facteur d'échelle incorrect");
        ViewState v = currentView();
        v.height /= k;
        setCurrentView(v);
    };
    // A point as the first answer is already the first corner, so only the opposite one is asked.
    if (rc == RTNORM) {
        Point3 q;
        need(getCorner(p, u"\nSpécifiez le coin opposé : ", q));
        zoomWindow(p, q);
    } else if (kw == u"Window") {
        Point3 q;
        need(getPoint(nullptr, u"\nSpécifiez le premier coin : ", p));
        need(getCorner(p, u"\nSpécifiez le coin opposé : ", q));
        zoomWindow(p, q);
    } else if (kw == u"Center") {
        need(getPoint(nullptr, u"\nSpécifiez le centre : ", p));
        double h = currentView().height;
        // h holds the present height before the question, so that Enter, which gives no new
        // number, leaves the magnification as it is. kArbitrary lets "2x" through as text beside
        // plain heights.
        initGet(kArbitrary | kNoZero | kNoNegative);
        const int r2 = need(getDist(nullptr, u"\nEntrez une valeur d'agrandissement ou une hauteur <" + distanceText(h) + u"> : ", h));
        if (r2 == RTKWORD) {
            std::u16string t;
            getInput(t);
            double k = 0;
            // Text is a magnification relative to the present view: "4x" is cut to "4" and a
            // height of 200 becomes 50. A plain number does not come this way; it is the new
            // height itself, in drawing units.
            std::u16string n = t.substr(0, t.find_first_of(u"xX"));
            if (!readDistance(n, k) || k <= 0) fail(u"valeur incorrecte");
            h = currentView().height / k;
        }
        setView(toWorld(p), h);
    } else if (kw == u"Extents" || kw == u"All") {
        zoomExtents();
    } else if (kw == u"Previous") {
        DocState& st = docState();
        if (st.previousViews.empty()) { printText(u"\nAucune vue précédente."); return; }
        // The stored view goes straight into the document's state and leaves the history, so
        // repeating the option walks further back, one view each time, until the list is empty.
        st.view = st.previousViews.back();
        st.previousViews.pop_back();
    } else if (kw == u"Scale") {
        std::u16string t;
        need(getString(false, u"\nEntrez un facteur d'échelle (nX ou nXP) : ", t));
        scaleBy(t);
    } else {
        // Whatever matched no keyword is text let through by kArbitrary, and can only be a scale
        // factor; scaleBy refuses the rest.
        scaleBy(kw);
    }
}

void cmdRedraw() { redraw(nullptr, 1); }
void cmdRegen()
{
    // Fields marked for evaluation at regeneration get their new text first, so that the
    // regeneration draws the new values and not the former ones.
    updateFieldsOn(db(), kEvalOnRegen);
    regen();
}

// The picture of the current view, as the user sees it, in an SVG file.
void cmdSvgOut()
{
    std::u16string name;
    need(getString(true, u"\nNom du fichier SVG : ", name));
    if (name.empty()) throw CommandCancel{};
    if (writeViewSvg(sys::fromUtf16(name)) != RTNORM) fail(u"image non écrite");
}

// -PLOT: the active layout plotted to a file from the command line, as a
// script gives it: the plot configuration, its paper, the rotation, the
// window, the scale (millimetres on paper = drawing units, or fitted) and
// the file. The answers stay in the layout's plot settings.
void cmdPlot()
{
    Database* d = db();
    // The open layout is held through a pointer so that it can be closed before the function ends,
    // at the reset below. When a question is cancelled or an answer refused, the same pointer
    // closes it on the way out.
    auto opened = std::make_unique<ObjectPtr<Layout>>(activeLayoutId(d), OpenMode::Write);
    Layout* layout = opened->get();
    if (!layout) fail(u"aucune présentation active");
    PlotSettingsValidator* v = plotSettingsValidator();
    std::u16string config, media, text;
    need(getString(true, u"\nConfiguration de traçage : ", config));
    if (config.empty()) throw CommandCancel{};
    // The configuration comes before the paper because the paper names, and the default offered
    // for them, belong to it.
    if (v->setPlotCfgName(layout, config) != eOk) fail(u"configuration de traçage \"" + config + u"\" illisible");
    PlotConfig cfg;
    readPlotConfig(config, cfg);
    need(getString(true, u"\nFormat de papier <" + cfg.defaultMedia + u"> : ", media));
    // Enter leaves the paper that came with the configuration; only a typed name is checked
    // against it.
    if (!media.empty() && v->setCanonicalMediaName(layout, media) != eOk) fail(u"format de papier inconnu");
    need(getString(false, u"\nRotation [0/90/180/270] <0> : ", text));
    // Quarter turns: "90" gives 1, "180" gives 2, "270" gives 3, while Enter and "0" give 0. The
    // number is cast to PlotRotation below, so the enumeration must keep that order. Any other
    // text gives -1 and is refused.
    const int quarter = text.empty() || text == u"0" ? 0 : text == u"90" ? 1 : text == u"180" ? 2 : text == u"270" ? 3 : -1;
    if (quarter < 0) fail(u"rotation refusée");
    v->setPlotRotation(layout, static_cast<PlotRotation>(quarter));
    Point3 a, b;
    need(getPoint(nullptr, u"\nPremier coin de la fenêtre : ", a));
    need(getCorner(a, u"\nCoin opposé : ", b));
    const bool model = d->headerInt("$TILEMODE", 1) != 0;
    // The window is kept in display coordinates of the view (paper ones on
    // a sheet).
    const Matrix3d dcs = model ? viewWorldToDcs(currentView()) : Matrix3d{};
    const Point3 p = dcs.apply(toWorld(a)), q = dcs.apply(toWorld(b));
    // The corners may be picked in any order, so the lower and upper values are sorted out per
    // axis: corners (10, 5) and (2, 8) give the window from (2, 5) to (10, 8). The sorting comes
    // after the conversion, since a turned view can swap which corner is the lower one.
    if (v->setPlotWindowArea(layout, std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)) != eOk)
        fail(u"fenêtre vide");
    v->setPlotType(layout, PlotType::Window);
    v->setPlotCentered(layout, true);
    need(getString(false, u"\nEchelle, millimètres tracés=unités du dessin <Ajuster> : ", text));
    if (text.empty() || text == u"A" || text == u"a") {
        v->setUseStandardScale(layout, true);
        v->setStdScaleType(layout, kScaleToFit);
    } else {
        // Numbers with a point whatever the process's locale.
        const std::string t = sys::fromUtf16(text);
        const size_t eq = t.find('=');
        double mm = 0, units = 0;
        // Accepts a number only if it uses up the whole text: "50" passes, while "1,5", "50mm" and
        // an empty side of the equals sign do not.
        auto number = [](std::string_view s, double& x) {
            const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
            return r.ec == std::errc{} && r.ptr == s.data() + s.size();
        };
        // "1=50" gives mm = 1 and units = 50: one millimetre on paper for fifty drawing units.
        // Text without an equals sign, such as "1:50", is refused. The tests run left to right, so
        // the scale is set only when both numbers were read.
        if (eq == std::string::npos || !number(std::string_view(t).substr(0, eq), mm) ||
            !number(std::string_view(t).substr(eq + 1), units) || v->setCustomPrintScale(layout, mm, units) != eOk)
            fail(u"échelle refusée");
        v->setUseStandardScale(layout, false);
    }
    opened.reset();  // the settings closed before the plot reads them
    std::u16string name;
    need(getString(true, u"\nNom du fichier : ", name));
    if (name.empty()) throw CommandCancel{};
    if (plotToFile(curDocument(), sys::fromUtf16(name)) != RTNORM) fail(u"traçage non fait");
}

// The objects found are not kept by the command: the call is made for the selecting itself.
void cmdSelect() { selectObjects(); }

void cmdErase()
{
    // Objects that cannot be opened for writing are passed over in silence, and the rest of the
    // selection is still erased.
    for (ObjectId id : selectObjects()) {
        ObjectPtr<Entity> e(id, OpenMode::Write);
        if (e) e->erase();
    }
}

void cmdMove()
{
    const auto ids = selectObjects();
    Point3 a, b;
    need(getPoint(nullptr, u"\nSpécifiez le point de base ou le déplacement : ", a));
    const int rc = need(getPoint(&a, u"\nSpécifiez le deuxième point ou <utiliser le premier point comme déplacement> : ", b));
    // With Enter at the second question the first point is itself the displacement. The converted
    // origin is taken off so that only the axes of the user system count: with its origin at world
    // (100, 0, 0) and axes parallel to the world's, the answer (5, 0, 0) gives (105, 0, 0) - (100,
    // 0, 0), a move of 5.
    const Vector3 d = rc == RTNONE ? toWorld(a) - toWorld({0, 0, 0}) : toWorld(b) - toWorld(a);
    transformAll(ids, Matrix3d::translation(d));
}

void cmdCopy()
{
    const auto ids = selectObjects();
    Point3 a, b;
    // Copies are multiple already: "Multiple" only asks the base again.
    for (;;) {
        // kNoNull refuses an empty answer, so this loop ends only with a point or by leaving the
        // command; the keyword just brings the question back.
        initGet(kNoNull, u"Multiple _Multiple");
        if (need(getPoint(nullptr, u"\nSpécifiez le point de base ou [Multiple] : ", a)) == RTNORM) break;
    }
    for (;;) {
        const int rc = need(getPoint(&a, u"\nSpécifiez le deuxième point ou [Quitter] <Quitter> : ", b));
        if (rc != RTNORM) break;
        IdMapping map;
        // Each pass clones the objects first selected, not the last copies, and measures from the
        // same base point. Second points at 10 and then 30 from the base give copies at 10 and 30,
        // not at 10 and 40.
        if (db()->deepCloneObjects(ids, db()->currentSpaceId(), map) != eOk) fail(u"copie impossible");
        std::vector<ObjectId> copies;
        for (ObjectId id : ids) {
            ObjectId c;
            // Only the selected objects are looked up in the map. What was cloned along with them
            // as their parts is not moved by itself, which would shift it on top of its owner's
            // move. An object without a clone is left out.
            if (map.compute(id, c)) copies.push_back(c);
        }
        transformAll(copies, Matrix3d::translation(toWorld(b) - toWorld(a)));
    }
}

void cmdInsert()
{
    std::u16string name;
    need(getString(false, u"\nEntrez le nom du bloc ou [?] : ", name));
    if (name.empty()) throw CommandCancel{};
    Database* d = db();
    // "name=file" or a file: the drawing becomes a block.
    std::u16string file;
    const size_t eq = name.find(u'=');
    // "porte=p1" gives the block name "porte" and the file "p1". An equals sign with nothing after
    // it leaves the file empty, and the name is then treated as if it stood alone.
    if (eq != std::u16string::npos) { file = name.substr(eq + 1); name = name.substr(0, eq); }
    ObjectId block = d->recordId(kBlockTable, name);
    // A block already in the drawing is used as it is, without reading a file; giving a file after
    // the equals sign forces the read, and so the definition is taken from that file even if the
    // name exists.
    if (block.isNull() || !file.empty()) {
        std::u16string path = file.empty() ? name : file;
        // The ending is added only when the text holds no dot at all: "p1" becomes "p1.dxf",
        // "p1.dxf" stays.
        if (path.find(u'.') == std::u16string::npos) path += u".dxf";
        Database src(false);
        std::string why;
        if (src.readDxf(sys::fromUtf16(path), &why) != eOk) fail(u"bloc ou fichier \"" + path + u"\" introuvable");
        // The block is named after the last part of the name without its ending:
        // "C:\blocs\porte.dxf" gives "porte". Both slashes count as separators. The folder goes
        // first, so that a dot in a folder's name is not taken for the start of the ending.
        std::u16string base = name;
        const size_t slash = base.find_last_of(u"\\/");
        if (slash != std::u16string::npos) base = base.substr(slash + 1);
        const size_t dot = base.rfind(u'.');
        if (dot != std::u16string::npos) base = base.substr(0, dot);
        if (d->insert(block, base, &src) != eOk) fail(u"insertion impossible");
    }
    // The insertion point, after the scales or the rotation given in
    // advance, which then are not asked again.
    Point3 p;
    double scale[3] = {1, 1, 1}, rot = 0;
    bool scalesGiven = false, rotationGiven = false;
    for (;;) {
        // kNoNull makes the point compulsory: options may be given any number of times, but only a
        // point ends the loop. A later option overrides what an earlier one gave.
        initGet(kNoNull, u"Echelle X Y Z Rotation _Scale X Y Z Rotate");
        if (need(getPoint(nullptr, u"\nSpécifiez le point d'insertion ou [Echelle/X/Y/Z/Rotation] : ", p)) == RTNORM)
            break;
        std::u16string kw;
        getInput(kw);
        if (kw == u"Rotate") {
            need(getAngle(nullptr, u"\nSpécifiez l'angle de rotation <0> : ", rot));
            rotationGiven = true;
            continue;
        }
        double f = 1;
        initGet(kNoZero);
        need(getReal(u"\nSpécifiez le facteur d'échelle " + (kw == u"Scale" ? std::u16string() : kw + u" ") + u"<1> : ", f));
        if (kw == u"Scale") scale[0] = scale[1] = scale[2] = f;
        else scale[kw[0] - u'X'] = f;
        scalesGiven = true;
    }
    if (!scalesGiven) {
        initGet(kNoZero);
        need(getReal(u"\nEntrez le facteur d'échelle X <1> : ", scale[0]));
        // Y and Z take the X factor before Y is asked, so Enter at the next question gives equal
        // scales. Z is not asked here; it stays equal to X unless the options in the loop above
        // set it.
        scale[1] = scale[2] = scale[0];
        initGet(kNoZero);
        need(getReal(u"\nEntrez le facteur d'échelle Y <utiliser le facteur d'échelle X> : ", scale[1]));
    }
    // The insertion point serves as the base, so the angle can be shown by a second point. A
    // rotation given in advance skips the question.
    if (!rotationGiven) need(getAngle(&p, u"\nSpécifiez l'angle de rotation <0> : ", rot));
    auto* ref = new BlockReference(toWorld(p), block);
    ref->setScaleFactors({scale[0], scale[1], scale[2]});
    ref->setRotation(rot);
    // The reference goes on the current layer, whose name is read from the layer record at this
    // moment.
    ref->setLayer(recordName(d->clayer().stub()));
    ObjectId refId;
    {
        ObjectPtr<BlockTableRecord> space(d->currentSpaceId(), OpenMode::Write);
        if (!space || space->appendEntity(refId, ref) != eOk) { delete ref; fail(u"insertion impossible"); }
    }
    // Attributes from the block's definitions, asked when ATTREQ is 1.
    int attreq = 1;
    getVarInt(u"ATTREQ", attreq);
    auto* def = objectCast<BlockTableRecord>(peek(block));
    if (!def) return;
    // The reference is opened again for writing because each attribute is appended to it, and its
    // transform places the attributes where the definitions stand in the block.
    ObjectPtr<BlockReference> r(refId, OpenMode::Write);
    for (ObjectStub* s : def->entityStubs()) {
        auto* ad = objectCast<AttributeDefinition>(s->object);
        // Skips what is not an attribute definition, definitions that have been erased but still
        // sit in the block's list, and constant ones, whose text is drawn with the block and has
        // no value per reference.
        if (!ad || (s->flags & ObjectStub::kErased) || ad->isConstant()) continue;
        std::u16string value = ad->textString();
        bool typed = false;
        if (attreq) {
            std::u16string answer;
            need(getString(true, u"\n" + ad->prompt() + u" <" + value + u"> : ", answer));
            // Enter keeps the definition's default. typed records that the user gave a text of
            // their own, which must not be replaced by the default's fields further down.
            if (!answer.empty()) value = answer, typed = true;
        }
        auto* a = new Attribute();
        a->setAttributeFromBlock(ad, r->blockTransform());
        // The text is set after the properties are taken from the definition, so that the chosen
        // value is the one that stands.
        a->setTextString(value);
        ObjectId attId;
        // As with the reference itself, an attribute that was not appended still belongs to this
        // loop and is deleted; the other definitions are still handled.
        if (r->appendAttribute(attId, a) != eOk) {
            delete a;
            continue;
        }
        // A default value holding fields gives the attribute those fields.
        std::u16string codes;
        if (!typed && fieldCodes(ObjectId(s), codes)) setTextWithFields(attId, codes);
    }
}

void cmdExplode()
{
    Database* d = db();
    // Called from LISP, the selection takes one answer (a pick, "_L" ...)
    // and needs no Enter to end.
    for (ObjectId id : selectObjects(lispActive() ? u":S" : u"")) {
        std::vector<Entity*> parts;
        ObjectPtr<Entity> e(id, OpenMode::Write);
        // explode may have made some parts before it failed. They are in no database yet, so they
        // are deleted here, and the original stays; the loop goes on with the next object.
        if (!e || e->explode(parts) != eOk) {
            for (Entity* p : parts) delete p;
            printText(u"\n1 objet n'a pas pu être décomposé.");
            continue;
        }
        // The parts go into the block that holds the exploded object, which need not be the
        // current space.
        ObjectPtr<BlockTableRecord> space(e->blockId(), OpenMode::Write);
        for (Entity* p : parts)
            if (!space || space->appendEntity(p) != eOk) delete p;
        e->erase();
    }
    (void)d;
}

// Feature lines from curves: vertices and arcs (bulges, in plan) from the
// curve's segments; the curves stay.
bool featureLineOf(const Curve* c, FeatureLine& fl)
{
    std::vector<Entity::Piece> ps;
    c->pieces(ps);
    if (ps.empty()) return false;
    for (const Entity::Piece& p : ps) {
        if (!p.arc) {
            // A straight piece gives its start point with bulge 0. Only starts are added in the
            // loop: the end of one piece is the start of the next.
            fl.addVertex(p.a, 0);
            continue;
        }
        // Centre and angles of an arc are given in the plane of its normal, while the feature
        // line's vertices are in world coordinates; at turns an angle on the circle into such a
        // point.
        const Matrix3d toWorld = Matrix3d::planeToWorld(p.normal);
        auto at = [&](double a) {
            return toWorld.apply(Point3(p.center.x + p.radius * std::cos(a), p.center.y + p.radius * std::sin(a), p.center.z));
        };
        // Pieces keep their arcs counter-clockwise about their normal and
        // their ends in the curve's direction: the bulge's sign follows.
        const double up = p.normal.z < 0 ? -1 : 1;
        // A full circle has no ends, so it becomes two half circles: vertices at the start and
        // half a turn on, each with bulge 1, which is tan(180° / 4), and the line closed to bring
        // the second half back to the start.
        if (p.full) {
            fl.addVertex(at(p.start), up);
            fl.addVertex(at(p.start + kPi), up);
            fl.setClosed(true);
            return true;
        }
        // The arc runs counter-clockwise from start to end in its plane, but the curve may pass
        // along it the other way. Whichever arc end lies nearer to the piece's first point tells
        // the direction.
        const bool ccw = at(p.start).distanceTo(p.a) <= at(p.end).distanceTo(p.a);
        // A bulge is the tangent of a quarter of the included angle: a quarter circle gives
        // tan(22.5°), about 0.414. It is positive when the arc turns counter-clockwise seen from
        // above, so both an arc followed backwards and a normal pointing down change the sign, and
        // the two together cancel out.
        fl.addVertex(p.a, (ccw ? up : -up) * std::tan((p.end - p.start) / 4));
    }
    // A closed curve comes back to its first vertex by the closed flag. An open one still lacks
    // its last point, as the loop added only starts.
    if (c->isClosed()) fl.setClosed(true);
    else fl.addVertex(ps.back().b, 0);
    return true;
}

// Lines from point to point until Enter: each segment its own entity, on
// the current layer.
void cmdLine()
{
    Database* d = db();
    Point3 a;
    if (need(getPoint(nullptr, u"\nSpécifiez le premier point : ", a)) != RTNORM) return;
    for (;;) {
        Point3 b;
        if (need(getPoint(&a, u"\nSpécifiez le point suivant : ", b)) != RTNORM) return;
        // a and b stay in user coordinates, because a is the base point of the next prompt; only
        // the entity gets world points.
        auto* l = new Line(toWorld(a), toWorld(b));
        l->setLayer(recordName(d->clayer().stub()));
        ObjectPtr<BlockTableRecord> space(d->currentSpaceId(), OpenMode::Write);
        if (!space || space->appendEntity(l) != eOk) {
            // The line is still owned here when appending fails, so it is deleted before fail
            // leaves the function. Lines from earlier passes stay in the drawing.
            delete l;
            fail(u"ligne impossible");
        }
        // The end just given becomes the start of the next segment, so n + 1 points give n lines.
        a = b;
    }
}

void cmdCreateFeatureLines()
{
    int made = 0;
    for (ObjectId id : selectObjects()) {
        auto* c = objectCast<Curve>(peek(id));
        auto* fl = new FeatureLine();
        // A selected object that is not a curve, or a curve that gives no pieces, is passed over
        // and does not count. c is tested first, as featureLineOf reads through it at once.
        if (!c || !featureLineOf(c, *fl)) {
            delete fl;
            continue;
        }
        // The general properties come from the source curve, and the line goes into the block that
        // holds it, so it appears beside the curve whichever space is current.
        fl->setPropertiesFrom(c);
        ObjectPtr<BlockTableRecord> space(c->blockId(), OpenMode::Write);
        if (!space || space->appendEntity(fl) != eOk) {
            delete fl;
            continue;
        }
        ++made;
    }
    printText(u"\n" + widen(std::to_string(made)) + u" ligne(s) caractéristique(s) créée(s).");
}

// The fields of the selected texts evaluated again (those of the
// attributes of selected block references too).
void cmdUpdateField()
{
    int updated = 0;
    for (ObjectId id : selectObjects()) {
        // The object itself comes first in the list; for a block reference its attributes follow,
        // as they are objects of their own with their own fields.
        std::vector<ObjectId> texts{id};
        if (auto* b = objectCast<BlockReference>(peek(id))) {
            const std::vector<ObjectId> atts = b->attributeIds();
            texts.insert(texts.end(), atts.begin(), atts.end());
        }
        for (ObjectId t : texts)
            if (updateFields(t) == eOk) ++updated;
    }
    printText(u"\n" + widen(std::to_string(updated)) + u" objet(s) à champs mis à jour.");
}

// The values of the attributes of one block reference, asked one by one
// (Enter keeps a value).
void cmdAttedit()
{
    ObjectId refId;
    for (;;) {
        AdsName en;
        Point3 pick;
        if (need(entSel(u"\nSélectionnez une référence de bloc : ", en, pick)) != RTNORM) return;
        ObjectId id;
        getObjectId(id, en);
        auto* ref = objectCast<BlockReference>(peek(id));
        // Only a block reference with at least one attribute ends the loop; a wrong pick gets a
        // message and another try.
        if (ref && !ref->attributeIds().empty()) {
            refId = id;
            break;
        }
        // A script gives its answers in advance, so asking again would take the answers meant for
        // later questions. It fails here, whereas the user at the keyboard is asked once more.
        if (lastOrigin().script) fail(u"l'objet n'est pas une référence de bloc avec attributs");
        printText(u"\nL'objet n'est pas une référence de bloc avec attributs.");
    }
    auto* ref = objectCast<BlockReference>(peek(refId));
    for (ObjectId aid : ref->attributeIds()) {
        auto* a = objectCast<Attribute>(peek(aid));
        if (!a || (a->attributeFlags() & 2)) continue;  // constant
        std::u16string value;
        need(getString(true, u"\n" + a->tag() + u" <" + a->textString() + u"> : ", value));
        // An empty answer keeps the value, so an attribute cannot be emptied by this command with
        // Enter. The attribute is opened for writing only after the question, and only when there
        // is something to change.
        if (value.empty()) continue;
        ObjectPtr<Attribute> w(aid, OpenMode::Write);
        if (w) w->setTextString(value);
    }
}

// Where a curve prolonged past one end first meets a boundary: the nearest
// point beyond that end (round the circle for an arc). False when none.
bool extensionPoint(const Curve* c, bool atStart, const std::vector<ObjectId>& edges, Point3& found)
{
    double sp = 0, ep = 0;
    Point3 end;
    Vector3 out;
    if (c->getStartParam(sp) != eOk || c->getEndParam(ep) != eOk) return false;
    if ((atStart ? c->getStartPoint(end) : c->getEndPoint(end)) != eOk) return false;
    // A curve with no direction at its end, or with no end or start at all, cannot be prolonged.
    // The derivative points along the curve, so at the start it is reversed to point outwards.
    if (c->getFirstDeriv(atStart ? sp : ep, out) != eOk || out.length() == 0) return false;
    if (atStart) out = -out;
    out = out.normal();
    const auto* arc = objectCast<Arc>(c);
    double best = 1e300;
    for (ObjectId id : edges) {
        auto* edge = objectCast<Entity>(peek(id));
        if (!edge || edge == c) continue;
        std::vector<Point3> pts;
        // ExtendThis prolongs c but not the boundary, so a boundary must really be crossed by the
        // prolonged curve. The points found may also lie on the curve itself or beyond its other
        // end; the tests below sort them out.
        if (c->intersectWith(edge, Intersect::ExtendThis, pts) != eOk) continue;
        for (const Point3& q : pts) {
            double along;
            if (arc) {
                // The angle turned from the end, away from the arc.
                const Point3 o = worldToOcs(q, arc->normal()), ctr = worldToOcs(arc->center(), arc->normal());
                const double a = std::atan2(o.y - ctr.y, o.x - ctr.x);
                // For an arc from 0° to 90° prolonged at its end, a crossing at 180° gives 90°.
                // One at 45° lies on the arc and gives -45°, brought round to 315°; that is more
                // than the 270° left outside the arc, so the next test drops it. At the start the
                // difference is taken the other way, since the arc grows clockwise there.
                along = normalizeAngle(atStart ? arc->startAngle() - a : a - arc->endAngle());
                if (along > 2 * kPi - arc->totalAngle() - 1e-12) continue;  // on the arc itself
            } else {
                // For other curves the distance is measured along the outward direction at the
                // end: positive beyond the end, negative behind it.
                along = (q - end).dot(out);
            }
            // The 1e-10 drops a crossing at the end itself, where there is nothing to prolong.
            // best keeps the nearest crossing over all boundaries, and its starting value, if
            // never replaced, means that none was found.
            if (along <= 1e-10 || along >= best) continue;
            best = along;
            found = q;
        }
    }
    return best < 1e300;
}

// Boundaries (Enter: every object), then the objects to prolong to them,
// each picked near the end that goes.
void cmdExtend()
{
    Database* d = db();
    printText(u"\nSélectionnez les limites...");
    std::vector<ObjectId> edges;
    AdsName ss;
    const int rc = ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss);
    if (rc == RTCAN) throw CommandCancel{};
    if (rc == RTNORM) {
        edges = takeSet(ss);
    } else if (takeInputFailure()) {
        throw CommandFailure{};
    } else {
        ObjectPtr<BlockTableRecord> space(d->currentSpaceId(), OpenMode::Read);
        if (space) edges = space->entityIds();
    }
    for (;;) {
        AdsName en;
        Point3 pick;
        if (need(entSel(u"\nSélectionnez l'objet à prolonger : ", en, pick)) != RTNORM) return;
        ObjectId id;
        getObjectId(id, en);
        ObjectPtr<Curve> c(id, OpenMode::Write);
        Point3 s, e, at;
        // Closed curves have no end to prolong, and objects that are not curves come out null
        // here. The message is followed by a new pick and not by the end of the command.
        if (!c || c->isClosed() || c->getStartPoint(s) != eOk || c->getEndPoint(e) != eOk) {
            printText(u"\nL'objet ne peut pas être prolongé.");
            continue;
        }
        const Point3 w = toWorld(pick);
        // The pick is converted to world coordinates to match the curve's ends. When it is equally
        // far from both, the end point is the one prolonged.
        const bool atStart = w.distanceTo(s) < w.distanceTo(e);
        if (!extensionPoint(c.get(), atStart, edges, at)) {
            printText(u"\nL'objet ne coupe aucune limite.");
            continue;
        }
        if (c->extend(atStart, at) != eOk) printText(u"\nL'objet ne peut pas être prolongé.");
    }
}

void cmdPurge()
{
    // Capital letters mark the shortest accepted abbreviation: "TY" for the linetypes and "TO" for
    // everything, as a single T would fit both.
    initGet(0, u"Blocs Calques TYpes Styles TOut _Blocks Layers LTypes STyles All");
    std::u16string kw;
    need(getKword(u"\nEntrez le type d'objets non utilisés à purger [Blocs/Calques/TYpes de ligne/Styles/TOut] : ", kw));
    if (kw.empty()) return;
    std::u16string names = u"*", verify;
    need(getString(false, u"\nEntrez les noms à purger <*> : ", names));
    if (names.empty()) names = u"*";
    initGet(0, u"Oui Non _Yes No");
    need(getKword(u"\nVérifier chaque nom à purger ? [Oui/Non] <O> : ", verify));
    Database* d = db();
    // With "All" the tables are gone through in this order: blocks, layers, linetypes, text
    // styles. What a block used can thus come up for purging after the block itself is gone.
    std::vector<int> kinds;
    if (kw == u"Blocks" || kw == u"All") kinds.push_back(kBlockTable);
    if (kw == u"Layers" || kw == u"All") kinds.push_back(kLayerTable);
    if (kw == u"LTypes" || kw == u"All") kinds.push_back(kLinetypeTable);
    if (kw == u"STyles" || kw == u"All") kinds.push_back(kTextStyleTable);
    int purged = 0;
    for (int k : kinds) {
        ObjectPtr<SymbolTable> t(d->symbolTableId(k), OpenMode::Read);
        if (!t) continue;
        std::vector<ObjectId> ids;
        for (ObjectId id : t->recordIds()) {
            const std::u16string n = recordName(id.stub());
            // Records whose name begins with an asterisk are the drawing's own, such as the spaces
            // and anonymous blocks, and are kept out even when the pattern is "*". Records without
            // a name are left out too.
            if (!n.empty() && n[0] != u'*' && wildcardMatch(n, names)) ids.push_back(id);
        }
        // The table is closed before its records are erased. purge then takes out of the list the
        // ids that are still in use, so the loop below works on what is left in it.
        t->close();
        d->purge(ids);
        for (ObjectId id : ids) {
            ObjectPtr<Object> o(id, OpenMode::Write);
            if (o && o->erase() == eOk) ++purged;
        }
    }
    printOut("\n%d objet(s) purgé(s).", purged);
}

// Calls fn with each layer whose name matches the pattern, open for writing during the call. The
// ids are copied and the table closed first, so fn works with only its one layer open. No match
// gives a message and not an error, so a script goes on.
void forLayers(const std::u16string& pattern, const std::function<void(LayerTableRecord*)>& fn)
{
    Database* d = db();
    ObjectPtr<SymbolTable> t(d->layerTableId(), OpenMode::Read);
    if (!t) return;
    const auto ids = t->recordIds();
    t->close();
    bool any = false;
    for (ObjectId id : ids)
        if (wildcardMatch(recordName(id.stub()), pattern)) {
            ObjectPtr<LayerTableRecord> l(id, OpenMode::Write);
            if (l) { fn(l.get()); any = true; }
        }
    if (!any) printText(u"\nAucun calque ne correspond à \"" + pattern + u"\".");
}

void cmdLayer()
{
    Database* d = db();
    for (;;) {
        // Several options share their first letters, so the capitals ask for more of them: "AC"
        // for on against "A" for set, "LI" for thaw, "DE" for unlock. "ON" and "OFF" need the
        // whole word.
        initGet(0, u"? Créer Ajuster Nouveau ACtiver INactiver COuleur TYpel Geler LIbérer Verrouiller DEverrouiller "
                   u"_? Make Set New ON OFF Color Ltype Freeze Thaw LOck Unlock");
        std::u16string kw;
        need(getKword(u"\nEntrez une option [?/Créer/Ajuster/Nouveau/ACtiver/INactiver/COuleur/TYpel/Geler/LIbérer/"
                      u"Verrouiller/DEverrouiller] : ", kw));
        // Enter at the option ends the command; every option comes back to this question, so one
        // call can carry a whole list of changes.
        if (kw.empty()) return;
        std::u16string name;
        if (kw == u"?") {
            ObjectPtr<SymbolTable> t(d->layerTableId(), OpenMode::Read);
            for (ObjectId id : t->recordIds()) printText(u"\n" + recordName(id.stub()));
            continue;
        }
        if (kw == u"Color") {
            int color = 7;
            need(getInt(u"\nEntrez le numéro de couleur : ", color));
            // Only the colours of the index, 1 to 255, are accepted: 0 and 256 stand for by-block
            // and by-layer, which a layer cannot have.
            if (color < 1 || color > 255) fail(u"couleur de 1 à 255 attendue");
            need(getString(false, u"\nEntrez le nom des calques pour la couleur <" + recordName(d->clayer().stub()) + u"> : ", name));
            if (name.empty()) name = recordName(d->clayer().stub());
            forLayers(name, [&](LayerTableRecord* l) { l->setColorIndex(color); });
            continue;
        }
        if (kw == u"Ltype") {
            std::u16string lt;
            need(getString(false, u"\nEntrez le type de ligne : ", lt));
            // The linetype is looked up before the layers are asked, so a wrong name ends the
            // command before a layer is touched.
            const ObjectId ltId = d->recordId(kLinetypeTable, lt);
            if (ltId.isNull()) fail(u"type de ligne \"" + lt + u"\" introuvable");
            need(getString(false, u"\nEntrez le nom des calques : ", name));
            if (name.empty()) name = recordName(d->clayer().stub());
            forLayers(name, [&](LayerTableRecord* l) { l->setLinetypeObjectId(ltId); });
            continue;
        }
        need(getString(false, u"\nEntrez le nom du calque : ", name));
        if (name.empty()) continue;
        if (kw == u"Make" || kw == u"New" || kw == u"Set") {
            // Set asks for a layer that exists, while Make and New may create one. Without this
            // test the creating lookup below would quietly add a misspelt layer.
            if (kw == u"Set" && d->recordId(kLayerTable, name).isNull()) fail(u"calque \"" + name + u"\" introuvable");
            // Takes the names between commas. For "A,B" the first pass has i = 0 and j = 1 and
            // gives "A", the second i = 2 and j = 3 and gives "B", then i = 4 is past the end.
            // Empty names, as in "A,,B", are skipped.
            for (size_t i = 0, j; i <= name.size(); i = j + 1) {
                j = name.find(u',', i);
                if (j == std::u16string::npos) j = name.size();
                const std::u16string one = name.substr(i, j - i);
                if (one.empty()) continue;
                if (!isValidSymbolName(one)) fail(u"nom de calque incorrect \"" + one + u"\"");
                ObjectStub* l = layerByName(d, one, true);
                // Only New goes through the whole list and leaves the current layer alone. Make
                // and Set put their layer in use and stop after the first name, as there can be
                // only one current layer.
                if (kw != u"New") d->setClayer(ObjectId(l));
                if (kw != u"New") break;
            }
            continue;
        }
        forLayers(name, [&](LayerTableRecord* l) {
            if (kw == u"ON") l->setIsOff(false);
            else if (kw == u"OFF") l->setIsOff(true);
            else if (kw == u"Freeze") {
                // The current layer must stay thawed, as new objects are drawn on it. With a
                // pattern such as "*" it is passed over with a message and the other matching
                // layers are still frozen.
                if (ObjectId(l->objectId()) == d->clayer()) printText(u"\nImpossible de geler le calque courant.");
                else l->setIsFrozen(true);
            } else if (kw == u"Thaw") l->setIsFrozen(false);
            else if (kw == u"LOck") l->setIsLocked(true);
            else if (kw == u"Unlock") l->setIsLocked(false);
        });
    }
}

void cmdView()
{
    Database* d = db();
    initGet(0, u"? Supprimer Restaurer Enregistrer _? Delete Restore Save");
    std::u16string kw, name;
    need(getKword(u"\nEntrez une option [?/Supprimer/Restaurer/Enregistrer] : ", kw));
    if (kw.empty()) return;
    if (kw == u"?") {
        ObjectPtr<SymbolTable> t(d->viewTableId(), OpenMode::Read);
        for (ObjectId id : t->recordIds()) printText(u"\n" + recordName(id.stub()));
        return;
    }
    need(getString(false, u"\nEntrez le nom de la vue : ", name));
    if (name.empty()) return;
    const ObjectId existing = d->recordId(kViewTable, name);
    if (kw == u"Save") {
        if (!isValidSymbolName(name)) fail(u"nom de vue incorrect");
        const ViewState v = currentView();
        double w, h;
        screenSize(w, h);
        // Writes the current view into a record; shared by a new view and one saved again under an
        // existing name, so both hold the same values.
        auto fill = [&](ViewTableRecord* r) {
            r->setCenterPoint(v.center);
            r->setHeight(v.height);
            // The width is not kept in the view state but follows from the screen's shape: a
            // height of 300 on an 800 by 600 screen gives 400.
            r->setWidth(v.height * w / h);
            r->setViewDirection(v.direction);
            r->setTarget(v.target);
            r->setViewTwist(v.twist);
            r->setLensLength(v.lensLength);
        };
        if (!existing.isNull()) {
            ObjectPtr<ViewTableRecord> r(existing, OpenMode::Write);
            if (r) fill(r.get());
            return;
        }
        auto* r = new ViewTableRecord();
        r->setName(name);
        fill(r);
        ObjectPtr<SymbolTable> t(d->viewTableId(), OpenMode::Write);
        // The table takes the record over only when add succeeds; otherwise it is still owned here
        // and is deleted before fail.
        if (!t || t->add(r) != eOk) { delete r; fail(u"vue non enregistrée"); }
        return;
    }
    if (existing.isNull()) fail(u"vue \"" + name + u"\" introuvable");
    if (kw == u"Delete") {
        ObjectPtr<Object> o(existing, OpenMode::Write);
        if (o) o->erase();
        return;
    }
    auto* r = objectCast<ViewTableRecord>(peek(existing));
    // The saved width is not read back: the height alone sets the scale, and the width follows
    // from the screen the view is shown on.
    ViewState v;
    v.center = r->centerPoint();
    v.height = r->height();
    v.direction = r->viewDirection();
    v.target = r->target();
    v.twist = r->viewTwist();
    v.lensLength = r->lensLength();
    setCurrentView(v);
}

// What UNDO must remember between two calls: where the marks were set, and how many groups begun
// with BEgin have not been ended.
struct UndoState {
    std::vector<int> marks;  // undo group counts at each mark
    int beginDepth = 0;
};
// Made at the first call and kept as long as the process; undoGroupingOpen reads the same object
// that cmdUndo changes.
UndoState& undoState()
{
    static UndoState u;
    return u;
}

void undoGroups(int n)
{
    Database* d = db();
    // Asking for more steps than there are undoes them all: 10 asked with 4 recorded undoes 4.
    // Zero or less, which Back gives when nothing happened since the mark, only prints the
    // message.
    n = std::min(n, d->undoGroupCount());
    if (n <= 0) { printText(u"\nRien à annuler."); return; }
    d->undo(n);
}

void cmdUndo()
{
    initGet(kNoZero | kNoNegative, u"Contrôle Début Fin Marque Retour _Control BEgin End Mark Back");
    // The 1 stands for Enter, which then undoes a single step. A number never gives RTKWORD, so it
    // is handled at once and the keywords follow.
    int n = 1;
    const int rc = need(getInt(u"\nEntrez le nombre d'opérations à annuler ou [Contrôle/Début/Fin/Marque/Retour] <1> : ", n));
    auto& u = undoState();
    if (rc != RTKWORD) {
        undoGroups(n);
        return;
    }
    std::u16string kw;
    getInput(kw);
    if (kw == u"Mark") u.marks.push_back(db()->undoGroupCount());
    else if (kw == u"BEgin") { db()->undoMark(); ++u.beginDepth; }
    else if (kw == u"End") u.beginDepth = std::max(0, u.beginDepth - 1);
    else if (kw == u"Back") {
        // With a mark at 9 groups and 12 recorded now, 3 are undone. The mark is used up, so a
        // second Back goes to the one before it; with no marks left the target is 0 and everything
        // recorded is undone.
        const int target = u.marks.empty() ? 0 : u.marks.back();
        if (!u.marks.empty()) u.marks.pop_back();
        undoGroups(db()->undoGroupCount() - target);
    }
}

void cmdU() { undoGroups(1); }

// Expects the global keyword as cmdSaveAs reads it. "2013" has no line of its own and falls to the
// last one, as would any other text.
int formatOf(const std::u16string& kw)
{
    if (kw == u"R12") return kR12Dxf;
    if (kw == u"2000") return k2000Dwg;
    if (kw == u"2004") return k2004Dwg;
    if (kw == u"2007") return k2007Dwg;
    if (kw == u"2010") return k2010Dwg;
    return k2013Dwg;
}

void cmdSaveAs()
{
    Document* doc = curDocument();
    if (!doc) fail(u"aucun dessin");
    initGet(0, u"R12 2000 2004 2007 2010 2013");
    std::u16string kw, name;
    need(getKword(u"\nEntrez le format de fichier [R12/2000/2004/2007/2010/2013] <2013> : ", kw));
    const std::u16string current = sys::toUtf16(doc->fileName());
    need(getString(true, u"\nEnregistrer le dessin sous <" + current + u"> : ", name));
    // Enter saves under the present name; a drawing that has none yet must be given one.
    if (name.empty()) name = current;
    if (name.empty()) fail(u"nom de fichier manquant");
    if (saveDocumentAs(doc, sys::fromUtf16(name), kw.empty() ? defaultSaveFormat() : formatOf(kw)) != RTNORM)
        fail(u"enregistrement impossible de \"" + name + u"\"");
}

void cmdQSave()
{
    Document* doc = curDocument();
    if (!doc) fail(u"aucun dessin");
    // A drawing without a file name has nowhere to be saved, so the name is asked, in the default
    // format. An empty answer cancels, which also stops a CLOSE that called this command.
    if (doc->fileName().empty()) {
        std::u16string name;
        need(getString(true, u"\nEnregistrer le dessin sous : ", name));
        if (name.empty()) throw CommandCancel{};
        if (saveDocumentAs(doc, sys::fromUtf16(name), defaultSaveFormat()) != RTNORM) fail(u"enregistrement impossible");
        return;
    }
    if (saveDocument(doc) != RTNORM) fail(u"enregistrement impossible");
}

void cmdOpen()
{
    std::u16string name;
    need(getString(true, u"\nEntrez le nom du dessin à ouvrir : ", name));
    if (name.empty()) throw CommandCancel{};
    // The file takes the place of the current document, it is not opened beside it.
    if (!replaceDocument(sys::fromUtf16(name))) fail(u"impossible d'ouvrir \"" + name + u"\"");
}

void cmdNew()
{
    std::u16string name;
    need(getString(true, u"\nEntrez le nom du gabarit ou [. (pour aucun)] <aucun> : ", name));
    if (name.empty() || name == u".") {
        replaceWithNewDocument();
        return;
    }
    Document* doc = replaceDocument(sys::fromUtf16(name));
    if (!doc) fail(u"gabarit \"" + name + u"\" introuvable");
    // The template's name is wiped from both the database and the document, so the new drawing
    // counts as unnamed: QSAVE asks for a name and does not write over the template.
    doc->database()->setFileName("");
    docFileName(doc) = "";
}

void cmdClose()
{
    Document* doc = curDocument();
    if (!doc) fail(u"aucun dessin");
    int mod = 0;
    getVarInt(u"DBMOD", mod);
    // DBMOD is zero when nothing changed since the last save, and the question is then left out.
    if (mod) {
        initGet(0, u"Oui Non _Yes No");
        std::u16string kw;
        need(getKword(u"\nEnregistrer les modifications de \"" + sys::toUtf16(doc->title()) + u"\" ? [Oui/Non] <Oui> : ", kw));
        // Only an explicit No skips the save, so Enter saves. If the save fails or is cancelled,
        // the exception passes through here and the document stays open with its changes.
        if (kw != u"No") cmdQSave();
    }
    closeDocument(doc);
}

void cmdViewres()
{
    initGet(0, u"Oui Non _Yes No");
    std::u16string kw;
    need(getKword(u"\nVoulez-vous des zooms rapides ? [Oui/Non] <O> : ", kw));
    int n = 1000;
    initGet(kNoZero | kNoNegative);
    need(getInt(u"\nEntrez le pourcentage de zoom du cercle (1-20000) <1000> : ", n));
}

void cmdLayout()
{
    initGet(0, u"Gabarit Copier ACtiver ? _Template Copy Set ?");
    std::u16string kw;
    need(getKword(u"\nEntrez une option de présentation [Gabarit/Copier/ACtiver/?] <ACtiver> : ", kw));
    Database* d = db();
    if (!d) fail(u"aucun dessin");
    if (kw == u"Template") {
        std::u16string file, name;
        need(getString(true, u"\nEntrez le nom du fichier gabarit : ", file));
        need(getString(true, u"\nEntrez le nom de la présentation : ", name));
        // The template is read into a database of its own, which lives only until the end of this
        // branch; importLayout must have copied what it needs by then.
        Database src(false);
        if (src.readDxf(sys::fromUtf16(file)) != eOk) fail(u"gabarit \"" + file + u"\" illisible");
        const ErrorStatus es = importLayout(d, &src, name);
        if (es == eKeyNotFound) fail(u"présentation \"" + name + u"\" absente du gabarit");
        if (es == eDuplicateKey) fail(u"la présentation \"" + name + u"\" existe déjà");
        if (es != eOk) fail(u"présentation non copiée");
        return;
    }
    if (kw == u"Copy") {
        // The current layout is the default source. to serves for both answers: the first replaces
        // the source if not empty, the second is the new name, so from must be settled before the
        // second question.
        std::u16string from = currentLayoutName(d), to;
        need(getString(true, u"\nEntrez le nom de la présentation à copier <" + from + u"> : ", to));
        if (!to.empty()) from = to;
        need(getString(true, u"\nEntrez le nom de la nouvelle présentation : ", to));
        const ErrorStatus es = copyLayout(d, from, to);
        if (es == eKeyNotFound) fail(u"présentation \"" + from + u"\" introuvable");
        if (es == eDuplicateKey) fail(u"la présentation \"" + to + u"\" existe déjà");
        if (es != eOk) fail(u"nom de présentation \"" + to + u"\" refusé");
        return;
    }
    if (kw == u"?") {
        printText(u"\nModel");
        // The model comes first and by hand, as the list holds only the paper layouts.
        for (ObjectId id : paperLayouts(d))
            if (auto* l = objectCast<Layout>(peek(id))) printText(u"\n" + l->getLayoutName());
        printText(u"\n");
        return;
    }
    std::u16string name;
    need(getString(true, u"\nEntrez le nom de la présentation à rendre courante <Model> : ", name));
    // Enter and "Objet", the French label of the model tab, both mean the layout stored under the
    // name "Model".
    if (name.empty() || name == u"Objet") name = u"Model";
    if (setCurrentLayout(d, name) != eOk) fail(u"présentation \"" + name + u"\" introuvable");
    setVarInt(u"CVPORT", 1);
}

// Shared by MENU, which passes true to load the file as the base menu, and MENULOAD, which passes
// false to add it beside those loaded. An empty name does nothing.
void loadMenuFile(bool base)
{
    std::u16string name;
    need(getString(true, u"\nEntrez le nom du fichier de menu : ", name));
    if (name.empty()) return;
    if (!loadMenuGroup(name, base)) fail(u"menu \"" + name + u"\" non chargé");
}

void cmdMenu() { loadMenuFile(true); }
// The ribbon and the command-line window are screen furniture a console
// host does not have: asking for them does nothing.
void cmdNothing() {}
void cmdMenuLoad() { loadMenuFile(false); }

void cmdMenuUnload()
{
    std::u16string name;
    need(getString(true, u"\nEntrez le nom du groupe de menus à décharger : ", name));
    if (!name.empty() && !unloadMenuGroup(name)) fail(u"groupe de menus \"" + name + u"\" non chargé");
}

void cmdSetvar()
{
    std::u16string name;
    need(getString(false, u"\nEntrez le nom de la variable ou [?] : ", name));
    if (name.empty()) return;
    ResBuf cur{};
    // The present value is read first: it proves that the variable exists, is shown in the prompt,
    // and its type decides which kind of question is asked.
    if (getVar(name, &cur) != RTNORM) fail(u"variable inconnue \"" + name + u"\"");
    std::u16string now;
    switch (cur.restype) {
    case RTSTR: now = u"\"" + std::u16string(cur.resval.rstring) + u"\""; break;
    case RTSHORT: now = sys::toUtf16(std::to_string(cur.resval.rint)); break;
    case RTLONG: now = sys::toUtf16(std::to_string(cur.resval.rlong)); break;
    case RTREAL: now = u16(realText(cur.resval.rreal, 6)); break;
    default: now = u16(realText(cur.resval.rpoint[0], 4)) + u"," + u16(realText(cur.resval.rpoint[1], 4));
    }
    // The type is copied and the text of the value built before clearValue, which releases the
    // string that cur may hold.
    const int16_t type = cur.restype;
    clearValue(&cur);
    std::u16string upperName;
    for (char16_t c : name) upperName += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    const std::u16string p = u"\nEntrez une nouvelle valeur pour " + upperName + u" <" + now + u"> : ";
    ResBuf v{};
    v.restype = type;
    std::u16string text;
    switch (type) {
    case RTSTR:
        need(getString(true, p, text));
        if (text.empty()) return;
        // Enter keeps the value, so a single point is the way to give an empty string.
        if (text == u".") text.clear();
        // v only points into text, so text is declared outside the switch and must stay unchanged
        // until setVar below has read it. The string is not to be released through v.
        v.resval.rstring = text.data();
        break;
    case RTSHORT: case RTLONG: {
        int i = 0;
        if (need(getInt(p, i)) == RTNONE) return;
        v.restype = RTSHORT;
        v.resval.rint = static_cast<int16_t>(i);
        break;
    }
    case RTREAL: {
        double r = 0;
        if (need(getReal(p, r)) == RTNONE) return;
        v.resval.rreal = r;
        break;
    }
    default: {
        Point3 q;
        if (need(getPoint(nullptr, p, q)) == RTNONE) return;
        v.resval.rpoint[0] = q.x;
        v.resval.rpoint[1] = q.y;
        v.resval.rpoint[2] = q.z;
    }
    }
    if (setVar(name, &v) != RTNORM) fail(u"valeur refusée");
}

}  // namespace

// True between UNDO BEgin and the End that matches it, for code outside this file that has to know
// whether a group is still open.
bool undoGroupingOpen() { return undoState().beginDepth > 0; }

void registerBuiltinCommands()
{
    // A second call does nothing, so the commands are not added twice whoever calls first.
    static bool done = false;
    if (done) return;
    done = true;
    // kCmdTransparent marks the commands that can run inside another one, such as a zoom between
    // two points of a line. Commands that replace or close the document, or change its objects,
    // are entered without it.
    addBuiltinCommand(u"ZOOM", kCmdTransparent, cmdZoom);
    addBuiltinCommand(u"REGEN", 0, cmdRegen);
    addBuiltinCommand(u"REDRAW", kCmdTransparent, cmdRedraw);
    addBuiltinCommand(u"SVGOUT", kCmdTransparent, cmdSvgOut);
    addBuiltinCommand(u"-PLOT", 0, cmdPlot);
    addBuiltinCommand(u"SELECT", 0, cmdSelect);
    // kCmdUsePickSet goes with handlers that begin with selectObjects and so can start from what
    // was selected before the command.
    addBuiltinCommand(u"ERASE", kCmdUsePickSet, cmdErase);
    addBuiltinCommand(u"MOVE", kCmdUsePickSet, cmdMove);
    addBuiltinCommand(u"COPY", kCmdUsePickSet, cmdCopy);
    addBuiltinCommand(u"INSERT", 0, cmdInsert);
    addBuiltinCommand(u"LINE", 0, cmdLine);
    addBuiltinCommand(u"EXPLODE", kCmdUsePickSet, cmdExplode);
    addBuiltinCommand(u"AECCCREATEFEATURELINES", kCmdUsePickSet, cmdCreateFeatureLines);
    addBuiltinCommand(u"UPDATEFIELD", kCmdUsePickSet, cmdUpdateField);
    addBuiltinCommand(u"EXTEND", 0, cmdExtend);
    addBuiltinCommand(u"ATTEDIT", 0, cmdAttedit);
    addBuiltinCommand(u"PURGE", 0, cmdPurge);
    addBuiltinCommand(u"LAYER", kCmdTransparent, cmdLayer);
    addBuiltinCommand(u"DDSTYLE", kCmdTransparent, cmdDdstyle);
    addBuiltinCommand(u"VIEW", kCmdTransparent, cmdView);
    addBuiltinCommand(u"UNDO", 0, cmdUndo);
    addBuiltinCommand(u"U", 0, cmdU);
    addBuiltinCommand(u"QSAVE", 0, cmdQSave);
    addBuiltinCommand(u"SAVEAS", 0, cmdSaveAs);
    addBuiltinCommand(u"OPEN", 0, cmdOpen);
    addBuiltinCommand(u"NEW", 0, cmdNew);
    addBuiltinCommand(u"CLOSE", 0, cmdClose);
    addBuiltinCommand(u"VIEWRES", 0, cmdViewres);
    addBuiltinCommand(u"LAYOUT", 0, cmdLayout);
    addBuiltinCommand(u"MENU", 0, cmdMenu);
    addBuiltinCommand(u"MENULOAD", 0, cmdMenuLoad);
    addBuiltinCommand(u"MENUUNLOAD", 0, cmdMenuUnload);
    addBuiltinCommand(u"RIBBONCLOSE", 0, cmdNothing);
    addBuiltinCommand(u"COMMANDLINE", 0, cmdNothing);
    addBuiltinCommand(u"DBCONNECT", 0, cmdNothing);  // the manager has no window to open here
    addBuiltinCommand(u"SETVAR", kCmdTransparent, cmdSetvar);
    registerEditorCommands();
}

}  // namespace cad
