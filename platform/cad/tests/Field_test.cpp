// Fields in texts: codes, evaluation, their round trip through DXF (read by
// ezdxf, and by the host again); what erased entities leave in a saved
// file; what copies of entities carry (fields, object data, links).
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Field.h"
#include "platform/cad/LinkTemplates.h"
#include "platform/cad/ObjectData.h"
#include "platform/cad/tests/ConsoleRun.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/files.h"

using namespace cad;
using cadtest::append;

namespace {

// Turns UTF-8 into UTF-16 one character at a time. Input must be whole sequences of one or two
// bytes, so nothing above U+07FF: the second byte is read without a check that it is there.
std::u16string u(std::string_view s)
{
    std::u16string r;
    for (size_t k = 0; k < s.size();) {
        // Without the unsigned cast, a platform whose char is signed would see bytes from 0x80 up
        // as negative and take them for ASCII.
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (c < 0x80) {
            r.push_back(c);
            ++k;
        } else {  // two-byte UTF-8 is enough here
            // Five bits of the lead byte and six of the next make the character: C2 B2 gives 2 <<
            // 6 = 0x80, or 0x32, which is 0xB2, the superscript two.
            r.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[k + 1]) & 0x3F)));
            k += 2;
        }
    }
    return r;
}

// The inverse of u() over the same range, up to U+07FF. Texts and codes pass through it to be
// compared with narrow literals and printed in failure messages.
std::string n8(std::u16string_view s)
{
    std::string r;
    for (char16_t c : s) {
        if (c < 0x80) r.push_back(static_cast<char>(c));
        else {
            r.push_back(static_cast<char>(0xC0 | (c >> 6)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return r;
}

// The decimal form of the first half of the entity name, which is what an _ObjId code carries. It
// has to be asked for again for each database, since an object read back from a file is another
// object with another name.
std::u16string nameOf(ObjectId id)
{
    AdsName n = {0, 0};
    getAdsName(n, id);
    return u(std::to_string(n[0]));
}

// Builds the code of a property field. For an object named 123, "Area" and "%pr1" it gives
// %<\AcObjProp Object(%<\_ObjId 123>%).Area \f "%pr1">%; with an empty format the \f part is left
// out altogether.
std::u16string objProp(ObjectId id, std::string_view prop, std::u16string_view fmt = {})
{
    std::u16string c = u"%<\\AcObjProp Object(%<\\_ObjId " + nameOf(id) + u">%)." + u(prop);
    if (!fmt.empty()) c += u" \\f \"" + std::u16string(fmt) + u"\"";
    return c + u">%";
}

// Reads the text as the entity now holds it, without evaluating its fields, so a test can see a
// value that is out of date. An object that is neither kind of text gives "?", which matches none
// of the expected texts.
std::u16string textOf(ObjectId id)
{
    const Object* o = nullptr;
    ObjectPtr<Entity> e(id, OpenMode::Read);
    o = e.get();
    if (auto* t = objectCast<Text>(o)) return t->textString();
    if (auto* m = objectCast<MText>(o)) return m->contents();
    return u"?";
}

// A closed 10 x 20 rectangle (area 200, length 60) on layer PARCELLES.
ObjectId rectangle(Database* db)
{
    auto* p = new LwPolyline();
    p->addVertexAt(0, 0, 0);
    p->addVertexAt(1, 10, 0);
    p->addVertexAt(2, 10, 20);
    p->addVertexAt(3, 0, 20);
    // Closing adds the fourth side: the length is 10 + 20 + 10 + 20 = 60, where the open polyline
    // would give 40.
    p->setClosed(true);
    const ObjectId id = append(db, p);
    ObjectPtr<Entity> e(id, OpenMode::Write);
    // The name is in capitals so that the case formats show: %tc2 makes it parcelles and %tc3
    // Parcelles.
    e->setLayer(u"PARCELLES", true);
    return id;
}

// The text is appended empty; callers give it its contents through setTextWithFields, which needs
// the id of an entity already in a drawing.
ObjectId text(Database* db, const Point3& at)
{
    auto* t = new Text();
    t->setPosition(at);
    t->setHeight(1);
    return append(db, t);
}

ObjectId mtext(Database* db)
{
    auto* t = new MText();
    t->setLocation({0, -5, 0});
    return append(db, t);
}

// A block "LOT" with an attribute definition NUM, and a reference with its
// attribute; the attribute's id.
ObjectId attribute(Database* db, ObjectId* definition = nullptr)
{
    auto* b = new BlockTableRecord();
    b->setName(u"LOT");
    ObjectId blockId;
    {
        // The block has to be in the table before anything is appended to it, as blockId is only
        // set by add. The inner scope closes the table again before the definition goes in.
        ObjectPtr<BlockTable> bt(db->blockTableId(), OpenMode::Write);
        bt->add(blockId, b);
    }
    auto* def = new AttributeDefinition();
    def->setTag(u"NUM");
    def->setHeight(1);
    // Passing blockId puts the definition inside the block; the reference below is appended
    // without one, as the other entities of these tests are.
    const ObjectId defId = append(db, def, blockId);
    if (definition) *definition = defId;
    auto* ref = new BlockReference({50, 50, 0}, blockId);
    const ObjectId refId = append(db, ref);
    ObjectPtr<BlockReference> r(refId, OpenMode::Write);
    // The attribute is made by hand with the definition's tag. Nothing is copied from the
    // definition, so a field set on one does not show on the other.
    auto* a = new Attribute();
    a->setTag(u"NUM");
    a->setHeight(1);
    a->setPosition({50, 50, 0});
    ObjectId id;
    r->appendAttribute(id, a);
    return id;
}

// A record of the object data table "Parcelle" (one integer, Numero) and
// a link of the template "Cadastre" on an entity; both made when missing.
void withRecords(Database* db, ObjectId entity, int numero, std::u16string key)
{
    // Having any table at all is taken to mean that both the table and the template are there, so
    // the second call on a drawing only adds a record and a link. A failed ASSERT leaves this
    // function alone; the calling test goes on.
    if (odTableNames(db).empty()) {
        OdTable table;
        table.name = u"Parcelle";
        table.columns.push_back({u"Numero", u"", OdType::Integer, {OdType::Integer, 0, 0, u"", {}}});
        ASSERT_EQ(odDefineTable(db, table), eOk);
        LinkTemplate lt;
        lt.name = u"Cadastre";
        lt.table = u"PARCELLES";
        lt.keys.push_back({u"ID", 3, 4, 0});
        ASSERT_EQ(addLinkTemplate(db, lt), eOk);
    }
    // The record has to exist before its field is set. Index 0 is the record just added as long as
    // the entity had none of this table, so call this once per entity.
    ASSERT_EQ(odAddRecord(entity, u"Parcelle"), eOk);
    ASSERT_EQ(odSetField(entity, u"Parcelle", u"Numero", 0, {OdType::Integer, numero, 0, u"", {}}), eOk);
    ASSERT_EQ(addLink(entity, u"Cadastre", {std::move(key)}), eOk);
}

// Saves under the path the host uses and returns the path of the same file for the Python scripts
// and the console. The check is an EXPECT because ASSERT cannot be used in a function that returns
// a value, so the path comes back even when saving fails.
std::string saveIn(Database& db, const std::string& name)
{
    sys::createDirectories(cadtest::winPath(""));
    std::string msg;
    EXPECT_EQ(db.saveAs(cadtest::winPath(name), {}, &msg), eOk) << msg;
    return cadtest::hostPath(name);
}

// Runs a check script and fails the test when its status is not 0, with its output as the message.
// The output is returned in either case for the caller to search.
std::string python(const std::string& script, const std::vector<std::string>& args)
{
    int status = 0;
    std::string out = cadtest::python(script, args, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

}  // namespace

// One text entity takes all the codes in turn, so each case also shows that the fields of the case
// before are replaced. The later parts change the rectangle and rely on the last code set here.
TEST(CadField, CodesEvaluateIntoTheText)
{
    Database db;
    const ObjectId rect = rectangle(&db);
    auto* c = new Circle({100, 0, 0}, {0, 0, 1}, 2);
    const ObjectId circle = append(&db, c);
    const ObjectId t = text(&db, {0, 0, 0});

    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const std::string year = std::to_string(tm.tm_year + 1900);
    // The expected numbers come from the rectangle (area 200, length 60) and the circle of radius
    // 2: diameter 4, circumference 4 x pi = 12.5664. The %ct8 factor gives 200 x 0.0001 = 0.02,
    // shown with three decimals as 0.020, and %ds44 names the comma by its character code.
    struct Case {
        std::u16string code;
        std::string shown;  // UTF-8
    } cases[] = {
        {u"S = " + objProp(rect, "Area", u"%lu2%pr2%ps[,m\u00B2]"), "S = 200.00m\xC2\xB2"},
        {objProp(rect, "Length", u"%lu2%pr1%ds44"), "60,0"},
        {objProp(rect, "Area", u"%lu2%pr3%ct8[0.0001]") + u" ha", "0.020 ha"},
        {objProp(rect, "Layer", u"%tc2"), "parcelles"},
        {objProp(rect, "Layer", u"%tc3"), "Parcelles"},
        {objProp(circle, "Radius", u"%pr1") + u" / " + objProp(circle, "Diameter", u"%pr0") + u" / " +
             objProp(circle, "Circumference", u"%pr4"),
         "2.0 / 4 / 12.5664"},
        {objProp(rect, "Handle"), rect.handle().text()},
        // LUPREC (4) when the format gives no precision.
        {objProp(rect, "Area"), "200.0000"},
        {u"%<\\AcVar Date \\f \"yyyy\">%", year},
        {u"%<\\AcDiesel $(+,1,2)>%-%<\\AcDiesel $(upper,abc)>%", "3-ABC"},
        // Failures show ####: an unknown evaluator, a property the object
        // lacks.
        {u"a%<\\AcInconnu x>%b", "a####b"},
        {objProp(rect, "Radius"), "####"},
        {u"sans champ", "sans champ"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(n8(k.code));
        // Setting the codes evaluates them at once, so the text is checked with no update in
        // between.
        ASSERT_EQ(setTextWithFields(t, k.code), eOk);
        EXPECT_EQ(n8(textOf(t)), k.shown);
        std::u16string codes;
        if (k.code.find(u"%<") == std::u16string::npos) {
            // A text without fields has no field dictionary left.
            EXPECT_FALSE(fieldCodes(t, codes));
            EXPECT_FALSE(textField(t));
        } else {
            ASSERT_TRUE(fieldCodes(t, codes));
            // The codes are stored with indexes in place of nested fields and objects; reading
            // them back must put both in again and give the very string that was set.
            EXPECT_EQ(n8(codes), n8(k.code));
        }
    }

    // The stored form: the text field's code with indexes, a child per
    // field with its objects.
    ASSERT_EQ(setTextWithFields(t, u"A=" + objProp(rect, "Area", u"%pr1") + u" L=" + objProp(rect, "Length", u"%pr1")),
              eOk);
    {
        // The scope closes the field and its child before the rectangle is changed and the fields
        // are updated below.
        ObjectPtr<Field> f(textField(t), OpenMode::Read);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->evaluatorId(), u"_text");
        EXPECT_EQ(n8(f->storedCode()), "A=%<\\_FldIdx 0>% L=%<\\_FldIdx 1>%");
        ASSERT_EQ(f->children().size(), 2u);
        ObjectPtr<Field> c0(f->children()[0], OpenMode::Read);
        // In the child, the object's name is replaced by _ObjIdx 0, an index into the child's own
        // objectIds(), where the rectangle is found.
        EXPECT_EQ(n8(c0->storedCode()), "\\AcObjProp Object(%<\\_ObjIdx 0>%).Area \\f \"%pr1\"");
        ASSERT_EQ(c0->objectIds().size(), 1u);
        EXPECT_EQ(c0->objectIds()[0], rect);
        EXPECT_EQ(c0->value().type, 2);
        EXPECT_DOUBLE_EQ(c0->value().d, 200);
        EXPECT_EQ(c0->evaluationStatus(), Field::kSuccess);
    }
    EXPECT_EQ(n8(textOf(t)), "A=200.0 L=60.0");

    // The polyline grows: updating gives the new values; erased, ####.
    {
        // Moving the two right corners from x = 10 to x = 20 makes a 20 x 20 square: area 400,
        // length 80.
        ObjectPtr<LwPolyline> p(rect, OpenMode::Write);
        p->setPointAt(1, 20, 0);
        p->setPointAt(2, 20, 20);
    }
    // Changing an object does not touch the texts that show it; the old values stay until an
    // update is asked for.
    EXPECT_EQ(n8(textOf(t)), "A=200.0 L=60.0");
    // The count is of texts, not of fields: this one text has two child fields and counts once.
    EXPECT_EQ(updateAllFields(&db), 1);
    EXPECT_EQ(n8(textOf(t)), "A=400.0 L=80.0");
    {
        ObjectPtr<Entity> p(rect, OpenMode::Write);
        p->erase();
    }
    // A field that cannot be evaluated is no error of the update: it returns eOk, and the failure
    // shows in the text as #### and in the child's evaluation status.
    EXPECT_EQ(updateFields(t), eOk);
    EXPECT_EQ(n8(textOf(t)), "A=#### L=####");
    {
        ObjectPtr<Field> f(textField(t), OpenMode::Read);
        ObjectPtr<Field> c0(f->children()[0], OpenMode::Read);
        EXPECT_EQ(c0->evaluationStatus(), Field::kInvalidContext);
    }
}

// The Lisp below finds the entities by their order in the drawing: rectangle, text, block
// reference with its attribute, then the text with system variables, which entlast returns. Adding
// or moving an entity here shifts what entnext finds.
TEST(CadField, UpdateFieldCommand)
{
    std::string file;
    {
        Database db;
        const ObjectId rect = rectangle(&db);
        const ObjectId t = text(&db, {0, 0, 0});
        const ObjectId a = attribute(&db);
        ASSERT_EQ(setTextWithFields(t, u"Couche " + objProp(rect, "Layer", u"%tc1")), eOk);
        ASSERT_EQ(setTextWithFields(a, objProp(rect, "Layer", u"%tc2")), eOk);
        // System variables and the file name, read on the host.
        ASSERT_EQ(setTextWithFields(text(&db, {0, 5, 0}), u"%<\\AcVar luprec>%/%<\\AcVar Filename \\f \"%tc1\">%"), eOk);
        file = saveIn(db, "upd.dxf");
    }
    // The rectangle changes layer: the texts follow once updated (the
    // attribute through its block reference).
    cadtest::ConsoleRun r = cadtest::console(
        "(setq p (entnext) tx (entnext p) ref (entnext tx))\n"
        "(entmod (subst '(8 . \"0\") (assoc 8 (entget p)) (entget p)))\n"
        "(princ (list \"U0\" (cdr (assoc 1 (entget tx))) (cdr (assoc 1 (entget (entnext ref))))))\n"
        "(command \"_.UPDATEFIELD\" tx ref (entlast) \"\")\n"
        "(princ (list \"U1\" (cdr (assoc 1 (entget tx))) (cdr (assoc 1 (entget (entnext ref))))"
        " (cdr (assoc 1 (entget (entlast))))))\n",
        {"-i", file});
    ASSERT_EQ(r.status, 0) << r.out;
    // entmod has already moved the rectangle to layer 0, yet both texts still show the old layer,
    // as no update has run.
    EXPECT_NE(r.out.find("(U0 Couche PARCELLES parcelles)"), std::string::npos) << r.out;
    // The three are the two texts and the block reference, which stands for its attribute.
    EXPECT_NE(r.out.find("3 objet(s) "), std::string::npos) << r.out;
    // The last text joins LUPREC, 4, to the file name, put in capitals by %tc1.
    EXPECT_NE(r.out.find("(U1 Couche 0 0 4/UPD.DXF)"), std::string::npos) << r.out;
    // REGEN evaluates them when FIELDEVAL takes regenerations (16).
    r = cadtest::console("(setq p (entnext) tx (entnext p))\n"
                         "(entmod (subst '(8 . \"0\") (assoc 8 (entget p)) (entget p)))\n"
                         "(setvar \"FIELDEVAL\" 15)\n(command \"_.REGEN\")\n"
                         "(princ (list \"U2\" (cdr (assoc 1 (entget tx)))))\n"
                         "(setvar \"FIELDEVAL\" 16)\n(command \"_.REGEN\")\n"
                         "(princ (list \"U3\" (cdr (assoc 1 (entget tx)))))\n",
                         {"-i", file});
    ASSERT_EQ(r.status, 0) << r.out;
    // The second run loads the saved file again, so the rectangle starts on PARCELLES. FIELDEVAL
    // 15 is 1 + 2 + 4 + 8, every lower bit but not 16, so this REGEN must leave the text alone.
    EXPECT_NE(r.out.find("(U2 Couche PARCELLES)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(U3 Couche 0)"), std::string::npos) << r.out;
}

// The field is set on the definition after attribute() has made its own reference, so only the
// references INSERT makes can take it over.
TEST(CadField, InsertGivesAttributesTheFieldsOfTheirDefinitions)
{
    std::string file;
    {
        Database db;
        ObjectId def;
        attribute(&db, &def);
        ASSERT_EQ(setTextWithFields(def, u"N%<\\AcDiesel $(+,1,1)>%"), eOk);
        file = saveIn(db, "ins.dxf");
    }
    const std::string out = cadtest::hostPath("ins2.dxf");
    // With ATTREQ 0, INSERT asks for no values and uses the definition's default; with ATTREQ 1 it
    // asks, and "B7" is the answer.
    cadtest::ConsoleRun r = cadtest::console("(setvar \"ATTREQ\" 0)\n(command \"_.INSERT\" \"LOT\" '(10.0 10.0) 1 1 0)\n"
                                             "(setvar \"ATTREQ\" 1)\n(command \"_.INSERT\" \"LOT\" '(20.0 10.0) 1 1 0 \"B7\")\n",
                                             {"-i", file, "-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string seen = python("field_check.py", {out});
    // The reference made with the default value has the field; the one
    // given a value has its text only.
    EXPECT_NE(seen.find("ATTRIB N2\n  TEXT\n  FIELD _text code=N%<\\_FldIdx 0>% objects= value=90=4 1=N2\n"
                        "    FIELD AcDiesel code=\\AcDiesel $(+,1,1) objects= value=90=4 1=2\n"
                        "ATTRIB B7\n"),
              std::string::npos)
        << seen;
}

// The text starts with a working field showing 200. After each refused code, even one aimed at
// another entity, its text and codes must be as they were, so a code has to be checked in full
// before anything is written.
TEST(CadField, BadCodesChangeNothing)
{
    Database db;
    const ObjectId rect = rectangle(&db);
    const ObjectId t = text(&db, {0, 0, 0});
    ASSERT_EQ(setTextWithFields(t, u"x=" + objProp(rect, "Area", u"%pr0")), eOk);
    auto* line = new Line({0, 0, 0}, {1, 1, 0});
    const ObjectId l = append(&db, line);
    Database other;
    // This rectangle exists and has a name, but in the other drawing; a lookup that ignored which
    // drawing the text belongs to would find it.
    const ObjectId foreign = rectangle(&other);
    struct Case {
        ObjectId entity;
        std::u16string code;
        ErrorStatus status;
    } cases[] = {
        {t, u"x=%<\\AcVar Date", eInvalidInput},          // not closed
        {t, u"x=%<AcVar Date>%", eInvalidInput},          // no evaluator
        {t, u"x=%<\\_FldIdx 0>%", eInvalidInput},         // an internal code
        {t, u"%<\\AcObjProp Object(%<\\_ObjId 12345>%).Area>%", eKeyNotFound},
        {t, objProp(foreign, "Area"), eKeyNotFound},       // another drawing's object
        {l, u"%<\\AcVar Date>%", eInvalidInput},           // a line holds no text
        {ObjectId(), u"%<\\AcVar Date>%", eInvalidInput},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(n8(k.code));
        EXPECT_EQ(setTextWithFields(k.entity, k.code), k.status);
        EXPECT_EQ(n8(textOf(t)), "x=200");
        std::u16string codes;
        ASSERT_TRUE(fieldCodes(t, codes));
        EXPECT_EQ(codes, u"x=" + objProp(rect, "Area", u"%pr0"));
    }
    // The string is filled beforehand to show that a failed fieldCodes empties its output rather
    // than leaving the old contents.
    std::u16string codes = u"left";
    EXPECT_FALSE(fieldCodes(ObjectId(), codes));
    EXPECT_TRUE(codes.empty());
    EXPECT_FALSE(fieldCodes(l, codes));
    EXPECT_EQ(updateFields(l), eKeyNotFound);
}

// The entities are made in the order text, multiline text, attribute, and the checks on holders
// and got further down index them in that order.
TEST(CadField, DxfRoundTripReadByEzdxfAndTheHost)
{
    const std::string file = cadtest::hostPath("fields.dxf"), again = cadtest::hostPath("fields2.dxf"),
                      viaEzdxf = cadtest::hostPath("fields_ezdxf.dxf");
    std::u16string textCode, mtextCode, attCode;
    {
        Database db;
        const ObjectId rect = rectangle(&db);
        const ObjectId t = text(&db, {0, 0, 0});
        const ObjectId m = mtext(&db);
        const ObjectId a = attribute(&db);
        textCode = u"S=" + objProp(rect, "Area", u"%lu2%pr2") + u" m2";
        // The 300 x's take the text past the 250 characters that one DXF group of a multiline text
        // holds, so the writer has to split it and the reader to join it.
        mtextCode = u"L=" + objProp(rect, "Length", u"%pr1") + u"\\P" + objProp(rect, "Layer") + u" " +
                    std::u16string(300, u'x') + u"%<\\AcDiesel $(+,40,2)>%";
        attCode = u"%<\\AcDiesel $(*,6,7)>%";
        ASSERT_EQ(setTextWithFields(t, textCode), eOk);
        ASSERT_EQ(setTextWithFields(m, mtextCode), eOk);
        ASSERT_EQ(setTextWithFields(a, attCode), eOk);
        saveIn(db, "fields.dxf");
    }
    const std::string seen = python("field_check.py", {file, viaEzdxf});
    // Eight field objects are expected: each of the three texts has one _text field, with one
    // child for the text, three for the multiline text and one for the attribute, 3 + 5 = 8.
    const std::string expected[] = {
        "TEXT S=200.00 m2\n  TEXT\n  FIELD _text code=S=%<\\_FldIdx 0>% m2 objects= value=90=4 1=S=200.00 m2\n"
        "    FIELD AcObjProp code=\\AcObjProp Object(%<\\_ObjIdx 0>%).Area \\f \"%lu2%pr2\" objects=LWPOLYLINE "
        "value=90=2 140=200 301=%lu2%pr2\n",
        "MTEXT L=60.0\\PPARCELLES " + std::string(300, 'x') + "42\n  TEXT\n  FIELD _text code=L=%<\\_FldIdx 0>%\\P%<\\_FldIdx 1>% " +
            std::string(300, 'x') + "%<\\_FldIdx 2>% objects= value=90=4 1=",
        "    FIELD AcObjProp code=\\AcObjProp Object(%<\\_ObjIdx 0>%).Layer objects=LWPOLYLINE value=90=4 1=PARCELLES\n"
        "    FIELD AcDiesel code=\\AcDiesel $(+,40,2) objects= value=90=4 1=42\n",
        "ATTRIB 42\n  TEXT\n  FIELD _text code=%<\\_FldIdx 0>% objects= value=90=4 1=42\n"
        "    FIELD AcDiesel code=\\AcDiesel $(*,6,7) objects= value=90=4 1=42\n",
        "FIELD objects=8\n",
        "audit errors=0\n",
    };
    for (const std::string& e : expected) EXPECT_NE(seen.find(e), std::string::npos) << e << "\n" << seen;

    // The host reads its file and ezdxf's copy: the same codes, texts and
    // values; written again, the same file.
    for (const std::string& name : {std::string("fields.dxf"), std::string("fields_ezdxf.dxf")}) {
        SCOPED_TRACE(name);
        Database db(false);
        std::string msg;
        ASSERT_EQ(db.readDxf(cadtest::winPath(name), &msg), eOk) << msg;
        std::vector<ObjectId> holders;
        // Fields are found through their holders. The order in which the stubs are visited decides
        // which text got[0], got[1] and got[2] stand for.
        db.forEachStub([&](ObjectStub* s) {
            if (textField(ObjectId(s))) holders.emplace_back(s);
        });
        ASSERT_EQ(holders.size(), 3u);
        std::vector<std::string> got;
        ObjectId rect;
        for (ObjectId h : holders) {
            std::u16string codes;
            ASSERT_TRUE(fieldCodes(h, codes));
            got.push_back(n8(textOf(h)) + " <- " + n8(codes));
            ObjectPtr<Field> f(textField(h), OpenMode::Read);
            ObjectPtr<Field> c0(f->children()[0], OpenMode::Read);
            // The attribute's first child is an AcDiesel field without objects; the test for empty
            // keeps the rectangle found through an earlier holder.
            if (!c0->objectIds().empty()) rect = c0->objectIds()[0];
            EXPECT_EQ(c0->valueText().empty(), false);
        }
        ASSERT_TRUE(rect.isValid());
        // The rectangle's name in this database is used, not the one in the codes set before
        // saving.
        const std::string nm = n8(nameOf(rect));
        EXPECT_EQ(got[0], "S=200.00 m2 <- S=%<\\AcObjProp Object(%<\\_ObjId " + nm + ">%).Area \\f \"%lu2%pr2\">% m2");
        EXPECT_EQ(got[1].substr(0, got[1].find(" <- ")), "L=60.0\\PPARCELLES " + std::string(300, 'x') + "42");
        EXPECT_NE(got[1].find("<- L=%<\\AcObjProp Object(%<\\_ObjId " + nm + ">%).Length \\f \"%pr1\">%\\P"),
                  std::string::npos);
        EXPECT_EQ(got[2], "42 <- %<\\AcDiesel $(*,6,7)>%");
        // A copy of the multiline text read has fields of its own, which
        // still point at the rectangle (not copied).
        {
            IdMapping map;
            // Only the text is in the set to clone, so the map has no copy of the rectangle and
            // the reference stays on the original. With both in the set it would move to the copy,
            // as in CopiesCarryFieldsObjectDataAndLinks.
            ASSERT_EQ(db.deepCloneObjects({holders[1]}, db.modelSpaceId(), map), eOk);
            ObjectId copy;
            ASSERT_TRUE(map.compute(holders[1], copy));
            std::u16string a, b;
            ASSERT_TRUE(fieldCodes(copy, a));
            ASSERT_TRUE(fieldCodes(holders[1], b));
            EXPECT_EQ(a, b);
            EXPECT_NE(textField(copy), textField(holders[1]));
            ObjectPtr<Entity> e(copy, OpenMode::Write);
            // The copy is erased so that the update below counts three texts and the file saved
            // next holds the same entities as the first.
            e->erase();
        }
        // Evaluated again after reading: the same texts.
        EXPECT_EQ(updateAllFields(&db), 3);
        EXPECT_EQ(n8(textOf(holders[0])), "S=200.00 m2");
        if (name == "fields.dxf") {
            saveIn(db, "fields2.dxf");
            // What the script prints is compared, not the bytes of the two files.
            EXPECT_EQ(python("field_check.py", {again}), python("field_check.py", {file}));
        }
    }
}

// The file is edited as text between writing and reading, to hold groups this program would not
// write by itself. Each search is asserted first, so a change in the writer's layout fails here
// and not in a later check.
TEST(CadField, FieldGroupsOfOtherProgramsAreKept)
{
    // A field as other programs write it: data sets before the cached
    // value, a date value as binary, an old format group 4.
    std::string dxf;
    {
        Database db;
        const ObjectId t = text(&db, {0, 0, 0});
        ASSERT_EQ(setTextWithFields(t, u"%<\\AcVar Filename>%"), eOk);
        ASSERT_EQ(db.writeDxfBytes(dxf), eOk);
    }
    // Carriage returns are dropped so that the patterns below can be written with plain newlines.
    // After the erase, k stands on the newline, and the search goes on from there.
    for (size_t k = dxf.find("\r\n"); k != std::string::npos; k = dxf.find("\r\n", k)) dxf.erase(k, 1);
    const std::string childValue = "  7\nACFD_FIELD_VALUE\n 90\n4\n  1\n\n";
    // The newline in the pattern picks the group holding the evaluator's name alone; in the
    // field's code AcVar is followed by a space. The later searches start here, so they edit this
    // child and not its parent.
    const size_t at = dxf.find("AcVar\n");
    ASSERT_NE(at, std::string::npos);
    const size_t ds = dxf.find(" 93\n0\n", at);
    ASSERT_NE(ds, std::string::npos);
    // The six characters replaced are the group 93 count of 0; the count becomes 1 and is followed
    // by the one data set it announces.
    dxf.replace(ds, 6, " 93\n1\n  6\nACFD_FIELDTEXT_CHECKSUM\n 90\n2\n140\n12345.0\n");
    const size_t cv = dxf.find(childValue, at);
    ASSERT_NE(cv, std::string::npos);
    // Group 92 gives the length in bytes and 310 the bytes in hex: 0A0B0C0D is eight digits for 4
    // bytes.
    dxf.replace(cv, childValue.size(), "  7\nACFD_FIELD_VALUE\n 90\n8\n 92\n4\n310\n0A0B0C0D\n");
    Database db(false);
    std::string msg;
    ASSERT_EQ(db.readDxfBytes(dxf, &msg), eOk) << msg;
    std::string out;
    ASSERT_EQ(db.writeDxfBytes(out), eOk);
    for (size_t k = out.find("\r\n"); k != std::string::npos; k = out.find("\r\n", k)) out.erase(k, 1);
    // The pattern stops at 12345 so that it does not depend on how many decimals the writer gives
    // a real.
    EXPECT_NE(out.find(" 93\n1\n  6\nACFD_FIELDTEXT_CHECKSUM\n 90\n2\n140\n12345"), std::string::npos) << out;
    EXPECT_NE(out.find("  7\nACFD_FIELD_VALUE\n 90\n8\n 92\n4\n310\n0A0B0C0D\n"), std::string::npos);

    // A field of an evaluator the host does not know keeps the value the
    // file gives, whenever it is updated.
    {
        Database db2;
        ASSERT_EQ(setTextWithFields(text(&db2, {0, 0, 0}), u"v=%<\\AcDiesel $(+,40,2)>%"), eOk);
        ASSERT_EQ(db2.writeDxfBytes(dxf), eOk);
    }
    // The evaluator's name is replaced both in its own group and at the start of the code, as the
    // two have to agree. This file keeps its carriage returns, hence the \r in the first pattern.
    for (const char* from : {"\nAcDiesel\r\n", "\\AcDiesel "}) {
        const size_t k = dxf.find(from);
        ASSERT_NE(k, std::string::npos) << from;
        dxf.replace(k, std::strlen(from), std::string(from).replace(std::string(from).find("AcDiesel"), 8, "AcSmSheet"));
    }
    Database db3(false);
    ASSERT_EQ(db3.readDxfBytes(dxf, &msg), eOk) << msg;
    // The text counts as updated although its child cannot be evaluated; 42 is the value worked
    // out by AcDiesel before the name was changed.
    EXPECT_EQ(updateAllFields(&db3), 1);
    ObjectId t3;
    db3.forEachStub([&](ObjectStub* s) {
        if (textField(ObjectId(s))) t3 = ObjectId(s);
    });
    EXPECT_EQ(n8(textOf(t3)), "v=42");
    std::u16string codes;
    ASSERT_TRUE(fieldCodes(t3, codes));
    EXPECT_EQ(n8(codes), "v=%<\\AcSmSheet $(+,40,2)>%");
}

// Erased entities stay in the drawing for undo, so it is the saving that has to leave out their
// fields, records and links.
TEST(CadField, ErasedEntitiesLeaveNothingInTheFile)
{
    const std::string file = cadtest::hostPath("erased.dxf");
    Database db;
    const ObjectId rect = rectangle(&db);
    const ObjectId keep = rectangle(&db);
    const ObjectId t = text(&db, {0, 0, 0});
    ASSERT_EQ(setTextWithFields(t, u"S=" + objProp(rect, "Area", u"%pr0")), eOk);
    withRecords(&db, rect, 0, u"17");
    withRecords(&db, keep, 0, u"18");
    // The mark comes before both erasures, so the single undo(1) below brings back the rectangle
    // and the text together.
    db.undoMark();
    for (ObjectId id : {rect, t}) {
        ObjectPtr<Entity> e(id, OpenMode::Write);
        ASSERT_EQ(e->erase(), eOk);
    }
    saveIn(db, "erased.dxf");
    std::string seen = python("entity_records_check.py", {file, "TAVIK_OBJECT_DATA"}) +
                       python("entity_records_check.py", {file, "TAVIK_LINK_TEMPLATES"}) +
                       python("field_check.py", {file});
    // Both records hold Numero 0, so it is the link key 18 that shows the remaining entries to be
    // those of the kept rectangle.
    EXPECT_EQ(seen,
              "TABLE Parcelle\n  DEF 2=Numero 300= 70=1 90=0\n  REC 330=LWPOLYLINE 90=0\naudit errors=0\n"
              "TABLE Cadastre\n  DEF 1= 2= 3= 4=PARCELLES 6=ID 90=3 91=4 92=0\n  REC 330=LWPOLYLINE 1=18\n"
              "audit errors=0\nFIELD objects=0\naudit errors=0\n");
    // The drawing still holds them: undone, they are saved again.
    ASSERT_EQ(db.undo(1), eOk);
    saveIn(db, "erased.dxf");
    seen = python("field_check.py", {file});
    // The two objects are the text's own field and its one child.
    EXPECT_NE(seen.find("FIELD objects=2\n"), std::string::npos) << seen;
    EXPECT_NE(python("entity_records_check.py", {file, "TAVIK_OBJECT_DATA"}).find("  REC 330=LWPOLYLINE 90=0\n  REC 330=LWPOLYLINE 90=0\n"),
              std::string::npos);
}

TEST(CadField, CopiesCarryFieldsObjectDataAndLinks)
{
    Database db;
    const ObjectId rect = rectangle(&db);
    const ObjectId t = text(&db, {0, 0, 0});
    ASSERT_EQ(setTextWithFields(t, u"S=" + objProp(rect, "Area", u"%pr0")), eOk);
    withRecords(&db, rect, 17, u"17");

    // Checks one pair of copies through the map. It widens the copied rectangle to 30 x 20, so
    // area is 600 for a copy whose field follows it; a field still on the source would show 200. A
    // failed ASSERT ends only this lambda.
    auto check = [&](Database* d, const IdMapping& map, double area, bool withRecords) {
        ObjectId crect, ct;
        ASSERT_TRUE(map.compute(rect, crect));
        ASSERT_TRUE(map.compute(t, ct));
        EXPECT_EQ(crect.database(), d);
        OdValue v;
        if (withRecords) {
            EXPECT_EQ(odRecordCount(crect, u"Parcelle"), 1);
            ASSERT_EQ(odGetField(crect, u"Parcelle", u"Numero", 0, v), eOk);
            EXPECT_EQ(v.i, 17);
            const std::vector<Link> links = linksOf(crect);
            ASSERT_EQ(links.size(), 1u);
            EXPECT_EQ(links[0].keyValues, std::vector<std::u16string>{u"17"});
        } else {
            EXPECT_EQ(odRecordCount(crect, u"Parcelle"), 0);
        }
        // The copy's field is its own and points at the copied rectangle.
        std::u16string codes;
        ASSERT_TRUE(fieldCodes(ct, codes));
        EXPECT_EQ(codes, u"S=" + objProp(crect, "Area", u"%pr0"));
        EXPECT_NE(textField(ct), textField(t));
        {
            // The scope closes the polyline before updateFields has to read it.
            ObjectPtr<LwPolyline> p(crect, OpenMode::Write);
            p->setPointAt(1, 30, 0);
            p->setPointAt(2, 30, 20);
        }
        ASSERT_EQ(updateFields(ct), eOk);
        EXPECT_EQ(n8(textOf(ct)), std::to_string(static_cast<int>(area)).insert(0, "S="));
    };

    // COPY within the drawing: the source keeps its own.
    {
        IdMapping map;
        // The rectangle and the text are cloned in one call so that the map knows both and can
        // turn the text's reference to the new rectangle.
        ASSERT_EQ(db.deepCloneObjects({rect, t}, db.modelSpaceId(), map), eOk);
        check(&db, map, 600, true);
        EXPECT_EQ(odRecordCount(rect, u"Parcelle"), 1);
        EXPECT_EQ(linkCount(&db, u"Cadastre"), 2);
        ASSERT_EQ(updateFields(t), eOk);
        // Only the copy was widened, so the source's field, even when updated, still gives 200.
        EXPECT_EQ(n8(textOf(t)), "S=200");
    }
    // WBLOCK: a new drawing gets the table, the template and the records.
    {
        Database* out = nullptr;
        ASSERT_EQ(db.wblock(out, {rect, t}, {0, 0, 0}), eOk);
        // The caller owns the drawing wblock makes. As ms is declared after owned, it is destroyed
        // first, and so closes its record while the database still exists.
        std::unique_ptr<Database> owned(out);
        std::vector<ObjectId> ids;
        ObjectPtr<BlockTableRecord> ms(out->modelSpaceId(), OpenMode::Read);
        ids = ms->entityIds();
        ASSERT_EQ(ids.size(), 2u);
        OdTable got;
        EXPECT_EQ(odGetTable(out, u"Parcelle", got), eOk);
        EXPECT_EQ(linkTemplateNames(out), std::vector<std::u16string>{u"Cadastre"});
        EXPECT_EQ(odRecordCount(ids[0], u"Parcelle"), 1);
        EXPECT_EQ(linksOf(ids[0]).size(), 1u);
        std::u16string codes;
        ASSERT_TRUE(fieldCodes(ids[1], codes));
        EXPECT_EQ(codes, u"S=" + objProp(ids[0], "Area", u"%pr0"));
    }
    // INSERT of the drawing into one whose table "Parcelle" differs: the
    // records do not go (the template, the same, takes the link).
    {
        Database dest;
        OdTable other;
        // The name differs from "Parcelle" in case only and still counts as the same table, so the
        // clash is in the columns.
        other.name = u"PARCELLE";
        other.columns.push_back({u"Nom", u"", OdType::Character, {OdType::Character, 0, 0, u"?", {}}});
        ASSERT_EQ(odDefineTable(&dest, other), eOk);
        IdMapping map;
        ASSERT_EQ(db.wblockCloneObjects({rect, t}, dest.modelSpaceId(), map), eOk);
        check(&dest, map, 600, false);
        ObjectId crect;
        map.compute(rect, crect);
        EXPECT_EQ(linksOf(crect).size(), 1u);
        ObjectId blockId;
        ASSERT_EQ(dest.insert(blockId, u"PLAN", &db), eOk);
        ObjectPtr<BlockTableRecord> b(blockId, OpenMode::Read);
        int withLinks = 0;
        for (ObjectId id : b->entityIds()) withLinks += static_cast<int>(linksOf(id).size());
        // The block is made from the whole of db, which by now holds the source rectangle and the
        // one cloned in the first part, each with one link.
        EXPECT_EQ(withLinks, 2);  // the rectangle and its copy made above
    }
}
