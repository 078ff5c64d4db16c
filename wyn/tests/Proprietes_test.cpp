// Entity properties, fields and MTEXT backgrounds read into and set from
// records; shortcut handles; the print routine put back on unwinding.
#include <cstring>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Field.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Proprietes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/vectorbase/XData.h"

using namespace wyntest;

namespace {

// Builds entities in small databases or on the stack, reads them into _UENT records or applies
// settings to them, and checks the outcome against what the entity itself reports. Two helpers
// serve the tests: one puts an entity in model space and returns its id, the other turns a text
// field of a record into a string to compare. A record obtained from e_alloc is released with
// e_libere at the end of its test. The last tests turn to shared state instead: shortcut handles
// with no current application, and the global print routine.
cad::ObjectId ajoute(cad::Database& db, cad::Entity* e)
{
    cad::ObjectId id;
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
    EXPECT_EQ(ms->appendEntity(id, e), cad::eOk);
    e->close();
    return id;
}

// A null from e_read becomes "(null)", so a missing group fails the comparison instead of building
// a std::string from a null pointer. Only for text groups: the pointer is read as characters, and
// numeric groups are copied out with memcpy instead.
std::string texte_de(_UENT* r, int code)
{
    const void* v = e_read(r, code);
    return v ? static_cast<const char*>(v) : "(null)";
}

// The handle group: upper-case hexadecimal, as printf's %llX writes it, over
// a run of handles that holds letters.
TEST(Proprietes, HandlesInUpperCaseHexadecimal)
{
    cad::Database db(true);
    int lettres = 0;
    for (int k = 0; k < 40; ++k) {
        const cad::ObjectId id = ajoute(db, new cad::Line);
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        ASSERT_TRUE(e);
        _UENT* r = e_alloc(1, nullptr);
        ASSERT_EQ(e_props_lit(e.get(), r), 1);
        char h[32];
        std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(e->handle().value()));
        EXPECT_EQ(texte_de(r, 5), h);
        // Counts the handles that hold a letter. With digits only, upper and lower case would
        // print alike and the comparison above would prove nothing about case, hence the check
        // after the loop.
        lettres += std::strpbrk(h, "ABCDEF") != nullptr;
        e_libere(&r);
    }
    EXPECT_GT(lettres, 0);
}

TEST(Proprietes, CommonPropertiesOfAnEntity)
{
    cad::Database db(true);
    auto* l = new cad::Line;
    l->setColorIndex(3);
    ASSERT_EQ(l->setLayer(u"PARCELLE", true), cad::eOk);
    const cad::ObjectId id = ajoute(db, l);
    _UENT* r = e_alloc(1, nullptr);
    {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        ASSERT_TRUE(e);
        EXPECT_EQ(e_commun_lit(e.get(), r), 1);
        char h[32];
        std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(e->handle().value()));
        EXPECT_EQ(texte_de(r, 5), h);
    }
    // BYLAYER and a scale of 1 leave the record's 6 and 48 empty.
    int16_t c62;
    // e_read gives an untyped pointer, so the value is copied out with the width of its group: two
    // bytes for the colour, a double for the scale.
    std::memcpy(&c62, e_read(r, 62), 2);
    EXPECT_EQ(c62, 3);
    EXPECT_EQ(texte_de(r, 8), "PARCELLE");
    EXPECT_EQ(texte_de(r, 6), "");
    double s48;
    std::memcpy(&s48, e_read(r, 48), sizeof s48);
    EXPECT_EQ(s48, 0);
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, id), cad::eOk);
    EXPECT_EQ(std::memcmp(r->source, nom, sizeof nom), 0);

    {
        // The same record is read a second time after the change, so groups 6 and 48, empty until
        // now, must be filled. The inner blocks end the write access before the entity is opened
        // for reading.
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        ASSERT_EQ(e->setLinetype(u"CONTINUOUS"), cad::eOk);
        ASSERT_EQ(e->setLinetypeScale(2.5), cad::eOk);
    }
    {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        EXPECT_EQ(e_props_lit(e.get(), r), 1);
    }
    EXPECT_EQ(texte_de(r, 6), "Continuous");
    double s;
    std::memcpy(&s, e_read(r, 48), sizeof s);
    EXPECT_EQ(s, 2.5);
    EXPECT_EQ(e_props_lit(nullptr, r), 0);
    e_libere(&r);
}

TEST(Proprietes, ExtendedDataReplacesTheRecords)
{
    cad::Line l;
    // One 1000 string carries both key and value, joined by the separator character held in
    // variables_generales.XDS: what stands before it becomes the key NOM, what follows the value
    // "Lot 7".
    const std::u16string cle = u"NOM" + std::u16string(1, static_cast<char16_t>(variables_generales.XDS)) + u"Lot 7";
    l.setXDataGroups({cad::Group(1001, u"WYN"), cad::Group(1000, cle), cad::Group(1001, u"AUTRE"),
                      cad::Group(1070, int64_t(12))});
    _UENT* r = e_alloc(1, nullptr);
    // An application put in the record beforehand, to show that reading drops what was there
    // rather than adding to it.
    xappli_initialise(r, "ANCIENNE");
    EXPECT_EQ(e_xdata_lit(&l, r), 4);
    EXPECT_EQ(xd_appli_cherche(r, "ANCIENNE"), nullptr);
    XdAppli* wyn = xd_appli_cherche(r, "WYN");
    ASSERT_NE(wyn, nullptr);
    XdCle* nom = xd_cle_cherche(wyn, "NOM");
    ASSERT_NE(nom, nullptr);
    EXPECT_STREQ(nom->valeur, "Lot 7");
    EXPECT_NE(xd_appli_cherche(r, "AUTRE"), nullptr);
    e_libere(&r);
}

TEST(Proprietes, FieldCodesKeptThroughDxf)
{
    std::string dxf;
    {
        cad::Database db(true);
        auto* t = new cad::Text;
        t->setHeight(1);
        const cad::ObjectId id = ajoute(db, t);
        ASSERT_EQ(cad::setTextWithFields(id, u"N=%<\\AcDiesel $(+,40,2)>% / %<\\AcVar Filename>%"), cad::eOk);
        ajoute(db, new cad::Line);
        // The drawing goes to a string and its database is destroyed at the end of the block, so
        // the field codes found later can come only from the DXF text.
        ASSERT_EQ(db.writeDxfBytes(dxf), cad::eOk);
    }
    cad::Database relu(false);
    std::string message;
    ASSERT_EQ(relu.readDxfBytes(dxf, &message), cad::eOk) << message;
    cad::ObjectId texte, ligne;
    // Ids are not carried over from the first database; the objects are found again by type. One
    // text and one line were added, so which match is kept last does not matter.
    relu.forEachStub([&](cad::ObjectStub* s) {
        cad::ObjectPtr<cad::Object> o(cad::ObjectId(s), cad::OpenMode::Read);
        if (!o) return;
        if (dynamic_cast<cad::Text*>(o.get())) texte = cad::ObjectId(s);
        if (dynamic_cast<cad::Line*>(o.get())) ligne = cad::ObjectId(s);
    });
    ASSERT_FALSE(texte.isNull());
    cad::ObjectPtr<cad::Object> t(texte, cad::OpenMode::Read);
    const char* codes = acad_champs(t.get());
    ASSERT_NE(codes, nullptr);
    std::u16string attendu;
    ASSERT_TRUE(cad::fieldCodes(texte, attendu));
    EXPECT_EQ(codes, etroit(attendu.c_str()));
    EXPECT_NE(std::string(codes).find("\\AcDiesel $(+,40,2)"), std::string::npos) << codes;
    EXPECT_NE(std::string(codes).find("\\AcVar Filename"), std::string::npos) << codes;
    cad::ObjectPtr<cad::Object> l(ligne, cad::OpenMode::Read);
    EXPECT_EQ(acad_champs(l.get()), nullptr);
    EXPECT_EQ(acad_champs(nullptr), nullptr);
}

TEST(Proprietes, MTextBackground)
{
    cad::MText m;
    m.setContents(u"ABC");
    // Each letter is followed by its number: M3 ends as flags 1, C5 as colour 5, S1.5 as scale
    // 1.5. The width 0.8 and the oblique 0.2 go before the contents with two decimals, oblique
    // first.
    ASSERT_EQ(mtexte_fond(&m, "M3C5S1.5", 0.8, 0.2), 1);
    EXPECT_EQ(m.contents(), u"\\Q0.20;\\W0.80;ABC");
    EXPECT_EQ(m.backgroundFlags(), 1);
    EXPECT_EQ(m.backgroundColor(), 5);
    EXPECT_EQ(m.backgroundScale(), 1.5);
    // No oblique, a width factor of 1: nothing in front; M0 turns it off,
    // a scale of 0.5 is refused.
    cad::MText n;
    n.setContents(u"X");
    ASSERT_EQ(mtexte_fond(&n, "M1S0.5", 1, 0), 1);
    EXPECT_EQ(n.contents(), u"X");
    EXPECT_EQ(n.backgroundFlags(), 0);
    EXPECT_NE(n.backgroundScale(), 0.5);
    ASSERT_EQ(mtexte_fond(&m, "M0", 0.8, 0.2), 1);
    EXPECT_EQ(m.backgroundFlags(), 0);
    EXPECT_EQ(mtexte_fond(nullptr, "M2", 1, 0), 0);
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share a suite name.
class Raccourcis : public BaseDeTest {};

TEST_F(Raccourcis, ShortcutHandles)
{
    Sortie sortie;
    ent_handle h = {0, 9};
    // The pair 0, 9 resolves without printing; the pair 0, 2 gives 0 and the message. The text is
    // checked empty in between, so the message belongs to the second call.
    EXPECT_EQ(eh_appli_resout(h), 1);
    EXPECT_EQ(texte(), "");
    h[0] = 0;
    h[1] = 2;
    EXPECT_EQ(eh_appli_resout(h), 0);
    EXPECT_EQ(texte(), "pas d'application courante dans le projet 1 ");
    EXPECT_EQ(eh_appli_resout(nullptr), 0);
}

int silence(const char*, ...)
{
    return 0;
}

TEST(Proprietes, PrintRoutineRestoredOnUnwinding)
{
    const print_routine avant = _print;
    try {
        // The guard must exist before _print is changed, since it puts back the routine it found.
        // The throw destroys it before the handler is entered.
        ImpressionSauvee garde;
        _print = silence;
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(_print, avant);
}

}  // namespace
