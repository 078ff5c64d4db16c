// Fields in texts (Field.h).
#include "platform/cad/Field.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/cad/Database.h"
#include "platform/cad/Diesel.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityRecords.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"

namespace cad {

namespace {

constexpr std::u16string_view kFieldDict = u"ACAD_FIELD";
constexpr std::u16string_view kTextKey = u"TEXT";
constexpr std::u16string_view kTextEvaluator = u"_text";
constexpr std::u16string_view kValueKey = u"ACFD_FIELD_VALUE";
constexpr std::u16string_view kFailed = u"####";
constexpr size_t kChunk = 250;
// Fields nest this deep at most (a file may make a loop of them).
constexpr int kMaxDepth = 8;

Object* makeField() { return new Field(); }

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string upper(std::u16string_view s)
{
    std::u16string r(s);
    for (char16_t& c : r)
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
    return r;
}

std::u16string lower(std::u16string_view s)
{
    std::u16string r(s);
    for (char16_t& c : r)
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
    return r;
}

// The end of the field that starts at from ("%<"), nested fields included:
// the position after its ">%", or npos when it is not closed.
size_t fieldEnd(std::u16string_view s, size_t from)
{
    int depth = 0;
    for (size_t k = from; k + 1 < s.size(); ++k) {
        if (s[k] == u'%' && s[k + 1] == u'<') {
            ++depth;
            ++k;
        } else if (s[k] == u'>' && s[k + 1] == u'%') {
            if (--depth == 0) return k + 2;
            ++k;
        }
    }
    return std::u16string_view::npos;
}

// Replaces every "%<\<tag> n>%" of s by what fn gives for n.
template <class Fn>
std::u16string replaceIndexed(std::u16string_view s, std::u16string_view tag, Fn fn)
{
    const std::u16string open = u"%<\\" + std::u16string(tag) + u" ";
    std::u16string out;
    size_t k = 0;
    while (k < s.size()) {
        const size_t p = s.find(open, k);
        if (p == std::u16string_view::npos) break;
        size_t q = p + open.size();
        while (q < s.size() && isBlank(s[q])) ++q;
        const size_t digits = q;
        int64_t n = 0;
        while (q < s.size() && isDigit(s[q]) && q - digits < 18) n = n * 10 + (s[q++] - u'0');
        if (q == digits || s.substr(q, 2) != u">%") {
            out.append(s.substr(k, q - k));
            k = q;
            continue;
        }
        out.append(s.substr(k, p - k));
        out += fn(n);
        k = q + 2;
    }
    out.append(s.substr(std::min(k, s.size())));
    return out;
}

// A child's code cut into evaluator, body and format (\f "...").
struct CodeParts {
    std::u16string evaluator, body, format;
};

CodeParts splitCode(std::u16string_view code)
{
    CodeParts p;
    code = trimBlanks(code);
    if (code.size() >= 4 && code.substr(0, 2) == u"%<" && code.substr(code.size() - 2) == u">%")
        code = trimBlanks(code.substr(2, code.size() - 4));
    if (code.empty() || code.front() != u'\\') return p;
    size_t k = 1;
    while (k < code.size() && !isBlank(code[k])) ++k;
    p.evaluator = code.substr(1, k - 1);
    std::u16string_view rest = code.substr(k);
    // The format is the last \f "..." outside nested fields.
    size_t f = std::u16string_view::npos;
    int depth = 0;
    for (size_t j = 0; j + 1 < rest.size(); ++j) {
        if (rest[j] == u'%' && rest[j + 1] == u'<') ++depth, ++j;
        else if (rest[j] == u'>' && rest[j + 1] == u'%') --depth, ++j;
        else if (depth == 0 && rest[j] == u'\\' && rest[j + 1] == u'f') f = j;
    }
    if (f != std::u16string_view::npos) {
        std::u16string_view fmt = trimBlanks(rest.substr(f + 2));
        if (fmt.size() >= 2 && fmt.front() == u'"') {
            const size_t close = fmt.find(u'"', 1);
            p.format = fmt.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1);
        }
        rest = rest.substr(0, f);
    }
    p.body = trimBlanks(rest);
    return p;
}

// --- Formats ----------------------------------------------------------------

// The number of a format option (%pr3 -> 3), -1 when absent.
int formatNumber(std::u16string_view fmt, std::u16string_view key)
{
    const size_t p = fmt.find(key);
    if (p == std::u16string_view::npos) return -1;
    size_t k = p + key.size();
    int n = 0, digits = 0;
    while (k < fmt.size() && isDigit(fmt[k]) && digits < 6) n = n * 10 + (fmt[k++] - u'0'), ++digits;
    return digits ? n : -1;
}

// The bracketed argument of a format option (%ct8[0.5] -> 0.5).
bool formatArgument(std::u16string_view fmt, std::u16string_view key, std::u16string& arg)
{
    const size_t p = fmt.find(key);
    if (p == std::u16string_view::npos) return false;
    const size_t open = fmt.find(u'[', p + key.size());
    const size_t close = open == std::u16string_view::npos ? open : fmt.find(u']', open);
    if (close == std::u16string_view::npos) return false;
    arg = fmt.substr(open + 1, close - open - 1);
    return true;
}

std::u16string withPrefixSuffix(std::u16string text, std::u16string_view fmt)
{
    std::u16string ps;
    if (!formatArgument(fmt, u"%ps", ps)) return text;
    const size_t comma = ps.find(u',');
    const std::u16string pre = ps.substr(0, comma);
    const std::u16string suf = comma == std::u16string::npos ? std::u16string() : ps.substr(comma + 1);
    return pre + text + suf;
}

std::u16string formatText(std::u16string_view s, std::u16string_view fmt)
{
    std::u16string r(s);
    switch (formatNumber(fmt, u"%tc")) {
    case 1: r = upper(r); break;
    case 2: r = lower(r); break;
    case 3:
        r = lower(r);
        if (!r.empty()) r = upper(r.substr(0, 1)) + r.substr(1);
        break;
    default: break;
    }
    return withPrefixSuffix(std::move(r), fmt);
}

std::u16string formatReal(double v, std::u16string_view fmt, int defaultPrecision)
{
    std::u16string factor;
    if (formatArgument(fmt, u"%ct8", factor)) {
        const std::string f = narrow(trimBlanks(factor));
        double x = 0;
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), x);
        if (ec == std::errc() && end != f.data() && std::isfinite(x)) v *= x;
    }
    int pr = formatNumber(fmt, u"%pr");
    if (pr < 0) pr = defaultPrecision;
    pr = std::clamp(pr, 0, 8);
    // The C locale's point whatever the process's locale.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0, std::chars_format::fixed, pr);
    std::string_view txt(buf, static_cast<size_t>(res.ptr - buf));
    if (!txt.empty() && txt[0] == '-' && txt.find_first_not_of("-0.") == std::string_view::npos) txt.remove_prefix(1);
    std::u16string r = widen(txt);
    if (formatNumber(fmt, u"%ds") == 44)
        for (char16_t& c : r)
            if (c == u'.') c = u',';
    return withPrefixSuffix(std::move(r), fmt);
}

// A date picture: d dd M MM yy yyyy H HH h hh m mm s ss tt; other
// characters as they are, '...' quoted text.
std::u16string formatDate(const std::tm& t, std::u16string_view pic)
{
    if (pic.empty()) pic = u"dd/MM/yyyy";
    std::u16string out;
    auto two = [&](int v) {
        out.push_back(static_cast<char16_t>(u'0' + v / 10 % 10));
        out.push_back(static_cast<char16_t>(u'0' + v % 10));
    };
    auto num = [&](int v) { out += widen(std::to_string(v)); };
    size_t k = 0;
    while (k < pic.size()) {
        const char16_t c = pic[k];
        size_t n = 1;
        while (k + n < pic.size() && pic[k + n] == c) ++n;
        if (c == u'\'') {
            const size_t close = pic.find(u'\'', k + 1);
            out.append(pic.substr(k + 1, close == std::u16string_view::npos ? std::u16string_view::npos : close - k - 1));
            k = close == std::u16string_view::npos ? pic.size() : close + 1;
            continue;
        }
        switch (c) {
        case u'd': n >= 2 ? two(t.tm_mday) : num(t.tm_mday); break;
        case u'M': n >= 2 ? two(t.tm_mon + 1) : num(t.tm_mon + 1); break;
        case u'y':
            if (n >= 4) num(t.tm_year + 1900);
            else two((t.tm_year + 1900) % 100);
            break;
        case u'H': n >= 2 ? two(t.tm_hour) : num(t.tm_hour); break;
        case u'h': {
            const int h = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
            n >= 2 ? two(h) : num(h);
            break;
        }
        case u'm': n >= 2 ? two(t.tm_min) : num(t.tm_min); break;
        case u's': n >= 2 ? two(t.tm_sec) : num(t.tm_sec); break;
        case u't': out += t.tm_hour < 12 ? u"AM" : u"PM"; break;
        default: out.append(n, c); break;
        }
        k += n;
    }
    return out;
}

// --- Evaluation -------------------------------------------------------------

struct Result {
    FieldValue value;
    std::u16string text;
    int status = Field::kSuccess;
    std::u16string error;
};

Result failure(int status, std::u16string error)
{
    Result r;
    r.status = status;
    r.error = std::move(error);
    r.text = kFailed;
    return r;
}

Result stringResult(std::u16string s, std::u16string_view fmt)
{
    Result r;
    r.value.type = 4;
    r.value.s = std::move(s);
    r.text = formatText(r.value.s, fmt);
    return r;
}

Result realResult(double v, std::u16string_view fmt, int precision)
{
    Result r;
    r.value.type = 2;
    r.value.d = v;
    r.text = formatReal(v, fmt, precision);
    return r;
}

int precisionOf(const Database* db)
{
    return db ? std::clamp(db->headerInt("$LUPREC", 4), 0, 8) : 4;
}

Result evalVar(const Database* db, std::u16string_view name, std::u16string_view fmt)
{
    const std::u16string n = upper(trimBlanks(name));
    if (n == u"DATE") {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        return stringResult(formatDate(t, fmt), {});
    }
    if (n == u"FILENAME") {
        std::u16string f = db ? widen(db->fileName()) : std::u16string();
        const size_t slash = f.find_last_of(u"\\/");
        if (slash != std::u16string::npos) f = f.substr(slash + 1);
        return stringResult(f, fmt);
    }
    ResBuf rb{};
    if (n.empty() || getVar(n, &rb) != RTNORM)
        return failure(Field::kInvalidCode, u"variable inconnue : " + n);
    Result r;
    switch (rb.restype) {
    case RTREAL: r = realResult(rb.resval.rreal, fmt, precisionOf(db)); break;  // RTREAL
    case RTSHORT:
        r.value.type = 1;
        r.value.i = rb.resval.rint;
        r.text = withPrefixSuffix(widen(std::to_string(r.value.i)), fmt);
        break;
    case RTLONG:
        r.value.type = 1;
        r.value.i = rb.resval.rlong;
        r.text = withPrefixSuffix(widen(std::to_string(r.value.i)), fmt);
        break;
    case RTSTR: r = stringResult(rb.resval.rstring ? rb.resval.rstring : u"", fmt); break;  // RTSTR
    case RTPOINT:
    case RT3DPOINT: {
        const int pr = precisionOf(db);
        std::u16string s = formatReal(rb.resval.rpoint[0], {}, pr) + u"," + formatReal(rb.resval.rpoint[1], {}, pr);
        if (rb.restype == RT3DPOINT) s += u"," + formatReal(rb.resval.rpoint[2], {}, pr);
        r = stringResult(s, fmt);
        break;
    }
    default: r = failure(Field::kInvalidCode, u"variable inconnue : " + n); break;
    }
    clearValue(&rb);
    return r;
}

Result evalObjectProperty(const Database* db, const std::vector<ObjectStub*>& objects, std::u16string_view body,
                          std::u16string_view fmt)
{
    // Object(%<\_ObjIdx n>%).Property
    const std::u16string_view head = u"Object(%<\\_ObjIdx ";
    if (body.substr(0, head.size()) != head) return failure(Field::kInvalidCode, u"code de champ incorrect");
    size_t k = head.size();
    size_t n = 0;
    const size_t digits = k;
    while (k < body.size() && isDigit(body[k]) && k - digits < 9) n = n * 10 + (body[k++] - u'0');
    if (k == digits || body.substr(k, 4) != u">%).") return failure(Field::kInvalidCode, u"code de champ incorrect");
    const std::u16string prop = upper(trimBlanks(body.substr(k + 4)));
    ObjectStub* s = n < objects.size() ? objects[n] : nullptr;
    if (!s || !s->object || (s->flags & ObjectStub::kErased))
        return failure(Field::kInvalidContext, u"objet absent");
    const Object* o = s->object;
    const int pr = precisionOf(db);
    const auto* curve = objectCast<Curve>(o);
    const auto* circle = objectCast<Circle>(o);
    const auto* arc = objectCast<Arc>(o);
    if (prop == u"AREA") {
        double a = 0;
        if (curve && curve->getArea(a) == eOk) return realResult(a, fmt, pr);
    } else if (prop == u"LENGTH") {
        double end = 0, len = 0;
        if (curve && !circle && curve->getEndParam(end) == eOk && curve->getDistAtParam(end, len) == eOk)
            return realResult(len, fmt, pr);
    } else if (prop == u"RADIUS") {
        if (circle) return realResult(circle->radius(), fmt, pr);
        if (arc) return realResult(arc->radius(), fmt, pr);
    } else if (prop == u"DIAMETER") {
        if (circle) return realResult(2 * circle->radius(), fmt, pr);
    } else if (prop == u"CIRCUMFERENCE") {
        if (circle) return realResult(2 * kPi * circle->radius(), fmt, pr);
    } else if (prop == u"LAYER") {
        if (auto* e = objectCast<Entity>(o)) return stringResult(e->layer(), fmt);
    } else if (prop == u"HANDLE") {
        return stringResult(widen(o->handle().text()), fmt);
    } else if (prop == u"TEXTSTRING") {
        if (auto* t = objectCast<Text>(o)) return stringResult(t->textString(), fmt);
        if (auto* t = objectCast<MText>(o)) return stringResult(t->contents(), fmt);
    } else if (prop == u"ELEVATION") {
        if (auto* t = objectCast<LwPolyline>(o)) return realResult(t->elevation(), fmt, pr);
        if (auto* t = objectCast<Text>(o)) return realResult(t->position().z, fmt, pr);
        if (auto* p = objectCast<PointEntity>(o)) return realResult(p->position().z, fmt, pr);
    }
    return failure(Field::kInvalidContext, u"propriété absente : " + prop);
}

Result evaluateChild(const Database* db, const Field& f)
{
    const CodeParts p = splitCode(f.storedCode());
    const std::u16string ev = upper(f.evaluatorId().empty() ? p.evaluator : f.evaluatorId());
    if (ev == u"ACVAR") return evalVar(db, p.body, p.format);
    if (ev == u"ACOBJPROP") {
        std::vector<ObjectStub*> objects;
        for (ObjectId id : f.objectIds()) objects.push_back(id.stub());
        return evalObjectProperty(db, objects, p.body, p.format);
    }
    if (ev == u"ACDIESEL") return stringResult(evalDiesel(p.body), p.format);
    return failure(Field::kEvaluatorNotFound, u"évaluateur inconnu : " + f.evaluatorId());
}

// The text a child shows, from its cached value (files read back).
std::u16string cachedText(const Database* db, const Field& f)
{
    const CodeParts p = splitCode(f.storedCode());
    const FieldValue& v = f.value();
    if (f.evaluationStatus() != Field::kSuccess && f.evaluationStatus() != Field::kNotEvaluated) return std::u16string(kFailed);
    switch (v.type) {
    case 1: return withPrefixSuffix(widen(std::to_string(v.i)), p.format);
    case 2: return formatReal(v.d, p.format, precisionOf(db));
    case 4: return upper(p.evaluator) == u"ACVAR" && upper(trimBlanks(p.body)) == u"DATE" ? v.s : formatText(v.s, p.format);
    default: return {};
    }
}

ObjectStub* stubOfName(int64_t word0)
{
    AdsName n = {word0, 0};
    ObjectId id;
    if (getObjectId(id, n) != eOk) return nullptr;
    return id.stub();
}

int64_t nameOf(ObjectStub* s)
{
    AdsName n = {0, 0};
    if (!s || getAdsName(n, ObjectId(s)) != eOk) return 0;
    return n[0];
}

void writeChunks(DxfFiler* f, int first, int rest, std::u16string_view s)
{
    f->writeString(first, s.substr(0, kChunk));
    for (size_t k = kChunk; k < s.size(); k += kChunk) f->writeString(rest, s.substr(k, kChunk));
}

// Sets the entity's own text.
ErrorStatus setEntityText(ObjectId entity, std::u16string_view text)
{
    ObjectPtr<Entity> e(entity, OpenMode::Write);
    if (!e) return e.openStatus();
    if (auto* t = objectCast<Text>(e.get())) {
        if (t->textString() != text) t->setTextString(text);
    } else if (auto* m = objectCast<MText>(e.get())) {
        if (m->contents() != text) m->setContents(text);
    } else {
        return eNotApplicable;
    }
    return eOk;
}

void eraseField(ObjectId id, int depth = 0)
{
    auto* f = objectCast<Field>(peek(id));
    if (!f || id.isErased() || depth > kMaxDepth) return;
    if (ObjectPtr<Object> o(id, OpenMode::Write); o) o->erase();
    for (ObjectStub* c : f->childStubs()) eraseField(ObjectId(c), depth + 1);
}

}  // namespace

// --- Field --------------------------------------------------------------------

const ClassInfo* Field::desc()
{
    static const ClassInfo c = [] {
        ClassInfo i;
        i.name = "AcDbField";
        i.parent = Object::desc();
        i.dxfName = "FIELD";
        i.appName = "ObjectDBX Classes";
        i.proxyFlags = 1152;
        i.create = makeField;
        i.custom = true;
        return i;
    }();
    return &c;
}
const ClassInfo* Field::isA() const { return desc(); }

std::u16string Field::fieldCode() const
{
    int budget = 1024;
    return codeAt(0, budget);
}

std::u16string Field::codeAt(int depth, int& budget) const
{
    if (evaluator_ == kTextEvaluator)
        return replaceIndexed(code_, u"_FldIdx", [this, depth, &budget](int64_t n) -> std::u16string {
            auto* c = n >= 0 && static_cast<size_t>(n) < children_.size() ? objectCast<Field>(peek(children_[n])) : nullptr;
            // A file's fields may loop or fan out: the walk is bounded.
            return c && depth < kMaxDepth && --budget > 0 ? c->codeAt(depth + 1, budget) : std::u16string();
        });
    std::u16string body = replaceIndexed(code_, u"_ObjIdx", [this](int64_t n) -> std::u16string {
        ObjectStub* s = n >= 0 && static_cast<size_t>(n) < objects_.size() ? objects_[n] : nullptr;
        return u"%<\\_ObjId " + widen(std::to_string(nameOf(s))) + u">%";
    });
    const std::u16string_view t = trimBlanks(body);
    if (t.size() >= 4 && t.substr(0, 2) == u"%<") return body;
    return u"%<" + body + u">%";
}

std::vector<ObjectId> Field::children() const
{
    std::vector<ObjectId> r;
    for (ObjectStub* s : children_) r.emplace_back(s);
    return r;
}

std::vector<ObjectId> Field::objectIds() const
{
    std::vector<ObjectId> r;
    for (ObjectStub* s : objects_) r.emplace_back(s);
    return r;
}

void Field::setParts(std::u16string evaluator, std::u16string code, std::vector<ObjectStub*> children,
                     std::vector<ObjectStub*> objects, std::u16string format)
{
    assertWriteEnabled();
    evaluator_ = std::move(evaluator);
    code_ = std::move(code);
    children_ = std::move(children);
    objects_ = std::move(objects);
    format_ = std::move(format);
    dataSets_.clear();
}

void Field::setResult(FieldValue value, std::u16string text, int status, std::u16string error)
{
    assertWriteEnabled();
    value_ = std::move(value);
    text_ = std::move(text);
    status_ = status;
    errorMessage_ = std::move(error);
    errorCode_ = status == kSuccess ? 0 : -1;
    state_ = status == kSuccess ? 2 | 4 | 16 | 32 : 2 | 4;
}

ErrorStatus Field::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbField");
    f->writeString(1, evaluator_);
    writeChunks(f, 2, 3, code_);
    f->writeInt32(90, static_cast<int32_t>(children_.size()));
    for (ObjectStub* c : children_) f->writeObjectId(360, ObjectId(c));
    f->writeInt32(97, static_cast<int32_t>(objects_.size()));
    for (ObjectStub* o : objects_) f->writeObjectId(331, ObjectId(o));
    f->writeInt32(91, evalOption_);
    f->writeInt32(92, filingOption_);
    f->writeInt32(94, state_);
    f->writeInt32(95, status_);
    f->writeInt32(96, errorCode_);
    f->writeString(300, errorMessage_);
    if (dataSets_.empty()) f->writeInt32(93, 0);
    for (const Group& g : dataSets_) f->writeGroup(g);
    f->writeString(7, kValueKey);
    f->writeInt32(90, value_.type);
    switch (value_.type) {
    case 1: f->writeInt32(91, value_.i); break;
    case 2: f->writeDouble(140, value_.d); break;
    case 4: writeChunks(f, 1, 3, value_.s); break;
    case 64: f->writeObjectId(330, ObjectId(value_.id)); break;
    default: break;
    }
    for (const Group& g : value_.other) f->writeGroup(g);
    writeChunks(f, 301, 9, format_);
    f->writeInt32(98, static_cast<int32_t>(format_.size()));
    return eOk;
}

ErrorStatus Field::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->enterSubclass(u"AcDbField");
    evaluator_.clear();
    code_.clear();
    format_.clear();
    text_.clear();
    errorMessage_.clear();
    children_.clear();
    objects_.clear();
    dataSets_.clear();
    value_ = {};
    status_ = kNotEvaluated;
    // 0 before the data sets, 1 in them, 2 in the cached value.
    int phase = 0;
    Group g;
    while (f->readItem(g) == eOk) {
        if (g.code == 7 && phase < 2) {
            phase = 2;
            continue;
        }
        if (phase == 0) {
            switch (g.code) {
            case 1: evaluator_ = g.s; break;
            case 2: code_ = g.s; break;
            case 3: code_ += g.s; break;
            case 90:
            case 97: break;  // counts: the lists say it
            case 360: children_.push_back(g.id); break;
            case 331: objects_.push_back(g.id); break;
            case 91: evalOption_ = static_cast<int32_t>(g.i); break;
            case 92: filingOption_ = static_cast<int32_t>(g.i); break;
            case 94: state_ = static_cast<int32_t>(g.i); break;
            case 95: status_ = static_cast<int32_t>(g.i); break;
            case 96: errorCode_ = static_cast<int32_t>(g.i); break;
            case 300: errorMessage_ = g.s; break;
            case 93:
                phase = 1;
                dataSets_.push_back(g);
                break;
            default: f->leaveUnread(); break;
            }
        } else if (phase == 1) {
            dataSets_.push_back(g);
        } else {
            switch (g.code) {
            case 90: value_.type = static_cast<int>(g.i); break;
            case 91: value_.i = static_cast<int32_t>(g.i); break;
            case 140: value_.d = g.d[0]; break;
            case 1:
            case 302: value_.s = g.s; break;
            case 3:
            case 304: value_.s += g.s; break;
            case 330: value_.id = g.id; break;
            case 301: format_ = g.s; break;
            case 9: format_ += g.s; break;
            case 98: break;
            default: value_.other.push_back(g); break;
            }
        }
    }
    if (dataSets_.size() == 1 && dataSets_[0].i == 0) dataSets_.clear();
    // The text shown: the text field's value, a child's formatted value.
    if (evaluator_ == kTextEvaluator) text_ = value_.s;
    else text_ = cachedText(f->database(), *this);
    return eOk;
}

// --- Functions ----------------------------------------------------------------

bool canHoldFields(ObjectId entity)
{
    const Object* o = peek(entity);
    return o && (objectCast<Text>(o) || objectCast<MText>(o));
}

ObjectId fieldDictionary(ObjectId object)
{
    const Object* o = peek(object);
    if (!o || object.isErased()) return {};
    auto* xd = objectCast<Dictionary>(peek(o->extensionDictionary()));
    ObjectId id;
    if (!xd || xd->getAt(kFieldDict, id) != eOk || id.isErased() || !objectCast<Dictionary>(peek(id))) return {};
    return id;
}

ObjectId textField(ObjectId entity)
{
    auto* d = objectCast<Dictionary>(peek(fieldDictionary(entity)));
    ObjectId id;
    if (!d || d->getAt(kTextKey, id) != eOk || id.isErased() || !objectCast<Field>(peek(id))) return {};
    return id;
}

bool fieldCodes(ObjectId object, std::u16string& codes)
{
    codes.clear();
    auto* d = objectCast<Dictionary>(peek(fieldDictionary(object)));
    if (!d) return false;
    for (const auto& [name, id] : d->entries())
        if (auto* f = objectCast<Field>(peek(id)); f && !id.isErased()) codes += f->fieldCode();
    return true;
}

ErrorStatus updateFields(ObjectId entity, int occasion)
{
    const ObjectId top = textField(entity);
    auto* tf = objectCast<Field>(peek(top));
    if (!tf) return eKeyNotFound;
    Database* db = entity.database();
    std::vector<std::u16string> texts;
    for (ObjectStub* c : tf->childStubs()) {
        const auto* cur = objectCast<Field>(peek(c));
        if (!cur || (c->flags & ObjectStub::kErased)) {
            texts.emplace_back(kFailed);
            continue;
        }
        if (!(cur->evaluationOption() & occasion)) {
            texts.push_back(cur->valueText());
            continue;
        }
        Result r = evaluateChild(db, *cur);
        if (r.status == Field::kEvaluatorNotFound && !cur->valueText().empty()) {
            texts.push_back(cur->valueText());
            continue;
        }
        ObjectPtr<Field> child(ObjectId(c), OpenMode::Write);
        if (!child) {
            texts.emplace_back(kFailed);
            continue;
        }
        texts.push_back(r.text);
        child->setResult(std::move(r.value), std::move(r.text), r.status, std::move(r.error));
    }
    const std::u16string text = replaceIndexed(tf->storedCode(), u"_FldIdx", [&texts](int64_t n) {
        return n >= 0 && static_cast<size_t>(n) < texts.size() ? texts[n] : std::u16string(kFailed);
    });
    if (tf->valueText() != text || tf->evaluationStatus() != Field::kSuccess) {
        ObjectPtr<Field> w(top, OpenMode::Write);
        if (!w) return w.openStatus();
        FieldValue v;
        v.type = 4;
        v.s = text;
        w->setResult(std::move(v), text, Field::kSuccess, {});
    }
    return setEntityText(entity, text);
}

void updateFieldsOn(Database* db, int occasion)
{
    int fieldeval = 31;
    getVarInt(u"FIELDEVAL", fieldeval);
    if (!db || !(fieldeval & occasion)) return;
    const bool off = !db->undoRecording();
    db->disableUndoRecording(true);
    updateAllFields(db, occasion);
    db->disableUndoRecording(off);
}

int updateAllFields(Database* db, int occasion)
{
    if (!db) return 0;
    std::vector<ObjectId> holders;
    db->forEachStub([&holders](ObjectStub* s) {
        if (!(s->flags & ObjectStub::kErased) && objectCast<Entity>(s->object) && textField(ObjectId(s)))
            holders.emplace_back(s);
    });
    int n = 0;
    for (ObjectId id : holders)
        if (updateFields(id, occasion) == eOk) ++n;
    return n;
}

ErrorStatus setTextWithFields(ObjectId entity, std::u16string_view code)
{
    if (!canHoldFields(entity) || entity.isErased()) return eInvalidInput;
    Database* db = entity.database();
    if (!db) return eNoDatabase;
    // Parse first: nothing changes when the code is wrong.
    struct Child {
        std::u16string evaluator, code, format;
        std::vector<ObjectStub*> objects;
    };
    std::vector<Child> children;
    std::u16string top;
    for (size_t k = 0; k < code.size();) {
        const size_t p = code.find(u"%<", k);
        if (p == std::u16string_view::npos) {
            top.append(code.substr(k));
            break;
        }
        const size_t end = fieldEnd(code, p);
        if (end == std::u16string_view::npos) return eInvalidInput;
        top.append(code.substr(k, p - k));
        const std::u16string_view inner = trimBlanks(code.substr(p + 2, end - p - 4));
        const CodeParts parts = splitCode(inner);
        if (parts.evaluator.empty() || parts.evaluator.front() == u'_') return eInvalidInput;
        Child c;
        c.evaluator = parts.evaluator;
        c.format = parts.format;
        bool unknown = false;
        c.code = replaceIndexed(inner, u"_ObjId", [&](int64_t n) -> std::u16string {
            ObjectStub* s = stubOfName(n);
            if (!s || s->db != db || !s->object) {
                unknown = true;
                return {};
            }
            size_t j = 0;
            while (j < c.objects.size() && c.objects[j] != s) ++j;
            if (j == c.objects.size()) c.objects.push_back(s);
            return u"%<\\_ObjIdx " + widen(std::to_string(j)) + u">%";
        });
        if (unknown) return eKeyNotFound;
        top += u"%<\\_FldIdx " + widen(std::to_string(children.size())) + u">%";
        children.push_back(std::move(c));
        k = end;
    }

    // The old fields go.
    if (ObjectId old = textField(entity)) {
        ObjectPtr<Dictionary> d(fieldDictionary(entity), OpenMode::Write);
        if (d) d->remove(kTextKey);
        eraseField(old);
    }
    if (children.empty()) {
        if (ObjectId fd = fieldDictionary(entity); fd) {
            auto* d = objectCast<Dictionary>(peek(fd));
            if (d && d->numEntries() == 0) {
                ObjectPtr<Dictionary> xd(peek(entity)->extensionDictionary(), OpenMode::Write);
                if (xd) xd->remove(fd);
                if (ObjectPtr<Object> o(fd, OpenMode::Write); o) o->erase();
            }
        }
        return setEntityText(entity, code);
    }

    ObjectId xdId = peek(entity)->extensionDictionary();
    if (!xdId || xdId.isErased()) {
        ObjectPtr<Entity> e(entity, OpenMode::Write);
        if (!e) return e.openStatus();
        if (const ErrorStatus es = e->createExtensionDictionary(); es != eOk) return es;
        xdId = e->extensionDictionary();
    }
    ObjectId fdId = fieldDictionary(entity);
    if (!fdId) {
        ObjectPtr<Dictionary> xd(xdId, OpenMode::Write);
        if (!xd) return xd.openStatus();
        auto* d = new Dictionary();
        if (const ErrorStatus es = xd->setAt(kFieldDict, d, fdId); es != eOk) {
            delete d;
            return es;
        }
    }
    ObjectId topId;
    {
        ObjectPtr<Dictionary> fd(fdId, OpenMode::Write);
        if (!fd) return fd.openStatus();
        auto* f = new Field();
        if (const ErrorStatus es = fd->setAt(kTextKey, f, topId); es != eOk) {
            delete f;
            return es;
        }
    }
    std::vector<ObjectStub*> stubs;
    for (Child& c : children) {
        auto* f = new Field();
        f->setParts(std::move(c.evaluator), std::move(c.code), {}, std::move(c.objects), std::move(c.format));
        ObjectId id;
        if (const ErrorStatus es = db->addObject(id, f, topId); es != eOk) {
            delete f;
            return es;
        }
        stubs.push_back(id.stub());
    }
    {
        ObjectPtr<Field> t(topId, OpenMode::Write);
        if (!t) return t.openStatus();
        t->setParts(std::u16string(kTextEvaluator), std::move(top), std::move(stubs), {}, {});
    }
    return updateFields(entity);
}

}  // namespace cad
