// Entity records made into drawing objects and read back: a table of
// records made, saved (ASCII and binary DXF), read by python3-ezdxf and
// read back field by field; the redirection of the drawing output; polyline
// edit contexts; extents against ezdxf's arcs; attributes, texts and zones.
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/cad/Annotative.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "testsupport/child.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/script/B2cListes.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

constexpr double pi = 3.14159265358979323846;

// The tests' own polyline class (the companion product's twin).
CPolyArc3D* fabriqueEssai()
{
    return new PolyQuorz();
}

// Gives the host path of a file named the Windows way, because python3 cannot open the latter. The
// first two characters, the drive, are skipped and every path is taken as being on C:
// "C:\OBJETS\LW.DXF" becomes "drives/c/OBJETS/LW.DXF" under the test root.
std::string hote(const std::string& windows)
{
    std::string h = tavik::test::rootPath() + "/drives/c";
    for (size_t i = 2; i < windows.size(); ++i) h += windows[i] == '\\' ? '/' : windows[i];
    return h;
}

// Runs the Python script on a saved drawing and returns its lines without the empty ones. The word
// quoi selects the report: "dump" for the entities, "boites" for their extents. A failing script
// marks the test as failed with its output, but the lines are still returned.
std::vector<std::string> ezdxf(const char* quoi, const std::string& chemin)
{
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/objets_ezdxf.py", quoi, chemin};
    int rc = -1;
    const std::string out = tavik::test::runProgram(argv, &rc, 120000);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> lignes;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lignes.push_back(l);
    return lignes;
}

bool contient(const std::string& t, const std::string& m)
{
    return t.find(m) != std::string::npos;
}

// An absent field gives "(null)", so a comparison fails with a readable text instead of building a
// string from a null pointer.
std::string texte_de(_UENT* r, int code)
{
    const void* v = e_read(r, code);
    return v ? static_cast<const char*>(v) : "(null)";
}

void ecrit(_UENT* r, int code, const char* t)
{
    // e_write wants a buffer it may write to, hence the copy of the literal. The copy ends with
    // this function, so the tests rely on the record keeping its own text.
    std::string c = t;
    ASSERT_EQ(e_write(r, code, c.data()), 1) << code;
}

// Every record of these tests starts here or in e_alloc and belongs to the caller, who gives it
// back with e_libere. Making an entity from it does not consume it.
_UENT* nouveau(const char* nom, const char* calque = "0")
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, nom);
    ecrit(r, 8, calque);
    return r;
}

// The new record is added to the chain of p, so the order of the calls is the order of the
// vertices.
_UENT* vertex(_UENT* p, double x, double y, double z, double bulge = 0)
{
    _UENT* v = e_ajoute(2, p);
    v->type = T_VERTEX;
    v->v.pt[0] = x;
    v->v.pt[1] = y;
    v->v.pt[2] = z;
    v->v.renflement = bulge;
    return v;
}

_UENT* polyligne(int origine, bool trois_d)
{
    _UENT* p = nouveau("POLYLINE", "POLY");
    p->e.type_origine = static_cast<uint8_t>(origine);
    if (trois_d) p->e.c70[0] = 8;
    vertex(p, 0, 0, trois_d ? 1 : 0, 0);
    vertex(p, 10, 0, trois_d ? 2 : 0, trois_d ? 0 : 0.5);
    vertex(p, 10, 10, trois_d ? 3 : 0, 0);
    _UENT* s = e_ajoute(2, p);
    s->type = T_SEQEND;
    return p;
}

// An INSERT of BLOC at the origin with the attributes A, B and C at p:
// the record made (r) and the drawing's INSERT read back (lu).
void insereAttributsABC(const char* bloc, const double p[3], _UENT*& r, _UENT*& lu)
{
    r = nouveau("INSERT");
    ecrit(r, 2, bloc);
    pt(r, 10, 0, 0, 0);
    for (const char* tag : {"A", "B", "C"}) e_ajoute_attrib(r, tag, tag, p, 1, 0, 0, nullptr);
    // A null lu makes c_entget allocate the record, so the caller has two records to free. The id
    // is taken from e_dernier_id right after e_make, before another entity replaces it. The
    // ASSERTs leave only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    lu = nullptr;
    ASSERT_EQ(e_make(r), cad::RTNORM);
    cad::ObjectPtr<cad::Object> o(e_dernier_id, cad::OpenMode::Read);
    ASSERT_EQ(c_entget(o.get(), &lu, 1), cad::RTNORM);
}

// Gives each test a new drawing set as the current one, the one into which e_make puts its
// entities when no other is named. The output channels are in their standard state and the
// polyline factory points to the tests' own class.
struct Objets : ::testing::Test {
    cad::Database db{true};
    void SetUp() override
    {
        sys::createDirectories("C:\\OBJETS");
        io_std();
        db_courante_fixe(&db, 0);
        enregistrePolys();
        poly_fabrique = &fabriqueEssai;
    }
    void TearDown() override
    {
        // The channels are closed and the redirections undone even after a test that stopped
        // halfway. The current drawing must be unset here because db is destroyed just after
        // TearDown and the global would point to a dead object.
        d_ferme_tout(0, 1);
        io_std();
        db_courante_fixe(nullptr, 0);
        poly_fabrique = nullptr;
    }
    // A block of the drawing with an ALTI attribute definition (or that
    // tag and text), annotative when asked.
    void blocAlti(const char* nom, const char16_t* tag = u"ALTI", const char16_t* texte = u"Z=0.00",
                  bool annotatif = false)
    {
        cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord;
        b->setName(large(nom));
        cad::ObjectId id;
        ASSERT_EQ(t->add(id, b), cad::eOk);
        auto* d = new cad::AttributeDefinition;
        d->setTag(tag);
        d->setTextString(texte);
        // The definition lies 1 to the right of the base point with z 0. The expected positions of
        // rebuilt attributes come from this: a reference at 60,60 has its attribute at 61,60.
        d->setPosition({1, 0, 0});
        d->setHeight(1);
        ASSERT_EQ(b->appendEntity(d), cad::eOk);
        d->close();
        if (annotatif) {
            ASSERT_EQ(cad::setAnnotative(b, true), cad::eOk);
        }
        b->close();
    }
};

// A made object's handle, as ezdxf prints it.
std::string handle(cad::ObjectId id)
{
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
    char h[32];
    std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(e->handle().value()));
    return h;
}

// One row of the table: a record to make and what must be seen of it on two independent paths, the
// dump of ezdxf and the record read back. The record is owned by the row and is freed at the end
// of the test.
struct Ligne {
    const char* nom;
    _UENT* record;
    std::vector<std::string> ezdxf;        // what ezdxf must read
    std::vector<std::pair<int, std::string>> relu;  // codes read back (text form)
};

std::string reel6(double v)
{
    return fundal::formatC("%.6f", v);
}

// Turns a field into text according to the type of its group code, so that one loop can compare
// strings, reals, points and integers. A real equal to _RVIDE gives "vide", and an unhandled type
// gives "?", which matches no expected value. The values are copied with memcpy since e_read
// returns an untyped pointer.
std::string valeur(_UENT* r, int code)
{
    const void* v = e_read(r, code);
    if (!v) return "(null)";
    const int t = dxf_code_type(code);
    if (t == 5005 || t == 5004) return static_cast<const char*>(v);
    if (t == 5001) {
        double d;
        std::memcpy(&d, v, sizeof d);
        return d == _RVIDE ? "vide" : reel6(d);
    }
    if (t == 5002 || t == 5009) {
        double p[3];
        std::memcpy(p, v, sizeof p);
        return reel6(p[0]) + "," + reel6(p[1]) + "," + reel6(p[2]);
    }
    if (t == 5003) {
        int16_t s;
        std::memcpy(&s, v, 2);
        return std::to_string(s);
    }
    if (t == 5010) {
        int32_t l;
        std::memcpy(&l, v, 4);
        return std::to_string(l);
    }
    return "?";
}

}  // namespace

// All the records are made in one drawing first. It is then saved twice, and each file is checked
// by ezdxf through the entity handles and by our own reader through the order in model space. A
// new kind of entity needs only a new row.
TEST_F(Objets, RecordsMadeSavedReadByEzdxfAndReadBack)
{
    blocAlti("BORNE");
    std::vector<Ligne> table;
    {
        _UENT* r = nouveau("LINE", "ROUTE");
        pt(r, 10, 1, 2, 3);
        pt(r, 11, 4.5, 6.25, 0);
        r->e.c62 = 3;
        table.push_back({"LINE", r, {"layer=ROUTE", "color=3", "start=1.000000,2.000000,3.000000"},
                         {{10, "1.000000,2.000000,3.000000"}, {11, "4.500000,6.250000,0.000000"}, {62, "3"}}});
    }
    {
        _UENT* r = nouveau("POINT");
        pt(r, 10, 7, 8, 9);
        table.push_back({"POINT", r, {"at=7.000000,8.000000,9.000000"}, {{10, "7.000000,8.000000,9.000000"}}});
    }
    {
        _UENT* r = nouveau("CIRCLE");
        pt(r, 10, 1, 1, 0);
        reel(r, 40, 2.5);
        table.push_back({"CIRCLE", r, {"r=2.500000"}, {{40, "2.500000"}}});
    }
    {
        // No radius is given, and the entity is made with 0.01. The record holds angles in radians
        // while ezdxf reads degrees: 0.5 comes out as 28.647890.
        _UENT* r = nouveau("ARC");
        pt(r, 10, 5, 5, 0);
        r->e.angles[0] = 0.5;
        r->e.angles[1] = 2.0;
        table.push_back({"ARC without radius", r, {"r=0.010000", "a0=" + reel6(0.5 * 180 / pi)},
                         {{40, "0.010000"}}});
    }
    {
        // With three corners given, the fourth repeats the third, so group 13 reads back as 1,1,0.
        // The value 5 of the invisible edges passes through unchanged.
        _UENT* r = nouveau("3DFACE");
        pt(r, 10, 0, 0, 0);
        pt(r, 11, 1, 0, 0);
        pt(r, 12, 1, 1, 0);
        r->e.c70[0] = 5;
        table.push_back({"3DFACE of 3 corners", r, {"inv=5", "1.000000,1.000000,0.000000;1.000000,1.000000,0.000000"},
                         {{13, "1.000000,1.000000,0.000000"}, {70, "5"}}});
    }
    {
        _UENT* r = nouveau("TEXT");
        pt(r, 10, 2, 3, 0);
        reel(r, 40, 1.5);
        ecrit(r, 1, "Borne");
        // The prefix "\M;" on the style asks for an MTEXT; only what follows it is the style name.
        // A text without alignment gets attachment 7, bottom left, so that it stays on its
        // insertion point.
        ecrit(r, 7, "\\M;STANDARD");
        table.push_back({"TEXT \\M;STANDARD", r, {"MTEXT", "text=Borne", "style=Standard", "att=7"},
                         {{0, "MTEXT"}, {1, "Borne"}, {71, "7"}}});
    }
    {
        _UENT* r = nouveau("MTEXT");
        pt(r, 10, 10, 20, 0);
        reel(r, 40, 2);
        reel(r, 41, 30);
        ecrit(r, 1, "Colonnes de texte");
        // c70[n] holds group 70 + n: index 1 is the attachment (71), index 4 the number of columns
        // (74) and index 5 the column type (75).
        r->e.c70[1] = 1;
        r->e.c90[0] = 1;
        r->e.c63 = 2;
        r->e.c70[5] = 1;
        r->e.c70[4] = 3;
        reel(r, 46, 12);
        reel(r, 47, 10);
        reel(r, 48, 2);
        table.push_back({"MTEXT with background and columns", r,
                         {"att=1", "bg=1", "bgc=2", "cols=1", "n=3", "cw=10.000000", "gut=2.000000"},
                         {{90, "1"}, {63, "2"}, {75, "1"}, {74, "3"}, {47, "10.000000"}, {48, "2.000000"},
                          {46, "12.000000"}}});
    }
    {
        _UENT* r = nouveau("TEXT");
        pt(r, 10, 0, 30, 0);
        reel(r, 40, 1);
        // The character \1 separates the displayed text from the field code. The stale "x" is
        // replaced by the evaluated field, LTSCALE with one decimal, so ezdxf sees "1.0" alone,
        // while the record read back has both the value and the code.
        ecrit(r, 1, "x\1%<\\AcVar LTSCALE \\f \"%lu2%pr1\">%");
        table.push_back({"a field text", r, {"text=1.0"}, {{1, "1.0\1%<\\AcVar LTSCALE \\f \"%lu2%pr1\">%"}}});
    }
    {
        _UENT* r = nouveau("INSERT", "PLAN$0ECRP1");
        // A block unknown to the drawing does not prevent the reference: its name and its
        // attributes are kept. Group 66 is not set by the test; adding the first attribute sets
        // it.
        ecrit(r, 2, "MANQUE");
        pt(r, 10, 50, 50, 0);
        const double p[3] = {51, 50, 0};
        e_ajoute_attrib(r, "NUM", "12", p, 1, 0, 0, nullptr);
        e_ajoute_attrib(r, "NAT", "borne", p, 1, 0, 0, nullptr);
        _UENT* s = e_ajoute(2, r);
        s->type = T_SEQEND;
        table.push_back({"INSERT of a missing block on PLAN$0ECRP1", r,
                         {"name=MANQUE", "att:NUM=12@51.000000,50.000000,0.000000/0", "att:NAT=borne"},
                         {{2, "MANQUE"}, {66, "1"}}});
    }
    {
        _UENT* r = nouveau("INSERT");
        ecrit(r, 2, "BORNE");
        pt(r, 10, 60, 60, 12.5);
        // Above 1000, the colour carries an order: 1005 means colour 5 with the attributes rebuilt
        // from the block definition. The ALTI text "Z=0.00" takes the height of the insertion
        // point and becomes "Z=12.50", placed at 60 + 1, 60, 12.5.
        r->e.c62 = 1005;
        table.push_back({"INSERT of colour 1005", r, {"color=5", "att:ALTI=Z=12.50@61.000000,60.000000,12.500000"},
                         {{62, "5"}}});
    }
    {
        // The origin type decides which entity is made from the same vertices: 8 an old style
        // POLYLINE, in 2D or 3D by flag 8, 20 an LWPOLYLINE, and 21 the class supplied by
        // poly_fabrique. The type must survive the round trip, hence the check of 814.
        _UENT* r = polyligne(8, false);
        table.push_back({"POLYLINE origin 8, 2D", r,
                         {"POLYLINE", "3d=0", "v=0.000000,0.000000,0.000000,0.000000;10.000000,0.000000,0.000000,0.500000"},
                         {{0, "POLYLINE"}, {814, "8"}}});
    }
    {
        _UENT* r = polyligne(8, true);
        table.push_back({"POLYLINE origin 8, 3D", r, {"POLYLINE", "3d=1", "10.000000,10.000000,3.000000"},
                         {{0, "POLYLINE"}, {814, "8"}}});
    }
    {
        _UENT* r = polyligne(20, false);
        table.push_back({"POLYLINE origin 20", r, {"LWPOLYLINE", "v=0.000000,0.000000,0.000000;10.000000,0.000000,0.500000"},
                         {{814, "20"}}});
    }
    {
        _UENT* r = polyligne(21, false);
        table.push_back({"POLYLINE origin 21", r, {"QUORZPOLY"}, {{814, "21"}}});
    }

    for (Ligne& l : table) {
        SCOPED_TRACE(l.nom);
        ASSERT_EQ(e_make(l.record), cad::RTNORM);
    }
    // What was made: the last made id of each.
    std::vector<std::string> handles;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        for (const cad::ObjectId id : ms->entityIds()) handles.push_back(handle(id));
    }
    // The comparisons pair row i with entity i, which holds only if each record made exactly one
    // entity. A failure here stops the test before it compares rows with the wrong entities.
    ASSERT_EQ(handles.size(), table.size());

    for (const bool binaire : {false, true}) {
        SCOPED_TRACE(binaire ? "binary" : "ASCII");
        // Both files are DXF: the one named .DWG has the binary form, and readDxf below reads
        // either.
        const std::string chemin = binaire ? "C:\\OBJETS\\TABLE.DWG" : "C:\\OBJETS\\TABLE.DXF";
        cad::SaveOptions o;
        o.binary = binaire;
        ASSERT_EQ(db.saveAs(chemin, o), cad::eOk);
        const std::vector<std::string> lu = ezdxf("dump", hote(chemin));
        std::map<std::string, std::string> par_handle;
        for (const std::string& x : lu) {
            // Each dump line contains ";h=<handle>;". The offset 3 steps over ";h=" and the handle
            // runs to the next semicolon. Going through the handle makes the check independent of
            // the order in which ezdxf lists the entities.
            const size_t h = x.find(";h=");
            par_handle[x.substr(h + 3, x.find(';', h + 3) - h - 3)] = x;
        }
        for (size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(table[i].nom);
            // The index operator creates an empty line for a handle ezdxf did not report, so a
            // lost entity fails all its expectations instead of being passed over.
            const std::string& x = par_handle[handles[i]];
            for (const std::string& attendu : table[i].ezdxf) EXPECT_TRUE(contient(x, attendu)) << attendu << "\n" << x;
        }
        // Read back into another drawing, field by field.
        cad::Database relu(false);
        ASSERT_EQ(relu.readDxf(chemin), cad::eOk);
        cad::ObjectPtr<cad::BlockTableRecord> ms(relu.modelSpaceId(), cad::OpenMode::Read);
        const std::vector<cad::ObjectId> ids = ms->entityIds();
        ASSERT_EQ(ids.size(), table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(table[i].nom);
            cad::ObjectPtr<cad::Object> o2(ids[i], cad::OpenMode::Read);
            _UENT* r = nullptr;
            ASSERT_EQ(c_entget(o2.get(), &r, 1), cad::RTNORM);
            // The layer is compared for every row without being listed in it; the row names only
            // the fields particular to its entity.
            EXPECT_EQ(texte_de(r, 8), texte_de(table[i].record, 8));
            for (const auto& [code, attendu] : table[i].relu) EXPECT_EQ(valeur(r, code), attendu) << code;
            e_libere(&r);
        }
    }
    for (Ligne& l : table) e_libere(&l.record);
}

TEST_F(Objets, ReadingInsertsAndPolylines)
{
    // An INSERT with three attributes: 66 = 1, three ATTRIB records and a
    // SEQEND.
    _UENT *r = nullptr, *lu = nullptr;
    const double p[3] = {1, 1, 0};
    ASSERT_NO_FATAL_FAILURE(insereAttributsABC("B3", p, r, lu));
    EXPECT_EQ(lu->e.c66, 1);
    std::string chaine;
    // The chain goes on through suivant, and the proprio of the first record points to the last
    // one of the entity, its SEQEND. Stopping there keeps the walk inside this INSERT.
    for (_UENT* s = lu; s; s = s->suivant) {
        chaine += std::to_string(s->genre) + ":" + ent_types[static_cast<int>(s->type)].nom + " ";
        if (s == lu->proprio) break;
    }
    EXPECT_EQ(chaine, "1:INSERT 1:ATTRIB 1:ATTRIB 1:ATTRIB 2:SEQEND ");
    e_libere(&lu);
    e_libere(&r);

    // A lightweight polyline reads as a POLYLINE of origin type 20 whose
    // vertices and bulges are ezdxf's.
    auto* lw = new cad::LwPolyline;
    lw->addVertexAt(0, 0, 0, 0.25);
    lw->addVertexAt(1, 5, 0, 0);
    lw->addVertexAt(2, 5, 5, -0.5);
    lw->setClosed(true);
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id, lw), cad::eOk);
        lw->close();
    }
    ASSERT_EQ(db.saveAs("C:\\OBJETS\\LW.DXF", {}), cad::eOk);
    std::string lw_ezdxf;
    for (const std::string& x : ezdxf("dump", hote("C:\\OBJETS\\LW.DXF")))
        if (contient(x, "LWPOLYLINE")) lw_ezdxf = x;
    {
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
        ASSERT_EQ(c_entget(o.get(), &lu, 1), cad::RTNORM);
    }
    EXPECT_EQ(lu->type, T_POLYLINE);
    EXPECT_EQ(lu->e.type_origine, 20);
    // ezdxf's vertices, then the closing vertex of a closed polyline.
    std::string sommets;
    for (_UENT* s = lu->suivant; s && s->type == T_VERTEX; s = s->suivant)
        sommets += reel6(s->v.pt[0]) + "," + reel6(s->v.pt[1]) + "," + reel6(s->v.renflement) + ";";
    // A closed polyline of three vertices reads back as four: the first position comes again at
    // the end with bulge 0, not with the 0.25 of the first vertex. The closure itself is then
    // noted as 4 in group 72.
    EXPECT_EQ("v=" + sommets, lw_ezdxf.substr(lw_ezdxf.find("v=")) + ";0.000000,0.000000,0.000000;");
    EXPECT_EQ(lu->e.c70[2], 4);
    e_libere(&lu);
}

TEST_F(Objets, OldStylePolylinesReadAsEzdxfReadsThem)
{
    // A 2D polyline with a bulge and a 3D polyline, read back against the
    // vertices and bulges ezdxf reads.
    auto* p2 = new cad::Polyline2d;
    auto* p3 = new cad::Polyline3d;
    // Flag 8 marks the polyline as 3D, and each of its vertices carries flag 32 to match. In the
    // record read back, bit 8 is what tells the two kinds apart, as both have origin type 8.
    p3->setPolylineFlags(8);
    cad::ObjectId i2, i3;
    {
        // The polylines enter model space before they receive their vertices, and stay open until
        // the last one is appended. Every vertex is closed after its own append.
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(i2, p2), cad::eOk);
        ASSERT_EQ(ms->appendEntity(i3, p3), cad::eOk);
    }
    const double b[3] = {0.3, 0, -1};
    for (int i = 0; i < 3; ++i) {
        auto* v = new cad::Vertex({i * 2.0, i * 1.0, 0}, b[i]);
        ASSERT_EQ(p2->appendVertex(v), cad::eOk);
        v->close();
        auto* w = new cad::Vertex({i * 3.0, 1.0, i * 0.5});
        w->setVertexFlags(32);
        ASSERT_EQ(p3->appendVertex(w), cad::eOk);
        w->close();
    }
    p2->close();
    p3->close();
    ASSERT_EQ(db.saveAs("C:\\OBJETS\\POLY.DXF", {}), cad::eOk);
    std::vector<std::string> eux;
    for (const std::string& x : ezdxf("dump", hote("C:\\OBJETS\\POLY.DXF")))
        if (contient(x, "POLYLINE;")) eux.push_back(x.substr(x.find("v=")));
    ASSERT_EQ(eux.size(), 2u);
    int k = 0;
    // k follows the order of creation, 0 for the 2D and 1 for the 3D polyline, and the lines kept
    // from the dump are expected in that same order.
    for (const cad::ObjectId id : {i2, i3}) {
        _UENT* lu = nullptr;
        {
            cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
            ASSERT_EQ(c_entget(o.get(), &lu, 1), cad::RTNORM);
        }
        EXPECT_EQ(lu->e.type_origine, 8);
        EXPECT_EQ(lu->e.c70[0] & 8, k == 1 ? 8 : 0);
        std::string v = "v=";
        for (_UENT* s = lu->suivant; s && s->type == T_VERTEX; s = s->suivant)
            v += reel6(s->v.pt[0]) + "," + reel6(s->v.pt[1]) + "," + reel6(s->v.pt[2]) + "," + reel6(s->v.renflement) +
                 ";";
        // Each vertex adds a semicolon, while the dump has them only between vertices; the last
        // one is removed before comparing.
        v.pop_back();
        EXPECT_EQ(v, eux[k]);
        e_libere(&lu);
        ++k;
    }
}

TEST_F(Objets, TextReplacedByAnMtextKeepsItsHandle)
{
    auto* t = new cad::Text;
    t->setPosition({1, 2, 0});
    // The text is aligned on the right, so its true anchor is the alignment point 5,2 and not the
    // position 1,2. The MTEXT must therefore stand at 5,2 with attachment 9, bottom right, and the
    // width factor 0.8 goes into the text as "\W0.80;".
    t->setAlignmentPoint({5, 2, 0});
    t->setHorizontalMode(2);
    t->setHeight(2);
    t->setWidthFactor(0.8);
    t->setTextString(u"Parcelle");
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id, t), cad::eOk);
        t->close();
    }
    const std::string h = handle(id);
    {
        cad::Text* o = nullptr;
        ASSERT_EQ(cad::openObject(o, id, cad::OpenMode::Write), cad::eOk);
        // The new object takes over the id of the old one. From here o is no longer used, and only
        // m is closed; closing o as well would touch an object that has been replaced.
        cad::MText* m = acad_texte_mtexte(o, 1);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->objectId(), id);
        m->close();
    }
    ASSERT_EQ(db.saveAs("C:\\OBJETS\\MT.DXF", {}), cad::eOk);
    const std::vector<std::string> lu = ezdxf("dump", hote("C:\\OBJETS\\MT.DXF"));
    ASSERT_EQ(lu.size(), 1u);
    EXPECT_TRUE(contient(lu[0], "MTEXT;h=" + h + ";")) << lu[0];
    EXPECT_TRUE(contient(lu[0], "att=9")) << lu[0];
    EXPECT_TRUE(contient(lu[0], "at=5.000000,2.000000")) << lu[0];
    EXPECT_TRUE(contient(lu[0], "text=\\W0.80;Parcelle")) << lu[0];
}

TEST_F(Objets, ExtendedDataOfWynWrittenAndReadBack)
{
    // The separator inside the extended data strings is a general variable. The fixture does not
    // reset those, so the test puts them back to their defaults before it ends.
    variables_generales.XDS = ';';
    _UENT* r = nouveau("POINT");
    pt(r, 10, 1, 1, 0);
    // The application name, 1001, goes in first; the strings of group 1000 written after it belong
    // to that application.
    ecrit(r, 1001, "WYN");
    ecrit(r, 1000, "NUM;12");
    ecrit(r, 1000, "NATURE;borne");
    ASSERT_TRUE(r->e.applis);
    ASSERT_EQ(e_make(r), cad::RTNORM);
    ASSERT_EQ(db.saveAs("C:\\OBJETS\\XD.DXF", {}), cad::eOk);
    const std::vector<std::string> lu = ezdxf("dump", hote("C:\\OBJETS\\XD.DXF"));
    ASSERT_EQ(lu.size(), 1u);
    EXPECT_TRUE(contient(lu[0], "xdata=NUM;12|NATURE;borne")) << lu[0];
    _UENT* relu = nullptr;
    {
        cad::ObjectPtr<cad::Object> o(e_dernier_id, cad::OpenMode::Read);
        ASSERT_EQ(c_entget(o.get(), &relu, 0), cad::RTNORM);
    }
    ASSERT_TRUE(relu->e.applis);
    // Given an application name, e_read returns a list and not a field of the record. The list
    // belongs to the caller and is freed with liste_free.
    liste_codee* l = static_cast<liste_codee*>(e_read(relu, 1000, "WYN"));
    ASSERT_TRUE(l);
    EXPECT_EQ(liste_compte(l), 3);
    liste_free(l);
    variables_generales = VariablesGenerales{};
    e_libere(&r);
    e_libere(&relu);
}

TEST_F(Objets, UpdatingAnInsertKeepsTheRecordsAttributes)
{
    _UENT *r = nullptr, *lu = nullptr;
    const double p[3] = {0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(insereAttributsABC("B", p, r, lu));
    // Two attributes in the record now: the reference keeps two.
    _UENT* c = e_attrib_cherche(lu, "C");
    ASSERT_TRUE(c);
    // Takes C out of the chain by hand: the record before it is found by walking, and both
    // neighbours are joined. C is then cut loose and made its own proprio, so that e_libere frees
    // this one record and leaves the INSERT whole.
    for (_UENT* s = lu; s; s = s->suivant)
        if (s->suivant == c) {
            s->suivant = c->suivant;
            if (c->suivant) c->suivant->precedent = s;
            c->suivant = c->precedent = nullptr;
            c->proprio = c;
            break;
        }
    e_libere(&c);
    ecrit(e_attrib_cherche(lu, "B"), 1, "nouveau");
    // The update brings the drawing to the state of the record: B takes its new text, and the
    // attribute the record no longer has disappears from the reference.
    ASSERT_EQ(e_smod(lu), cad::RTNORM);
    cad::ObjectPtr<cad::BlockReference> b(e_dernier_id, cad::OpenMode::Read);
    ASSERT_TRUE(b);
    std::string vu;
    for (const cad::ObjectId id : b->attributeIds()) {
        cad::ObjectPtr<cad::Attribute> a(id, cad::OpenMode::Read);
        vu += etroit(a->tag().c_str()) + "=" + etroit(a->textString().c_str()) + " ";
    }
    EXPECT_EQ(vu, "A=A B=nouveau ");
    e_libere(&lu);
    e_libere(&r);
}

// An INSERT updated in an undo group of its own (one attribute fewer, or
// as many with a text changed), then undone: its attributes as they were,
// the one left over no longer erased.
TEST_F(Objets, UpdatedInsertUndoneGivesBackItsAttributes)
{
    for (const bool moins : {true, false}) {
        SCOPED_TRACE(moins ? "one attribute fewer" : "as many");
        _UENT *r = nullptr, *lu = nullptr;
        const double p[3] = {0, 0, 0};
        ASSERT_NO_FATAL_FAILURE(insereAttributsABC("B", p, r, lu));
        // Kept apart because e_dernier_id belongs to whatever was made or updated last.
        const cad::ObjectId bloc = e_dernier_id;
        if (moins) {
            _UENT* c = e_attrib_cherche(lu, "C");
            ASSERT_TRUE(c);
            for (_UENT* s = lu; s; s = s->suivant)
                if (s->suivant == c) {
                    s->suivant = c->suivant;
                    if (c->suivant) c->suivant->precedent = s;
                    c->suivant = c->precedent = nullptr;
                    c->proprio = c;
                    break;
                }
            e_libere(&c);
        }
        ecrit(e_attrib_cherche(lu, "B"), 1, "nouveau");
        // The mark comes after the INSERT is made and just before the update, so undo(1) takes
        // back the update alone and leaves the reference in the drawing.
        db.undoMark();
        int efface = 0;
        // The ids must be taken before the update: afterwards the reference no longer lists the
        // attribute that was dropped, and there would be no way to ask whether it was erased.
        std::vector<cad::ObjectId> avant;
        {
            cad::ObjectPtr<cad::BlockReference> b(bloc, cad::OpenMode::Read);
            avant = b->attributeIds();
        }
        ASSERT_EQ(e_smod(lu), cad::RTNORM);
        auto lit = [&] {
            cad::ObjectPtr<cad::BlockReference> b(bloc, cad::OpenMode::Read);
            std::string vu;
            for (const cad::ObjectId id : b->attributeIds()) {
                cad::ObjectPtr<cad::Attribute> a(id, cad::OpenMode::Read);
                vu += etroit(a->tag().c_str()) + "=" + etroit(a->textString().c_str()) + " ";
            }
            return vu;
        };
        EXPECT_EQ(lit(), moins ? "A=A B=nouveau " : "A=A B=nouveau C=C ");
        for (const cad::ObjectId id : avant) {
            cad::Object* o = nullptr;
            // The last argument lets erased objects be opened too; without it the dropped
            // attribute could not be counted. One is expected with an attribute fewer and none
            // when only a text changed, which shows that the existing attributes are reused.
            if (cad::openObject(o, id, cad::OpenMode::Read, true) == cad::eOk) {
                efface += o->isErased();
                o->close();
            }
        }
        EXPECT_EQ(efface, moins ? 1 : 0);
        ASSERT_EQ(db.undo(1), cad::eOk);
        EXPECT_EQ(lit(), "A=A B=B C=C ");
        e_libere(&lu);
        e_libere(&r);
        cad::ObjectPtr<cad::Entity> o(bloc, cad::OpenMode::Write);
        if (o) o->erase();
    }
}

// A closed polyline read with its vertices (the closing vertex added, the
// closed flag moved to group 72) and updated stays closed with the vertices
// it had, whether the update writes the vertices (moved here) or the header
// alone; for each kind, either reader; ezdxf reads the updated drawing.
TEST_F(Objets, UpdatingAClosedPolylineReadWithItsVerticesKeepsItClosed)
{
    enum Sorte { LW, P2D, P3D };
    const struct {
        double x, y, z, bulge;
    } sommets[3] = {{0, 0, 1, 0.25}, {5, 0, 2, 0}, {5, 5, 3, -0.5}};
    // Builds the same closed polyline in the kind asked for. Only the 3D one uses the z of the
    // table and only the two others its bulges, which the expected text below takes into account.
    const auto fabrique = [&](Sorte sorte) {
        cad::ObjectId id;
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        if (sorte == LW) {
            auto* lw = new cad::LwPolyline;
            for (int i = 0; i < 3; ++i) lw->addVertexAt(i, sommets[i].x, sommets[i].y, sommets[i].bulge);
            lw->setClosed(true);
            EXPECT_EQ(ms->appendEntity(id, lw), cad::eOk);
            lw->close();
            return id;
        }
        cad::Entity* p = nullptr;
        if (sorte == P2D) {
            auto* p2 = new cad::Polyline2d;
            p2->setClosed(true);
            p = p2;
        } else {
            auto* p3 = new cad::Polyline3d;
            // 8 for a 3D polyline and 1 for closed; this class gets both through its flags.
            p3->setPolylineFlags(8 | 1);
            p = p3;
        }
        EXPECT_EQ(ms->appendEntity(id, p), cad::eOk);
        for (const auto& q : sommets) {
            auto* v = sorte == P2D ? new cad::Vertex({q.x, q.y, 0}, q.bulge) : new cad::Vertex({q.x, q.y, q.z});
            if (sorte == P3D) v->setVertexFlags(32);
            if (sorte == P2D) EXPECT_EQ(static_cast<cad::Polyline2d*>(p)->appendVertex(v), cad::eOk);
            else EXPECT_EQ(static_cast<cad::Polyline3d*>(p)->appendVertex(v), cad::eOk);
            v->close();
        }
        p->close();
        return id;
    };
    // Twelve rounds: three kinds, two readers, and the header alone or with the vertices. Each
    // round makes its own polyline and erases it at the end, so the drawing saved holds just one.
    for (const Sorte sorte : {LW, P2D, P3D}) {
        for (const bool lisp : {false, true}) {
            for (const int sous : {0, 1}) {
                SCOPED_TRACE(std::string(sorte == LW ? "LWPOLYLINE" : sorte == P2D ? "2D" : "3D") +
                             (lisp ? " AutoCAD_lit_e_s" : " c_entget") + (sous ? " with its vertices" : " header"));
                const cad::ObjectId id = fabrique(sorte);
                _UENT* lu = nullptr;
                if (lisp) {
                    cad::AdsName nom;
                    ASSERT_EQ(cad::getAdsName(nom, id), cad::eOk);
                    lu = AutoCAD_lit_e_s(nullptr, nom, 1);
                } else {
                    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
                    ASSERT_EQ(c_entget(o.get(), &lu, 1), cad::RTNORM);
                }
                ASSERT_TRUE(lu);
                EXPECT_EQ(lu->e.c70[0] & 1, 0);
                EXPECT_EQ(lu->e.c70[2] & 4, 4);
                // Moved vertices show whether the update wrote them.
                for (_UENT* v = lu->suivant; v && v->type == T_VERTEX; v = v->suivant) v->v.pt[1] += 1;
                ASSERT_EQ(e_mod(lu, sous), cad::RTNORM);
                e_libere(&lu);
                ASSERT_EQ(db.saveAs("C:\\OBJETS\\MODFERME.DXF", {}), cad::eOk);
                std::vector<std::string> vus;
                for (const std::string& x : ezdxf("dump", hote("C:\\OBJETS\\MODFERME.DXF")))
                    if (contient(x, sorte == LW ? "LWPOLYLINE;" : "POLYLINE;")) vus.push_back(x);
                ASSERT_EQ(vus.size(), 1u);
                const std::string& vu = vus[0];
                std::string attendu = ";closed=1;";
                if (sorte != LW) attendu += sorte == P3D ? "3d=1;" : "3d=0;";
                attendu += "v=";
                for (const auto& q : sommets) {
                    // sous is 0 or 1 and serves as the expected shift: the y moved by 1 in the
                    // record reaches the drawing only when the vertices are written. The second
                    // vertex of an LWPOLYLINE is expected at 5,1 with them and at 5,0 with the
                    // header alone.
                    attendu += reel6(q.x) + "," + reel6(q.y + sous);
                    if (sorte != LW) attendu += "," + reel6(sorte == P3D ? q.z : 0);
                    attendu += "," + reel6(sorte == P3D ? 0 : q.bulge) + ";";
                }
                attendu.pop_back();
                // The end of the line is compared, not just any part of it. A closing vertex
                // wrongly written as a fourth one would follow the three expected and make the
                // comparison fail.
                EXPECT_TRUE(vu.size() >= attendu.size() && vu.compare(vu.size() - attendu.size(), attendu.size(), attendu) == 0)
                    << vu << "\n" << attendu;
                // The id made at the start and the last one written are both erased, whether or
                // not they are the same. The test on o covers an id that no longer opens.
                for (const cad::ObjectId& e : {id, e_dernier_id}) {
                    cad::ObjectPtr<cad::Entity> o(e, cad::OpenMode::Write);
                    if (o) o->erase();
                }
            }
        }
    }
}

TEST_F(Objets, RedirectionOfTheDrawingOutput)
{
    _UENT* l = nouveau("LINE");
    pt(l, 10, 0, 0, 0);
    pt(l, 11, 1, 1, 0);
    ASSERT_EQ(d_wopen(3, "C:\\OBJETS\\REDIR", "A", nullptr, 0), 1);
    // 100 stands for the drawing. Sent to channel 3, e_make returns 1, writes the LINE to the DXF
    // file and leaves model space empty. Sent to 255, it writes nowhere and returns 0. io_std then
    // restores the normal output.
    ASSERT_EQ(io_redir(100, 3), 1);
    EXPECT_EQ(e_make(l), 1);
    ASSERT_EQ(d_wclose(3, 0), 1);
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        EXPECT_EQ(ms->entityCount(), 0u);
    }
    const std::vector<std::string> lu = ezdxf("dump", hote("C:\\OBJETS\\REDIR.DXF"));
    ASSERT_EQ(lu.size(), 1u);
    EXPECT_TRUE(contient(lu[0], "LINE;")) << lu[0];
    ASSERT_EQ(io_redir(100, 255), 1);
    EXPECT_EQ(e_make(l), 0);
    io_std();
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        EXPECT_EQ(ms->entityCount(), 0u);
    }
    e_libere(&l);
}

TEST_F(Objets, UpdatesOfEllipsesImagesAndOtherClasses)
{
    auto* el = new cad::Ellipse({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5);
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id, el), cad::eOk);
        el->close();
    }
    _UENT* r = nullptr;
    {
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
        ASSERT_EQ(c_entget(o.get(), &r, 0), cad::RTNORM);
    }
    EXPECT_EQ(r->type, T_ELLIPSE);
    pt(r, 10, 5, 6, 0);
    // Group 11 is the major axis as a vector from the centre, not an end point: with the centre at
    // 5,6 the value 0,3 must be read back as an axis with y 3. Group 40 is the ratio of the axes.
    pt(r, 11, 0, 3, 0);
    reel(r, 40, 0.25);
    ASSERT_EQ(e_mod(r), cad::RTNORM);
    {
        cad::ObjectPtr<cad::Ellipse> e(id, cad::OpenMode::Read);
        EXPECT_EQ(e->center().x, 5);
        EXPECT_EQ(e->majorAxis().y, 3);
        EXPECT_EQ(e->radiusRatio(), 0.25);
    }
    // Type 49: the object a record names cloned, the pair in the mapping.
    cad::Database autre(true);
    auto* sp = new cad::Spline;
    // Degree 1 with two control points needs 2 + 1 + 1 = 4 knots, the smallest valid spline. It
    // stands for the classes without a record type of their own, read as T_AUTRE.
    sp->setNurbsData(1, false, false, false, {{0, 0, 0}, {1, 1, 0}}, {0, 0, 1, 1}, {});
    cad::ObjectId source;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(autre.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(source, sp), cad::eOk);
        sp->close();
    }
    _UENT* s = nullptr;
    {
        cad::ObjectPtr<cad::Object> o(source, cad::OpenMode::Read);
        ASSERT_EQ(c_entget(o.get(), &s, 0), cad::RTNORM);
    }
    EXPECT_EQ(s->type, T_AUTRE);
    EXPECT_EQ(valeur(s, 11), "1.000000,1.000000,0.000000");
    cad::IdMapping m;
    // The record only names its source, which lives in the other drawing, so autre must still
    // exist at this point. The target drawing and the mapping are passed in; the mapping then
    // leads from the source id to the copy, owned by db.
    ASSERT_EQ(e_make(s, &db, &m), cad::RTNORM);
    cad::ObjectId copie;
    ASSERT_TRUE(m.compute(source, copie));
    EXPECT_EQ(copie, e_dernier_id);
    {
        cad::ObjectPtr<cad::Spline> c(copie, cad::OpenMode::Read);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->database(), &db);
    }
    e_libere(&r);
    e_libere(&s);
}

TEST_F(Objets, ReadFailureLeavesTheCallersRecordEmpty)
{
    _UENT* r = nouveau("LINE", "GARDE");
    pt(r, 10, 1, 1, 1);
    // A name that stands for no entity. The caller's record must survive the failed read, still
    // alive but emptied: the layer GARDE falls back to "0" and the point to _RVIDE. It stays the
    // caller's to free.
    const cad::AdsName faux = {(int64_t(1) << 40) + (0xFFFFF0 << 8) + 0x80, 0};
    EXPECT_EQ(AutoCAD_lit_e_s(r, faux, 1), nullptr);
    EXPECT_EQ(r->marque, MARQUE_VIVANT);
    EXPECT_EQ(texte_de(r, 8), "0");
    EXPECT_EQ(r->e.pts[0][0], _RVIDE);
    e_libere(&r);
    // Made by the call: freed.
    EXPECT_EQ(AutoCAD_lit_e_s(nullptr, faux, 1), nullptr);
    EXPECT_EQ(c_entget(nullptr, &r, 1), 0);
}

TEST_F(Objets, MissingPropertiesArePrintedAndTheEntityStillMade)
{
    _UENT* r = nouveau("LINE");
    // A line type name the drawing cannot accept. The failure concerns this one property: it is
    // printed, and the line is still made with RTNORM as the result.
    ecrit(r, 6, "L<T");
    pt(r, 10, 0, 0, 0);
    pt(r, 11, 1, 0, 0);
    Sortie s;
    EXPECT_EQ(e_make(r), cad::RTNORM);
    EXPECT_TRUE(contient(texte(), "Propriété non posée : type de ligne 'L<T'")) << texte();
    cad::ObjectPtr<cad::Line> l(e_dernier_id, cad::OpenMode::Read);
    ASSERT_TRUE(l);
    e_libere(&r);
}

TEST_F(Objets, VectorsMadeIntoEntitiesOrWrittenToAChannel)
{
    variables_generales = VariablesGenerales{};
    prj_reinit_base();
    Couche* c = vc_init("BATI", "BATI", "*", "804", 0);
    ASSERT_TRUE(c);
    // 100000 units of the base are 10 m. The layer is created with code 804, where each vector can
    // keep the name of its entity in the drawing.
    wyntest::ligne(c, 0, 0, 0, 100000, 0, 0);
    wyntest::point(c, 50000, 50000, 10000);
    // Made in the drawing with the screen colour, the names written back.
    ed_couleur_gardee = 4;
    EXPECT_EQ(vc_emake(c, 3, 0), 2);
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        ids = ms->entityIds();
    }
    ASSERT_EQ(ids.size(), 2u);
    {
        cad::ObjectPtr<cad::Entity> e(ids[0], cad::OpenMode::Read);
        EXPECT_EQ(e->colorIndex(), 4);
    }
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, ids[0]), cad::eOk);
    // The first vector must point to the first entity made. The name is compared byte by byte
    // since the code is returned as raw memory.
    const void* lien = vect_lit_code(vc_premier(c), 804);
    ASSERT_TRUE(lien);
    EXPECT_EQ(std::memcmp(lien, nom, sizeof nom), 0);
    ed_couleur_gardee = 230;
    // Written to channel 2: nothing more in the drawing, the redirection
    // put back.
    ASSERT_EQ(d_wopen(2, "C:\\OBJETS\\VECT", "A", nullptr, 0), 1);
    EXPECT_EQ(vc_dxf_copie(c, 2, 0), 2);
    // vc_dxf_copie redirects the drawing to the channel while it writes. The entry must be 0 again
    // afterwards, otherwise every later e_make would go to a closed channel.
    EXPECT_EQ(io_table[100], 0);
    ASSERT_EQ(d_wclose(2, 0), 1);
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        EXPECT_EQ(ms->entityCount(), 2u);
    }
    const std::vector<std::string> lu = ezdxf("dump", hote("C:\\OBJETS\\VECT.DXF"));
    ASSERT_EQ(lu.size(), 2u);
    EXPECT_TRUE(contient(lu[0], "LINE;")) << lu[0];
    EXPECT_TRUE(contient(lu[1], "POINT;")) << lu[1];
    prj_reinit_base();
}

TEST_F(Objets, SurfaceAttributesOfADrawingEntityUpdated)
{
    mode_acad = 1;
    _UENT* r = nouveau("INSERT");
    ecrit(r, 2, "PARC");
    pt(r, 10, 0, 0, 0);
    const double p[3] = {0, 0, 0};
    e_ajoute_attrib(r, "sur", "S = 0", p, 1, 0, 0, nullptr);
    e_ajoute_attrib(r, "lon", "", p, 1, 0, 0, nullptr);
    ASSERT_EQ(e_make(r), cad::RTNORM);
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, e_dernier_id), cad::eOk);
    // The text in place decides the form: "S = 0" has no decimals, so 1234.4 gives "S = 1234",
    // while the empty length gets the default "L = " with two decimals, 56.789 becoming 56.79. The
    // result is the number of attributes changed.
    EXPECT_EQ(e_majslv(nom, 1234.4, 56.789, 0, 0), 2);
    std::string vu;
    {
        cad::ObjectPtr<cad::BlockReference> b(e_dernier_id, cad::OpenMode::Read);
        for (const cad::ObjectId id : b->attributeIds()) {
            cad::ObjectPtr<cad::Attribute> a(id, cad::OpenMode::Read);
            vu += etroit(a->textString().c_str()) + "|";
        }
    }
    EXPECT_EQ(vu, "S = 1234|L = 56.79|");
    // A record handle: the record alone changes.
    int64_t h[2];
    // The same function accepts the handle of a record in memory. Only the surface counts in the
    // result, since the length 0 is not written, and the entity in the drawing is not touched.
    eh_pose(h, r);
    EXPECT_EQ(e_majslv(h, 99, 0, 0, 0), 1);
    EXPECT_EQ(texte_de(e_attrib_cherche(r, "SUR"), 1), "S = 99");
    e_libere(&r);
}

namespace {

// Four lines in base units, each starting where the one before ends and the last returning to the
// origin; without that the layer would not form a closed contour.
void carreBase(Couche* c, int32_t cote)
{
    wyntest::ligne(c, 0, 0, 0, 0, cote, 0);
    wyntest::ligne(c, 0, cote, 0, cote, cote, 0);
    wyntest::ligne(c, cote, cote, 0, cote, 0, 0);
    wyntest::ligne(c, cote, 0, 0, 0, 0, 0);
}

// A short line in drawing units at the height y 2 to 3. With the 10 m square of the next test, x =
// 2 falls inside and x = 40 outside.
_UENT* ligneEn(double x)
{
    _UENT* l = nouveau("LINE", "L");
    pt(l, 10, x, 2, 0);
    pt(l, 11, x + 1, 3, 0);
    return l;
}

}  // namespace

// The drawing as channel 100 of a split by a contour, as output and as
// input (the entities named by the running function's arguments), and the
// cumulated areas written into the entity linked to a centroid.
TEST_F(Objets, ContourSplitAndCumulatedAreasThroughTheDrawing)
{
    mode_acad = 1;
    variables_generales = VariablesGenerales{};
    prj_reinit_base();
    Couche* c = vc_init("ZONE", "*", "*", nullptr, 0);
    ASSERT_TRUE(c);
    // With the project origin at zero, base and drawing coordinates differ only by the scale, so
    // 100000 units are exactly 10 in the drawing.
    const double zero[3] = {0, 0, 0};
    prj_origine_fixe(c->projet, zero);
    carreBase(c, 100000);  // 10 m
    c->signe_contour = 1;
    ASSERT_EQ(d_wopen(1, "C:\\OBJETS\\SOURCE", "A", nullptr, 0), 1);
    for (double x : {2.0, 40.0}) {
        _UENT* l = ligneEn(x);
        EXPECT_EQ(d_putes(l, 1), 1);
        e_libere(&l);
    }
    ASSERT_EQ(d_wclose(1, 0), 1);
    ASSERT_EQ(d_ropen(3, "C:\\OBJETS\\SOURCE.DXF", nullptr), 1);
    // The arguments are the source, the channel for what is inside the contour, the channel for
    // what is outside, and the contour layer. Here the inside goes to the drawing and the outside,
    // with 0, nowhere, so only the line at x = 2 is made.
    EXPECT_EQ(dz_copy(3, 100, 0, "ZONE"), 1);
    d_rclose(3);
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        ids = ms->entityIds();
    }
    ASSERT_EQ(ids.size(), 1u);
    {
        cad::ObjectPtr<cad::Line> l(ids[0], cad::OpenMode::Read);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->startPoint().x, 2);
        EXPECT_EQ(etroit(l->layer().c_str()), "L");
    }
    // Input from the drawing: the inside line and an outside one, named as
    // arguments.
    _UENT* dehors = ligneEn(40);
    ASSERT_EQ(e_make(dehors), cad::RTNORM);
    e_libere(&dehors);
    ids.push_back(e_dernier_id);
    // As a source, channel 100 has no file to read: the entities come from the argument list set
    // by arg_debut. The list must stay valid until arg_fin and is freed after it.
    cad::ResBuf* args = nullptr;
    for (const cad::ObjectId id : ids) {
        cad::AdsName nom;
        ASSERT_EQ(cad::getAdsName(nom, id), cad::eOk);
        args = cad::rbAppend(args, cad::rbName(cad::RTENAME, nom));
    }
    ASSERT_EQ(d_wopen(2, "C:\\OBJETS\\DEDANS", "A", nullptr, 0), 1);
    ASSERT_EQ(d_wopen(4, "C:\\OBJETS\\DEHORS", "A", nullptr, 0), 1);
    arg_debut(args);
    EXPECT_EQ(dz_copy(100, 2, 4, "ZONE"), 1);
    arg_fin();
    cad::relRb(args);
    ASSERT_EQ(d_wclose(2, 0), 1);
    ASSERT_EQ(d_wclose(4, 0), 1);
    const std::vector<std::string> dedans = ezdxf("dump", hote("C:\\OBJETS\\DEDANS.DXF"));
    const std::vector<std::string> hors = ezdxf("dump", hote("C:\\OBJETS\\DEHORS.DXF"));
    ASSERT_EQ(dedans.size(), 1u);
    ASSERT_EQ(hors.size(), 1u);
    EXPECT_TRUE(contient(dedans[0], "LINE;")) << dedans[0];
    EXPECT_TRUE(contient(hors[0], "LINE;")) << hors[0];

    // A centroid linked to a reference with surface and length attributes.
    Couche* k = vc_init("K", "*", "*", "804", 0);
    ASSERT_TRUE(k);
    // The first point is at 5,5, in the middle of the square, and the second at 50,50, outside.
    // Each is linked through code 804 to a reference in the drawing, and it is through this link
    // that vc_cumul finds the attributes to update.
    Vecteur* centre = wyntest::point(k, 50000, 50000, 0);
    Vecteur* seul = wyntest::point(k, 500000, 500000, 0);
    _UENT* r = nouveau("INSERT");
    ecrit(r, 2, "PARC");
    pt(r, 10, 5, 5, 0);
    const double p[3] = {0, 0, 0};
    e_ajoute_attrib(r, "sur", "S = 0", p, 1, 0, 0, nullptr);
    e_ajoute_attrib(r, "lon", "", p, 1, 0, 0, nullptr);
    ASSERT_EQ(e_make(r), cad::RTNORM);
    e_libere(&r);
    const cad::ObjectId parc = e_dernier_id;
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, parc), cad::eOk);
    ASSERT_GT(vect_ecrit_code(centre, 804, nom), 0);
    // A centroid outside every contour writes 0: its text stays.
    _UENT* r2 = nouveau("INSERT");
    ecrit(r2, 2, "PARC");
    e_ajoute_attrib(r2, "sur", "S = 7", p, 1, 0, 0, nullptr);
    ASSERT_EQ(e_make(r2), cad::RTNORM);
    e_libere(&r2);
    const cad::ObjectId loin = e_dernier_id;
    ASSERT_EQ(cad::getAdsName(nom, loin), cad::eOk);
    ASSERT_GT(vect_ecrit_code(seul, 804, nom), 0);
    // The square of 10 by 10 gives the area 100, and its perimeter of 40 goes into the length
    // attribute.
    EXPECT_NEAR(vc_cumul(c, k), 100, 1e-9);
    auto textes = [](cad::ObjectId id) {
        std::string vu;
        cad::ObjectPtr<cad::BlockReference> b(id, cad::OpenMode::Read);
        for (const cad::ObjectId a_id : b->attributeIds()) {
            cad::ObjectPtr<cad::Attribute> a(a_id, cad::OpenMode::Read);
            vu += etroit(a->textString().c_str()) + "|";
        }
        return vu;
    };
    EXPECT_EQ(textes(parc), "S = 100|L = 40.00|");
    EXPECT_EQ(textes(loin), "S = 7|");

    // S_DMAKE with the contour layer's handle: the inside line alone made;
    // a handle of another kind of record is refused.
    auto compte = [&] {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        return ms->entityCount();
    };
    // The handle after the channel number limits S_DMAKE to what lies inside that layer's contour.
    // In the second round it names a vector instead of a layer and nothing is made, so the count
    // stays as it was.
    for (const bool couche : {true, false}) {
        const size_t avant = compte();
        ASSERT_EQ(d_ropen(2, "C:\\OBJETS\\SOURCE.DXF", nullptr), 1);
        int64_t h[2];
        eh_pose(h, couche ? static_cast<const void*>(c) : static_cast<const void*>(centre));
        cad::ResBuf* a = cad::rbShort(cad::RTSHORT, 2);
        a->rbnext = cad::rbName(cad::RTENAME, h);
        arg_debut(a);
        S_DMAKE();
        arg_fin();
        cad::relRb(a);
        d_rclose(2);
        EXPECT_EQ(compte(), avant + (couche ? 1 : 0)) << couche;
    }
    prj_reinit_base();
}

// Texts of an annotative style and references of an annotative block
// become annotative at the drawing's current scale; the rebuilt attributes
// of such a block are brought to that scale around the insertion point.
TEST_F(Objets, AnnotativeStylesAndBlocksMakeAnnotativeEntities)
{
    // Set before any entity is made, because e_make attaches the scale that is current at that
    // moment.
    ASSERT_EQ(cad::setCurrentAnnotationScale(&db, u"1:100"), cad::eOk);
    cad::ObjectId style;
    ASSERT_EQ(tbl_style_id("ANNO", &style, 1, &db), 0);
    {
        cad::ObjectPtr<cad::Object> s(style, cad::OpenMode::Write);
        ASSERT_EQ(cad::setAnnotative(s.get(), true), cad::eOk);
    }
    blocAlti("ABLOC", u"NUM", u"N", true);
    struct Cas {
        const char* type;
        const char* nom;  // style or block
        bool annotatif;
    };
    // Each kind is tried with and without an annotative parent. The negative cases show that the
    // property comes from the style or block and not from the current scale alone.
    const Cas cas[] = {{"TEXT", "ANNO", true}, {"TEXT", "STANDARD", false}, {"INSERT", "ABLOC", true},
                       {"INSERT", "B", false}};
    blocAlti("B");
    for (const Cas& k : cas) {
        _UENT* r = nouveau(k.type);
        ecrit(r, std::strcmp(k.type, "TEXT") == 0 ? 7 : 2, k.nom);
        if (std::strcmp(k.type, "TEXT") == 0) ecrit(r, 1, "X");
        else r->e.c62 = 1001;  // attributes rebuilt from the block
        pt(r, 10, 10, 20, 0);
        ASSERT_EQ(e_make(r), cad::RTNORM) << k.nom;
        e_libere(&r);
        cad::ObjectPtr<cad::Entity> e(e_dernier_id, cad::OpenMode::Read);
        ASSERT_TRUE(e);
        EXPECT_EQ(cad::isAnnotative(e.get()), k.annotatif) << k.nom;
        const std::vector<cad::ObjectId> echelles = cad::annotationScales(e.get());
        ASSERT_EQ(echelles.size(), k.annotatif ? 1u : 0u) << k.nom;
        if (k.annotatif) {
            EXPECT_EQ(etroit(cad::annotationScaleName(echelles[0]).c_str()), "1:100");
        }
        if (auto* b = cad::objectCast<cad::BlockReference>(e.get())) {
            const std::vector<cad::ObjectId> att = b->attributeIds();
            ASSERT_EQ(att.size(), 1u);
            cad::ObjectPtr<cad::Attribute> a(att[0], cad::OpenMode::Read);
            // Definition at x 1 from the base point: 1 / 0.01 = 100 at 1:100.
            EXPECT_NEAR(a->position().x, k.annotatif ? 110 : 11, 1e-9) << k.nom;
            EXPECT_NEAR(a->position().y, 20, 1e-9) << k.nom;
        }
    }
}

// lizoom: a selection set of the objects and its companion values; an
// empty array frees the earlier set and leaves nothing named.
TEST_F(Objets, ObjectsHandedToLispAsLizoom)
{
    std::vector<cad::ObjectId> ids;
    for (double x : {0.0, 5.0, 9.0}) {
        _UENT* l = ligneEn(x);
        ASSERT_EQ(e_make(l), cad::RTNORM);
        e_libere(&l);
        ids.push_back(e_dernier_id);
    }
    // One repeated id and one null id are added: of the five given, three objects are selected.
    ids.push_back(ids[0]);
    ids.push_back(cad::ObjectId());
    EXPECT_EQ(sel_lizoom(ids), 3);
    cad::ResBuf* v = nullptr;
    ASSERT_EQ(cad::getSym(u"lizoom", &v), cad::RTNORM);
    // The value is flattened into text so that the structure and the values are compared at once.
    // The selection set has no fixed name, so it is shown as "ss" and its name is kept for the
    // length check that follows.
    std::string forme;
    cad::AdsName ss = {0, 0};
    for (const cad::ResBuf* n = v; n; n = n->rbnext) {
        switch (n->restype) {
        case cad::RTLB: forme += "("; break;
        case cad::RTLE: forme += ")"; break;
        case cad::RTDOTE: forme += " . "; break;
        case cad::RTSHORT: forme += std::to_string(n->resval.rint); break;
        case cad::RTSTR: forme += "\"" + etroit(n->resval.rstring) + "\""; break;
        case cad::RTPICKS:
            forme += "ss";
            ss[0] = n->resval.rlname[0];
            ss[1] = n->resval.rlname[1];
            break;
        default: forme += "?";
        }
    }
    cad::relRb(v);
    EXPECT_EQ(forme, "((0 . ss)(1 . -1)(2 . \"+\")(3 . 0))");
    int32_t n = 0;
    ASSERT_EQ(cad::ssLength(ss, n), cad::RTNORM);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(sel_lizoom({}), 0);
    // The name kept from the first call no longer answers, which shows that the earlier set was
    // freed. The symbol itself is nil, not left with the old list.
    EXPECT_EQ(cad::ssLength(ss, n), cad::RTERROR);
    ASSERT_EQ(cad::getSym(u"lizoom", &v), cad::RTNORM);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->restype, cad::RTNIL);
    cad::relRb(v);
}

// S_DMAKE puts every attribute on layer "0" while atrib_0 is above 0, and
// the switch is down again after the call.
TEST_F(Objets, DmakeReadsAtrib0ForTheAttributeLayer)
{
    blocAlti("B");
    _UENT* r = nouveau("INSERT", "PLAN");
    ecrit(r, 2, "B");
    pt(r, 10, 1, 1, 0);
    const double p[3] = {1, 1, 0};
    _UENT* a = e_ajoute_attrib(r, "NUM", "7", p, 1, 0, 0, nullptr);
    ASSERT_TRUE(a);
    // The attribute gets a layer different from both "0" and the layer of the INSERT, so the
    // result shows which of the three was used.
    ecrit(a, 8, "ATT");
    ASSERT_EQ(d_wopen(1, "C:\\OBJETS\\DMAKE", "A", nullptr, 0), 1);
    EXPECT_EQ(d_putes(r, 1), 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    e_libere(&r);
    struct Cas {
        cad::ResBuf* atrib_0;
        const char* calque;
    };
    // Only a short integer above 0 turns the switch on. The string "1" and nil leave the attribute
    // on its own layer, as 0 does.
    const Cas cas[] = {{cad::rbShort(cad::RTSHORT, 1), "0"},
                       {cad::rbShort(cad::RTSHORT, 0), "ATT"},
                       {cad::newRbString(cad::RTSTR, u"1"), "ATT"},
                       {cad::newRb(cad::RTNIL), "ATT"}};
    for (const Cas& k : cas) {
        ASSERT_EQ(cad::putSym(u"atrib_0", k.atrib_0), cad::RTNORM);
        cad::relRb(k.atrib_0);
        ASSERT_EQ(d_ropen(2, "C:\\OBJETS\\DMAKE.DXF", nullptr), 1);
        cad::ResBuf* args = cad::rbShort(cad::RTSHORT, 2);
        arg_debut(args);
        S_DMAKE();
        arg_fin();
        cad::relRb(args);
        d_rclose(2);
        // The switch is a global read by every e_make; left up, it would move the attributes of
        // later entities too.
        EXPECT_EQ(attributs_calque_0, 0);
        cad::ObjectPtr<cad::BlockReference> b(e_dernier_id, cad::OpenMode::Read);
        ASSERT_TRUE(b);
        EXPECT_EQ(etroit(b->layer().c_str()), "PLAN");
        const std::vector<cad::ObjectId> att = b->attributeIds();
        ASSERT_EQ(att.size(), 1u);
        cad::ObjectPtr<cad::Attribute> x(att[0], cad::OpenMode::Read);
        EXPECT_EQ(etroit(x->layer().c_str()), k.calque);
        EXPECT_EQ(etroit(x->textString().c_str()), "7");
    }
    // A channel out of 1-10 makes nothing.
    const cad::ObjectId avant = e_dernier_id;
    cad::ResBuf* args = cad::rbShort(cad::RTSHORT, 11);
    arg_debut(args);
    S_DMAKE();
    arg_fin();
    cad::relRb(args);
    EXPECT_EQ(e_dernier_id, avant);
}

// --- Contexts ---------------------------------------------------------------------------

TEST_F(Objets, PolylineContexts)
{
    // Four vertices, the last 0.0001 from the first: three vertices, closed.
    _UENT* p = nouveau("POLYLINE");
    vertex(p, 0, 0, 0);
    vertex(p, 5, 0, 0);
    vertex(p, 5, 5, 0);
    vertex(p, 0.0001, 0, 0);
    e_contexte_poly c{};
    e_poly_ouvre(&c, p, 3, nullptr, &db);
    ASSERT_TRUE(c.objet);
    EXPECT_EQ(c.etat, 1);
    EXPECT_EQ(c.objet->nbVertex(), 3);
    EXPECT_EQ(c.objet->flags() & 1, 1);
    e_poly_ferme(&c);
    EXPECT_EQ(c.objet, nullptr);

    // On a LINE: inactive; closing does nothing.
    _UENT* l = nouveau("LINE");
    e_contexte_poly d{};
    e_poly_ouvre(&d, l, 3, nullptr, &db);
    EXPECT_EQ(d.etat, 0);
    EXPECT_EQ(d.objet, nullptr);
    EXPECT_EQ(e_poly_ferme(&d), 0);

    // From a closed object whose last vertex differs: a closing VERTEX and
    // a SEQEND, the closed bit cleared and 72 = 4; the record kept.
    PolyQuorz objet;
    for (const auto& q : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}}) {
        CPolyVertex* v = objet.ajouteVertex();
        v->m_Pt.x = q.first;
        v->m_Pt.y = q.second;
    }
    objet.setFlags(1);
    e_contexte_poly e{};
    e_acad_lie(&e, &objet, 7, nullptr);
    EXPECT_EQ(e.etat, 10);
    // Taken before closing, as e_poly_ferme clears the context. The record built from the object
    // outlives it and is freed by the test, while the object is a local variable and not the
    // context's to delete.
    _UENT* r = e.record;
    e_poly_ferme(&e);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->e.type_origine, 21);
    EXPECT_EQ(r->e.c70[0] & 1, 0);
    EXPECT_EQ(r->e.c70[2], 4);
    std::string chaine;
    for (_UENT* s = r->suivant; s && s->genre == 2; s = s->suivant) {
        chaine += ent_types[static_cast<int>(s->type)].nom;
        if (s->type == T_VERTEX) chaine += "(" + reel6(s->v.pt[0]) + ")";
        chaine += " ";
        if (s == r->proprio) break;
    }
    EXPECT_EQ(chaine, "VERTEX(0.000000) VERTEX(4.000000) VERTEX(4.000000) VERTEX(0.000000) SEQEND ");
    e_libere(&r);
    e_libere(&p);
    e_libere(&l);
}

// --- Extents ----------------------------------------------------------------------------

TEST_F(Objets, ArcExtentsAgainstEzdxf)
{
    // The size of a pixel comes from the height of the view, so VIEWSIZE must be set before
    // ed_init_taille. It serves below as the measure of the tolerance.
    setvar_real(u"VIEWSIZE", 100);
    ed_init_taille();
    const double pixel = ed_taille().pixel;
    ASSERT_GT(pixel, 0);
    struct Arc {
        double cx, cy, r, a0, a1;
    };
    // The arcs differ in the axis directions they cross: the top alone, the angle 0 with the start
    // greater than the end, none at all, then both the left and the bottom. The extents depend on
    // these extreme points as well as on the two ends.
    const std::vector<Arc> arcs = {{0, 0, 10, 0.3, 2.9}, {5, -3, 2.5, 5.5, 0.7}, {100, 200, 40, 1, 1.2},
                                   {-7, 4, 0.8, 3.0, 6.0}};
    std::vector<std::string> nos;
    for (const Arc& a : arcs) {
        _UENT* r = nouveau("ARC");
        pt(r, 10, a.cx, a.cy, 0);
        reel(r, 40, a.r);
        r->e.angles[0] = a.a0;
        r->e.angles[1] = a.a1;
        ASSERT_EQ(e_make(r), cad::RTNORM);
        double mini[3], maxi[3];
        ASSERT_EQ(e_minmax(r, nullptr, mini, maxi, nullptr, 0, 0), 'F');
        nos.push_back(reel6(mini[0]) + ";" + reel6(mini[1]) + ";" + reel6(maxi[0]) + ";" + reel6(maxi[1]));
        e_libere(&r);
    }
    ASSERT_EQ(db.saveAs("C:\\OBJETS\\ARCS.DXF", {}), cad::eOk);
    const std::vector<std::string> eux = ezdxf("boites", hote("C:\\OBJETS\\ARCS.DXF"));
    ASSERT_EQ(eux.size(), nos.size());
    for (size_t i = 0; i < nos.size(); ++i) {
        double a[4], b[4];
        std::sscanf(nos[i].c_str(), "%lf;%lf;%lf;%lf", &a[0], &a[1], &a[2], &a[3]);
        std::sscanf(eux[i].c_str(), "%lf;%lf;%lf;%lf", &b[0], &b[1], &b[2], &b[3]);
        // The two sides compute arc extents in different ways, so they are compared to a quarter
        // of a pixel and not exactly.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], pixel / 4) << i << " " << k;
    }

    // A line of length 0 with the view flag: the warning and a centre.
    static int boites;
    static std::string vu;
    boites = 0;
    const sys::MessageBoxHandler avant = sys::setMessageBoxHandler(
        [](sys::Hwnd, std::string_view texte_boite, std::string_view titre, unsigned) {
            ++boites;
            vu = std::string(titre) + "|" + std::string(texte_boite);
            return 1;
        });
    _UENT* l = nouveau("LINE");
    pt(l, 10, 3, 3, 0);
    pt(l, 11, 3, 3, 0);
    double mini[3], maxi[3];
    EXPECT_EQ(e_minmax(l, nullptr, mini, maxi, nullptr, 0, 1), 'C');
    EXPECT_EQ(boites, 1);
    EXPECT_EQ(vu, "Attention :|Entité de dimensions nulles -> traitée comme point...");
    EXPECT_EQ(mini[0], 3);
    sys::setMessageBoxHandler(avant);
    e_libere(&l);
}

// --- Attributes, texts and zones ---------------------------------------------------------

TEST(Attributs, NumbersReplacedInTexts)
{
    struct Cas {
        const char* texte;
        double valeur;
        int decimales;
        char separateur;
        const char* attendu;
        int resultat;
    };
    // With -1 the decimals of the number in place are kept: "123.456" has three, so 2.5 gives
    // "2.500". The sign belongs to the number, only the first number is replaced, and a text
    // without one gets the value at its end. An unchanged text returns 0, as does the refused
    // count of 300 decimals.
    for (const Cas& c : {Cas{"Z=123.456", 2.5, -1, 0, "Z=2.500", 1}, Cas{"Z=2.500", 2.5, -1, 0, "Z=2.500", 0},
                         Cas{"alt -12 m", 7, -1, 0, "alt 7 m", 1}, Cas{"12,50 m2", 3.25, 2, ',', "3,25 m2", 1},
                         Cas{"pas de nombre", 1, 0, 0, "pas de nombre1", 1}, Cas{"Z=1", 1e201, 0, 0, "Z=1.00E+201", 1},
                         Cas{"Z=1 et 2", 5, 0, 0, "Z=5 et 2", 1}, Cas{"Z=1", 5, 300, 0, "Z=1", 0}}) {
        SCOPED_TRACE(c.texte);
        char t[300];
        std::snprintf(t, sizeof t, "%s", c.texte);
        EXPECT_EQ(texte_nombre_maj(t, c.valeur, c.decimales, c.separateur), c.resultat);
        EXPECT_STREQ(t, c.attendu);
    }
}

TEST(Attributs, SurfaceLengthAndValueAttributes)
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, "INSERT");
    const double p[3] = {0, 0, 0};
    e_ajoute_attrib(r, "SURcm", "S = 0.0", p, 1, 0, 0, nullptr);
    e_ajoute_attrib(r, "lon", "", p, 1, 0, 0, nullptr);
    e_ajoute_attrib(r, "VAL", "", p, 1, 0, 0, nullptr);
    e_ajoute_attrib(r, "sur3Dcm", "", p, 1, 0, 0, nullptr);
    EXPECT_EQ(r->e.c66, 1);
    EXPECT_EQ(r->e.c67, 0);
    // The low part of the result counts the texts changed, three here and none on the second call,
    // while 0x300 is present both times. The "cm" tag divides the surface by 10000, 25000 giving
    // 2.5 with the one decimal of "S = 0.0". The empty VAL is rounded to a whole number.
    EXPECT_EQ(e_slv_attributs(r, 25000, 12.345, 7.6, 0), 0x300 + 3);
    EXPECT_EQ(texte_de(e_attrib_cherche(r, "surcm"), 1), "S = 2.5");
    EXPECT_EQ(texte_de(e_attrib_cherche(r, "LON"), 1), "L = 12.35");
    EXPECT_EQ(texte_de(e_attrib_cherche(r, "val"), 1), "V = 8");
    // Unchanged texts are not counted.
    EXPECT_EQ(e_slv_attributs(r, 25000, 12.345, 7.6, 0), 0x300);
    e_libere(&r);
}

TEST(Attributs, TextToMtextAttachments)
{
    struct Cas {
        int h, v, attache;
    };
    // For h from 0 to 2 the attachment is h + 1 plus a row value: 6 for v 0, 3 for v 1 or 2, and 0
    // for v 3. So h 2 with v 3 gives 3. The alignments 3 and 5 give 8, and 4 gives 5, the centre.
    for (const Cas c : {Cas{0, 0, 7}, Cas{1, 0, 8}, Cas{2, 0, 9}, Cas{0, 1, 4}, Cas{1, 2, 5}, Cas{2, 3, 3},
                        Cas{0, 3, 1}, Cas{4, 0, 5}, Cas{3, 0, 8}, Cas{5, 0, 8}}) {
        SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
        _UENT* r = e_alloc(1, nullptr);
        type(r, "TEXT");
        pt(r, 10, 0, 0, 0);
        pt(r, 11, 4, 2, 0);
        r->e.c70[2] = static_cast<int16_t>(c.h);
        r->e.c70[3] = static_cast<int16_t>(c.v);
        reel(r, 41, 0.8);
        r->e.angles[1] = 0.25;
        std::string t = "abc";
        e_write(r, 1, t.data());
        ASSERT_EQ(e_texte_mtexte(r, 1), 1);
        EXPECT_EQ(r->type, T_MTEXT);
        EXPECT_EQ(r->e.c70[1], c.attache);
        EXPECT_EQ(texte_de(r, 1), "\\Q0.25;\\W0.80;abc");
        // The MTEXT has a single point. Alignments 3 and 5 span both points and take the middle,
        // (0 + 4) / 2 = 2; the other alignments take the second point, 4; a text without alignment
        // keeps the first, 0.
        const double x = c.h == 3 || c.h == 5 ? 2 : c.h || c.v ? 4 : 0;
        EXPECT_EQ(r->e.pts[0][0], x);
        e_libere(&r);
    }
}

TEST(Attributs, ZoneIntoARecord)
{
    mode_acad = 1;
    _UENT* r = e_alloc(1, nullptr);
    type(r, "LINE");
    int64_t h[2];
    eh_pose(h, r);
    e_zone z{};
    // The zone finds its record through a key made from the handle, so r must stay alive as long
    // as the zone is used.
    b2c_nom_cle(h, z.cle);
    z.type = T_TEXT;
    z.couleur = 4;
    // Names in a zone have eight characters padded with blanks and no final zero, hence memcpy. A
    // name ends at its first blank: "AXE  X  " gives "AXE", and a blank block name gives an empty
    // text.
    std::memcpy(z.calque, "ROUTE   ", 8);
    std::memcpy(z.style, "STANDARD", 8);
    std::memcpy(z.bloc, "        ", 8);
    std::memcpy(z.ltype, "AXE  X  ", 8);
    z.marque = 255;
    z.p10[0] = 1;
    z.p10[1] = 2;
    z.p10[2] = 3;
    z.reels[0] = 2.5;
    // Angles in a zone are in gons, 200 to the half turn. An orientation of 100, a quarter turn,
    // becomes the angle 0 in the record, and 10 in c51 becomes 10 * pi / 200 radians.
    z.orientation = 100;
    z.c51 = 10;
    EXPECT_EQ(e_depuis_zone(&z), 1);
    EXPECT_EQ(r->type, T_TEXT);
    EXPECT_EQ(r->e.c62, 4);
    EXPECT_EQ(texte_de(r, 8), "ROUTE");
    EXPECT_EQ(texte_de(r, 6), "AXE");
    EXPECT_EQ(texte_de(r, 2), "");
    EXPECT_EQ(r->e.reels[2], 2.5);
    EXPECT_EQ(r->e.angles[0], 0);
    EXPECT_NEAR(r->e.angles[1], 10 * pi / 200, 1e-15);
    // This field has to be zero: any other content makes e_depuis_zone refuse the zone with -1.
    z.zero[0] = 1;
    EXPECT_EQ(e_depuis_zone(&z), -1);
    z.zero[0] = 0;
    EXPECT_EQ(e_vers_zone(&z), -2);
    e_libere(&r);
}
