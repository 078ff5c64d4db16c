#include "platform/cad/tests/Fixture.h"

#include <cstdio>
#include <sstream>

#include <charconv>
#include <sys/wait.h>

#include "platform/cad/Stub.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace cadtest {

using namespace cad;

std::string winPath(const std::string& name) { return "C:\\T\\" + name; }

std::string hostPath(const std::string& name) { return tavik::test::rootPath() + "/drives/c/T/" + name; }

void installSamples(const std::vector<std::string>& files)
{
    sys::createDirectories("C:\\TAVIK_32");
    for (const std::string& f : files) {
        std::string bytes;
        sys::readFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/" + f), bytes);
        sys::replaceFile("C:\\TAVIK_32\\" + f, bytes);
    }
}

ObjectId append(Database* db, Entity* e, ObjectId block)
{
    BlockTableRecord* b = nullptr;
    if (openObject(b, block.isNull() ? db->modelSpaceId() : block, OpenMode::Write) != eOk) return {};
    ObjectId id;
    b->appendEntity(id, e);
    b->close();
    return id;
}

void fillSample(Database* db)
{
    // Records.
    {
        ObjectPtr<SymbolTable> lt(db->linetypeTableId(), OpenMode::Write);
        auto* dash = new LinetypeTableRecord();
        dash->setName(u"TIRETS");
        dash->setComments(u"Tirets __ __");
        LinetypeTableRecord::Dash a, b;
        a.length = 5;
        b.length = -2.5;
        dash->setDashes({a, b});
        dash->setPatternLength(7.5);
        lt->add(dash);
    }
    {
        ObjectPtr<SymbolTable> lay(db->layerTableId(), OpenMode::Write);
        auto* l = new LayerTableRecord();
        l->setName(u"Bâtiments");
        l->setColorIndex(3);
        l->setLinetypeObjectId(db->recordId(kLinetypeTable, u"TIRETS"));
        l->setLineWeight(35);
        lay->add(l);
        auto* off = new LayerTableRecord();
        off->setName(u"Éteint");
        off->setColorIndex(5);
        off->setIsOff(true);
        off->setLinetypeObjectId(db->continuousLinetype());
        lay->add(off);
    }
    {
        ObjectPtr<SymbolTable> st(db->textStyleTableId(), OpenMode::Write);
        auto* s = new TextStyleTableRecord();
        s->setName(u"ROMANS");
        s->setFileName(u"romans.shx");
        s->setXScale(0.8);
        st->add(s);
        ObjectPtr<SymbolTable> apps(db->regAppTableId(), OpenMode::Write);
        auto* app = new RegAppTableRecord();
        app->setName(u"WYN");
        apps->add(app);
    }
    // A block with an attribute definition.
    ObjectId blockId;
    {
        ObjectPtr<SymbolTable> bt(db->blockTableId(), OpenMode::Write);
        auto* b = new BlockTableRecord();
        b->setName(u"BORNE");
        b->setOrigin({0, 0, 0});
        bt->add(blockId, b);
    }
    append(db, new Circle({0, 0, 0}, kZAxis, 0.5), blockId);
    auto* def = new AttributeDefinition();
    def->setTag(u"NUM");
    def->setPrompt(u"Numéro");
    def->setTextString(u"0");
    def->setHeight(0.25);
    def->setPosition({0.6, 0, 0});
    append(db, def, blockId);

    auto* line = new Line({0, 0, 0}, {10, 5, 0});
    line->setLayer(u"Bâtiments");
    line->setColorIndex(1);
    ObjectId lineId = append(db, line);
    {
        ObjectPtr<Entity> e(lineId, OpenMode::Write);
        GroupList x = {Group(1001, u"WYN"), Group(1000, u"CLE$valeur"), Group(1040, 2.5), Group(1070, int64_t(7))};
        e->setXDataGroups(x);
    }
    auto* pt = new PointEntity({1, 2, 3});
    append(db, pt);
    append(db, new Circle({5, 5, 0}, kZAxis, 2.5));
    append(db, new Arc({20, 0, 0}, kZAxis, 3, 0.25, 2.5));
    append(db, new Ellipse({30, 0, 0}, kZAxis, {4, 0, 0}, 0.5, 0.5, 4.0));
    auto* sp = new Spline();
    sp->setNurbsData(3, false, false, false, {{0, 0, 0}, {1, 2, 0}, {3, 3, 0}, {5, 0, 0}, {6, 1, 0}},
                     {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {});
    append(db, sp);
    append(db, new Face({0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 1}));
    auto* so = new Solid();
    so->setPointAt(0, {40, 0, 0});
    so->setPointAt(1, {42, 0, 0});
    so->setPointAt(2, {40, 2, 0});
    so->setPointAt(3, {42, 2, 0});
    append(db, so);
    auto* tx = new Text();
    tx->setTextString(u"Parcelle n° 12");
    tx->setHeight(2.5);
    tx->setRotation(0.5);
    tx->setTextStyle(db->recordId(kTextStyleTable, u"ROMANS"));
    tx->setPosition({0, 20, 0});
    tx->setHorizontalMode(1);
    tx->setAlignmentPoint({5, 20, 0});
    append(db, tx);
    auto* mt = new MText();
    mt->setContents(u"Première ligne\\PSeconde ligne");
    mt->setLocation({0, 30, 0});
    mt->setTextHeight(2);
    mt->setWidth(40);
    mt->setAttachment(5);
    append(db, mt);
    auto* ins = new BlockReference({50, 50, 0}, blockId);
    ins->setRotation(0.3);
    ins->setScaleFactors({2, 2, 2});
    auto* at = new Attribute();
    at->setTag(u"NUM");
    at->setTextString(u"42");
    at->setHeight(0.5);
    at->setPosition({51, 50, 0});
    ins->appendAttribute(at);
    append(db, ins);
    auto* p2 = new Polyline2d();
    p2->appendVertex(new Vertex({0, 0, 0}, 0.5));
    p2->appendVertex(new Vertex({10, 0, 0}));
    p2->appendVertex(new Vertex({10, 10, 0}));
    p2->setClosed(true);
    append(db, p2);
    auto* p3 = new Polyline3d();
    p3->setPolylineFlags(8);
    for (Point3 p : {Point3{0, 0, 0}, Point3{5, 5, 5}, Point3{10, 0, 2}}) {
        auto* v = new Vertex(p);
        v->setVertexFlags(32);
        p3->appendVertex(v);
    }
    append(db, p3);
    auto* lw = new LwPolyline();
    lw->addVertexAt(0, 0, 0, 0);
    lw->addVertexAt(1, 10, 0, 1.0);
    lw->addVertexAt(2, 10, 10, 0, 0.5, 0.5);
    lw->setClosed(true);
    lw->setElevation(3);
    append(db, lw);
    auto* h = new Hatch();
    h->setPattern(0, u"_USER");
    h->setPatternAngle(kPi / 4);
    h->setPatternSpace(2);
    Hatch::Loop outer;
    outer.type = 2 | 1;
    outer.vertices = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
    outer.bulges = {0, 0, 0, 0};
    h->appendLoop(outer);
    Hatch::Loop hole;
    hole.type = 0;
    Hatch::Edge e1;
    e1.type = 2;
    e1.a = {10, 10, 0};
    e1.radius = 3;
    e1.start = 0;
    e1.end = 2 * kPi;
    hole.edges.push_back(e1);
    h->appendLoop(hole);
    append(db, h);
    auto* solidHatch = new Hatch();
    solidHatch->setPattern(1, u"SOLID");
    Hatch::Loop sq;
    sq.type = 2 | 1;
    sq.vertices = {{30, 30, 0}, {35, 30, 0}, {35, 35, 0}};
    sq.bulges = {0, 0, 0};
    solidHatch->appendLoop(sq);
    append(db, solidHatch);
    ObjectId img;
    addRasterImage(db, db->modelSpaceId(), u"plan", u"C:\\IMAGES\\plan.tif", 640, 480, {0, 0, 0}, {0.1, 0, 0},
                   {0, 0.1, 0}, img);
    // A dictionary with a record in the named-object dictionary.
    {
        ObjectPtr<Dictionary> nod(db->namedObjectsDictionaryId(), OpenMode::Write);
        auto* d = new Dictionary();
        ObjectId did;
        nod->setAt(u"TAVIK_32", d, did);
        auto* xr = new Xrecord();
        xr->setData({Group(1, u"entete"), Group(40, 1.5), Group(70, int64_t(3)), Group(10, Point3(1, 2, 3))});
        ObjectId xid;
        d->setAt(u"autocad", xr, xid);
        d->close();
    }
}

std::string shell(const std::string& command, int* status)
{
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string python(const std::string& script, const std::vector<std::string>& args, int* status)
{
    std::string cmd = "/usr/bin/python3 '" + std::string(TAVIK_SOURCE_DIR) + "/platform/cad/tests/data/" + script + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    return shell(cmd, status);
}

static std::string num(double v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

static std::string ascii(const std::u16string& s)
{
    std::string r;
    for (char16_t c : s) r.push_back(c < 128 ? static_cast<char>(c) : '?');
    return r;
}

std::string dump(const Object* o)
{
    DxfFiler f(FilerType::Copy, o->database());
    o->writeAllGroups(&f);
    std::ostringstream s;
    for (const Group& g : f.groups()) {
        s << g.code << '=';
        switch (g.kind) {
        case ValueKind::String: s << ascii(g.s); break;
        case ValueKind::Real: s << num(g.d[0]); break;
        case ValueKind::Point: s << num(g.d[0]) << ',' << num(g.d[1]) << ',' << num(g.d[2]); break;
        case ValueKind::ObjectId: s << (g.id ? Handle(g.id->handle).text() : "0"); break;
        case ValueKind::Binary: s << g.b.size() << " bytes"; break;
        default: s << g.i; break;
        }
        s << '\n';
    }
    return s.str();
}

}  // namespace cadtest
