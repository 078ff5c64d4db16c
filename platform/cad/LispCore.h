// Internal: the values of the host's LISP, its reader and its printer.
//   Cells are shared; freeing one frees what only it holds, walking the
//   chains without recursion, so a list of any length or depth goes away
//   on a small stack. The reader and every walk over nested values stop
//   with the interpreter's stack error before the thread's stack runs low.
//   Errors are thrown as LispError (the text after "; erreur : ").
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cad::lisp {

struct Cell;
using V = std::shared_ptr<Cell>;
using Subr = V (*)(V args);
enum class T { Int, Real, Str, Sym, Cons, EName, PickSet, File, Builtin, Usubr, Ext };
using BuiltinTable = std::vector<std::pair<const char16_t*, Subr>>;
// Built-ins defined beside the services they reach (ObjectDataLisp.cpp).
const BuiltinTable& objectDataBuiltins();

struct Cell {
    T t;
    int32_t i = 0;
    double r = 0;
    std::u16string s;  // strings, symbol and external function names
    V car, cdr;        // lists; Usubr: params and body
    V val;             // symbols: the value
    int64_t name[2] = {0, 0};
    Subr fn = nullptr;
    std::FILE* file = nullptr;

    explicit Cell(T type) : t(type) {}
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
};

struct LispError {
    std::u16string message;
};
struct LispCancel {};

[[noreturn]] void err(std::u16string message);
// "type d'argument incorrect : <predicate> : <value>".
[[noreturn]] void badArg(const char* predicate, const V& v);

V mk(T t);
V Int(int32_t i);
V Real(double r);
V Str(std::u16string s);
V cons(V a, V b);

// Upper case of symbol names (ASCII and Windows-1252 letters).
std::u16string upper(std::u16string_view s);
// Every symbol, by upper-case name.
std::map<std::u16string, V>& symbols();
V sym(std::u16string_view name);
const V& tSym();
inline V boolV(bool b) { return b ? tSym() : nullptr; }

// Throws the stack error when the calling thread's stack runs low; every
// recursive walk calls it once a level.
void checkStack();

bool isList(const V& v);
bool isNum(const V& v);
V car(const V& v);
V cdr(const V& v);
double num(const V& v);
int32_t integer(const V& v);
const std::u16string& str(const V& v);
size_t length(V v);

struct ListBuilder {
    V head;
    V* tail = &head;
    void add(V x)
    {
        *tail = cons(std::move(x), nullptr);
        tail = &(*tail)->cdr;
    }
};

std::u16string realText16(double r);
// The printed form: quoted strings for prin1, raw for princ.
std::u16string show(const V& v, bool quoted = true);

// Reads expressions one at a time from a text.
struct Reader {
    std::u16string_view t;
    size_t p = 0;

    bool atEnd();
    V read();

private:
    void skip();
    V readList();
    V atom();
};

}  // namespace cad::lisp
