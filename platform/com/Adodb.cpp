#include "platform/com/Adodb.h"

#include "platform/com/Classes.h"
#include "platform/db/Error.h"

namespace com {

namespace {

constexpr const char* kConnectionIid = "{00001550-0000-0010-8000-00AA006D2EA4}";
constexpr const char* kRecordsetIid = "{00001556-0000-0010-8000-00AA006D2EA4}";

class AdoField : public Object {
public:
    AdoField(db::Recordset rs, int index) : Object(u"Field"), rs_(std::move(rs)), index_(index)
    {
        property(u"Value", DISPID_VALUE, [this](Call&) { return value(); },
                 [this](Call&, const Variant& v) { field().setValue(toValue(v)); });
        property(u"Name", 1, [this](Call&) { return Variant::text(field().name()); });
        property(u"Type", 2, [this](Call&) { return Variant(static_cast<int>(field().type())); });
        property(u"DefinedSize", 3, [this](Call&) { return Variant(static_cast<int>(field().definedSize())); });
        property(u"OriginalValue", 4,
                 [this](Call&) { return fromValue(field().originalValue(), field().type()); });
        property(u"Attributes", 5, [this](Call&) { return Variant(static_cast<int>(field().attributes())); });
    }

private:
    db::Field field() const { return rs_.field(index_); }
    Variant value() const
    {
        const db::Field f = field();
        return fromValue(f.value(), f.type());
    }
    db::Recordset rs_;
    int index_;
};

// A field by position or name.
int fieldIndex(const db::Recordset& rs, const Variant& which)
{
    const Variant& v = which.deref();
    if (v.vt() == VT_BSTR) {
        const int i = rs.fieldIndex(v.narrow());
        if (i < 0) throw db::Error(db::kErrItemNotFound, "Élément introuvable dans la collection correspondant au nom ou à la référence ordinale demandé.");
        return i;
    }
    std::int32_t i = 0;
    if (failed(toInt32(v, i))) throw Error(DISP_E_TYPEMISMATCH);
    if (i < 0 || i >= rs.fieldCount())
        throw db::Error(db::kErrItemNotFound, "Élément introuvable dans la collection correspondant au nom ou à la référence ordinale demandé.");
    return i;
}

Variant fieldObject(const db::Recordset& rs, const Variant& which)
{
    Ptr<Dispatch> f = Ptr<Dispatch>::adopt(new AdoField(rs, fieldIndex(rs, which)));
    return Variant(f.get());
}

class AdoFields : public Object {
public:
    explicit AdoFields(db::Recordset rs) : Object(u"Fields"), rs_(std::move(rs))
    {
        method(u"Item", DISPID_VALUE, 1, 0, [this](Call& c) { return fieldObject(rs_, c.arg(0)); });
        property(u"Count", 1, [this](Call&) { return Variant(rs_.fieldCount()); });
    }

private:
    db::Recordset rs_;
};

// Fields and values of AddNew and Update: one of each, or two arrays.
void setFields(db::Recordset& rs, const Variant& fields, const Variant& values)
{
    const Variant& f = fields.deref();
    const Variant& v = values.deref();
    if (f.isMissing() || f.isEmpty()) return;
    if ((f.vt() & VT_ARRAY) && (v.vt() & VT_ARRAY)) {
        const std::size_t n = f.array()->size();
        if (v.array()->size() != n) throw Error(E_INVALIDARG);
        for (std::size_t i = 0; i < n; ++i) {
            Variant name, value;
            f.array()->get(i, name);
            v.array()->get(i, value);
            rs.field(fieldIndex(rs, name)).setValue(toValue(value));
        }
        return;
    }
    rs.field(fieldIndex(rs, f)).setValue(toValue(v));
}

class AdoConnection;

class AdoRecordset : public Object {
public:
    explicit AdoRecordset(db::Recordset rs = {}) : Object(u"Recordset", kRecordsetIid), rs_(std::move(rs))
    {
        property(u"Fields", DISPID_VALUE, [this](Call& c) {
            if (c.given(0)) return fieldObject(rs_, c.arg(0));
            Ptr<Dispatch> f = Ptr<Dispatch>::adopt(new AdoFields(rs_));
            return Variant(f.get());
        }, {}, 1, 1);
        method(u"Open", 1, 5, 5, [this](Call& c) { open(c); return Variant(); });
        method(u"Close", 2, 0, 0, [this](Call&) { rs_.close(); return Variant(); });
        method(u"MoveFirst", 3, 0, 0, [this](Call&) { rs_.moveFirst(); return Variant(); });
        method(u"MoveNext", 4, 0, 0, [this](Call&) { rs_.moveNext(); return Variant(); });
        method(u"MovePrevious", 5, 0, 0, [this](Call&) { rs_.movePrevious(); return Variant(); });
        method(u"MoveLast", 6, 0, 0, [this](Call&) { rs_.moveLast(); return Variant(); });
        method(u"Move", 7, 2, 1, [this](Call& c) {
            if (c.given(1)) rs_.move(c.int32(0), static_cast<db::BookmarkKind>(c.int32(1)));
            else rs_.move(c.int32(0));
            return Variant();
        });
        property(u"EOF", 8, [this](Call&) { return Variant(rs_.eof()); });
        property(u"BOF", 9, [this](Call&) { return Variant(rs_.bof()); });
        property(u"RecordCount", 10, [this](Call&) { return Variant(static_cast<int>(rs_.recordCount())); });
        method(u"AddNew", 11, 2, 2, [this](Call& c) {
            rs_.addNew();
            if (c.given(0)) {
                setFields(rs_, c.arg(0), c.arg(1));
                rs_.update();
            }
            return Variant();
        });
        method(u"Update", 12, 2, 2, [this](Call& c) {
            setFields(rs_, c.arg(0), c.arg(1));
            rs_.update();
            return Variant();
        });
        method(u"CancelUpdate", 13, 0, 0, [this](Call&) { rs_.cancelUpdate(); return Variant(); });
        method(u"Delete", 14, 1, 1, [this](Call& c) {
            rs_.remove(static_cast<db::Affect>(c.int32(0, db::adAffectCurrent)));
            return Variant();
        });
        method(u"Find", 15, 4, 3, [this](Call& c) {
            const auto dir = static_cast<db::SearchDirection>(c.int32(2, db::adSearchForward));
            if (c.given(3)) rs_.find(c.text(0), c.int32(1), dir, db::Bookmark{c.real(3)});
            else rs_.find(c.text(0), c.int32(1), dir);
            return Variant();
        });
        property(u"Sort", 16, [this](Call&) { return Variant::text(rs_.sort()); },
                 [this](Call&, const Variant& v) { rs_.setSort(text(v)); });
        property(u"Filter", 17, [this](Call&) { return Variant::text(rs_.filter()); },
                 [this](Call&, const Variant& v) {
                     const Variant& d = v.deref();
                     if (d.vt() == VT_BSTR) rs_.setFilter(d.narrow());
                     else rs_.setFilter(static_cast<db::FilterGroup>(int32(d)));
                 });
        property(u"Bookmark", 18, [this](Call&) { return Variant(rs_.bookmark().value); },
                 [this](Call&, const Variant& v) {
                     double d = 0;
                     if (failed(toDouble(v, d))) throw Error(DISP_E_TYPEMISMATCH);
                     rs_.setBookmark(db::Bookmark{d});
                 });
        property(u"AbsolutePosition", 19, [this](Call&) { return Variant(static_cast<int>(rs_.absolutePosition())); },
                 [this](Call&, const Variant& v) { rs_.setAbsolutePosition(int32(v)); });
        property(u"State", 20, [this](Call&) { return Variant(rs_.state()); });
        property(u"CursorLocation", 21, [this](Call&) { return Variant(static_cast<int>(rs_.cursorLocation())); },
                 [this](Call&, const Variant& v) { rs_.setCursorLocation(static_cast<db::CursorLocation>(int32(v))); });
        property(u"CursorType", 22, [this](Call&) { return Variant(static_cast<int>(rs_.cursorType())); },
                 [this](Call&, const Variant& v) { cursor_ = static_cast<db::CursorType>(int32(v)); });
        property(u"LockType", 23, [this](Call&) { return Variant(static_cast<int>(rs_.lockType())); },
                 [this](Call&, const Variant& v) { lock_ = static_cast<db::LockType>(int32(v)); });
        property(u"Source", 24, [this](Call&) { return Variant::text(rs_.source()); },
                 [this](Call&, const Variant& v) { source_ = text(v); });
        property(u"ActiveConnection", 25, [this](Call&) {
            Ptr<Dispatch> c = wrapConnection(rs_.state() ? rs_.activeConnection() : connection_);
            return Variant(c.get());
        }, [this](Call&, const Variant& v) { connection_ = connectionFrom(v); });
        method(u"Clone", 26, 1, 1, [this](Call& c) {
            Ptr<Dispatch> r = wrapRecordset(rs_.clone(static_cast<db::LockType>(c.int32(0, db::adLockUnspecified))));
            return Variant(r.get());
        });
        method(u"Requery", 27, 1, 1, [this](Call&) { rs_.requery(); return Variant(); });
        property(u"Collect", 28, [this](Call& c) {
            const db::Field f = rs_.field(fieldIndex(rs_, c.arg(0)));
            return fromValue(f.value(), f.type());
        }, [this](Call& c, const Variant& v) { rs_.field(fieldIndex(rs_, c.arg(0))).setValue(toValue(v)); }, 1);
    }

    db::Recordset rs_;

private:
    static std::string text(const Variant& v)
    {
        std::string s;
        if (failed(toText(v, s))) throw Error(DISP_E_TYPEMISMATCH);
        return s;
    }
    static std::int32_t int32(const Variant& v)
    {
        std::int32_t i = 0;
        if (failed(toInt32(v, i))) throw Error(DISP_E_TYPEMISMATCH);
        return i;
    }
    static db::Connection connectionFrom(const Variant& v)
    {
        const Variant& d = v.deref();
        db::Connection c;
        if (d.vt() == VT_DISPATCH && connectionOf(d.object(), c)) return c;
        if (d.vt() == VT_BSTR) {
            c.open(d.narrow());
            return c;
        }
        throw Error(E_INVALIDARG);
    }
    void open(Call& c)
    {
        const std::string source = c.given(0) ? c.text(0) : source_;
        const db::Connection conn = c.given(1) ? connectionFrom(c.arg(1)) : connection_;
        rs_.open(source, conn, static_cast<db::CursorType>(c.int32(2, cursor_)),
                 static_cast<db::LockType>(c.int32(3, lock_)), c.int32(4, db::adCmdUnspecified));
    }
    db::Connection connection_;
    std::string source_;
    db::CursorType cursor_ = db::adOpenForwardOnly;
    db::LockType lock_ = db::adLockReadOnly;
};

class AdoConnection : public Object {
public:
    explicit AdoConnection(db::Connection conn = {}) : Object(u"Connection", kConnectionIid), c_(std::move(conn))
    {
        property(u"ConnectionString", DISPID_VALUE, [this](Call&) { return Variant::text(c_.connectionString()); },
                 [this](Call&, const Variant& v) {
                     std::string s;
                     if (failed(toText(v, s))) throw Error(DISP_E_TYPEMISMATCH);
                     c_.setConnectionString(s);
                 });
        method(u"Open", 1, 4, 4, [this](Call& c) {
            c_.open(c.text(0));
            return Variant();
        });
        method(u"Close", 2, 0, 0, [this](Call&) { c_.close(); return Variant(); });
        method(u"Execute", 3, 3, 2, [this](Call& c) {
            long affected = 0;
            db::Recordset rs = c_.execute(c.text(0), &affected, c.int32(2, db::adCmdText));
            c.setOut(1, Variant(static_cast<int>(affected)));
            Ptr<Dispatch> r = wrapRecordset(rs);
            return Variant(r.get());
        });
        method(u"BeginTrans", 4, 0, 0, [this](Call&) { return Variant(static_cast<int>(c_.beginTrans())); });
        method(u"CommitTrans", 5, 0, 0, [this](Call&) { c_.commitTrans(); return Variant(); });
        method(u"RollbackTrans", 6, 0, 0, [this](Call&) { c_.rollbackTrans(); return Variant(); });
        property(u"State", 7, [this](Call&) { return Variant(c_.state()); });
        property(u"CursorLocation", 8, [this](Call&) { return Variant(static_cast<int>(c_.cursorLocation())); },
                 [this](Call& c, const Variant& v) {
                     (void)c;
                     std::int32_t i = 0;
                     if (failed(toInt32(v, i))) throw Error(DISP_E_TYPEMISMATCH);
                     c_.setCursorLocation(static_cast<db::CursorLocation>(i));
                 });
        property(u"Mode", 9, [this](Call&) { return Variant(c_.mode()); }, [this](Call&, const Variant& v) {
            std::int32_t i = 0;
            if (failed(toInt32(v, i))) throw Error(DISP_E_TYPEMISMATCH);
            c_.setMode(i);
        });
        property(u"ConnectionTimeout", 10, [this](Call&) { return Variant(c_.connectionTimeout()); },
                 [this](Call&, const Variant& v) {
                     std::int32_t i = 0;
                     if (failed(toInt32(v, i))) throw Error(DISP_E_TYPEMISMATCH);
                     c_.setConnectionTimeout(i);
                 });
    }

    db::Connection c_;
};

}  // namespace

Ptr<Dispatch> wrapConnection(const db::Connection& connection)
{
    return Ptr<Dispatch>::adopt(new AdoConnection(connection));
}

Ptr<Dispatch> wrapRecordset(const db::Recordset& recordset)
{
    return Ptr<Dispatch>::adopt(new AdoRecordset(recordset));
}

bool connectionOf(Dispatch* object, db::Connection& out)
{
    if (auto* c = dynamic_cast<AdoConnection*>(object)) {
        out = c->c_;
        return true;
    }
    return false;
}

bool recordsetOf(Dispatch* object, db::Recordset& out)
{
    if (auto* r = dynamic_cast<AdoRecordset*>(object)) {
        out = r->rs_;
        return true;
    }
    return false;
}

void registerAdodbClasses()
{
    registerClass({"{00000514-0000-0010-8000-00AA006D2EA4}", "ADODB.Connection.6.0", "ADODB.Connection",
                   "ADODB.Connection", "Apartment", "", [] { return wrapConnection(db::Connection()); }});
    registerClass({"{00000535-0000-0010-8000-00AA006D2EA4}", "ADODB.Recordset.6.0", "ADODB.Recordset",
                   "ADODB.Recordset", "Apartment", "", [] { return wrapRecordset(db::Recordset()); }});
}

}  // namespace com
