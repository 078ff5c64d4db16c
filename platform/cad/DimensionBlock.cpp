// The picture of a dimension made without one (Dimension::makeBlock):
// extension lines, the dimension line or arc, arrows and the measured
// text, from the dimension's points and its style's sizes.
#include <algorithm>
#include <cmath>
#include <charconv>
#include <utility>
#include <vector>

#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/SymbolTables.h"

namespace cad {
namespace {

// Sizes of the style, each by its group code, with the metric defaults.
struct Sizes {
    double arrow = 2.5, extOffset = 0.625, extBeyond = 1.25, text = 2.5, gap = 0.625;
    int decimals = 2, angleDecimals = 0;
};

// The dimension-variable overrides of a dimension's extended data: the
// groups (1070 code, value) between the braces after "DSTYLE" of "ACAD".
// begin and end: where those pairs lie in the object's groups.
struct Surcharges {
    std::vector<std::pair<int, Group>> valeurs;
    size_t debut = 0, fin = 0;  // the whole "ACAD" block; fin 0 when there is none
};

Surcharges surchargesOf(const Object* o)
{
    Surcharges r;
    const GroupList* x = o->xDataGroups();
    if (!x) return r;
    for (size_t i = 0; i < x->size(); ++i) {
        if ((*x)[i].code != 1001 || (*x)[i].s != u"ACAD") continue;
        size_t j = i + 1;
        while (j < x->size() && (*x)[j].code != 1001) ++j;
        r.debut = i;
        r.fin = j;
        for (size_t k = i + 1; k + 1 < j; ++k) {
            if ((*x)[k].code != 1000 || (*x)[k].s != u"DSTYLE" || (*x)[k + 1].code != 1002) continue;
            for (size_t m = k + 2; m + 1 < j && (*x)[m].code == 1070; m += 2)
                r.valeurs.emplace_back(static_cast<int>((*x)[m].i), (*x)[m + 1]);
            break;
        }
        break;
    }
    return r;
}

Sizes sizesOf(const DimStyleTableRecord* st, const Surcharges& sur = {})
{
    Sizes s;
    auto groupe = [&](int code) -> const Group* {
        for (const auto& [c, g] : sur.valeurs)
            if (c == code) return &g;
        return st ? st->variable(code) : nullptr;
    };
    auto real = [&](int code, double& v) {
        if (const Group* g = groupe(code); g && g->kind == ValueKind::Real) v = g->d[0];
    };
    auto whole = [&](int code, int& v) {
        if (const Group* g = groupe(code); g && g->kind != ValueKind::Real && g->kind != ValueKind::String)
            v = static_cast<int>(g->i);
    };
    double scale = 1;
    real(40, scale);
    if (scale <= 0) scale = 1;
    real(41, s.arrow);
    real(42, s.extOffset);
    real(44, s.extBeyond);
    real(140, s.text);
    real(147, s.gap);
    whole(271, s.decimals);
    whole(179, s.angleDecimals);
    s.arrow *= scale;
    s.extOffset *= scale;
    s.extBeyond *= scale;
    s.text *= scale;
    s.gap *= scale;
    return s;
}

Vector3 unit(const Vector3& v) { return v.length() > 0 ? v.normal() : Vector3{1, 0, 0}; }
double angleOf(const Vector3& v) { return std::atan2(v.y, v.x); }

// The text as written: "<>" (or nothing) stands for the measurement, a
// lone blank hides it.
std::u16string dimText(const std::u16string& given, const std::u16string& measured)
{
    if (given == u" ") return u"";
    if (given.empty()) return measured;
    std::u16string t = given;
    const size_t at = t.find(u"<>");
    if (at != std::u16string::npos) t.replace(at, 2, measured);
    return t;
}

std::u16string fixed(double v, int decimals)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::clamp(decimals, 0, 8));
    return widen(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

struct Picture {
    std::vector<Entity*> parts;
    Sizes s;

    void line(const Point3& a, const Point3& b)
    {
        if (a.distanceTo(b) > 0) parts.push_back(new Line(a, b));
    }
    // A filled arrow with its tip at tip, its body along back.
    void arrow(const Point3& tip, const Vector3& back)
    {
        const Vector3 u = unit(back), n{-u.y, u.x, 0};
        auto* solid = new Solid();
        const Point3 b = tip + u * s.arrow;
        solid->setPointAt(0, tip);
        solid->setPointAt(1, b + n * (s.arrow / 6));
        solid->setPointAt(2, b - n * (s.arrow / 6));
        solid->setPointAt(3, b - n * (s.arrow / 6));
        parts.push_back(solid);
    }
    // Text centred on at, turned to read from left to right or upwards.
    void text(const Point3& at, double rotation, const std::u16string& value)
    {
        if (value.empty()) return;
        rotation = normalizeAngle(rotation);
        if (rotation > kPi / 2 + 1e-9 && rotation <= 3 * kPi / 2 + 1e-9) rotation = normalizeAngle(rotation + kPi);
        auto* t = new Text();
        t->setTextString(value);
        t->setHeight(s.text);
        t->setRotation(rotation);
        t->setHorizontalMode(4);
        t->setPosition(at);
        t->setAlignmentPoint(at);
        parts.push_back(t);
    }
    void arc(const Point3& center, double radius, double start, double end)
    {
        if (radius > 0) parts.push_back(new Arc(center, {0, 0, 1}, radius, start, end));
    }
};

Point3 pointOf(const Dimension* d, int code, const Point3& dflt = {})
{
    const Group* g = d->subGroup(code);
    return g && g->kind == ValueKind::Point ? g->point() : dflt;
}

}  // namespace

double Dimension::dimscale() const
{
    for (const auto& [c, g] : surchargesOf(this).valeurs)
        if (c == 40 && g.kind == ValueKind::Real) return g.d[0];
    const auto* st = objectCast<DimStyleTableRecord>(peek(style_));
    const Group* g = st ? st->variable(40) : nullptr;
    return g && g->kind == ValueKind::Real ? g->d[0] : 1.0;
}

ErrorStatus Dimension::setDimscale(double v)
{
    assertWriteEnabled();
    Surcharges sur = surchargesOf(this);
    bool pris = false;
    for (auto& [c, g] : sur.valeurs)
        if (c == 40) {
            g = Group(1040, v);
            pris = true;
        }
    if (!pris) sur.valeurs.emplace_back(40, Group(1040, v));
    GroupList x = xDataGroups() ? *xDataGroups() : GroupList();
    GroupList acad = {Group(1001, std::u16string_view(u"ACAD")), Group(1000, std::u16string_view(u"DSTYLE")),
                      Group(1002, std::u16string_view(u"{"))};
    for (const auto& [c, g] : sur.valeurs) {
        acad.push_back(Group(1070, static_cast<int64_t>(c)));
        acad.push_back(g);
    }
    acad.push_back(Group(1002, std::u16string_view(u"}")));
    if (sur.fin > 0) x.erase(x.begin() + static_cast<std::ptrdiff_t>(sur.debut), x.begin() + static_cast<std::ptrdiff_t>(sur.fin));
    x.insert(x.begin() + static_cast<std::ptrdiff_t>(sur.fin > 0 ? sur.debut : x.size()), acad.begin(), acad.end());
    return setXDataGroups(x);
}

ObjectId Dimension::makeBlock(Database* db, bool textPlaced)
{
    assertWriteEnabled();
    Picture pic;
    pic.s = sizesOf(objectCast<DimStyleTableRecord>(peek(style_)), surchargesOf(this));
    const Sizes& s = pic.s;
    const Point3 p10 = defPoint_;
    const Point3 p13 = pointOf(this, 13), p14 = pointOf(this, 14), p15 = pointOf(this, 15),
                 p16 = pointOf(this, 16);
    Point3 textAt;
    double textRot = 0, measured = 0;
    bool angular = false;
    std::u16string prefix;
    switch (dimType()) {
    case 0: case 1: {
        // Rotated (by group 50) or aligned on its two points.
        Vector3 dir;
        if (dimType() == 0) {
            const Group* a = subGroup(50);
            const double ang = a && a->kind == ValueKind::Real ? a->d[0] : 0;
            dir = {std::cos(ang), std::sin(ang), 0};
        } else {
            dir = unit(p14 - p13);
        }
        const Point3 q1 = p10 + dir * (p13 - p10).dot(dir);
        const Point3 q2 = p10 + dir * (p14 - p10).dot(dir);
        for (const auto& [from, to] : {std::pair{p13, q1}, std::pair{p14, q2}}) {
            if (from.distanceTo(to) <= s.extOffset) continue;
            const Vector3 e = unit(to - from);
            pic.line(from + e * s.extOffset, to + e * s.extBeyond);
        }
        pic.line(q1, q2);
        if (q1.distanceTo(q2) > 0) {
            pic.arrow(q1, q2 - q1);
            pic.arrow(q2, q1 - q2);
        }
        measured = q1.distanceTo(q2);
        textRot = angleOf(dir);
        Vector3 up{-dir.y, dir.x, 0};
        if ((p13 - q1).dot(up) > 0) up = -up;  // away from the measured object
        textAt = q1 + (q2 - q1) * 0.5 + up * (s.gap + s.text / 2);
        break;
    }
    case 3: case 4: {
        // Diameter: 15 and 10 at the two ends; radius: the centre 10 and
        // the point 15 on the circle.
        const bool diameter = dimType() == 3;
        pic.line(p10, p15);
        pic.arrow(p15, p10 - p15);
        if (diameter) pic.arrow(p10, p15 - p10);
        measured = p15.distanceTo(p10);
        prefix = diameter ? u"\u00D8" : u"R";
        textRot = angleOf(p15 - p10);
        textAt = p10 + (p15 - p10) * 0.5;
        break;
    }
    case 2: case 5: {
        // Angular: the vertex (15, or where the lines 13-14 and 15-10
        // meet), the arc through 10 (three points) or 16 (two lines).
        Point3 vertex = p15, a = p13, b = p14, through = p10;
        if (dimType() == 2) {
            const Vector3 d1 = p14 - p13, d2 = p10 - p15;
            const double den = d1.x * d2.y - d1.y * d2.x;
            if (std::fabs(den) < 1e-12) return ObjectId();
            const double t = ((p15.x - p13.x) * d2.y - (p15.y - p13.y) * d2.x) / den;
            vertex = p13 + d1 * t;
            through = p16;
            // Each line's ray on the side of the arc point.
            a = (p14 - vertex).dot(through - vertex) >= 0 ? p14 : vertex - (p14 - vertex);
            b = (p10 - vertex).dot(through - vertex) >= 0 ? p10 : vertex - (p10 - vertex);
        }
        const double r = through.distanceTo(vertex);
        double a1 = angleOf(a - vertex), a2 = angleOf(b - vertex);
        const double at = angleOf(through - vertex);
        if (normalizeAngle(at - a1) > normalizeAngle(a2 - a1)) std::swap(a1, a2);
        const double sweep = normalizeAngle(a2 - a1);
        pic.arc(vertex, r, normalizeAngle(a1), normalizeAngle(a2));
        const Point3 e1 = vertex + Vector3{std::cos(a1), std::sin(a1), 0} * r;
        const Point3 e2 = vertex + Vector3{std::cos(a2), std::sin(a2), 0} * r;
        pic.arrow(e1, Vector3{-std::sin(a1), std::cos(a1), 0});
        pic.arrow(e2, Vector3{std::sin(a2), -std::cos(a2), 0});
        measured = sweep;
        angular = true;
        const double mid = a1 + sweep / 2;
        textRot = mid - kPi / 2;
        textAt = vertex + Vector3{std::cos(mid), std::sin(mid), 0} * (r + s.gap + s.text / 2);
        break;
    }
    case 6: {
        // Ordinate: the feature 13, the leader's end 14, from the origin 10.
        const bool xType = (type_ & 64) != 0;
        const Vector3 along = unit(p14 - p13);
        pic.line(p13 + along * s.extOffset, p14);
        measured = std::fabs(xType ? p13.x - p10.x : p13.y - p10.y);
        textRot = xType ? kPi / 2 : 0;
        textAt = p14 + along * (s.gap + s.text);
        break;
    }
    default: return ObjectId();
    }
    if (!hasMeasurement_) {
        measurement_ = measured;
        hasMeasurement_ = true;
    }
    const std::u16string value =
        angular ? fixed(measured * 180 / kPi, s.angleDecimals) + u"\u00B0" : prefix + fixed(measured, s.decimals);
    if (textPlaced) textAt = textMid_;
    else textMid_ = textAt;
    pic.text(textAt, textRot, dimText(text_, value));

    auto* block = new BlockTableRecord();
    int n = 1;
    while (findRecord(db, kBlockTable, u"*D" + widen(std::to_string(n)))) ++n;
    block->setNameDirect(u"*D" + widen(std::to_string(n)));
    block->setBlockFlags(1);
    ObjectId id;
    {
        ObjectPtr<SymbolTable> table(db->blockTableId(), OpenMode::Write);
        if (!table || table->add(id, block) != eOk) {
            delete block;
            for (Entity* e : pic.parts) delete e;
            return ObjectId();
        }
    }
    ObjectPtr<BlockTableRecord> b(id, OpenMode::Write);
    for (Entity* e : pic.parts) {
        e->setLayer(db->layerZero());
        e->setColorIndex(0);  // by block
        if (b->appendEntity(e) != eOk) delete e;
    }
    block_ = id.stub();
    pendingBlock_.clear();
    return id;
}

}  // namespace cad
