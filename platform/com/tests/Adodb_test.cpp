// The database layer's objects as "ADODB.Connection" and "ADODB.Recordset".
#include <gtest/gtest.h>

#include "platform/com/Adodb.h"
#include "platform/com/Classes.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

using namespace com;

TEST(Adodb, ConnectionAndRecordsetScriptedByName)
{
    db::createDatabase("C:\\base.mdb");
    Ptr<Dispatch> cn = create("ADODB.Connection");
    put(cn.get(), u"ConnectionString", Variant::text("Data Source=C:\\base.mdb"));
    call(cn.get(), u"Open");
    EXPECT_EQ(get(cn.get(), u"State").whole(), 1);
    call(cn.get(), u"Execute", {Variant::text("CREATE TABLE T (NOM TEXT(20), N LONG, X DOUBLE)")});
    Variant affected;
    call(cn.get(), u"Execute",
         {Variant::text("INSERT INTO T VALUES ('Noël', 1, 2.5)"), Variant::byRef(&affected)});
    EXPECT_EQ(affected.whole(), 1);

    Ptr<Dispatch> rs = create("ADODB.Recordset");
    put(rs.get(), u"CursorLocation", Variant(3));
    call(rs.get(), u"Open", {Variant::text("T"), Variant(cn.get()), Variant(3), Variant(3), Variant(2)});
    call(rs.get(), u"AddNew", {Variant::text("NOM"), Variant::text("Éric")});
    call(rs.get(), u"MoveFirst");
    EXPECT_EQ(get(rs.get(), u"RecordCount").whole(), 2);
    Variant fields = get(rs.get(), u"Fields");
    EXPECT_EQ(get(fields.object(), u"Count").whole(), 3);
    Variant field = call(fields.object(), u"Item", {Variant::text("nom")});
    EXPECT_EQ(get(field.object(), u"Value").narrow(), "Noël");
    EXPECT_EQ(get(rs.get(), u"Collect", {Variant(2)}).real(), 2.5);
    // The default member: rs(1) is the field.
    std::vector<Variant> args{Variant(1)};
    Variant viaDefault;
    EXPECT_EQ(rs->invoke(DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &viaDefault), S_OK);
    EXPECT_EQ(get(viaDefault.object(), u"Value").vt(), VT_I4);
    call(rs.get(), u"MoveNext");
    EXPECT_EQ(get(get(rs.get(), u"Fields", {Variant::text("NOM")}).object(), u"Value").narrow(), "Éric");
    EXPECT_EQ(get(get(rs.get(), u"Fields", {Variant::text("N")}).object(), u"Value").vt(), VT_NULL);
    call(rs.get(), u"MoveNext");
    EXPECT_TRUE(get(rs.get(), u"EOF").whole());

    db::Connection back;
    EXPECT_TRUE(connectionOf(cn.get(), back));
    EXPECT_EQ(back.dataSource(), "C:\\base.mdb");
    EXPECT_FALSE(connectionOf(rs.get(), back));

    try {
        call(cn.get(), u"Execute", {Variant::text("SELEC n'importe quoi")});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), static_cast<HResult>(db::kErrSyntax)) << e.text();
        EXPECT_EQ(e.interfaceId(), "{00001550-0000-0010-8000-00AA006D2EA4}");
    }
    try {
        get(fields.object(), u"Item", {Variant::text("ABSENT")});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), static_cast<HResult>(db::kErrItemNotFound));
    }
}
