// Symbol-table lookups and the symbols made on demand, checked on drawings
// saved and read back by python3-ezdxf; symbol drawings written by ezdxf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fundal/state/fVar.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Symboles.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/tests/Imprime.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/StylesAides.h"

namespace {

// The working database for one test, with the test's printer.
struct Dessin {
    // A member, so it is fully built before the constructor body hands its address to
    // setWorkingDatabase.
    cad::Database db{true};
    // The printer, the printed text and the lookup caches are globals that outlive a test. They
    // are set again here so that a test comparing g_imprime whole, or expecting a name to be
    // missing, does not meet what an earlier one left.
    Dessin()
    {
        cad::setWorkingDatabase(&db);
        _print = imprimeTest;
        g_imprime.clear();
        tbl_cache_raz();
    }
    // The destructor body runs before db is destroyed, so the working pointer is cleared while the
    // database still exists. When two Dessin overlap in a test, the later one is the working
    // database.
    ~Dessin() { cad::setWorkingDatabase(nullptr); }
    // The save is checked with EXPECT because ASSERT needs a function returning void; the path is
    // returned either way. Called as an argument of python(), it has written the drawing before
    // the script starts.
    std::string sauve(const char* nom)
    {
        const std::string chemin = std::string("C:\\") + nom;
        EXPECT_EQ(db.saveAs(chemin), cad::eOk);
        return chemin;
    }
};

// A record that cannot be opened gives "?", so the comparison fails with a readable text instead
// of going through a null pointer.
std::string nomCalque(cad::ObjectId id)
{
    cad::ObjectPtr<cad::LayerTableRecord> c(id, cad::OpenMode::Read);
    return c ? sys::fromUtf16(c->name()) : "?";
}

}  // namespace

TEST(Symboles, LayerNamesMendedWhenTheHostRefusesThem)
{
    Dessin d;
    cad::ObjectId a;
    // Made beforehand so that the row "A,B", which may not create anything, has a layer to find
    // once its name is cut at the comma.
    ASSERT_EQ(tbl_layer_id("A", &a, 1), 0);
    // The name expected for 70 letters is its first 62.
    const std::string long70(70, 'L'), long62(62, 'L');
    // The order of the rows matters: "Z1$", a zone prefix with no name after it, and the empty
    // name are run with the flag 1 and end on LayerVide, so that ",X", which is empty once cut at
    // its comma, can find that layer with the flag 0.
    const struct {
        std::string nom;
        int cree, statut;
        const char* fait;  // the layer found or made, null: none
    } cas[] = {
        {long70, 1, 0, long62.c_str()},
        {"A,B", 0, 0, "A"},
        {"C,D", 1, 0, "C"},
        {"Z1$", 1, 0, "LayerVide"},
        {"", 1, 0, "LayerVide"},
        {",X", 0, 0, "LayerVide"},
        {"X*Y", 1, cad::eInvalidKey, nullptr},   // refused by the name rule: nothing to mend
        {"NOUVEAU", 0, cad::eKeyNotFound, nullptr},
        {"NOUVEAU2", 2, cad::eKeyNotFound, nullptr},  // only the flag 1 makes a layer
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh id for each row: a failing lookup must show a null id, not the one the row
        // before received.
        cad::ObjectId id;
        EXPECT_EQ(tbl_layer_id(c.nom.c_str(), &id, c.cree), c.statut);
        if (c.fait) EXPECT_EQ(nomCalque(id), c.fait);
        else EXPECT_TRUE(id.isNull());
    }
    EXPECT_NE(g_imprime.find("\nLayer Trop Long :'" + long70 + "' >> '" + long62 + "'"), std::string::npos) << g_imprime;
    const std::string sortie = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print('|'.join(sorted(l.dxf.name for l in d.layers)))\n",
        d.sauve("CALQUES.DXF"));
    // Python sorts by code point, so the run of capital L comes before "LayerVide". The list also
    // proves that X*Y, NOUVEAU and NOUVEAU2 left no layer behind, which the status alone would not
    // show.
    EXPECT_EQ(sortie, "0|A|C|Defpoints|" + long62 + "|LayerVide\n");
}

TEST(Symboles, NewLayersCountedAndModelled)
{
    Dessin d;
    cad::ObjectId modele, tirets;
    // The linetype has to exist before ROUTE, the model, can point to it.
    ASSERT_EQ(tbl_ltype_id("TIRETS", &tirets, 1), 0);
    {
        ASSERT_EQ(tbl_layer_id("ROUTE", &modele, 1), 0);
        // The pointer m ends with the inner block, so ROUTE is no longer held for writing when it
        // serves as the model below.
        cad::ObjectPtr<cad::LayerTableRecord> m(modele, cad::OpenMode::Write);
        m->setColorIndex(5);
        m->setLinetypeObjectId(tirets);
        m->setVPDFLT(true);
    }
    cad::Database autre(true);
    cad::ObjectId ailleurs;
    ASSERT_EQ(tbl_layer_id("BORNE", &ailleurs, 1, &autre), 0);
    {
        cad::ObjectPtr<cad::LayerTableRecord> m(ailleurs, cad::OpenMode::Write);
        m->setColorIndex(3);
    }
    // Started at 1 to show that the lookups add to the counter: Z1$ROUTE makes it 2 and NEUF 3.
    // The second request for NEUF finds the layer and adds nothing. ROUTE and BORNE were made
    // before this line and do not count.
    tbl_calques_crees = 1;
    cad::ObjectId z, m2, m3;
    // The name without its zone prefix is the model in the same database.
    ASSERT_EQ(tbl_layer_id("Z1$ROUTE", &z, 1), 0);
    // A model in another database gives its colour, not its linetype.
    ASSERT_EQ(tbl_layer_id("NEUF", &m2, 1, nullptr, "BORNE", &autre), 0);
    ASSERT_EQ(tbl_layer_id("NEUF", &m3, 1), 0);
    EXPECT_EQ(m2, m3);
    EXPECT_EQ(tbl_calques_crees, 3);
    cad::ObjectPtr<cad::LayerTableRecord> cz(z, cad::OpenMode::Read), cn(m2, cad::OpenMode::Read);
    EXPECT_EQ(cz->colorIndex(), 5);
    EXPECT_EQ(cz->linetypeObjectId(), tirets);
    EXPECT_TRUE(cz->VPDFLT());
    // The three states are joined by "or", so a single one set on the new layer fails the check.
    EXPECT_FALSE(cz->isOff() || cz->isFrozen() || cz->isLocked());
    EXPECT_EQ(cn->colorIndex(), 3);
    EXPECT_NE(cn->linetypeObjectId(), tirets);
}

TEST(Symboles, LinetypesStylesAndBlocksMadeOnDemand)
{
    Dessin d;
    cad::ObjectId id;
    // The layer's own linetype answers to either case and to an empty name, even with the flag 0,
    // so these lookups create nothing.
    for (const char* nom : {"ducalque", "DUCALQUE", ""}) {
        ASSERT_EQ(tbl_ltype_id(nom, &id, 0), 0) << nom;
        EXPECT_EQ(id, d.db.byLayerLinetype()) << nom;
    }
    EXPECT_EQ(tbl_ltype_id("TIRETS", &id, 0), cad::eKeyNotFound);
    // A miss with the flag 0 is silent. The text being empty here is also what lets the next check
    // compare the creation message whole.
    EXPECT_EQ(g_imprime, "");
    ASSERT_EQ(tbl_ltype_id("TIRETS", &id, 1), 0);
    EXPECT_EQ(g_imprime, "\nType Ligne :'TIRETS' Inconnue err=11  ** CREE *** ");
    ASSERT_EQ(tbl_style_id("", &id, 0), 0);
    EXPECT_EQ(id, d.db.recordId(cad::kTextStyleTable, u"STANDARD"));
    g_imprime.clear();
    // The two styles are told apart in the saved file: Shape1 must carry flag bit 1, a shape file
    // in DXF, with the font TXT, while NOTES has the bit clear and the font romans given in the
    // call.
    ASSERT_EQ(tbl_style_id("Shape1", &id, 1), 0);
    ASSERT_EQ(tbl_style_id("NOTES", &id, 1, nullptr, "romans"), 0);
    EXPECT_EQ(g_imprime, "\nStyle :'Shape1' Inconnu err=11  ** CREE *** \nStyle :'NOTES' Inconnu err=11  ** CREE *** ");
    // Blocks: mode 0 only looks; 2 makes none without a drawing; 1 makes the
    // default block.
    EXPECT_EQ(tbl_block_id("DEFAUT", &id, 0), cad::eKeyNotFound);
    EXPECT_EQ(tbl_block_id("DEFAUT", &id, 2), 3);
    // Drops whatever the two failed lookups printed, so that only the creation message is
    // compared.
    g_imprime.clear();
    ASSERT_EQ(tbl_block_id("DEFAUT", &id, 1), 0);
    EXPECT_EQ(g_imprime, "\nBlock :'DEFAUT' Inconnu err=11  ** CREE *** ");
    // An erased block still counts as found.
    {
        cad::ObjectPtr<cad::BlockTableRecord> b(id, cad::OpenMode::Write);
        ASSERT_EQ(b->erase(), cad::eOk);
    }
    // With the caches emptied, the erased block has to be found in the block table itself and not
    // in a remembered id.
    tbl_cache_raz();
    cad::ObjectId encore;
    EXPECT_EQ(tbl_block_id("DEFAUT", &encore, 0), 0);
    EXPECT_EQ(encore, id);
    {
        // The third argument opens the record although it is erased, and erase(false) brings it
        // back. Without this the script at the end would not find DEFAUT in the saved drawing.
        cad::ObjectPtr<cad::BlockTableRecord> b(id, cad::OpenMode::Write, true);
        ASSERT_EQ(b->erase(false), cad::eOk);
    }
    // Outside the working database nothing is printed; without any, 3.
    cad::Database autre(true);
    g_imprime.clear();
    EXPECT_EQ(tbl_ltype_id("POINTS", &id, 1, &autre), 0);
    EXPECT_EQ(g_imprime, "");
    cad::setWorkingDatabase(nullptr);
    EXPECT_EQ(tbl_layer_id("X", &id, 1), 3);
    cad::setWorkingDatabase(&d.db);
    // The é is passed as a Python escape, so the script text stays plain ASCII. Group 49 holds the
    // dash lengths of a linetype; the empty list expected means that TIRETS is made without
    // dashes.
    const std::string sortie = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "lt = d.linetypes.get('TIRETS')\n"
        "print(lt.dxf.description == '***Ligne Non D\\u00e9finie***', [t.value for t in lt.pattern_tags.tags if t.code == 49])\n"
        "s = d.styles.get('Shape1'); n = d.styles.get('NOTES')\n"
        "print(s.dxf.flags & 1, s.dxf.font, n.dxf.flags & 1, n.dxf.font)\n"
        "b = d.blocks.get('DEFAUT')\n"
        "print([(e.dxftype(), e.dxf.layer, e.dxf.color, tuple(e.dxf.location)) for e in b])\n",
        d.sauve("SYMBOLES.DXF"));
    EXPECT_EQ(sortie, "True []\n1 TXT 0 romans\n[('POINT', '$ERROR', 0, (0.0, 0.0, 0.0))]\n");
}

TEST(Symboles, CachesAnswerPerDatabase)
{
    Dessin d;
    cad::Database autre(true);
    cad::ObjectId a, b, a2;
    ASSERT_EQ(tbl_layer_id("ROUTE", &a, 1), 0);
    ASSERT_EQ(tbl_layer_id("ROUTE", &b, 1, &autre), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(b.database(), &autre);
    // Taken after both layers are made, so the checks below measure only what the next two lookups
    // add: 0 for the first, which follows one in the other database, then 1 for its repeat.
    const long succes = tbl_cache_succes;
    ASSERT_EQ(tbl_layer_id("ROUTE", &a2, 0), 0);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(tbl_cache_succes, succes);  // the other database's lookup came between
    ASSERT_EQ(tbl_layer_id("ROUTE", &a2, 0), 0);
    EXPECT_EQ(tbl_cache_succes, succes + 1);
    // A cached layer erased since is not answered.
    {
        // The cache has just answered with this id, so it still holds it when the layer is erased;
        // the next lookup must notice and report the name as missing.
        cad::ObjectPtr<cad::LayerTableRecord> c(a, cad::OpenMode::Write);
        ASSERT_EQ(c->erase(), cad::eOk);
    }
    EXPECT_EQ(tbl_layer_id("ROUTE", &a2, 0), cad::eKeyNotFound);
    // Linetype names longer than 40 characters that share their start.
    const std::string t1 = std::string(45, 'T') + "1", t2 = std::string(45, 'T') + "2";
    // The names have 46 characters and differ only in the last. A cache that compared their first
    // 40 would answer the second request with the first linetype's id.
    cad::ObjectId l1, l2;
    ASSERT_EQ(tbl_ltype_id(t1.c_str(), &l1, 1), 0);
    ASSERT_EQ(tbl_ltype_id(t2.c_str(), &l2, 1), 0);
    EXPECT_NE(l1, l2);
}

TEST(Symboles, CachesForgetADrawingThatIsGone)
{
    Dessin d;
    // Declared before the database is made and left on the stack, so the reactor is still there
    // when the delete below notifies it.
    MyAcDbReactor reacteur;
    auto* autre = new cad::Database(true);
    autre->addReactor(&reacteur);
    cad::ObjectId a;
    ASSERT_EQ(tbl_layer_id("ROUTE", &a, 1, autre), 0);
    EXPECT_EQ(tbl_cache_calque.base, autre);
    // A drawing opened later may take the freed one's address.
    delete autre;
    // Only the stored pointer is compared with null; the freed database is not touched.
    EXPECT_EQ(tbl_cache_calque.base, nullptr);
}

TEST(Symboles, ADrawingAtTheAddressOfOneGoneIsSearchedAgain)
{
    Dessin d;
    // No reactor here: the caches are not told, yet the second drawing,
    // made at the first one's very address, must not get its layer's id.
    alignas(cad::Database) unsigned char place[sizeof(cad::Database)];
    // Placement new puts both databases in the same buffer, which makes the address equal for
    // certain instead of leaving it to the allocator. Each is ended by an explicit destructor
    // call, with no delete, since the storage belongs to the stack.
    auto* premier = new (place) cad::Database(true);
    cad::ObjectId a;
    ASSERT_EQ(tbl_layer_id("ROUTE", &a, 1, premier), 0);
    premier->~Database();
    auto* second = new (place) cad::Database(true);
    cad::ObjectId b;
    // The flag 0 forbids creation, so a status of 0 here could only come from the id remembered
    // for the first database.
    EXPECT_NE(tbl_layer_id("ROUTE", &b, 0, second), 0);
    ASSERT_EQ(tbl_layer_id("ROUTE", &b, 1, second), 0);
    EXPECT_EQ(b.database(), second);
    // Looks in the table directly, past the caches, to prove that the layer was really made in the
    // second database.
    EXPECT_TRUE(second->recordId(cad::kLayerTable, u"ROUTE"));
    second->~Database();
    // The buffer disappears with this test, so no cache may go on holding its address.
    tbl_cache_raz();
}

TEST(Symboles, ZonePrefixes)
{
    // Four bytes: the three characters of the prefix and the closing null.
    std::memcpy(vfVar.ZoneCourante, "Z1$", 4);
    // With Z1$ current, another zone's prefix is replaced, a bare name receives the prefix, and a
    // name that begins with "$" or already has the right prefix stays as it is.
    const struct {
        const char* avant;
        const char* apres;
    } cas[] = {{"Z0$ROUTE", "Z1$ROUTE"}, {"ROUTE", "Z1$ROUTE"}, {"$ROUTE", "$ROUTE"}, {"Z1$A", "Z1$A"}};
    for (const auto& c : cas) {
        _UENT* r = e_alloc(1, nullptr);
        std::strcpy(r->e.calque, c.avant);
        e_layer_prefixe(r);
        EXPECT_STREQ(r->e.calque, c.apres) << c.avant;
        e_libere(&r);
    }
    // The drawing entity's layer is made.
    Dessin d;
    // The line is not added to any database, so the layer can only be looked for in the working
    // one, d.db.
    cad::Line l({0, 0, 0}, {1, 0, 0});
    l.setLayer(u"Z0$BATI");
    EXPECT_EQ(acad_layer_prefixe(&l), 0);
    EXPECT_EQ(sys::fromUtf16(l.layer()), "Z1$BATI");
    EXPECT_TRUE(d.db.recordId(cad::kLayerTable, u"Z1$BATI"));
    // Without a current zone even the foreign prefix Z0$ is kept, as the last check shows.
    // Clearing the global also keeps the zone out of the tests that follow.
    std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
    _UENT* r = e_alloc(1, nullptr);
    std::strcpy(r->e.calque, "Z0$ROUTE");
    e_layer_prefixe(r);
    EXPECT_STREQ(r->e.calque, "Z0$ROUTE");
    e_libere(&r);
}

TEST(Symboles, StyleElementSetsColourAndLayer)
{
    wau_jeu* jeu = wau_charge(stylestest::ecrit("S.WAU", stylestest::crlf({"N,1,5,VOIRIE", "L,1,3,ROUTE,VOIRIE",
                                                                          "S,4,2,1ARBRE,VOIRIE"}))
                                  .c_str());
    ASSERT_TRUE(jeu);
    // The options are bits: 4 sets the colour, 2 the layer, 6 both. So LWPOLYLINE with 2 keeps its
    // colour 7 and INSERT with 4 keeps its layer X. A zone prefix survives the change, Z0$X giving
    // Z0$VOIRIE, but a lone "$" does not.
    const struct {
        const char* type;
        int code;
        const char* nom;
        const char* calque;
        int options;
        int couleur;
        const char* apres;
    } cas[] = {
        {"LINE", 6, "route", "Z0$X", 6, 3, "Z0$VOIRIE"},
        {"LWPOLYLINE", 6, "ROUTE", "$X", 2, 7, "VOIRIE"},
        {"INSERT", 2, "1ARBRE", "X", 4, 2, "X"},
        {"TEXT", 7, "ROUTE", "X", 6, 7, "X"},  // no text style of that name
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.type);
        _UENT* r = e_alloc(1, nullptr);
        char type[16];
        std::strcpy(type, c.type);
        e_write(r, 0, type);
        // The code says which field holds the style name: 6 the linetype, 2 the block, 7 the text
        // style. e_nom_style must find the same name and code from the entity type alone.
        std::strcpy(c.code == 6 ? r->e.ltype : c.code == 2 ? r->e.bloc : r->e.style, c.nom);
        std::strcpy(r->e.calque, c.calque);
        r->e.c62 = 7;
        int genre = 0;
        EXPECT_STREQ(e_nom_style(r, &genre), c.nom);
        EXPECT_EQ(genre, c.code);
        const CWauElement* e = e_wau_applique(r, jeu, c.options);
        // When no element matches, the result is null and the record keeps its colour and layer.
        EXPECT_EQ(e != nullptr, std::string(c.type) != "TEXT");
        EXPECT_EQ(r->e.c62, c.couleur);
        EXPECT_STREQ(r->e.calque, c.apres);
        e_libere(&r);
    }
    // A colour by layer becomes 256.
    auto* l = static_cast<CWauLigne*>(static_cast<CElement*>(wau_cherche(jeu, 6, "ROUTE", 0)));
    ASSERT_TRUE(l);
    // Changed inside the loaded set, where e_wau_applique will find it again. Option 4 asks for
    // the colour alone, and 256 is the DXF colour number for "by layer".
    l->couleur = INDICE_VIDE;
    _UENT* r = e_alloc(1, nullptr);
    char type[] = "LINE";
    e_write(r, 0, type);
    std::strcpy(r->e.ltype, "ROUTE");
    e_wau_applique(r, jeu, 4);
    EXPECT_EQ(r->e.c62, 256);
    e_libere(&r);
    wau_detache(jeu);
    wau_libere(jeu);
}

namespace {

// Symbol drawings written by ezdxf: a circle of radius 1 at the origin.
void symboles(const std::vector<std::string>& chemins)
{
    // One drawing is written for each path given. ezdxf writes DXF text whatever the extension, so
    // the .DWG files of the tests hold DXF.
    std::string script = "import sys, ezdxf\nfor p in sys.argv[1:]:\n"
                         "    d = ezdxf.new('R2010')\n    d.modelspace().add_circle((0, 0), 1)\n    d.saveas(p)\n";
    std::vector<std::string> args{"/usr/bin/python3", "-c", script};
    for (const auto& c : chemins) {
        // saveas does not make folders, so each path's folder, cut at its last backslash, is made
        // first. Python runs outside the emulated drives and needs the host's own path.
        sys::createDirectories(c.substr(0, c.find_last_of('\\')));
        args.push_back(sys::hostPath(c));
    }
    // Starts as a failure, so a program that did not run cannot pass for a success.
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(args, &rc);
    ASSERT_EQ(rc, 0) << sortie;
}

std::string rayons(Dessin& d)
{
    // Names beginning with "*" are the layout blocks and are left out. A circle prints its radius,
    // rounded to 9 places against floating-point noise; another entity prints its layer, which
    // shows the default block by its $ERROR point.
    return python("import sys, ezdxf\n"
                  "d = ezdxf.readfile(sys.argv[1])\n"
                  "for b in sorted(d.blocks, key=lambda b: b.name):\n"
                  "    if not b.name.startswith('*'):\n"
                  "        print(b.name, [(e.dxftype(), round(e.dxf.radius, 9) if e.dxftype() == 'CIRCLE' else e.dxf.layer) for e in b])\n",
                  d.sauve("BLOCS.DXF"));
}

}  // namespace

TEST(Symboles, BlocksReadFromTheSymbolFolders)
{
    // X..Y.DWG and EVIL.DWG really exist, so the empty answers expected for them below come from
    // the name being refused, not from a missing file.
    symboles({"C:\\SYM2\\INSERTS\\ARBRE.DWG", "C:\\SYM2\\INSERTS\\1ARBRE.DWG", "C:\\AFF\\DOSSIER\\INSERTS\\BORNE.DWG",
              "C:\\SYM2\\INSERTS\\X..Y.DWG", "C:\\SYM2\\EVIL.DWG"});
    // Listed first in DIRSYMBOLE but left empty, so the search has to go on to the second folder.
    // BORNE is in neither; it lies in the INSERTS folder beside the chantier's own folder ETUDE.
    sys::createDirectories("C:\\SYM1");
    sys::createDirectories("C:\\AFF\\DOSSIER\\ETUDE");
    ASSERT_TRUE(sys::replaceFile("C:\\AFF\\DOSSIER\\ETUDE\\AFF.CHT",
                                 "$VARCHT;TITRE;Essai\r\n$VARCHT;DIRSYMBOLE;C:\\SYM1\\;C:\\SYM2\\\r\n"));
    ASSERT_NE(chtdef.Set("C:\\AFF\\DOSSIER\\ETUDE\\AFF.CHT", 0), 0);
    dialcarto_ecran = new dialcarto;
    // A name that begins with 1 is scaled by facteur / 0.1: here 0.05 / 0.1 = 0.5, so the circle
    // of 1ARBRE comes in with radius 0.5 while ARBRE and BORNE keep 1.
    dialcarto_ecran->facteur = 0.05;  // 1/500
    Dessin d;
    EXPECT_EQ(bloc_fichier("ARBRE"), "C:\\SYM2\\INSERTS\\ARBRE.DWG");
    EXPECT_EQ(bloc_fichier("BORNE"), "C:\\AFF\\DOSSIER\\INSERTS\\BORNE.DWG");
    for (const char* nom : {"X..Y", "..\\EVIL", "C:EVIL", "A/B", "", "ABSENT"}) EXPECT_EQ(bloc_fichier(nom), "") << nom;
    cad::ObjectId id;
    // X..Y succeeds although its file is refused, because the flag 1 falls back on the default
    // block, the $ERROR point seen in the drawing below.
    for (const char* nom : {"ARBRE", "1ARBRE", "BORNE", "X..Y"}) EXPECT_EQ(tbl_block_id(nom, &id, 1), 0) << nom;
    EXPECT_NE(tbl_block_id("..\\EVIL", &id, 1), 0);
    EXPECT_EQ(rayons(d), "1ARBRE [('CIRCLE', 0.5)]\nARBRE [('CIRCLE', 1.0)]\nBORNE [('CIRCLE', 1.0)]\n"
                         "X..Y [('POINT', '$ERROR')]\n");
    // At 1/1000 the symbols are used as drawn.
    dialcarto_ecran->facteur = 0.1;
    // A new drawing is needed: d already holds 1ARBRE at half size and would answer with that
    // block instead of reading the file again.
    Dessin d2;
    EXPECT_EQ(tbl_block_id("1ARBRE", &id, 1), 0);
    EXPECT_EQ(rayons(d2), "1ARBRE [('CIRCLE', 1.0)]\n");
    // The scale is a global; it is freed and set to null so that later tests do not use a deleted
    // object.
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    chtdef.m_NomCht.clear();  // its symbol folders would serve the tests after
}

TEST(Symboles, BlocksCopiedFromTheSourceDatabase)
{
    cad::Database source(true);
    cad::ObjectId b, lt;
    // The fourth argument is the database to search and fill, here the source. In the calls
    // further down it is null, which means the working database, and the source comes fifth, as
    // the place to copy from.
    ASSERT_EQ(tbl_ltype_id("SOURCE_LT", &lt, 1, &source), 0);
    {
        cad::ObjectPtr<cad::LinetypeTableRecord> l(lt, cad::OpenMode::Write);
        // Marks the source's linetype: one made afresh would carry the description "***Ligne Non
        // Définie***" instead, so the last check can tell a copy from a new record.
        l->setComments(u"de la source");
    }
    {
        auto* r = new cad::BlockTableRecord;
        r->setName(u"PUITS");
        cad::ObjectPtr<cad::BlockTable> t(source.blockTableId(), cad::OpenMode::Write);
        ASSERT_EQ(t->add(b, r), cad::eOk);
        r->appendEntity(new cad::Circle({0, 0, 0}, {0, 0, 1}, 2.5));
        r->close();
    }
    Dessin d;
    cad::ObjectId id;
    // Mode 2 succeeds here because the source holds the block; with nothing to copy from, the same
    // mode gives 3.
    ASSERT_EQ(tbl_block_id("PUITS", &id, 2, nullptr, &source), 0);
    ASSERT_EQ(tbl_ltype_id("SOURCE_LT", &id, 1, nullptr, &source), 0);
    EXPECT_EQ(rayons(d), "PUITS [('CIRCLE', 2.5)]\n");
    cad::ObjectPtr<cad::LinetypeTableRecord> l(id, cad::OpenMode::Read);
    EXPECT_EQ(l->comments(), u"de la source");
}

TEST(Symboles, InsertWithItsAttributes)
{
    Dessin d;
    _UENT* r = e_alloc(1, nullptr);
    char insert[] = "INSERT", attrib[] = "ATTRIB";
    e_write(r, 0, insert);
    _UENT* a = e_ajoute(1, r);
    ASSERT_TRUE(a);
    e_write(a, 0, attrib);
    // The codes of the record as they come back in the ATTDEF: 2 is the tag, 1 the default text, 6
    // the prompt and 40 the height.
    char tag[] = "ALTI", defaut[] = "Z=0.00 m", invite[] = "Altitude";
    e_write(a, 2, tag);
    e_write(a, 1, defaut);
    e_write(a, 6, invite);
    const double h = 0.5;
    e_write(a, 40, &h);
    cad::ObjectId bloc;
    ASSERT_EQ(tbl_bloc_cree("BORNE", &bloc, r), 0);
    e_libere(&r);
    const double p[3] = {10, 20, 123.45};
    // The default text serves as a pattern for the height of the point: "Z=0.00 m" with z = 123.45
    // becomes "Z=123.45 m", two decimals and the text around the number kept. The colour 3 and the
    // layer PTS are read back from the file.
    const cad::ObjectId ref = acad_insert_bloc("BORNE", p, 0, 1, 1, 1, 3, "PTS");
    ASSERT_TRUE(ref);
    {
        cad::ObjectPtr<cad::BlockReference> b(ref, cad::OpenMode::Write);
        char* nom = acad_nom_bloc(b.get());
        EXPECT_STREQ(nom, "BORNE");
        // The name is returned in memory that the caller must release with free.
        std::free(nom);
        // The tag is ALTI, so this also shows that case does not count. The attribute comes back
        // open and is closed here, before the drawing is saved.
        cad::Attribute* at = acad_attrib_cherche(b.get(), "alti");
        ASSERT_TRUE(at);
        at->close();
        EXPECT_FALSE(acad_attrib_cherche(b.get(), "AUTRE"));
    }
    const std::string sortie = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "i = d.modelspace().query('INSERT')[0]\n"
        "print(i.dxf.name, i.dxf.layer, i.dxf.color, [(a.dxf.tag, a.dxf.text, a.dxf.height) for a in i.attribs])\n"
        "print([(e.dxf.tag, e.dxf.prompt, e.dxf.text) for e in d.blocks.get('BORNE').query('ATTDEF')])\n",
        d.sauve("INSERT.DXF"));
    EXPECT_EQ(sortie, "BORNE PTS 3 [('ALTI', 'Z=123.45 m', 0.5)]\n[('ALTI', 'Altitude', 'Z=0.00 m')]\n");
}
