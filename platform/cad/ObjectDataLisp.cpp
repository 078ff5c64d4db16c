// The ade_od* functions of LISP over the drawing's object data.
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/Internal.h"
#include "platform/cad/LispCore.h"
#include "platform/cad/ObjectData.h"

namespace cad::lisp {
namespace {

// Exposes object data to LISP as builtins that take an argument list and answer a value, t or nil.
// Arguments are picked by position, turned into ids, texts, an OdValue or an OdTable and passed to
// the od functions, whose results are turned back into lists and atoms. Definitions travel both
// ways as association lists: readTable takes them in, and tableV builds them with keys that
// readTable accepts. Calls that name a table alone work on the working database, while calls on an
// entity use the database of that entity.
V arg(V a, int k)
{
    for (; k > 0; --k) a = cdr(a);
    return car(a);
}

ObjectId entityArg(const V& v)
{
    if (!v || v->t != T::EName) badArg("lentityp", v);
    ObjectId id;
    getObjectId(id, v->name);
    return id;
}

// A pair's key ("" when the item is not a (text . value) pair).
std::u16string keyOf(const V& item)
{
    return item && item->t == T::Cons && item->car && item->car->t == T::Str ? item->car->s : std::u16string();
}

// A LISP value as an object data value; a text reads as a number where the
// column wants one only when asked (defaults of definitions).
bool valueOf(const V& v, OdType type, bool textNumbers, OdValue& out)
{
    // The fresh value is of type Character, which the plain text branch relies on when it sets
    // nothing but the text.
    out = OdValue();
    if (!v) return false;
    // Numbers keep their own type whatever the column wants; convert fits them later, in
    // odDefineTable or odSetField.
    if (v->t == T::Int) { out.type = OdType::Integer; out.i = v->i; }
    else if (v->t == T::Real) { out.type = OdType::Real; out.r = v->r; }
    else if (v->t == T::Str && textNumbers && (type == OdType::Integer || type == OdType::Real)) {
        const std::string t = narrow(v->s);
        char* end = nullptr;
        const double d = std::strtod(t.c_str(), &end);
        // The whole text must be a number: for "12mm" strtod stops at the m, so end is not at the
        // terminator and the text is refused.
        if (t.empty() || *end) return false;
        // Real even for an Integer column. "5" becomes 5.0, which convert later turns into 5,
        // while "2.5" passes here and is refused there.
        out.type = OdType::Real;
        out.r = d;
    } else if (v->t == T::Str) { out.s = v->s; }
    else if (v->t == T::Cons) {
        size_t n = 0;
        // Counts and checks in one pass. The fourth item of a longer list meets n at 3 and fails,
        // and a dotted tail as in (1 . 2) fails because it is not a cell.
        for (V x = v; x; x = cdr(x), ++n)
            if (n > 2 || x->t != T::Cons || !isNum(x->car)) return false;
        if (n < 2) return false;
        out.type = OdType::Point;
        // Two numbers make a point with z at 0, so (1 2) is taken as (1, 2, 0).
        out.p = {num(arg(v, 0)), num(arg(v, 1)), n == 3 ? num(arg(v, 2)) : 0.0};
    } else {
        return false;
    }
    return true;
}

V valueV(const OdValue& v)
{
    switch (v.type) {
    case OdType::Integer: return Int(v.i);
    case OdType::Real: return Real(v.r);
    case OdType::Point: {
        ListBuilder b;
        b.add(Real(v.p.x));
        b.add(Real(v.p.y));
        b.add(Real(v.p.z));
        return b.head;
    }
    default: return Str(v.s);
    }
}

V names(const std::vector<std::u16string>& list)
{
    ListBuilder b;
    for (const auto& n : list) b.add(Str(n));
    return b.head;
}

// The kind of failure is lost here: any status other than eOk becomes nil.
V statusV(ErrorStatus es) { return es == eOk ? tSym() : V(); }

// (("tablename" . name) ("tabledesc" . text) ("columns" column ...)), each
// column (("colname" . name) ("coldesc" . text) ("coltype" . type)
// ("defaultval" . value)); the keys of ade_odtabledefn's answer are taken
// too, so a definition read can define another table.
bool readTable(const V& defn, OdTable& t)
{
    if (!isList(defn)) return false;
    for (V x = defn; x; x = cdr(x)) {
        const V item = car(x);
        // Folded to upper case so that keys match in any case. An item that is not a pair with a
        // text key gives "" and falls to the last branch, which rejects the whole definition.
        const std::u16string key = upper(keyOf(item));
        if (key == u"TABLENAME" && item->cdr && item->cdr->t == T::Str) t.name = item->cdr->s;
        else if ((key == u"TABLEDESC" || key == u"DESCRIPTION") && item->cdr && item->cdr->t == T::Str)
            t.description = item->cdr->s;
        else if (key == u"COLUMNS") {
            // The columns follow the key in the same list, so the cdr of the item is already the
            // list of columns.
            for (V c = item->cdr; c; c = cdr(c)) {
                OdColumn col;
                V def;
                bool typed = false;
                if (!isList(car(c))) return false;
                for (V y = car(c); y; y = cdr(y)) {
                    const V p = car(y);
                    const std::u16string k = upper(keyOf(p));
                    if (k.empty()) return false;
                    const bool text = p->cdr && p->cdr->t == T::Str;
                    if (k == u"COLNAME" && text) col.name = p->cdr->s;
                    else if ((k == u"COLDESC" || k == u"DESCRIPTION") && text) col.description = p->cdr->s;
                    else if ((k == u"COLTYPE" || k == u"TYPE") && text) typed = odTypeFromName(p->cdr->s, col.type);
                    else if (k == u"DEFAULTVAL") def = p->cdr;
                    else return false;
                }
                // Reached with typed false when the type is missing or its name is unknown; there
                // is no default type for a column.
                if (!typed) return false;
                // Set ahead of the default so that a column without one holds a zero or empty
                // value of its own type, which convert accepts.
                col.defaultValue.type = col.type;
                // An empty text is no default for a number.
                const bool none = !def || (def->t == T::Str && def->s.empty() && col.type != OdType::Character);
                if (!none && !valueOf(def, col.type, true, col.defaultValue)) return false;
                t.columns.push_back(col);
            }
        } else {
            return false;
        }
    }
    return true;
}

V tableV(const OdTable& t)
{
    // A list as value joins the pair: a point default comes out as ("DefaultVal" 1.0 2.0 3.0), and
    // readTable gets the point back as the cdr.
    auto pair = [](const char16_t* k, V v) { return cons(Str(k), std::move(v)); };
    ListBuilder cols;
    for (const OdColumn& c : t.columns) {
        ListBuilder b;
        b.add(pair(u"ColName", Str(c.name)));
        b.add(pair(u"Description", Str(c.description)));
        b.add(pair(u"ColType", Str(odTypeName(c.type))));
        b.add(pair(u"DefaultVal", valueV(c.defaultValue)));
        cols.add(b.head);
    }
    ListBuilder b;
    b.add(pair(u"TableName", Str(t.name)));
    b.add(pair(u"Description", Str(t.description)));
    b.add(pair(u"Columns", cols.head));
    return b.head;
}

Database* db() { return workingDatabase(); }

const std::u16string& text(const V& v) { return str(v); }

}  // namespace

const BuiltinTable& objectDataBuiltins()
{
    // Built once, on the first call; later calls return the same table.
    static const BuiltinTable kTable = {
        {u"ADE_ODDEFINETAB", [](V a) -> V {
             OdTable t;
             return readTable(arg(a, 0), t) ? statusV(odDefineTable(db(), t)) : V();
         }},
        {u"ADE_ODTABLEDEFN", [](V a) -> V {
             OdTable t;
             return odGetTable(db(), text(arg(a, 0)), t) == eOk ? tableV(t) : V();
         }},
        {u"ADE_ODTABLELIST", [](V) -> V { return names(odTableNames(db())); }},
        {u"ADE_ODDELETETAB", [](V a) -> V { return statusV(odDeleteTable(db(), text(arg(a, 0)))); }},
        {u"ADE_ODGETTABLES", [](V a) -> V { return names(odTablesOf(entityArg(arg(a, 0)))); }},
        {u"ADE_ODRECORDQTY", [](V a) -> V {
             const ObjectId e = entityArg(arg(a, 0));
             OdTable t;
             // The table is looked up first so that an unknown one answers nil, while a known
             // table without records on the entity answers 0. The id is tested before its database
             // is used.
             if (!e || odGetTable(e.database(), text(arg(a, 1)), t) != eOk) return V();
             return Int(odRecordCount(e, text(arg(a, 1))));
         }},
        {u"ADE_ODADDRECORD", [](V a) -> V { return statusV(odAddRecord(entityArg(arg(a, 0)), text(arg(a, 1)))); }},
        {u"ADE_ODGETFIELD", [](V a) -> V {
             OdValue v;
             const ErrorStatus es =
                 odGetField(entityArg(arg(a, 0)), text(arg(a, 1)), text(arg(a, 2)), integer(arg(a, 3)), v);
             return es == eOk ? valueV(v) : V();
         }},
        {u"ADE_ODSETFIELD", [](V a) -> V {
             OdValue v;
             // Texts are not read as numbers here, so "5" for an Integer column stays a text and
             // odSetField refuses it. A value that valueOf cannot take answers nil before the
             // entity is looked at.
             if (!valueOf(arg(a, 4), OdType::Character, false, v)) return V();
             return statusV(odSetField(entityArg(arg(a, 0)), text(arg(a, 1)), text(arg(a, 2)), integer(arg(a, 3)), v));
         }},
        {u"ADE_ODDELRECORD", [](V a) -> V {
             return statusV(odDeleteRecord(entityArg(arg(a, 0)), text(arg(a, 1)), integer(arg(a, 2))));
         }},
    };
    return kTable;
}

}  // namespace cad::lisp
