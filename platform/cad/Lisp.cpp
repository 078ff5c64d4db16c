// LISP: the evaluator and the table of built-ins (Lisp.h); the values,
// the reader and the printer are LispCore's.
#include "platform/cad/Lisp.h"

#include "platform/cad/Profiles.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/web/Help.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <memory>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/LispCore.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace cad {
namespace {

using namespace lisp;

V Name(const AdsName n, T t = T::EName) { V v = mk(t); v->name[0] = n[0]; v->name[1] = n[1]; return v; }

struct LispState {
    int depth = 0;
    int funCode = -1;
    ResBuf* args = nullptr;
    ResBuf* result = nullptr;
    bool resultSet = false;
    struct Ext { void* module; int code; };
    std::map<std::u16string, Ext> externals;
    std::vector<std::u16string> calling;  // external functions running, innermost last
    struct Help { std::u16string file, topic; int command; };
    std::map<std::u16string, Help> help;
};
LispState& L()
{
    static LispState s;
    return s;
}

V nth(V l, size_t n) { while (n-- && l) l = cdr(l); return car(l); }

V list(std::initializer_list<V> items)
{
    ListBuilder b;
    for (const V& x : items) b.add(x);
    return b.head;
}

bool isPoint(const V& v, Point3& p)
{
    const size_t n = length(v);
    if (!isList(v) || n < 2 || n > 3) return false;
    double c[3] = {0, 0, 0};
    V x = v;
    for (size_t k = 0; k < n; ++k, x = x->cdr) {
        if (!isNum(x->car)) return false;
        c[k] = num(x->car);
    }
    if (x) return false;
    p = {c[0], c[1], c[2]};
    return true;
}
Point3 point(const V& v)
{
    Point3 p;
    if (!isPoint(v, p)) badArg("point :", v);
    return p;
}
V pointV(const Point3& p, bool three = true)
{
    return three ? list({Real(p.x), Real(p.y), Real(p.z)}) : list({Real(p.x), Real(p.y)});
}

constexpr const char16_t* kTooFew = u"nombre d'arguments insuffisants";
constexpr const char16_t* kTooMany = u"nombre d'arguments trop important";

V eval(const V& x);
V applyFn(const V& f, V args);
void checkArity(const V& f, const V& args);

V evalBody(V body)
{
    V r;
    for (; body; body = body->cdr) r = eval(body->car);
    return r;
}

// Dynamic binding of symbols for a call.
struct Binding {
    std::vector<std::pair<V, V>> saved;
    ~Binding()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) it->first->val = it->second;
    }
    void bind(const V& s, V value)
    {
        saved.emplace_back(s, s->val);
        s->val = std::move(value);
    }
};

V makeLambda(V params, V body)
{
    V f = mk(T::Usubr);
    f->car = params;
    f->cdr = body;
    return f;
}

V applyUsubr(const V& f, V args)
{
    Binding b;
    bool locals = false;
    for (V p = f->car; p; p = p->cdr) {
        const V& s = p->car;
        if (!s || s->t != T::Sym) badArg("symbolp", s);
        if (s->s == u"/") { locals = true; continue; }
        if (locals) b.bind(s, nullptr);
        else {
            if (!args) err(kTooFew);
            b.bind(s, args->car);
            args = args->cdr;
        }
    }
    if (args) err(kTooMany);
    return evalBody(f->cdr);
}

// Result buffers and values.
ResBuf* toRb(const V& v, bool points);
void appendRb(ResBuf*& head, ResBuf*& tail, ResBuf* node)
{
    if (!node) return;
    if (!head) head = node; else tail->rbnext = node;
    tail = node;
    while (tail->rbnext) tail = tail->rbnext;
}

ResBuf* toRb(const V& v, bool points)
{
    if (!v) return newRb(RTNIL);
    switch (v->t) {
    case T::Int:
        return v->i >= -32768 && v->i <= 32767 ? rbShort(RTSHORT, static_cast<int16_t>(v->i)) : rbLong(RTLONG, v->i);
    case T::Real: return rbReal(RTREAL, v->r);
    case T::Str: return newRbString(RTSTR, v->s);
    case T::Sym: return v == tSym() ? newRb(RTT) : newRbString(RTSTR, v->s);
    case T::EName: return rbName(RTENAME, v->name);
    case T::PickSet: return rbName(RTPICKS, v->name);
    case T::Cons: {
        checkStack();
        Point3 p;
        bool reals = true;
        for (V x = v; x && x->t == T::Cons; x = x->cdr) reals &= x->car && x->car->t == T::Real;
        if (points && reals && isPoint(v, p)) return rbPoint(length(v) == 2 ? RTPOINT : RT3DPOINT, p.x, p.y, p.z);
        ResBuf *head = nullptr, *tail = nullptr;
        try {
            appendRb(head, tail, newRb(RTLB));
            V x = v;
            for (; x && x->t == T::Cons; x = x->cdr) appendRb(head, tail, toRb(x->car, points));
            if (x) { appendRb(head, tail, newRb(RTDOTE)); appendRb(head, tail, toRb(x, points)); }
            appendRb(head, tail, newRb(RTLE));
        } catch (...) {
            relRb(head);
            throw;
        }
        return head;
    }
    default: return newRb(RTNIL);
    }
}

// The value of an entity-list node (restype a group code).
V groupValue(const ResBuf* r)
{
    switch (groupCodeType(r->restype)) {
    case ValueKind::String: return Str(r->resval.rstring ? r->resval.rstring : u"");
    case ValueKind::Real: return Real(r->resval.rreal);
    case ValueKind::Point: return pointV({r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]});
    case ValueKind::Int16: case ValueKind::Bool: return Int(r->resval.rint);
    case ValueKind::Int32: return Int(r->resval.rlong);
    case ValueKind::Int64: return Real(static_cast<double>(r->resval.rlong64));
    case ValueKind::ObjectId: case ValueKind::EntityName: return Name(r->resval.rlname);
    case ValueKind::Binary: {
        std::u16string hex;
        static const char* d = "0123456789ABCDEF";
        for (int k = 0; k < r->resval.rbinary.clen; ++k) {
            const unsigned char b = static_cast<unsigned char>(r->resval.rbinary.buf[k]);
            hex += static_cast<char16_t>(d[b >> 4]);
            hex += static_cast<char16_t>(d[b & 15]);
        }
        return Str(hex);
    }
    default: return nullptr;
    }
}

bool isResultType(int t) { return t >= 5000 && t < 5100; }

// A chain to a value: lists from RTLB/RTLE, group-code nodes as dotted
// pairs, extended data after -3 as (-3 ("APP" ...)).
V fromRb(const ResBuf*& r)
{
    const ResBuf* n = r;
    r = r->rbnext;
    switch (n->restype) {
    case RTNIL: case RTNONE: case RTVOID: return nullptr;
    case RTT: return tSym();
    case RTSHORT: return Int(n->resval.rint);
    case RTLONG: return Int(n->resval.rlong);
    case RTREAL: case RTANG: case RTORINT: return Real(n->resval.rreal);
    case RTSTR: return Str(n->resval.rstring ? n->resval.rstring : u"");
    case RTPOINT: return pointV({n->resval.rpoint[0], n->resval.rpoint[1], 0}, false);
    case RT3DPOINT: return pointV({n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2]});
    case RTENAME: return Name(n->resval.rlname);
    case RTPICKS: return Name(n->resval.rlname, T::PickSet);
    case RTLB: {
        checkStack();
        ListBuilder b;
        while (r && r->restype != RTLE) {
            if (r->restype == RTDOTE) {
                r = r->rbnext;
                if (r) *b.tail = fromRb(r);
                continue;
            }
            b.add(fromRb(r));
        }
        if (r) r = r->rbnext;
        return b.head;
    }
    case RTLE: case RTDOTE: return nullptr;
    default:
        if (isResultType(n->restype)) return nullptr;
        if (n->restype == -3) {
            // Extended data: (-3 ("APP" (code . value) ...) ...).
            ListBuilder apps;
            while (r && r->restype == 1001) {
                ListBuilder app;
                app.add(Str(r->resval.rstring));
                r = r->rbnext;
                while (r && r->restype >= 1000 && r->restype != 1001) {
                    app.add(cons(Int(r->restype), groupValue(r)));
                    r = r->rbnext;
                }
                apps.add(app.head);
            }
            return cons(Int(-3), apps.head);
        }
        return cons(Int(n->restype), groupValue(n));
    }
}

V chainToList(const ResBuf* r)
{
    ListBuilder b;
    while (r) b.add(fromRb(r));
    return b.head;
}

// A real as a whole number within [lo, hi] (the nearest bound outside it,
// 0 for a NaN).
int64_t wholeIn(double d, double lo, double hi)
{
    if (std::isnan(d)) return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(d, lo, hi)));
}

// An entity list (((0 . "LINE") (10 1 2 3) ...)) to a chain of group nodes.
ResBuf* groupsToChain(const V& l)
{
    ResBuf *head = nullptr, *tail = nullptr;
    auto node = [&](int code, const V& value) {
        ResBuf* n = nullptr;
        Point3 p;
        switch (groupCodeType(code)) {
        case ValueKind::String: n = newRbString(static_cast<int16_t>(code), str(value)); break;
        case ValueKind::Real: n = rbReal(static_cast<int16_t>(code), num(value)); break;
        case ValueKind::Point:
            p = point(value);
            n = rbPoint(static_cast<int16_t>(code), p.x, p.y, p.z);
            break;
        case ValueKind::Int16: case ValueKind::Bool:
            n = rbShort(static_cast<int16_t>(code), static_cast<int16_t>(wholeIn(num(value), INT16_MIN, INT16_MAX)));
            break;
        case ValueKind::Int32:
            n = rbLong(static_cast<int16_t>(code), static_cast<int32_t>(wholeIn(num(value), INT32_MIN, INT32_MAX)));
            break;
        case ValueKind::Int64:
            n = newRb(static_cast<int16_t>(code));
            n->resval.rlong64 = wholeIn(num(value), -9.2e18, 9.2e18);
            break;
        case ValueKind::ObjectId: case ValueKind::EntityName:
            if (!value || value->t != T::EName) badArg("lentityp", value);
            n = rbName(static_cast<int16_t>(code), value->name);
            break;
        default: badArg("code de groupe", Int(code));
        }
        appendRb(head, tail, n);
    };
    try {
        for (V x = l; x; x = cdr(x)) {
            const V& g = car(x);
            if (!g || g->t != T::Cons || !g->car || g->car->t != T::Int) badArg("paire de groupe", g);
            const int code = g->car->i;
            if (code == -3) {
                appendRb(head, tail, newRb(-3));
                for (V app = g->cdr; app; app = cdr(app)) {
                    appendRb(head, tail, newRbString(1001, str(car(app->car))));
                    for (V item = cdr(app->car); item; item = cdr(item)) {
                        const V pair = car(item);
                        const int c = integer(car(pair));
                        node(c, cdr(pair));
                    }
                }
                continue;
            }
            node(code, g->cdr);
        }
    } catch (...) {
        relRb(head);
        throw;
    }
    return head;
}

struct RbHolder {
    ResBuf* p;
    ~RbHolder() { relRb(p); }
};

// The built-ins.
using Table = BuiltinTable;

V a1(const V& args) { return car(args); }
V a2(const V& args) { return car(cdr(args)); }
V a3(const V& args) { return car(cdr(cdr(args))); }
V a4(const V& args) { return car(cdr(cdr(cdr(args)))); }

// Integers are 32 bits and wrap around, as the platform's do.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// + - * / over integers while every argument is one, else over reals.
V arith(V args, int op)
{
    if (!args) return Int(op == 2 ? 1 : 0);
    const V first = args->car;
    num(first);
    if (!args->cdr && op == 1) return first->t == T::Int ? Int(wrap(-int64_t{first->i})) : Real(-first->r);
    double r = num(first);
    int32_t i = first->t == T::Int ? first->i : 0;
    bool isReal = first->t == T::Real;
    for (V x = args->cdr; x; x = x->cdr) {
        const V& b = x->car;
        const double d = num(b);
        if (!isReal && b->t == T::Real) {
            isReal = true;
            r = i;
        }
        if (op == 3 && d == 0) err(u"division par zéro");
        if (isReal) {
            r = op == 0 ? r + d : op == 1 ? r - d : op == 2 ? r * d : r / d;
            continue;
        }
        const int64_t bi = b->i;
        switch (op) {
        case 0: i = wrap(i + bi); break;
        case 1: i = wrap(i - bi); break;
        case 2: i = wrap(int64_t{i} * bi); break;
        default: i = wrap(int64_t{i} / bi); break;
        }
    }
    return isReal ? Real(r) : Int(i);
}

// Down the cars by recursion, along the cdrs by a loop.
bool equalV(V a, V b, double fuzz = 0)
{
    for (;;) {
        if (a == b) return true;
        if (!a || !b) return false;
        if (isNum(a) && isNum(b)) return std::fabs(num(a) - num(b)) <= fuzz;
        if (a->t != b->t) return false;
        switch (a->t) {
        case T::Str: return a->s == b->s;
        case T::Cons:
            checkStack();
            if (!equalV(a->car, b->car, fuzz)) return false;
            a = a->cdr;
            b = b->cdr;
            continue;
        // Both words: names of sub-entities share the first one.
        case T::EName: return a->name[0] == b->name[0] && a->name[1] == b->name[1];
        case T::PickSet: return a->name[0] == b->name[0];
        default: return false;
        }
    }
}

V compare(V args, int op)
{
    for (V x = args; x && x->cdr; x = x->cdr) {
        const V &a = x->car, &b = x->cdr->car;
        int c;
        if (a && b && a->t == T::Str && b->t == T::Str) c = a->s < b->s ? -1 : a->s > b->s ? 1 : 0;
        else {
            const double da = num(a), db = num(b);
            c = da < db ? -1 : da > db ? 1 : 0;
        }
        bool ok = op == 0 ? c == 0 : op == 1 ? c != 0 : op == 2 ? c < 0 : op == 3 ? c <= 0 : op == 4 ? c > 0 : c >= 0;
        if (!ok) return nullptr;
    }
    return tSym();
}

AdsName& nameOf(const V& v, T t = T::EName)
{
    if (!v || v->t != t) badArg(t == T::EName ? "lentityp" : "lselsetp", v);
    return v->name;
}

V nameOrNil(int rc, const AdsName n, T t = T::EName) { return rc == RTNORM ? Name(n, t) : nullptr; }
V listOrNil(ResBuf* r)
{
    RbHolder h{r};
    return r ? chainToList(r) : nullptr;
}

// A prompt's optional arguments: a point and a message, in either order.
struct PromptArgs {
    Point3 base;
    bool hasBase = false;
    std::u16string msg;
};
PromptArgs promptArgs(V args)
{
    PromptArgs p;
    for (; args; args = args->cdr) {
        if (args->car && args->car->t == T::Str) p.msg = args->car->s;
        else if (args->car) { p.base = point(args->car); p.hasBase = true; }
    }
    return p;
}

V status(int rc, V value)
{
    if (rc == RTCAN) throw LispCancel{};
    if (rc == RTERROR) err(u"réponse refusée");
    if (rc == RTKWORD) { std::u16string k; getInput(k); return Str(k); }
    return rc == RTNORM ? value : nullptr;
}

std::string pathOf(const std::u16string& s) { return sys::fromUtf16(s); }

std::u16string findFile(const std::u16string& name)
{
    if (sys::fileExists(pathOf(name))) return name;
    std::u16string prefix;
    getVarString(u"DWGPREFIX", prefix);
    for (const std::u16string& dir : {prefix, std::u16string(u"C:\\TAVIK_32\\")}) {
        if (dir.empty()) continue;
        const std::u16string p = dir + name;
        if (sys::fileExists(pathOf(p))) return p;
    }
    return u"";
}

V lispCommand(V args)
{
    std::deque<InputItem> items;
    if (!args) {
        InputItem c;
        c.kind = InputItem::Cancel;
        items.push_back(c);
    }
    for (V x = args; x; x = x->cdr) {
        const V& v = x->car;
        InputItem it;
        Point3 p;
        if (!v) it.kind = InputItem::Enter;
        else if (v->t == T::Str) {
            if (v->s == u"\\") it.kind = InputItem::Pause;
            else if (v->s.empty()) it.kind = InputItem::Enter;
            else { it.kind = InputItem::Value; it.value.restype = RTSTR; it.valueText = v->s; }
        } else if (v->t == T::Cons && isPoint(v, p)) {
            it.kind = InputItem::Value;
            it.value.restype = RT3DPOINT;
            it.value.resval.rpoint[0] = p.x;
            it.value.resval.rpoint[1] = p.y;
            it.value.resval.rpoint[2] = length(v) == 3 ? p.z : 0;
        } else {
            RbHolder h{toRb(v, true)};
            std::deque<InputItem> one;
            if (!toItems(h.p, one)) badArg("command", v);
            for (auto& o : one) items.push_back(o);
            continue;
        }
        items.push_back(std::move(it));
    }
    const int rc = runItems(std::move(items), true);
    if (rc == RTCAN) throw LispCancel{};
    if (rc == RTERROR) err(u"la commande a échoué");
    return nullptr;
}

V trig(V args, double (*f)(double)) { return Real(f(num(a1(args)))); }

std::u16string caseFold(std::u16string s, bool lower)
{
    for (auto& c : s) {
        if (lower && ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))) c = static_cast<char16_t>(c + 32);
        if (!lower && ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))) c = static_cast<char16_t>(c - 32);
    }
    return s;
}

const Table& builtins()
{
    static const Table kTable = {
        {u"+", [](V a) -> V { return arith(a, 0); }},
        {u"-", [](V a) -> V { return arith(a, 1); }},
        {u"*", [](V a) -> V { return arith(a, 2); }},
        {u"/", [](V a) -> V { return arith(a, 3); }},
        {u"1+", [](V a) -> V { V x = a1(a); return x && x->t == T::Int ? Int(wrap(int64_t{x->i} + 1)) : Real(num(x) + 1); }},
        {u"1-", [](V a) -> V { V x = a1(a); return x && x->t == T::Int ? Int(wrap(int64_t{x->i} - 1)) : Real(num(x) - 1); }},
        {u"ABS", [](V a) -> V { V x = a1(a); return x && x->t == T::Int ? Int(wrap(std::abs(int64_t{x->i}))) : Real(std::fabs(num(x))); }},
        {u"REM", [](V a) -> V {
             V r = a1(a);
             num(r);
             for (V x = cdr(a); x; x = x->cdr) {
                 const V& y = x->car;
                 if (num(y) == 0) err(u"division par zéro");
                 r = r->t == T::Int && y->t == T::Int ? Int(wrap(int64_t{r->i} % y->i)) : Real(std::fmod(num(r), num(y)));
             }
             return r;
         }},
        {u"MIN", [](V a) -> V { V m = a1(a); bool r = false; for (V x = a; x; x = x->cdr) { r |= x->car && x->car->t == T::Real; if (num(x->car) < num(m)) m = x->car; } return r ? Real(num(m)) : m; }},
        {u"MAX", [](V a) -> V { V m = a1(a); bool r = false; for (V x = a; x; x = x->cdr) { r |= x->car && x->car->t == T::Real; if (num(x->car) > num(m)) m = x->car; } return r ? Real(num(m)) : m; }},
        {u"FIX", [](V a) -> V {
             // Beyond the integers the truncated real is the answer.
             const double t = std::trunc(num(a1(a)));
             return t >= INT32_MIN && t <= INT32_MAX ? Int(static_cast<int32_t>(t)) : Real(t);
         }},
        {u"FLOAT", [](V a) -> V { return Real(num(a1(a))); }},
        {u"SQRT", [](V a) -> V { if (num(a1(a)) < 0) err(u"argument hors limites"); return trig(a, [](double x) { return std::sqrt(x); }); }},
        {u"SIN", [](V a) -> V { return trig(a, [](double x) { return std::sin(x); }); }},
        {u"COS", [](V a) -> V { return trig(a, [](double x) { return std::cos(x); }); }},
        {u"EXP", [](V a) -> V { return trig(a, [](double x) { return std::exp(x); }); }},
        {u"LOG", [](V a) -> V { if (num(a1(a)) <= 0) err(u"argument hors limites"); return trig(a, [](double x) { return std::log(x); }); }},
        {u"ATAN", [](V a) -> V { return Real(a2(a) ? std::atan2(num(a1(a)), num(a2(a))) : std::atan(num(a1(a)))); }},
        {u"EXPT", [](V a) -> V {
             V x = a1(a), y = a2(a);
             const double base = num(x), power = num(y);
             if (x->t == T::Int && y->t == T::Int && y->i >= 0) {
                 uint32_t r = 1, b = static_cast<uint32_t>(x->i);
                 for (uint32_t e = static_cast<uint32_t>(y->i); e; e >>= 1, b *= b)
                     if (e & 1) r *= b;
                 return Int(static_cast<int32_t>(r));
             }
             return Real(std::pow(base, power));
         }},
        {u"GCD", [](V a) -> V { return Int(wrap(std::gcd(int64_t{integer(a1(a))}, int64_t{integer(a2(a))}))); }},
        {u"LOGAND", [](V a) -> V { int32_t r = -1; for (V x = a; x; x = x->cdr) r &= integer(x->car); return Int(a ? r : 0); }},
        {u"LOGIOR", [](V a) -> V { int32_t r = 0; for (V x = a; x; x = x->cdr) r |= integer(x->car); return Int(r); }},
        {u"~", [](V a) -> V { return Int(~integer(a1(a))); }},
        {u"LSH", [](V a) -> V {
             const int64_t n = a2(a) ? integer(a2(a)) : 0;
             const uint32_t v = static_cast<uint32_t>(integer(a1(a)));
             if (n <= -32 || n >= 32) return Int(0);
             return Int(static_cast<int32_t>(n >= 0 ? v << n : v >> -n));
         }},
        {u"=", [](V a) -> V { return compare(a, 0); }},
        {u"/=", [](V a) -> V { return compare(a, 1); }},
        {u"<", [](V a) -> V { return compare(a, 2); }},
        {u"<=", [](V a) -> V { return compare(a, 3); }},
        {u">", [](V a) -> V { return compare(a, 4); }},
        {u">=", [](V a) -> V { return compare(a, 5); }},
        {u"EQ", [](V a) -> V { V x = a1(a), y = a2(a); return boolV(x == y || (x && y && ((isNum(x) && isNum(y) && x->t == y->t && num(x) == num(y)) || ((x->t == T::EName || x->t == T::PickSet) && x->t == y->t && x->name[0] == y->name[0] && (x->t == T::PickSet || x->name[1] == y->name[1]))))); }},
        {u"EQUAL", [](V a) -> V { return boolV(equalV(a1(a), a2(a), a3(a) ? num(a3(a)) : 0)); }},
        {u"NOT", [](V a) -> V { return boolV(!a1(a)); }},
        {u"NULL", [](V a) -> V { return boolV(!a1(a)); }},
        {u"ZEROP", [](V a) -> V { return boolV(num(a1(a)) == 0); }},
        {u"MINUSP", [](V a) -> V { return boolV(num(a1(a)) < 0); }},
        {u"NUMBERP", [](V a) -> V { return boolV(isNum(a1(a))); }},
        {u"LISTP", [](V a) -> V { return boolV(isList(a1(a))); }},
        {u"ATOM", [](V a) -> V { return boolV(!a1(a) || a1(a)->t != T::Cons); }},
        {u"BOUNDP", [](V a) -> V { V s = a1(a); return boolV(s && s->t == T::Sym && s->val); }},
        {u"TYPE", [](V a) -> V {
             V x = a1(a);
             if (!x) return V();
             static const char16_t* names[] = {u"INT", u"REAL", u"STR", u"SYM", u"LIST", u"ENAME", u"PICKSET", u"FILE", u"SUBR", u"USUBR", u"EXRXSUBR"};
             return sym(names[static_cast<int>(x->t)]);
         }},
        {u"CAR", [](V a) -> V { return car(a1(a)); }},
        {u"CDR", [](V a) -> V { return cdr(a1(a)); }},
        {u"CADR", [](V a) -> V { return car(cdr(a1(a))); }},
        {u"CDDR", [](V a) -> V { return cdr(cdr(a1(a))); }},
        {u"CAAR", [](V a) -> V { return car(car(a1(a))); }},
        {u"CDAR", [](V a) -> V { return cdr(car(a1(a))); }},
        {u"CADDR", [](V a) -> V { return car(cdr(cdr(a1(a)))); }},
        {u"CADAR", [](V a) -> V { return car(cdr(car(a1(a)))); }},
        {u"CONS", [](V a) -> V { return cons(a1(a), a2(a)); }},
        {u"LIST", [](V a) -> V { return a; }},
        {u"APPEND", [](V a) -> V {
             ListBuilder b;
             for (V x = a; x; x = x->cdr)
                 for (V y = x->car; y; y = cdr(y)) b.add(y->car);
             return b.head;
         }},
        {u"REVERSE", [](V a) -> V { V r; for (V x = a1(a); x; x = cdr(x)) r = cons(x->car, r); return r; }},
        {u"LENGTH", [](V a) -> V { if (!isList(a1(a))) badArg("listp", a1(a)); return Int(static_cast<int32_t>(length(a1(a)))); }},
        {u"NTH", [](V a) -> V { const int n = integer(a1(a)); return n < 0 ? V() : nth(a2(a), static_cast<size_t>(n)); }},
        {u"LAST", [](V a) -> V { V x = a1(a); while (x && cdr(x)) x = x->cdr; return car(x); }},
        {u"MEMBER", [](V a) -> V { for (V x = a2(a); x; x = cdr(x)) if (equalV(x->car, a1(a))) return x; return V(); }},
        {u"ASSOC", [](V a) -> V { for (V x = a2(a); x; x = cdr(x)) if (x->car && x->car->t == T::Cons && equalV(x->car->car, a1(a))) return x->car; return V(); }},
        {u"SUBST", [](V a) -> V {
             ListBuilder b;
             for (V x = a3(a); x; x = cdr(x)) b.add(equalV(x->car, a2(a)) ? a1(a) : x->car);
             return b.head;
         }},
        {u"APPLY", [](V a) -> V {
             V args = a2(a);
             for (V x = args; x; x = x->cdr)
                 if (x->t != T::Cons) badArg("listp", args);
             return applyFn(a1(a), args);
         }},
        {u"MAPCAR", [](V a) -> V {
             ListBuilder b;
             std::vector<V> lists;
             for (V x = cdr(a); x; x = x->cdr) lists.push_back(x->car);
             for (;;) {
                 ListBuilder args;
                 for (V& l : lists) { if (!l) return b.head; args.add(car(l)); l = l->cdr; }
                 if (lists.empty()) return b.head;
                 b.add(applyFn(a1(a), args.head));
             }
         }},
        {u"EVAL", [](V a) -> V { return eval(a1(a)); }},
        {u"SET", [](V a) -> V { V s = a1(a); if (!s || s->t != T::Sym) badArg("symbolp", s); s->val = a2(a); return a2(a); }},
        {u"READ", [](V a) -> V { Reader r{str(a1(a))}; return r.atEnd() ? V() : r.read(); }},
        {u"STRCAT", [](V a) -> V { std::u16string s; for (V x = a; x; x = x->cdr) s += str(x->car); return Str(s); }},
        {u"STRLEN", [](V a) -> V { size_t n = 0; for (V x = a; x; x = x->cdr) n += str(x->car).size(); return Int(static_cast<int32_t>(n)); }},
        {u"SUBSTR", [](V a) -> V {
             const std::u16string& s = str(a1(a));
             const int start = integer(a2(a));
             if (start < 1) err(u"argument hors limites : " + show(a2(a)));
             if (static_cast<size_t>(start) > s.size()) return Str(u"");
             const size_t n = a3(a) ? static_cast<size_t>(std::max(0, integer(a3(a)))) : std::u16string::npos;
             return Str(s.substr(static_cast<size_t>(start - 1), n));
         }},
        {u"STRCASE", [](V a) -> V { return Str(caseFold(str(a1(a)), a2(a) != nullptr)); }},
        {u"ATOI", [](V a) -> V {
             const std::string s = sys::fromUtf16(str(a1(a)));
             long long v = 0;
             size_t i = 0;
             while (i < s.size() && s[i] == ' ') ++i;
             std::from_chars(s.data() + i + (i < s.size() && s[i] == '+'), s.data() + s.size(), v);
             return Int(static_cast<int32_t>(v));
         }},
        {u"ATOF", [](V a) -> V {
             const std::string s = sys::fromUtf16(str(a1(a)));
             double v = 0;
             size_t i = 0;
             while (i < s.size() && s[i] == ' ') ++i;
             std::from_chars(s.data() + i + (i < s.size() && s[i] == '+'), s.data() + s.size(), v);
             return Real(v);
         }},
        {u"ITOA", [](V a) -> V { return Str(sys::toUtf16(std::to_string(integer(a1(a))))); }},
        {u"CHR", [](V a) -> V { return Str(std::u16string(1, static_cast<char16_t>(integer(a1(a))))); }},
        {u"ASCII", [](V a) -> V { const auto& s = str(a1(a)); return Int(s.empty() ? 0 : s[0]); }},
        {u"RTOS", [](V a) -> V {
             return Str(distanceText(num(a1(a)), a2(a) ? integer(a2(a)) : -1, a3(a) ? integer(a3(a)) : -1));
         }},
        {u"ANGTOS", [](V a) -> V { return Str(angleText(num(a1(a)), a2(a) ? integer(a2(a)) : -1, a3(a) ? integer(a3(a)) : -1)); }},
        {u"DISTOF", [](V a) -> V { double v; return readDistance(str(a1(a)), v, a2(a) ? integer(a2(a)) : -1) ? Real(v) : V(); }},
        {u"ANGTOF", [](V a) -> V { double v; return readAngle(str(a1(a)), v, a2(a) ? integer(a2(a)) : -1) ? Real(v) : V(); }},
        {u"WCMATCH", [](V a) -> V { return boolV(wildcardMatch(str(a1(a)), str(a2(a)))); }},
        {u"GETVAR", [](V a) -> V {
             ResBuf rb{};
             if (getVar(str(a1(a)), &rb) != RTNORM) return V();
             const ResBuf* p = &rb;
             V v = fromRb(p);
             clearValue(&rb);
             return v;
         }},
        {u"SETVAR", [](V a) -> V {
             // A list of two or three numbers is a point, integers or not.
             Point3 p;
             RbHolder h{isPoint(a2(a), p) && a2(a)
                            ? rbPoint(length(a2(a)) == 2 ? RTPOINT : RT3DPOINT, p.x, p.y, p.z)
                            : toRb(a2(a), true)};
             if (h.p && h.p->restype == RTLB) err(u"valeur refusée pour " + str(a1(a)));
             if (setVar(str(a1(a)), h.p) != RTNORM) err(u"valeur refusée pour " + str(a1(a)));
             return a2(a);
         }},
        {u"COMMAND", lispCommand},
        {u"PRINC", [](V a) -> V { if (a) printText(show(a1(a), false)); return a1(a); }},
        {u"PRIN1", [](V a) -> V { if (a) printText(show(a1(a), true)); return a1(a); }},
        {u"PRINT", [](V a) -> V { printText(u"\n" + show(a1(a), true) + u" "); return a1(a); }},
        {u"PROMPT", [](V a) -> V { printText(str(a1(a))); return V(); }},
        {u"TERPRI", [](V) -> V { printText(u"\n"); return V(); }},
        {u"ALERT", [](V a) -> V { printText(u"\n" + str(a1(a)) + u"\n"); return V(); }},
        {u"FINDFILE", [](V a) -> V { const auto f = findFile(str(a1(a))); return f.empty() ? V() : Str(f); }},
        {u"LOAD", [](V a) -> V {
             std::u16string f = findFile(str(a1(a)));
             if (f.empty()) f = findFile(str(a1(a)) + u".lsp");
             if (f.empty() || loadLisp(pathOf(f)) != RTNORM) {
                 if (a2(a)) return a2(a);
                 err(u"LOAD a échoué : \"" + str(a1(a)) + u"\"");
             }
             return V();
         }},
        {u"OPEN", [](V a) -> V {
             const std::u16string mode = caseFold(str(a2(a)), true);
             if (mode != u"r" && mode != u"w" && mode != u"a") badArg("mode", a2(a));
             std::FILE* f = sys::openFile(pathOf(str(a1(a))), mode == u"r" ? "rb" : mode == u"w" ? "wb" : "ab");
             if (!f) return V();
             V v = mk(T::File);
             v->file = f;
             return v;
         }},
        {u"CLOSE", [](V a) -> V { V f = a1(a); if (!f || f->t != T::File) badArg("filep", f); if (f->file) std::fclose(f->file); f->file = nullptr; return V(); }},
        {u"READ-LINE", [](V a) -> V {
             V f = a1(a);
             if (!f || f->t != T::File || !f->file) badArg("filep", f);
             std::string line;
             int c;
             while ((c = std::fgetc(f->file)) != EOF && c != '\n') line += static_cast<char>(c);
             if (c == EOF && line.empty()) return V();
             if (!line.empty() && line.back() == '\r') line.pop_back();
             return Str(sys::toUtf16(line));
         }},
        {u"WRITE-LINE", [](V a) -> V {
             V f = a2(a);
             const std::string s = sys::fromUtf16(str(a1(a)));
             if (f && f->t == T::File && f->file) std::fputs((s + "\n").c_str(), f->file);
             else printText(u"\n" + a1(a)->s);
             return a1(a);
         }},
        {u"INITGET", [](V a) -> V {
             int bits = 0;
             std::u16string kw;
             for (V x = a; x; x = x->cdr) {
                 if (x->car && x->car->t == T::Int) bits = x->car->i;
                 else kw = str(x->car);
             }
             initGet(bits, kw);
             return V();
         }},
        {u"GETPOINT", [](V a) -> V { auto p = promptArgs(a); Point3 r{}; const int rc = getPoint(p.hasBase ? &p.base : nullptr, p.msg, r); return status(rc, pointV(r)); }},
        {u"GETCORNER", [](V a) -> V { auto p = promptArgs(a); Point3 r{}; const int rc = getCorner(p.base, p.msg, r); return status(rc, pointV(r)); }},
        {u"GETDIST", [](V a) -> V { auto p = promptArgs(a); double r{}; const int rc = getDist(p.hasBase ? &p.base : nullptr, p.msg, r); return status(rc, Real(r)); }},
        {u"GETANGLE", [](V a) -> V { auto p = promptArgs(a); double r{}; const int rc = getAngle(p.hasBase ? &p.base : nullptr, p.msg, r); return status(rc, Real(r)); }},
        {u"GETORIENT", [](V a) -> V { auto p = promptArgs(a); double r{}; const int rc = getOrient(p.hasBase ? &p.base : nullptr, p.msg, r); return status(rc, Real(r)); }},
        {u"GETINT", [](V a) -> V { int r{}; const int rc = getInt(a1(a) ? str(a1(a)) : u"", r); return status(rc, Int(r)); }},
        {u"GETREAL", [](V a) -> V { double r{}; const int rc = getReal(a1(a) ? str(a1(a)) : u"", r); return status(rc, Real(r)); }},
        {u"GETSTRING", [](V a) -> V {
             bool spaces = false;
             std::u16string msg;
             for (V x = a; x; x = x->cdr) {
                 if (x->car && x->car->t == T::Str) msg = x->car->s;
                 else spaces = x->car != nullptr;
             }
             std::u16string r;
             const int rc = getString(spaces, msg, r);
             return status(rc, Str(r));
         }},
        {u"GETKWORD", [](V a) -> V { std::u16string r; const int rc = getKword(a1(a) ? str(a1(a)) : u"", r); return status(rc, rc == RTNORM && !r.empty() ? Str(r) : V()); }},
        {u"ENTSEL", [](V a) -> V {
             AdsName n;
             Point3 p;
             const int rc = entSel(a1(a) ? str(a1(a)) : u"", n, p);
             return rc == RTNORM ? list({Name(n), pointV(p)}) : status(rc, V());
         }},
        {u"NENTSEL", [](V a) -> V {
             AdsName n;
             Point3 p;
             Matrix3d m;
             ResBuf* refs = nullptr;
             const int rc = nEntSelP(a1(a) ? str(a1(a)) : u"", n, p, m, &refs);
             RbHolder h{refs};
             if (rc != RTNORM) return status(rc, V());
             if (!refs) return list({Name(n), pointV(p)});
             ListBuilder mat, chain;
             for (int r = 0; r < 4; ++r) mat.add(pointV({m.m[0][r < 3 ? r : 3], m.m[1][r < 3 ? r : 3], m.m[2][r < 3 ? r : 3]}));
             for (const ResBuf* r = refs; r; r = r->rbnext) chain.add(Name(r->resval.rlname));
             return list({Name(n), pointV(p), mat.head, chain.head});
         }},
        {u"ENTGET", [](V a) -> V {
             ResBuf* apps = nullptr;
             for (V x = a2(a); x; x = cdr(x)) apps = rbAppend(apps, newRbString(RTSTR, str(x->car)));
             RbHolder ah{apps};
             return listOrNil(entGet(nameOf(a1(a)), apps));
         }},
        {u"ENTMOD", [](V a) -> V { RbHolder h{groupsToChain(a1(a))}; return entMod(h.p) == RTNORM ? a1(a) : V(); }},
        {u"ENTMAKE", [](V a) -> V { RbHolder h{groupsToChain(a1(a))}; return entMake(h.p) == RTNORM ? a1(a) : V(); }},
        {u"ENTMAKEX", [](V a) -> V { RbHolder h{groupsToChain(a1(a))}; AdsName n; return nameOrNil(entMakeX(h.p, n), n); }},
        {u"ACAD_COLORDLG", [](V a) -> V {
             int color = integer(a1(a));
             if (color < 0 || color > 256) err(u"argument hors limites : " + show(a1(a)));
             const bool meta = !cdr(a) || a2(a);
             int layerColor = 7;
             if (Database* db = workingDatabase())
                 if (auto* l = objectCast<LayerTableRecord>(peek(db->clayer()))) layerColor = l->colorIndex();
             return setColorDialog(color, meta, layerColor) ? Int(color) : V();
         }},
        {u"TEXTBOX", [](V a) -> V {
             RbHolder h{groupsToChain(a1(a))};
             Point3 ll, ur;
             if (textBox(h.p, ll, ur) != RTNORM) return V();
             return list({pointV(ll), pointV(ur)});
         }},
        {u"ENTDEL", [](V a) -> V { return entDel(nameOf(a1(a))) == RTNORM ? a1(a) : V(); }},
        {u"ENTUPD", [](V a) -> V { return entUpd(nameOf(a1(a))) == RTNORM ? a1(a) : V(); }},
        {u"ENTNEXT", [](V a) -> V { AdsName n; return nameOrNil(entNext(a1(a) ? nameOf(a1(a)) : nullptr, n), n); }},
        {u"ENTLAST", [](V) -> V { AdsName n; return nameOrNil(entLast(n), n); }},
        {u"HANDENT", [](V a) -> V { AdsName n; return nameOrNil(handEnt(str(a1(a)), n), n); }},
        {u"SSGET", [](V a) -> V {
             std::u16string mode;
             V x = a;
             if (x && x->car && x->car->t == T::Str) { mode = x->car->s; x = x->cdr; }
             Point3 p1, p2;
             bool h1 = false, h2 = false;
             std::vector<Point3> pts;
             V filter;
             for (; x; x = x->cdr) {
                 Point3 p;
                 if (isPoint(x->car, p) && !h1 && mode != u"WP" && mode != u"CP" && mode != u"F") { p1 = p; h1 = true; }
                 else if (isPoint(x->car, p) && !h2 && mode != u"WP" && mode != u"CP" && mode != u"F") { p2 = p; h2 = true; }
                 else if (isList(x->car) && x->car && isPoint(x->car->car, p)) { for (V q = x->car; q; q = q->cdr) pts.push_back(point(q->car)); }
                 else filter = x->car;
             }
             RbHolder f{filter ? groupsToChain(filter) : nullptr};
             AdsName ss;
             const int rc = ssGet(mode, h1 ? &p1 : nullptr, h2 ? &p2 : nullptr, pts.empty() ? nullptr : &pts, f.p, ss);
             if (rc == RTCAN) throw LispCancel{};
             return nameOrNil(rc, ss, T::PickSet);
         }},
        {u"SSADD", [](V a) -> V {
             AdsName r;
             const int rc = ssAdd(a1(a) ? nameOf(a1(a)) : nullptr, a2(a) ? nameOf(a2(a), T::PickSet) : nullptr, r);
             return nameOrNil(rc, r, T::PickSet);
         }},
        {u"SSDEL", [](V a) -> V { return ssDel(nameOf(a1(a)), nameOf(a2(a), T::PickSet)) == RTNORM ? a2(a) : V(); }},
        {u"SSLENGTH", [](V a) -> V { int32_t n = 0; return ssLength(nameOf(a1(a), T::PickSet), n) == RTNORM ? Int(n) : V(); }},
        {u"SSNAME", [](V a) -> V { AdsName n; return nameOrNil(ssName(nameOf(a1(a), T::PickSet), integer(a2(a)), n), n); }},
        {u"SSMEMB", [](V a) -> V { return ssMemb(nameOf(a1(a)), nameOf(a2(a), T::PickSet)) == RTNORM ? a1(a) : V(); }},
        {u"SSNAMEX", [](V a) -> V {
             AdsName& ss = nameOf(a1(a), T::PickSet);
             if (a2(a)) return listOrNil(ssNameX(ss, integer(a2(a))));
             int32_t n = 0;
             ssLength(ss, n);
             ListBuilder b;
             for (int32_t i = 0; i < n; ++i) b.add(listOrNil(ssNameX(ss, i)));
             return b.head;
         }},
        {u"TBLSEARCH", [](V a) -> V { return listOrNil(tblSearch(str(a1(a)), str(a2(a)), a3(a) != nullptr)); }},
        {u"TBLNEXT", [](V a) -> V { return listOrNil(tblNext(str(a1(a)), a2(a) != nullptr)); }},
        {u"TBLOBJNAME", [](V a) -> V { AdsName n; return nameOrNil(tblObjName(str(a1(a)), str(a2(a)), n), n); }},
        {u"NAMEDOBJDICT", [](V) -> V { AdsName n; return nameOrNil(namedObjDict(n), n); }},
        {u"DICTSEARCH", [](V a) -> V { return listOrNil(dictSearch(nameOf(a1(a)), str(a2(a)), a3(a) != nullptr)); }},
        {u"DICTNEXT", [](V a) -> V { return listOrNil(dictNext(nameOf(a1(a)), a2(a) != nullptr)); }},
        {u"DICTADD", [](V a) -> V { return dictAdd(nameOf(a1(a)), str(a2(a)), nameOf(a3(a))) == RTNORM ? a3(a) : V(); }},
        {u"DICTREMOVE", [](V a) -> V {
             V found = listOrNil(dictSearch(nameOf(a1(a)), str(a2(a))));
             if (dictRemove(nameOf(a1(a)), str(a2(a))) != RTNORM) return V();
             for (V x = found; x; x = x->cdr) if (x->car && x->car->car && x->car->car->t == T::Int && x->car->car->i == -1) return x->car->cdr;
             return tSym();
         }},
        {u"DICTRENAME", [](V a) -> V { return dictRename(nameOf(a1(a)), str(a2(a)), str(a3(a))) == RTNORM ? a3(a) : V(); }},
        {u"REGAPP", [](V a) -> V { return regApp(str(a1(a))) == RTNORM ? a1(a) : V(); }},
        {u"TRANS", [](V a) -> V {
             Point3 p = point(a1(a)), r;
             RbHolder f{toRb(a2(a), true)}, t{toRb(a3(a), true)};
             if (f.p->restype == RTLB || t.p->restype == RTLB) {
                 // Integer normals come as lists of integers.
                 auto norm = [](const V& v, RbHolder& h) {
                     if (h.p->restype == RTLB) { Point3 n = point(v); relRb(h.p); h.p = rbPoint(RT3DPOINT, n.x, n.y, n.z); }
                 };
                 norm(a2(a), f);
                 norm(a3(a), t);
             }
             if (trans(p, f.p, t.p, a4(a) && !(a4(a)->t == T::Int && a4(a)->i == 0), r) != RTNORM) err(u"système de coordonnées incorrect");
             return pointV(r, length(a1(a)) == 3 || true);
         }},
        {u"POLAR", [](V a) -> V { Point3 p = point(a1(a)); const double an = num(a2(a)), d = num(a3(a)); return pointV({p.x + d * std::cos(an), p.y + d * std::sin(an), p.z}, length(a1(a)) == 3); }},
        {u"DISTANCE", [](V a) -> V {
             Point3 p = point(a1(a)), q = point(a2(a));
             if (length(a1(a)) == 2 || length(a2(a)) == 2) p.z = q.z = 0;
             return Real(p.distanceTo(q));
         }},
        {u"ANGLE", [](V a) -> V { Point3 p = point(a1(a)), q = point(a2(a)); return Real(normalizeAngle(std::atan2(q.y - p.y, q.x - p.x))); }},
        {u"INTERS", [](V a) -> V {
             Point3 p1 = point(a1(a)), p2 = point(a2(a)), p3 = point(a3(a)), p4 = point(a4(a));
             const bool onSeg = !(cdr(cdr(cdr(cdr(a)))) && !car(cdr(cdr(cdr(cdr(a))))));
             const double d = (p2.x - p1.x) * (p4.y - p3.y) - (p2.y - p1.y) * (p4.x - p3.x);
             if (std::fabs(d) < 1e-12) return V();
             const double t = ((p3.x - p1.x) * (p4.y - p3.y) - (p3.y - p1.y) * (p4.x - p3.x)) / d;
             const double u = ((p3.x - p1.x) * (p2.y - p1.y) - (p3.y - p1.y) * (p2.x - p1.x)) / d;
             if (onSeg && (t < -1e-12 || t > 1 + 1e-12 || u < -1e-12 || u > 1 + 1e-12)) return V();
             return pointV(p1 + (p2 - p1) * t, length(a1(a)) == 3);
         }},
        {u"OSNAP", [](V a) -> V {
             Point3 u;
             if (osnap(point(a1(a)), str(a2(a)), u) != RTNORM) return V();
             return pointV(u);
         }},
        {u"ARXLOAD", [](V a) -> V {
             if (loadModule(pathOf(str(a1(a)))) != RTNORM) { if (a2(a)) return a2(a); err(u"ARXLOAD a échoué"); }
             return a1(a);
         }},
        {u"ARXUNLOAD", [](V a) -> V {
             if (unloadModule(pathOf(str(a1(a)))) != RTNORM) { if (a2(a)) return a2(a); err(u"ARXUNLOAD a échoué"); }
             return a1(a);
         }},
        {u"ARX", [](V) -> V { ListBuilder b; for (auto& m : loadedModules()) b.add(Str(sys::toUtf16(m.path))); return b.head; }},
        {u"GRREAD", [](V a) -> V {
             int type = 0;
             ResBuf r{};
             const int rc = grRead(a1(a) ? 1 : 0, type, &r);
             if (rc == RTCAN) throw LispCancel{};
             if (type == 3) return list({Int(3), pointV({r.resval.rpoint[0], r.resval.rpoint[1], r.resval.rpoint[2]})});
             return list({Int(type), Int(r.resval.rint)});
         }},
        {u"GRDRAW", [](V a) -> V {
             const V h = a4(a);
             grDraw(point(a1(a)), point(a2(a)), static_cast<int>(integer(a3(a))), h && !(h->t == T::Int && h->i == 0));
             return V();
         }},
        {u"GRVECS", [](V a) -> V {
             // (grvecs '(colour from to [from to] colour ...) [matrix])
             Matrix3d m;
             const bool hasMatrix = a2(a) != nullptr;
             int r = 0;
             for (V row = a2(a); row && r < 4; row = row->cdr, ++r) {
                 int c = 0;
                 for (V x = row->car; x && c < 4; x = x->cdr, ++c) m.m[r][c] = num(x->car);
             }
             int color = 7;
             bool hl = false;
             std::vector<Point3> pending;
             for (V x = a1(a); x; x = x->cdr) {
                 if (x->car && x->car->t == T::Int) {
                     color = static_cast<int>(x->car->i);
                     hl = color < -1;
                     if (color < -1) color = -color;
                     pending.clear();
                     continue;
                 }
                 Point3 p = point(x->car);
                 if (hasMatrix) p = m.apply(p);
                 pending.push_back(p);
                 if (pending.size() == 2) {
                     grDraw(pending[0], pending[1], color, hl);
                     pending.clear();
                 }
             }
             return V();
         }},
        {u"REDRAW", [](V a) -> V {
             if (!a) { redraw(nullptr, 1); return V(); }
             redraw(nameOf(a1(a)), a2(a) ? static_cast<int>(integer(a2(a))) : 1);
             return V();
         }},
        {u"GRTEXT", [](V) -> V { return V(); }},
    };
    return kTable;
}

// Special forms.
// The special forms, with the counts of their arguments.
V special(const std::u16string& name, V args, bool& handled)
{
    handled = true;
    auto counts = [&](size_t least, size_t most) {
        const size_t n = length(args);
        if (n < least) err(kTooFew);
        if (n > most) err(kTooMany);
    };
    constexpr size_t kAny = SIZE_MAX;
    if (name == u"QUOTE" || name == u"FUNCTION") {
        counts(1, 1);
        V x = a1(args);
        if (name == u"FUNCTION" && x && x->t == T::Cons && x->car == sym(u"LAMBDA")) return eval(x);
        return x;
    }
    if (name == u"SETQ") {
        counts(2, kAny);
        V last;
        for (V x = args; x; x = x->cdr->cdr) {
            V s = x->car;
            if (!s || s->t != T::Sym || s == tSym()) badArg("symbolp", s);
            if (!x->cdr) err(kTooFew);
            last = eval(x->cdr->car);
            s->val = last;
        }
        return last;
    }
    if (name == u"DEFUN") {
        counts(2, kAny);
        V s = a1(args);
        if (!s || s->t != T::Sym) badArg("symbolp", s);
        s->val = makeLambda(a2(args), cdr(cdr(args)));
        return s;
    }
    if (name == u"LAMBDA") {
        counts(1, kAny);
        return makeLambda(a1(args), cdr(args));
    }
    if (name == u"IF") {
        counts(2, 3);
        return eval(a1(args)) ? eval(a2(args)) : eval(a3(args));
    }
    if (name == u"COND") {
        for (V c = args; c; c = c->cdr) {
            V test = eval(car(c->car));
            if (test) return cdr(c->car) ? evalBody(cdr(c->car)) : test;
        }
        return nullptr;
    }
    if (name == u"PROGN") return evalBody(args);
    if (name == u"WHILE") {
        counts(1, kAny);
        V r;
        while (eval(a1(args))) r = evalBody(cdr(args));
        return r;
    }
    if (name == u"REPEAT") {
        counts(1, kAny);
        const int times = integer(eval(a1(args)));
        V r;
        for (int k = 0; k < times; ++k) r = evalBody(cdr(args));
        return r;
    }
    if (name == u"FOREACH") {
        counts(2, kAny);
        V s = a1(args);
        if (!s || s->t != T::Sym) badArg("symbolp", s);
        Binding b;
        b.bind(s, nullptr);
        V r;
        for (V l = eval(a2(args)); l; l = cdr(l)) {
            s->val = l->car;
            r = evalBody(cdr(cdr(args)));
        }
        return r;
    }
    if (name == u"AND") {
        for (V x = args; x; x = x->cdr) if (!eval(x->car)) return nullptr;
        return tSym();
    }
    if (name == u"OR") {
        for (V x = args; x; x = x->cdr) if (eval(x->car)) return tSym();
        return nullptr;
    }
    handled = false;
    return nullptr;
}

V eval(const V& x)
{
    if (!x) return nullptr;
    if (x->t == T::Sym) return x == tSym() ? x : x->val;
    if (x->t != T::Cons) return x;
    checkStack();
    if (userBreak()) throw LispCancel{};
    const V& head = x->car;
    if (head && head->t == T::Sym) {
        bool handled;
        V r = special(head->s, x->cdr, handled);
        if (handled) return r;
    }
    V f = eval(head);
    if (!f) err(u"fonction incorrecte : " + show(head));
    ListBuilder args;
    for (V a = x->cdr; a; a = cdr(a)) args.add(eval(a->car));
    return applyFn(f, args.head);
}

V applyFn(const V& f, V args)
{
    if (!f) err(u"fonction incorrecte : nil");
    ++L().depth;
    struct Depth { ~Depth() { --L().depth; } } depthGuard;
    checkStack();
    switch (f->t) {
    case T::Builtin: checkArity(f, args); return f->fn(args);
    case T::Usubr: return applyUsubr(f, args);
    case T::Ext: {
        RbHolder in{nullptr};
        // Appended at a kept end: thousands of arguments stay linear.
        ResBuf* fin = nullptr;
        for (V a = args; a; a = a->cdr) {
            ResBuf* r = toRb(a->car, true);
            if (!r) continue;
            if (fin) fin->rbnext = r;
            else in.p = r;
            for (fin = r; fin->rbnext;) fin = fin->rbnext;
        }
        ResBuf* out = nullptr;
        if (!callExternal(f->s, in.p, &out)) err(u"fonction externe " + f->s + u" indisponible");
        RbHolder h{out};
        if (!out) return nullptr;
        const ResBuf* r = out;
        V v = fromRb(r);
        return v;
    }
    case T::Sym: return applyFn(eval(f), args);
    case T::Cons:
        if (f->car == sym(u"LAMBDA")) return applyFn(eval(f), args);
        [[fallthrough]];
    default: err(u"fonction incorrecte : " + show(f));
    }
}

// How many arguments each built-in takes: at least, at most (-1: any).
struct Arity {
    const char16_t* name;
    int least, most;
};
constexpr Arity kArity[] = {
    {u"+", 0, -1}, {u"-", 0, -1}, {u"*", 0, -1}, {u"/", 0, -1}, {u"1+", 1, 1}, {u"1-", 1, 1}, {u"ABS", 1, 1},
    {u"REM", 1, -1}, {u"MIN", 1, -1}, {u"MAX", 1, -1}, {u"FIX", 1, 1}, {u"FLOAT", 1, 1}, {u"SQRT", 1, 1},
    {u"SIN", 1, 1}, {u"COS", 1, 1}, {u"EXP", 1, 1}, {u"LOG", 1, 1}, {u"ATAN", 1, 2}, {u"EXPT", 2, 2},
    {u"GCD", 2, 2}, {u"LOGAND", 0, -1}, {u"LOGIOR", 0, -1}, {u"~", 1, 1}, {u"LSH", 1, 2}, {u"=", 1, -1},
    {u"/=", 1, -1}, {u"<", 1, -1}, {u"<=", 1, -1}, {u">", 1, -1}, {u">=", 1, -1}, {u"EQ", 2, 2},
    {u"EQUAL", 2, 3}, {u"NOT", 1, 1}, {u"NULL", 1, 1}, {u"ZEROP", 1, 1}, {u"MINUSP", 1, 1}, {u"NUMBERP", 1, 1},
    {u"LISTP", 1, 1}, {u"ATOM", 1, 1}, {u"BOUNDP", 1, 1}, {u"TYPE", 1, 1}, {u"CAR", 1, 1}, {u"CDR", 1, 1},
    {u"CADR", 1, 1}, {u"CDDR", 1, 1}, {u"CAAR", 1, 1}, {u"CDAR", 1, 1}, {u"CADDR", 1, 1}, {u"CADAR", 1, 1},
    {u"CONS", 2, 2}, {u"LIST", 0, -1}, {u"APPEND", 0, -1}, {u"REVERSE", 1, 1}, {u"LENGTH", 1, 1}, {u"NTH", 2, 2},
    {u"LAST", 1, 1}, {u"MEMBER", 2, 2}, {u"ASSOC", 2, 2}, {u"SUBST", 3, 3}, {u"APPLY", 2, 2}, {u"MAPCAR", 2, -1},
    {u"EVAL", 1, 1}, {u"SET", 2, 2}, {u"READ", 0, 1}, {u"STRCAT", 0, -1}, {u"STRLEN", 0, -1}, {u"SUBSTR", 2, 3},
    {u"STRCASE", 1, 2}, {u"ATOI", 1, 1}, {u"ATOF", 1, 1}, {u"ITOA", 1, 1}, {u"CHR", 1, 1}, {u"ASCII", 1, 1},
    {u"RTOS", 1, 3}, {u"ANGTOS", 1, 3}, {u"DISTOF", 1, 2}, {u"ANGTOF", 1, 2}, {u"WCMATCH", 2, 2},
    {u"GETVAR", 1, 1}, {u"SETVAR", 2, 2}, {u"COMMAND", 0, -1}, {u"PRINC", 0, 2}, {u"PRIN1", 0, 2},
    {u"PRINT", 0, 2}, {u"PROMPT", 1, 1}, {u"TERPRI", 0, 0}, {u"ALERT", 1, 1}, {u"FINDFILE", 1, 1},
    {u"LOAD", 1, 2}, {u"OPEN", 2, 2}, {u"CLOSE", 1, 1}, {u"READ-LINE", 1, 1}, {u"WRITE-LINE", 1, 2},
    {u"INITGET", 0, 2}, {u"GETPOINT", 0, 2}, {u"GETCORNER", 1, 2}, {u"GETDIST", 0, 2}, {u"GETANGLE", 0, 2},
    {u"GETORIENT", 0, 2}, {u"GETINT", 0, 1}, {u"GETREAL", 0, 1}, {u"GETSTRING", 0, 2}, {u"GETKWORD", 0, 1},
    {u"ENTSEL", 0, 1}, {u"NENTSEL", 0, 1}, {u"ENTGET", 1, 2}, {u"ENTMOD", 1, 1}, {u"ENTMAKE", 1, 1},
    {u"ENTMAKEX", 1, 1}, {u"ENTDEL", 1, 1}, {u"ENTUPD", 1, 1}, {u"ENTNEXT", 0, 1}, {u"ENTLAST", 0, 0},
    {u"HANDENT", 1, 1}, {u"SSGET", 0, 5}, {u"SSADD", 0, 2}, {u"SSDEL", 2, 2}, {u"SSLENGTH", 1, 1},
    {u"SSNAME", 2, 2}, {u"SSMEMB", 2, 2}, {u"SSNAMEX", 1, 2}, {u"TBLSEARCH", 2, 3}, {u"TBLNEXT", 1, 2},
    {u"TBLOBJNAME", 2, 2}, {u"NAMEDOBJDICT", 0, 0}, {u"DICTSEARCH", 2, 3}, {u"DICTNEXT", 1, 2},
    {u"DICTADD", 3, 3}, {u"DICTREMOVE", 2, 2}, {u"DICTRENAME", 3, 3}, {u"REGAPP", 1, 1}, {u"TRANS", 3, 4},
    {u"POLAR", 3, 3}, {u"DISTANCE", 2, 2}, {u"ANGLE", 2, 2}, {u"INTERS", 4, 5}, {u"OSNAP", 2, 2},
    {u"ARXLOAD", 1, 2}, {u"ARXUNLOAD", 1, 2}, {u"ARX", 0, 0}, {u"GRREAD", 0, 4}, {u"GRDRAW", 3, 4},
    {u"GRVECS", 1, 2}, {u"REDRAW", 0, 2}, {u"GRTEXT", 0, 4}, {u"TEXTBOX", 1, 1}, {u"ACAD_COLORDLG", 1, 2},
    {u"ADE_ODDEFINETAB", 1, 1}, {u"ADE_ODTABLEDEFN", 1, 1}, {u"ADE_ODTABLELIST", 0, 0}, {u"ADE_ODDELETETAB", 1, 1},
    {u"ADE_ODGETTABLES", 1, 1}, {u"ADE_ODRECORDQTY", 2, 2}, {u"ADE_ODADDRECORD", 2, 2}, {u"ADE_ODGETFIELD", 4, 4},
    {u"ADE_ODSETFIELD", 5, 5}, {u"ADE_ODDELRECORD", 3, 3},
};

// The counts of a built-in are kept in its cell: i the least, name[0] the
// most.
void checkArity(const V& f, const V& args)
{
    const int64_t n = static_cast<int64_t>(length(args));
    if (n < f->i) err(kTooFew);
    if (f->name[0] >= 0 && n > f->name[0]) err(kTooMany);
}

void installBuiltins()
{
    if (symbols().count(u"CAR")) return;
    for (const Table* table : {&builtins(), &objectDataBuiltins()})
        for (auto& [name, fn] : *table) {
            V f = mk(T::Builtin);
            f->fn = fn;
            f->name[0] = -1;
            for (const Arity& k : kArity)
                if (std::u16string_view(k.name) == name) {
                    f->i = k.least;
                    f->name[0] = k.most;
                }
            sym(name)->val = f;
        }
    sym(u"PAUSE")->val = Str(u"\\");
    sym(u"PI")->val = Real(kPi);
    tSym();
}

// Runs a LISP action under the one guard: errors print a line.
int guarded(const std::function<void()>& body)
{
    installBuiltins();
    try {
        body();
        return RTNORM;
    } catch (const LispError& e) {
        reportError(u"; erreur : " + e.message);
        return RTERROR;
    } catch (const LispCancel&) {
        printText(u"\n; erreur : Fonction annulée\n");
        return RTCAN;
    } catch (const CommandCancel&) {
        return RTCAN;
    } catch (const CommandFailure& f) {
        reportError(u"; erreur : " + f.message);
        return RTERROR;
    } catch (...) {
        reportError(u"; erreur : erreur interne");
        return RTERROR;
    }
}

}  // namespace

bool lispActive() { return L().depth > 0; }

// Symbol values refer back to symbols (a recursive defun): dropping every
// value breaks those cycles.
void clearLisp()
{
    for (auto& [name, s] : symbols()) s->val.reset();
    symbols().clear();
    L().externals.clear();
    relRb(L().result);
    L().result = nullptr;
}
int lispLevel() { return L().depth; }

int evalText(std::u16string_view text, bool echo, std::u16string* lastValue)
{
    const std::u16string firstLine(text.substr(0, text.find(u'\n')));
    raiseEditor([&](EditorReactor* r) { r->lispWillStart(firstLine.c_str()); });
    const int rc = guarded([&] {
        Reader r{text};
        V last;
        while (!r.atEnd()) last = eval(r.read());
        if (echo) printText(show(last));
        if (lastValue) *lastValue = show(last);
    });
    if (rc == RTNORM) raiseEditor([](EditorReactor* r) { r->lispEnded(); });
    else raiseEditor([](EditorReactor* r) { r->lispCancelled(); });
    return rc;
}

int loadLisp(std::string_view path)
{
    std::string bytes;
    if (!sys::readFile(path, bytes)) {
        reportError(u"fichier LISP illisible \"" + sys::toUtf16(path) + u"\"");
        return RTERROR;
    }
    return evalText(sys::toUtf16(bytes));
}

// External functions.
int defun(std::u16string_view name, int code)
{
    installBuiltins();
    if (name.empty()) return RTERROR;
    const std::u16string u = upper(name);
    V f = mk(T::Ext);
    f->s = u;
    sym(u)->val = f;
    L().externals[u] = {currentModule(), code};
    return RTNORM;
}

int undef(std::u16string_view name, int code)
{
    const std::u16string u = upper(name);
    auto it = L().externals.find(u);
    if (it == L().externals.end() || it->second.code != code) return RTERROR;
    L().externals.erase(it);
    V s = sym(u);
    if (s->val && s->val->t == T::Ext) s->val = nullptr;
    return RTNORM;
}

void forgetModuleFunctions(void* module)
{
    auto& ex = L().externals;
    for (auto it = ex.begin(); it != ex.end();) {
        if (it->second.module == module) {
            V s = sym(it->first);
            if (s->val && s->val->t == T::Ext) s->val = nullptr;
            it = ex.erase(it);
        } else {
            ++it;
        }
    }
}

bool callExternal(const std::u16string& name, const ResBuf* args, ResBuf** result)
{
    auto& st = L();
    auto it = st.externals.find(name);
    if (it == st.externals.end()) return false;
    // The state of an outer call is kept across a nested one.
    const int savedCode = st.funCode;
    ResBuf* savedArgs = st.args;
    ResBuf* savedResult = st.result;
    st.funCode = it->second.code;
    st.args = rbCopy(args);
    st.result = nullptr;
    void* before = currentModule();
    setCurrentModule(it->second.module);
    st.calling.push_back(name);
    bool ok = sendToModule(it->second.module, kInvkSubrMsg, curDocument());
    st.calling.pop_back();
    setCurrentModule(before);
    relRb(st.args);
    *result = st.result;
    st.funCode = savedCode;
    st.args = savedArgs;
    st.result = savedResult;
    return ok;
}

int getFunCode() { return L().funCode; }
ResBuf* getArgs() { return L().args; }

int setFunHelp(std::u16string_view name, std::u16string_view helpFile, std::u16string_view topic, int command)
{
    if (name.empty()) return RTERROR;
    L().help[upper(name)] = {std::u16string(helpFile), std::u16string(topic), command};
    return RTNORM;
}

bool funHelp(std::u16string_view name, std::u16string& file, std::u16string& topic, int& command)
{
    std::u16string n = upper(name);
    if (n.empty()) {
        if (!L().calling.empty()) {
            n = L().calling.back();
        } else {
            n = upper(cmdNamesText());
            n = n.substr(0, n.find(u'\''));
        }
    }
    if (!n.empty() && n[0] == u'C' && n.size() > 2 && n[1] == u':' && !L().help.count(n)) n = n.substr(2);
    auto it = L().help.find(n);
    if (it == L().help.end()) return false;
    file = it->second.file;
    topic = it->second.topic;
    command = it->second.command;
    return true;
}

int showFunHelp(std::u16string_view name)
{
    std::u16string file, topic;
    int command = 0;
    if (!funHelp(name, file, topic, command)) return RTERROR;
    // The help file as given, else along the support folders.
    std::string path = sys::fromUtf16(file);
    const auto found = [](const std::string& p) {
        if (sys::fileExists(p) || sys::isDirectory(p)) return true;
        return p.size() > 4 && sys::equalsNoCase(std::string_view(p).substr(p.size() - 4), ".chm") &&
               sys::isDirectory(p.substr(0, p.size() - 4));
    };
    if (!found(path))
        for (const std::string& folder : supportFolders()) {
            const std::string candidate = folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + path;
            if (found(candidate)) {
                path = candidate;
                break;
            }
        }
    std::string t = sys::fromUtf16(topic);
    if ((command & 0xFF) == 0 && !t.empty() && t.find('.') == std::string::npos) t += ".htm";
    return web::htmlHelp(path.c_str(), static_cast<unsigned>(command & 0xFF), t.c_str()) ? RTNORM : RTERROR;
}

namespace {
int setResult(ResBuf* r)
{
    relRb(L().result);
    L().result = r;
    return RTNORM;
}
}  // namespace

int retInt(int v) { return setResult(v >= -32768 && v <= 32767 ? rbShort(RTSHORT, static_cast<int16_t>(v)) : rbLong(RTLONG, v)); }
int retReal(double v) { return setResult(rbReal(RTREAL, v)); }
int retPoint(const Point3& p) { return setResult(rbPoint(RT3DPOINT, p.x, p.y, p.z)); }
int retStr(std::u16string_view s) { return setResult(newRbString(RTSTR, s)); }
int retName(const AdsName n, int type) { return setResult(rbName(static_cast<int16_t>(type == RTPICKS ? RTPICKS : RTENAME), n)); }
int retNil() { return setResult(newRb(RTNIL)); }
int retT() { return setResult(newRb(RTT)); }
int retVoid() { return setResult(newRb(RTVOID)); }
int retVal(const ResBuf* v)
{
    if (!v) return RTERROR;
    ResBuf* c = rbCopy(v);
    relRb(c->rbnext);
    c->rbnext = nullptr;
    return setResult(c);
}

int retList(const ResBuf* chain)
{
    if (!chain) return setResult(newRb(RTNIL));
    ResBuf* c = rbCopy(chain);
    if (c->restype == RTLB) {
        // One list already bracketed, unless several values follow it.
        int depth = 0;
        const ResBuf* r = c;
        for (; r; r = r->rbnext) {
            if (r->restype == RTLB) ++depth;
            if (r->restype == RTLE && --depth == 0) break;
        }
        if (r && !r->rbnext) return setResult(c);
    }
    ResBuf* head = newRb(RTLB);
    head->rbnext = c;
    rbAppend(head, newRb(RTLE));
    return setResult(head);
}

// Values cross into chains under the guard: one nested too deep for the
// stack fails like any LISP error.
int getSym(std::u16string_view name, ResBuf** value)
{
    *value = nullptr;
    return guarded([&] {
        auto it = symbols().find(upper(name));
        V v = it == symbols().end() ? V() : it->second->val;
        if (it != symbols().end() && it->second == tSym()) v = tSym();
        *value = v && (v->t == T::Builtin || v->t == T::Usubr || v->t == T::Ext) ? newRb(RTT) : toRb(v, false);
    }) == RTNORM ? RTNORM : RTERROR;
}

int putSym(std::u16string_view name, const ResBuf* value)
{
    installBuiltins();
    if (name.empty() || upper(name) == u"T" || upper(name) == u"NIL") return RTERROR;
    return guarded([&] {
        V v;
        if (value) {
            const ResBuf* r = value;
            v = r->rbnext && r->restype != RTLB ? chainToList(r) : fromRb(r);
        }
        sym(name)->val = v;
    }) == RTNORM ? RTNORM : RTERROR;
}

int invoke(const ResBuf* args, ResBuf** result)
{
    if (result) *result = nullptr;
    if (!args || args->restype != RTSTR || !args->resval.rstring) return RTERROR;
    const std::u16string name = upper(args->resval.rstring);
    V out;
    const int rc = guarded([&] {
        V f = sym(name)->val;
        if (!f) err(u"fonction inconnue " + name);
        const ResBuf* r = args->rbnext;
        V a = chainToList(r);
        out = applyFn(f, a);
        if (result) *result = toRb(out, false);
    });
    return rc == RTNORM ? RTNORM : RTERROR;
}

}  // namespace cad
