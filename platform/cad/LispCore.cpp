// LISP values, the reader and the printer (LispCore.h).
#include "platform/cad/LispCore.h"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <deque>
#include <vector>

#include "platform/sys/encoding.h"

namespace cad::lisp {

// Children held by this cell alone are taken over and freed one by one,
// each emptied before it goes, so that no destructor recurses.
Cell::~Cell()
{
    std::vector<V> pending;
    auto take = [&](V& v) {
        if (v && v.use_count() == 1) pending.push_back(std::move(v));
        else v.reset();
    };
    take(car);
    take(cdr);
    take(val);
    while (!pending.empty()) {
        V c = std::move(pending.back());
        pending.pop_back();
        take(c->car);
        take(c->cdr);
        take(c->val);
    }
}

void err(std::u16string m) { throw LispError{std::move(m)}; }

void badArg(const char* expected, const V& v)
{
    err(u"type d'argument incorrect : " + sys::toUtf16(expected) + u" " + show(v));
}

V mk(T t) { return std::make_shared<Cell>(t); }
V Int(int32_t i) { V v = mk(T::Int); v->i = i; return v; }
V Real(double r) { V v = mk(T::Real); v->r = r; return v; }
V Str(std::u16string s) { V v = mk(T::Str); v->s = std::move(s); return v; }
V cons(V a, V b) { V v = mk(T::Cons); v->car = std::move(a); v->cdr = std::move(b); return v; }

std::u16string upper(std::u16string_view s)
{
    std::u16string u(s);
    for (auto& c : u)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<char16_t>(c - 32);
    return u;
}

std::map<std::u16string, V>& symbols()
{
    static std::map<std::u16string, V> m;
    return m;
}

V sym(std::u16string_view name)
{
    std::u16string u = upper(name);
    auto& m = symbols();
    auto it = m.find(u);
    if (it != m.end()) return it->second;
    V s = mk(T::Sym);
    s->s = u;
    m.emplace(std::move(u), s);
    return s;
}

const V& tSym()
{
    V& t = symbols()[u"T"];
    if (!t) { t = mk(T::Sym); t->s = u"T"; }
    return t;
}

namespace {

// The lowest address of the calling thread's stack, and the part of the
// stack kept free for what runs below the deepest check (host calls, the
// error's own unwinding).
struct StackBounds {
    const char* low = nullptr;
    size_t reserve = 0;
};

StackBounds stackBounds()
{
    thread_local StackBounds b = [] {
        StackBounds s;
        pthread_attr_t a;
        if (pthread_getattr_np(pthread_self(), &a) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&a, &addr, &size) == 0) {
                s.low = static_cast<const char*>(addr);
                s.reserve = std::min<size_t>(size / 4, 1u << 20);
            }
            pthread_attr_destroy(&a);
        }
        return s;
    }();
    return b;
}

}  // namespace

void checkStack()
{
    const StackBounds b = stackBounds();
    if (!b.low) return;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (here < b.low + b.reserve) err(u"erreur grave *** limite de pile interne atteinte");
}

bool isList(const V& v) { return !v || v->t == T::Cons; }
bool isNum(const V& v) { return v && (v->t == T::Int || v->t == T::Real); }
V car(const V& v) { if (!v) return nullptr; if (v->t != T::Cons) badArg("consp", v); return v->car; }
V cdr(const V& v) { if (!v) return nullptr; if (v->t != T::Cons) badArg("consp", v); return v->cdr; }
double num(const V& v) { if (!isNum(v)) badArg("numberp :", v); return v->t == T::Int ? v->i : v->r; }
int32_t integer(const V& v) { if (!v || v->t != T::Int) badArg("fixnump :", v); return v->i; }
const std::u16string& str(const V& v) { if (!v || v->t != T::Str) badArg("stringp", v); return v->s; }
size_t length(V v) { size_t n = 0; for (; v && v->t == T::Cons; v = v->cdr) ++n; return n; }

std::u16string realText16(double r)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::general, 6);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return sys::toUtf16(s);
}

std::u16string show(const V& v, bool quoted)
{
    if (!v) return u"nil";
    switch (v->t) {
    case T::Int: return sys::toUtf16(std::to_string(v->i));
    case T::Real: return realText16(v->r);
    case T::Str: {
        if (!quoted) return v->s;
        std::u16string o = u"\"";
        for (char16_t c : v->s) {
            if (c == u'"' || c == u'\\') { o += u'\\'; o += c; }
            else if (c == u'\n') o += u"\\n";
            else if (c == u'\t') o += u"\\t";
            else o += c;
        }
        return o + u"\"";
    }
    case T::Sym: return v->s;
    case T::Cons: {
        checkStack();
        std::u16string o = u"(";
        V x = v;
        for (bool first = true; x; first = false) {
            if (!first) o += u" ";
            if (x->t != T::Cons) { o += u". " + show(x, quoted); break; }
            o += show(x->car, quoted);
            x = x->cdr;
        }
        return o + u")";
    }
    case T::EName: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v->name[0]));
        return u"<Nom d'entité: " + sys::toUtf16(buf) + u">";
    }
    case T::PickSet: return u"<Jeu de sélection: " + sys::toUtf16(std::to_string(v->name[0] & 0xFFFFFF)) + u">";
    case T::File: return u"<File: #" + sys::toUtf16(std::to_string(reinterpret_cast<uintptr_t>(v->file) & 0xFFFF)) + u">";
    case T::Builtin: return u"<Subr>";
    case T::Usubr: return u"<Fonction utilisateur>";
    case T::Ext: return u"<Subr externe: " + v->s + u">";
    }
    return u"?";
}

// --- The reader ---------------------------------------------------------------

void Reader::skip()
{
    for (;;) {
        while (p < t.size() && (t[p] == u' ' || t[p] == u'\t' || t[p] == u'\n' || t[p] == u'\r')) ++p;
        if (p < t.size() && t[p] == u';') {
            while (p < t.size() && t[p] != u'\n') ++p;
            continue;
        }
        return;
    }
}

bool Reader::atEnd()
{
    skip();
    return p >= t.size();
}

// Lists and quotes are read with a stack of their own: any depth of
// brackets reads.
V Reader::read()
{
    struct Open {
        bool quote = false;  // 'x waiting for its x
        int dot = 0;         // 1: after " . ", 2: the cdr read
        ListBuilder items;
    };
    std::deque<Open> open;  // a deque: each builder's tail points into itself
    for (;;) {
        skip();
        if (p >= t.size()) {
            const bool inList = std::any_of(open.begin(), open.end(), [](const Open& o) { return !o.quote; });
            err(inList ? u"parenthèse fermante manquante" : u"fin de texte inattendue");
        }
        const char16_t c = t[p];
        V datum;
        if (c == u'(') {
            ++p;
            open.emplace_back();
            continue;
        }
        if (c == u'\'') {
            ++p;
            open.emplace_back();
            open.back().quote = true;
            continue;
        }
        if (c == u')') {
            ++p;
            if (open.empty() || open.back().quote) err(u"parenthèse fermante en trop");
            if (open.back().dot == 1) err(u"paire pointée mal formée");
            datum = std::move(open.back().items.head);
            open.pop_back();
        } else if (c == u'.' && (p + 1 >= t.size() || std::u16string_view(u" \t\r\n()\"';").find(t[p + 1]) !=
                                                          std::u16string_view::npos)) {
            // A point alone is the dot of a pair, and nothing else.
            if (open.empty() || open.back().quote || !open.back().items.head || open.back().dot)
                err(u"paire pointée mal formée");
            Open& o = open.back();
            ++p;
            o.dot = 1;
            continue;
        } else {
            datum = atom();
        }
        // The datum completes quotes and joins the innermost list.
        for (;;) {
            if (open.empty()) return datum;
            Open& o = open.back();
            if (o.quote) {
                ListBuilder q;
                q.add(sym(u"QUOTE"));
                q.add(std::move(datum));
                datum = std::move(q.head);
                open.pop_back();
                continue;
            }
            if (o.dot == 2) err(u"paire pointée mal formée");
            if (o.dot == 1) {
                *o.items.tail = std::move(datum);
                o.dot = 2;
            } else {
                o.items.add(std::move(datum));
            }
            break;
        }
    }
}

V Reader::atom()
{
    if (t[p] == u'"') {
        ++p;
        std::u16string s;
        while (p < t.size() && t[p] != u'"') {
            char16_t d = t[p++];
            if (d == u'\\' && p < t.size()) {
                d = t[p++];
                if (d == u'n') d = u'\n';
                else if (d == u't') d = u'\t';
                else if (d == u'r') d = u'\r';
                else if (d == u'e') d = 0x1B;
                else if (d >= u'0' && d <= u'7') {
                    int v = d - u'0';
                    for (int k = 0; k < 2 && p < t.size() && t[p] >= u'0' && t[p] <= u'7'; ++k) v = v * 8 + (t[p++] - u'0');
                    d = static_cast<char16_t>(v);
                }
            }
            s += d;
        }
        if (p >= t.size()) err(u"chaîne non terminée");
        ++p;
        return Str(s);
    }
    size_t q = p;
    while (q < t.size() && std::u16string_view(u" \t\n\r()';\"").find(t[q]) == std::u16string_view::npos) ++q;
    std::u16string text(t.substr(p, q - p));
    p = q;
    std::string a;
    bool ascii = true;
    for (char16_t ch : text) {
        if (ch > 127) ascii = false;
        a += static_cast<char>(ch);
    }
    // Numbers are written with digits, signs, points and exponents only
    // ("inf" and "nan" are symbols).
    if (ascii && !a.empty() && a.find_first_not_of("0123456789+-.eE") == std::string::npos) {
        const char* b = a.data() + (a[0] == '+' ? 1 : 0);
        const char* e = a.data() + a.size();
        long long iv = 0;
        auto ri = std::from_chars(b, e, iv);
        if (ri.ec == std::errc() && ri.ptr == e && iv >= INT32_MIN && iv <= INT32_MAX) return Int(static_cast<int32_t>(iv));
        double dv;
        auto rd = std::from_chars(b, e, dv);
        if (rd.ec == std::errc() && rd.ptr == e && b != e) return Real(dv);
        if (ri.ec == std::errc() && ri.ptr == e) return Real(static_cast<double>(iv));
    }
    if (upper(text) == u"NIL") return nullptr;
    return sym(text);
}

}  // namespace cad::lisp
