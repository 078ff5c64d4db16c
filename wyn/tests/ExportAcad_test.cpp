// The client export: its numbers record and version list, the output
// drawings (versions, precision, purge, kept extended data, header
// variables, view, backups and replacement), the per-file outputs named by
// the WAU user, and the retouching of entities, on drawings written by
// python3-ezdxf and read back (and audited) by it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/tests/Python.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/zones/ExportAcad.h"

namespace {

int g_reponse = sys::IDYES;
std::string g_boites;
int boite(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    g_boites += std::string(texte) + "|";
    return g_reponse;
}

struct Boites {
    sys::MessageBoxHandler avant;
    explicit Boites(int reponse) : avant(sys::setMessageBoxHandler(boite))
    {
        g_reponse = reponse;
        g_boites.clear();
    }
    ~Boites() { sys::setMessageBoxHandler(avant); }
};

// A drawing of ezdxf: a line 0,0 - 100,10 on layer ROUTES with the data of
// the applications GARDE and AUTRE, a text at (10.123456789, 5, 5) rotated by the given
// grads, a 3D polyline at Z 5, an insert of block B at Z 5 with an
// attribute, an unused layer INUTILE; header LTSCALE 2.5.
std::string dessin(const std::string& nom, double grades = 150)
{
    const std::string chemin = "C:\\EXPA\\" + nom;
    sys::createDirectories("C:\\EXPA");
    python("import sys, math, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "doc.header['$LTSCALE'] = 2.5\n"
           "for a in ('GARDE', 'AUTRE'): doc.appids.new(a)\n"
           "doc.layers.new('ROUTES'); doc.layers.new('INUTILE')\n"
           "b = doc.blocks.new('B'); b.add_circle((0, 0), 1); b.add_attdef('T', (0, 0))\n"
           "m = doc.modelspace()\n"
           "l = m.add_line((0, 0), (100, 10), dxfattribs={'layer': 'ROUTES'})\n"
           "l.set_xdata('GARDE', [(1000, 'g')]); l.set_xdata('AUTRE', [(1000, 'a')])\n"
           "m.add_text('T', dxfattribs={'insert': (10.123456789, 5, 5), 'rotation': float(sys.argv[2]) * 0.9})\n"
           "m.add_polyline3d([(0, 0, 5), (10, 0, 5), (10, 10, 5)])\n"
           "i = m.add_blockref('B', (50, 5, 5)); i.add_attrib('T', 'v', (50, 5, 5))\n"
           "doc.saveas(sys.argv[1])\n",
           chemin, {std::to_string(static_cast<int>(grades))});
    return chemin;
}

cad::Database* lit(const std::string& chemin)
{
    auto* db = new cad::Database(false, true);
    EXPECT_EQ(db->readDxf(chemin), cad::eOk);
    return db;
}

// What ezdxf reads of a file written: version, audit errors, layers,
// the applications of the line's data, LTSCALE, and the active viewport.
std::string relit(const std::string& chemin)
{
    return python("import sys, ezdxf\n"
                  "d = ezdxf.readfile(sys.argv[1])\n"
                  "a = d.audit()\n"
                  "print('V', d.dxfversion, 'E', len(a.errors))\n"
                  "print('A', ' '.join(sorted(a.dxf.name for a in d.appids)))\n"
                  "print('L', ' '.join(sorted(l.dxf.name for l in d.layers)))\n"
                  "for e in d.modelspace():\n"
                  "    if e.dxftype() == 'LINE':\n"
                  "        print('X', ' '.join(sorted(n for n, _ in e.xdata.data.items())) if e.xdata else '')\n"
                  "print('S', d.header.get('$LTSCALE'))\n"
                  "v = d.viewports.get('*Active')\n"
                  "if v:\n"
                  "    v = v[0]\n"
                  "    print('H %.4f' % v.dxf.height, 'W %.4f' % (v.dxf.height * v.dxf.aspect_ratio))\n",
                  chemin);
}

bool contient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

// The screen parameters the dialog loads when missing go with the test.
class ExportAcad : public testing::Test {
protected:
    void TearDown() override
    {
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
    }
};

TEST_F(ExportAcad, NumbersRecordAndVersions)
{
    CDialAcadExport d;
    EXPECT_EQ(d.params.size(), 12u);
    EXPECT_EQ(d.params[0], "$SEXPORT");
    EXPECT_EQ(d.params[7], "*");
    EXPECT_EQ(d.params[10], "de=");
    EXPECT_EQ(d.params[11], "C:\\TEMP\\CErrTraitement.DWG");
    EXPECT_EQ(d.EcritNombres(), "1,0,2000,86,1,1,1,1,3,1,0.0000,0,0,0,1,-1");
    EXPECT_EQ(d.LitNombres("6,7,-12,68,0,1,0,1,4,0,2.5000,3,9,1,0,2"), 16);
    EXPECT_EQ(d.EcritNombres(), "6,7,-12,68,0,1,0,1,4,0,2.5000,3,0,1,0,2");
    EXPECT_EQ(d.mode_source, 'D');
    // The older index forms.
    const int anciennes[][2] = {{0, 2004}, {1, 2000}, {2, -2004}, {3, -2000}, {4, -12}, {7, 2000}, {2010, 2010}};
    for (const auto& a : anciennes) {
        EXPECT_EQ(d.LitNombres(("1,0," + std::to_string(a[0]) + ",65").c_str()), 4);
        EXPECT_EQ(d.version, a[1]) << a[0];
    }
    EXPECT_EQ(std::string(CDialAcadExport::kVersions[CDialAcadExport::IndexVersion(2005)]), "DWG Version 2004");
    EXPECT_EQ(std::string(CDialAcadExport::kVersions[CDialAcadExport::IndexVersion(-2000)]), "DXF Version -2000");
    EXPECT_EQ(CDialAcadExport::VersionDeTexte("DXF Version -12"), -12);
    EXPECT_EQ(CDialAcadExport::VersionDeTexte("DWG Version"), 2000);
    EXPECT_EQ(std::string({CDialAcadExport::LettreConversion(1), CDialAcadExport::LettreConversion(2),
                           CDialAcadExport::LettreConversion(3), CDialAcadExport::LettreConversion(4),
                           CDialAcadExport::LettreConversion(5), CDialAcadExport::LettreConversion(6)}),
              "LA32ED");
    EXPECT_EQ(CDialAcadExport::LettreConversion(0), 0);
}

TEST_F(ExportAcad, IndexNames)
{
    const auto n = noms_index_sortie("x=1!f=3,PLAN!f=150,LOIN!f=7,A!f=7,B!f=-1,C");
    EXPECT_EQ(n[3], "PLAN");
    EXPECT_EQ(n[7], "B");
    EXPECT_EQ(n.size(), 100u);
    EXPECT_EQ(noms_index_sortie("f=2,DEBUT")[2], "DEBUT");
}

TEST_F(ExportAcad, OutputVersionPrecisionPurgeHeaderAndView)
{
    const std::string source = dessin("SOURCE.DXF");
    cad::Database* courante = lit(source);
    courante->setHeaderReal("$TEXTSIZE", 3.25);
    const struct {
        int version, decimales;
        const char* acadver;
        int chiffres;  // digits of the text's x; 0: not a text file
    } cas[] = {
        {-12, 2, "AC1009", 4},
        {-2000, 6, "AC1015", 6},
        {-2004, -1, "AC1018", 9},
        {2000, -1, "AC1015", 0},
        {14, -1, "AC1015", 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.version);
        CDialAcadExport d;
        d.courante = courante;
        d.Complete(13);
        d.params[5] = "C:\\CLIENT\\*.*";
        d.params[7] = " GARDE ";
        d.version = c.version;
        d.decimales = c.decimales;
        d.option_vue = 1;
        d.angle_vue_rad = 0;
        // A new export database, as the run makes them (no file name).
        cad::Database* db = new cad::Database(true, true);
        cad::Database* lu = lit(source);
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, lu);
        cad::IdMapping map;
        ASSERT_EQ(lu->wblockCloneObjects(ids, espace_id(1, db), map), cad::eOk);
        delete lu;
        const std::string sortie = "C:\\CLIENT\\V" + std::to_string(c.version + 3000);
        EXPECT_EQ(d.FermeSortie(db, sortie.c_str(), 0xFF & ~2 & ~0x80), 1);
        delete db;
        const std::string fichier = sortie + (c.version < 0 ? ".DXF" : ".DWG");
        ASSERT_TRUE(sys::fileExists(fichier));
        const std::string r = relit(fichier);
        EXPECT_TRUE(contient(r, std::string("V ") + c.acadver + " E 0")) << r;
        EXPECT_FALSE(contient(r, "INUTILE")) << r;
        EXPECT_TRUE(contient(r, "ROUTES")) << r;
        EXPECT_TRUE(contient(r, "\nX GARDE\n")) << r;
        EXPECT_TRUE(contient(r, "S 2.5")) << r;
        // 100 x 10 at the angle 0: 110 wide, 110 / 1.7 high.
        EXPECT_TRUE(contient(r, "H 64.7059 W 110.0000")) << r;
        if (c.chiffres) {
            std::string texte;
            ASSERT_TRUE(sys::readFile(fichier, texte));
            const size_t p = texte.find("\n10.12");
            ASSERT_NE(p, std::string::npos);
            const size_t fin = texte.find_first_of("\r\n", p + 4);
            EXPECT_EQ(static_cast<int>(fin - p - 4), c.chiffres) << texte.substr(p, 20);
        }
    }
    // The header variables of the current drawing (its TEXTSIZE).
    EXPECT_EQ(python("import sys, ezdxf\nprint(ezdxf.readfile(sys.argv[1]).header['$TEXTSIZE'])\n",
                     "C:\\CLIENT\\V2988.DXF"),
              "3.25\n");
    delete courante;
}

TEST_F(ExportAcad, BackupForTheNewestVersionAndReplacementAsked)
{
    const std::string source = dessin("REMPLACE.DXF");
    sys::createDirectories("C:\\REMPL");
    for (const char* f : {"C:\\REMPL\\A.DWG", "C:\\REMPL\\B.DWG", "C:\\REMPL\\C.DWG"})
        ASSERT_TRUE(sys::replaceFile(f, "ancien"));
    auto sauve = [&](int version, const char* chemin, int reponse) {
        Boites b(reponse);
        CDialAcadExport d;
        d.Complete(13);
        d.params[5] = "C:\\REMPL\\*.*";
        d.version = version;
        cad::Database* db = lit(source);
        const int r = d.FermeSortie(db, chemin, 0x80);
        delete db;
        return r;
    };
    std::string t;
    EXPECT_EQ(sauve(2013, "C:\\REMPL\\A.DWG", sys::IDYES), 1);
    EXPECT_EQ(g_boites, "DETRUIRE Le fichier existant \"C:\\REMPL\\A.DWG\"|");
    ASSERT_TRUE(sys::readFile("C:\\REMPL\\A.BAK", t));
    EXPECT_EQ(t, "ancien");
    EXPECT_TRUE(contient(relit("C:\\REMPL\\A.DWG"), "V AC1027 E 0"));

    EXPECT_EQ(sauve(2010, "C:\\REMPL\\B.DWG", sys::IDYES), 1);
    EXPECT_FALSE(sys::fileExists("C:\\REMPL\\B.BAK"));
    EXPECT_TRUE(contient(relit("C:\\REMPL\\B.DWG"), "V AC1024 E 0"));

    // Refused: nothing saved, no other message.
    EXPECT_EQ(sauve(2010, "C:\\REMPL\\C.DWG", sys::IDNO), 0);
    EXPECT_EQ(g_boites, "DETRUIRE Le fichier existant \"C:\\REMPL\\C.DWG\"|");
    ASSERT_TRUE(sys::readFile("C:\\REMPL\\C.DWG", t));
    EXPECT_EQ(t, "ancien");
}

TEST_F(ExportAcad, PerFileOutputsNamedByTheUser)
{
    const std::string source = dessin("INDEX.DXF");
    const std::string table = stylestest::ecrit("CLIENT.WAU", stylestest::crlf({
        "I{EXP!x=1!f=3,PLAN!f=4,*}",
        "L,1,1,R1{EXP!Ex=}",
    }));
    for (bool avecJeu : {true, false}) {
        SCOPED_TRACE(avecJeu);
        CDialAcadExport d;
        d.Complete(13);
        d.params[5] = avecJeu ? "C:\\SORTIES\\*.DXF" : "C:\\SORTIES2\\*.DXF";
        d.version = -2000;
        d.table_wau = table;
        d.zone_defaut = "EXP";
        if (avecJeu) {
            ASSERT_EQ(d.ChargeWau(), 1);
        }
        d.cibles.emplace_back("\x01" "3", lit(source));
        d.cibles.emplace_back("NOMME", lit(source));
        cad::Database* db = lit(source);
        EXPECT_EQ(d.FermeSortie(db, "C:\\SORTIES\\PRINCIPAL.DXF", 0x04), 1);
        delete db;
        EXPECT_TRUE(d.cibles.empty());
        const std::string dossier = avecJeu ? "C:\\SORTIES\\" : "C:\\SORTIES2\\";
        EXPECT_TRUE(sys::fileExists(dossier + (avecJeu ? "PLAN.DXF" : "FIndex_0003.DXF")));
        EXPECT_TRUE(sys::fileExists(dossier + "NOMME.DXF"));
        EXPECT_TRUE(sys::fileExists("C:\\SORTIES\\PRINCIPAL.DXF"));
    }
}

// Z of the polyline, the text, the insert and its attribute; the text's
// rotation in grads.
std::string zeds(const std::string& chemin)
{
    return python("import sys, ezdxf\n"
                  "d = ezdxf.readfile(sys.argv[1])\n"
                  "assert not d.audit().errors\n"
                  "o = []\n"
                  "for e in d.modelspace():\n"
                  "    t = e.dxftype()\n"
                  "    if t == 'POLYLINE': o.append('P%g' % max(v.dxf.location.z for v in e.vertices))\n"
                  "    if t == 'TEXT': o.append('T%g R%.0f' % (e.dxf.insert.z, e.dxf.rotation / 0.9))\n"
                  "    if t == 'INSERT': o.append('I%g A%g' % (e.dxf.insert.z, e.attribs[0].dxf.insert.z))\n"
                  "print(' '.join(o))\n",
                  chemin);
}

TEST_F(ExportAcad, AltitudesAndTextsTurned)
{
    const struct {
        int altitude, retourne;
        double grades;
        const char* attendu;
    } cas[] = {
        {0, 0, 150, "T5 R150 P5 I5 A5\n"},
        {1, 0, 150, "T5 R150 P0 I5 A5\n"},
        {2, 0, 150, "T0 R150 P0 I5 A5\n"},
        {3, 0, 150, "T0 R150 P0 I0 A0\n"},
        {0, 1, 150, "T5 R350 P5 I5 A5\n"},
        {0, 1, 90, "T5 R90 P5 I5 A5\n"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(n);
        const std::string source = dessin("RET" + std::to_string(n) + ".DXF", c.grades);
        CDialAcadExport d;
        d.option_altitude = c.altitude;
        d.retourne_textes = c.retourne;
        d.angle_vue_rad = 0;
        cad::Database* db = lit(source);
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, db);
        for (const cad::ObjectId& id : ids) {
            cad::Entity* e = nullptr;
            ASSERT_EQ(cad::openObject(e, id, cad::OpenMode::Write), cad::eOk);
            EXPECT_EQ(d.RetoucheEntite(e, db, 1, 0), 1);
            e->close();
        }
        const std::string sortie = "C:\\EXPA\\RETOUCHE" + std::to_string(n++) + ".DXF";
        cad::SaveOptions o;
        o.version = cad::DxfVersion::R2000;
        ASSERT_EQ(db->saveAs(sortie, o), cad::eOk);
        delete db;
        EXPECT_EQ(zeds(sortie), c.attendu);
    }
}

}  // namespace

#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/zones/ExportZuzu.h"

namespace {

// SEXPORT in the console host: the dialog filled by the driver, the
// drawing treated by the WAU user (lines of linetype ROUTE have their own
// text "Ex=", the others the default command), written as DXF 2000.
TEST_F(ExportAcad, CommandWritesTheDrawingForTheClient)
{
    const std::string table = stylestest::ecrit("CLIENT2.WAU", stylestest::crlf({
        "L,1,1,ROUTE{EXP!Ex=}",
    }));
    sys::createDirectories("C:\\CLI");
    const std::string source = "C:\\CLI\\PLAN.DXF";
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "doc.linetypes.add('ROUTE', [0.0])\n"
           "m = doc.modelspace()\n"
           "m.add_line((0, 0), (100, 10), dxfattribs={'linetype': 'ROUTE'})\n"
           "m.add_line((0, 0), (10, 100))\n"
           "m.add_text('T', dxfattribs={'insert': (10, 5)})\n"
           "doc.saveas(sys.argv[1])\n",
           source);
    const struct {
        const char* commande;
        const char* attendu;     // the output's entities
        const char* erreurs;     // the error drawing's
    } cas[] = {
        {"Ex=", "LINE LINE TEXT", ""},
        {"", "LINE", "LINE TEXT"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.commande);
        sexport_parametres.clear();
        const std::string sortie = "C:\\CLI\\OUT" + std::to_string(n) + "\\*.DXF";
        const std::string erreur = "C:\\CLI\\ERR" + std::to_string(n++) + ".DWG";
        ui::Driver d;
        // The set the plug-in remembers from the run before is shown: the
        // default command typed over the whole field.
        d.select(1064, "A")
            .type(1062, sortie)
            .select(1065, "DXF Version -2000")
            .check(1069, true)
            .type(1032, table)
            .type(1033, "EXP")
            .type(1272, c.commande);
        if (!*c.commande) d.key(ui::VK_DELETE);
        d.type(1067, erreur)
            .answer(sys::IDNO)
            .close(ui::IDOK);
        const std::string out = wyntest::console("SEXPORT\n", {"-i", sys::hostPath(source)});
        const std::string fichier = std::string(DOS::GetPName(sortie.c_str(), "UR")) + "PLAN.DXF";
        ASSERT_TRUE(sys::fileExists(fichier)) << out;
        const std::string types = python("import sys, ezdxf\n"
                                         "d = ezdxf.readfile(sys.argv[1])\n"
                                         "assert not d.audit().errors\n"
                                         "print(' '.join(sorted(e.dxftype() for e in d.modelspace() "
                                         "if e.dxftype() != 'TAVIKDRAW')))\n",
                                         fichier);
        EXPECT_EQ(types, std::string(c.attendu) + "\n") << out;
        if (*c.erreurs) {
            ASSERT_TRUE(sys::fileExists(erreur)) << out;
            EXPECT_EQ(python("import sys, ezdxf\n"
                             "d = ezdxf.readfile(sys.argv[1])\n"
                             "print(' '.join(sorted(e.dxftype() for e in d.modelspace())))\n",
                             erreur),
                      std::string(c.erreurs) + "\n");
            EXPECT_TRUE(contient(out, "Attention il y a 2 Erreurs")) << out;
        }
    }
}

}  // namespace

namespace {

// The dialog's own controls: a WAU table that is not found, the screen's
// carto parameters missing, the conversion letter of the list on OK, and
// the WAU controls following "Actif".
TEST_F(ExportAcad, DialogControls)
{
    CDialAcadExport d;
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    stylestest::ecrit("AUTRE.WAU", "");
    bool actives = true;
    ui::Driver pilote;
    pilote.type(1032, "ABSENT")
        .type(1062, "C:\\CLIENT\\*.DXF")
        .click(1074)
        .check(1069, false)
        .call([&] { actives = sys::isWindowEnabled(ui::currentModalDialog()->item(1032)); })
        .check(1069, true)
        .select(1061, 3)
        .select(1065, "DXF Version -12")
        .close(ui::IDOK);
    EXPECT_EQ(d.doModal(), ui::IDOK);
    ASSERT_EQ(pilote.boxes().size(), 2u);
    EXPECT_EQ(pilote.boxes()[0].text, " *** Table :ABSENT.WAU  NON TROUVEE ***");
    EXPECT_EQ(pilote.boxes()[1].text, "Il n'y as pas de paramètres carto ECRAN");
    EXPECT_FALSE(actives);
    EXPECT_EQ(d.lettre(), '3');
    EXPECT_EQ(d.version, -12);
    EXPECT_EQ(d.params[5], "C:\\CLIENT\\*.DXF");
    EXPECT_EQ(d.params[8], "ABSENT.WAU");
    // The numbers record holds what was chosen.
    EXPECT_EQ(d.params[3].substr(0, 9), "3,0,-12,8");
}

}  // namespace

namespace {

// The colours the dialogs give their controls when asked: the treatment's
// names in cyan, its options in pink, the others their own; the edit of a
// combo takes its combo's.
TEST_F(ExportAcad, ControlColours)
{
    const struct {
        int id;
        const char* fond;  // null: the control's own colours
    } cas[] = {
        {1032, "#c8ffff"}, {1033, "#c8ffff"}, {1067, "#c8ffff"}, {1069, "#c8ffff"}, {1179, "#c8ffff"},
        {1272, "#c8ffff"}, {1061, "#ffc8ff"}, {1063, "#ffc8ff"}, {1073, "#ffc8ff"}, {1074, "#ffc8ff"},
        {1085, "#ffc8ff"}, {1062, nullptr},   {1071, nullptr},   {1064, nullptr},   {1065, nullptr},
    };
    const auto verifie = [&](const char* dialogue) {
        SCOPED_TRACE(dialogue);
        ui::Dialog* d = ui::currentModalDialog();
        ASSERT_NE(d, nullptr);
        const std::string image = ui::dump(d->hwnd());
        int vus = 0;
        for (const auto& c : cas) {
            SCOPED_TRACE(c.id);
            const ui::Hwnd h = d->item(c.id);
            if (!h) continue;  // not in this dialog
            ++vus;
            const std::string marque = "#" + std::to_string(c.id) + " \"";
            const size_t p = image.find(marque);
            ASSERT_NE(p, std::string::npos) << image;
            const std::string ligne = image.substr(p, image.find('\n', p) - p);
            if (!c.fond) {
                EXPECT_EQ(ligne.find("couleurs"), std::string::npos) << ligne;
                continue;
            }
            EXPECT_TRUE(contient(ligne, std::string(" sur ") + c.fond)) << ligne;
            // A combo with an edit: the edit asks in the combo's name.
            if (sys::getClassName(h) == "ComboBox" && (sys::getWindowStyle(h) & 3) == ui::CBS_DROPDOWN) {
                const size_t e = image.find("#1001 \"", p);
                ASSERT_NE(e, std::string::npos) << image;
                const std::string edit = image.substr(e, image.find('\n', e) - e);
                EXPECT_TRUE(contient(edit, std::string(" sur ") + c.fond)) << edit;
            }
        }
        EXPECT_GE(vus, 8);
    };
    {
        CDialAcadExport d;
        ui::Driver pilote;
        pilote.call([&] { verifie("client"); }).close(ui::IDCANCEL);
        EXPECT_EQ(d.doModal(), ui::IDCANCEL);
    }
    {
        CDialZuzuExport d;
        ui::Driver pilote;
        pilote.call([&] { verifie("Zuzu"); }).close(ui::IDCANCEL);
        EXPECT_EQ(d.doModal(), ui::IDCANCEL);
    }
}

}  // namespace

namespace {

// SEXPELYX in the console host: the Zuzu files of the current drawing.
TEST_F(ExportAcad, ZuzuCommandWritesTheFiles)
{
    const std::string table = stylestest::ecrit("ZCMD.WAU", stylestest::crlf({"L,1,1,ROUTE{EXP!Ex=ROAD}"}));
    sys::createDirectories("C:\\ZC");
    const std::string source = "C:\\ZC\\PLAN.DXF";
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "doc.linetypes.add('ROUTE', [0.0])\n"
           "m = doc.modelspace()\n"
           "m.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={'linetype': 'ROUTE'})\n"
           "m.add_line((0, 0), (10, 100))\n"
           "doc.saveas(sys.argv[1])\n",
           source);
    sexpelyx_parametres.clear();
    ui::Driver d;
    d.select(1064, "A")
        .type(1062, "C:\\ZC\\OUT\\*.*")
        .type(1032, table)
        .type(1033, "EXP")
        .type(1067, "")
        .close(ui::IDOK);
    const std::string out = wyntest::console("SEXPELYX\n", {"-i", sys::hostPath(source)});
    std::string asc, rlt;
    ASSERT_TRUE(sys::readFile("C:\\ZC\\OUT\\PLAN.ASC", asc)) << out;
    ASSERT_TRUE(sys::readFile("C:\\ZC\\OUT\\PLAN.RLT", rlt)) << out;
    EXPECT_TRUE(contient(asc, ";9 1,ROAD,PO_1 ;")) << asc;
    EXPECT_TRUE(contient(asc, "1SEC   1, 3,\r\n 0,0,\r\n 1000,0,\r\n 1000,1000, 510, 0 ;\r\n")) << asc;
    EXPECT_TRUE(contient(asc, "FIN\r\n* Le nombre d'objets cod\xE9s est : 1\r\n")) << asc;
    EXPECT_EQ(rlt, "FIN\r\n");
}

}  // namespace

namespace {

// Mode E: the sources are erased only once their copy is saved; a
// refused replacement keeps them.
TEST_F(ExportAcad, ModeEKeepsItsSourcesWhenNothingIsSaved)
{
    sys::createDirectories("C:\\CLE");
    const std::string source = "C:\\CLE\\PLAN.DXF";
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "m = doc.modelspace()\n"
           "m.add_line((0, 0), (100, 10))\n"
           "m.add_line((0, 0), (10, 100))\n"
           "doc.saveas(sys.argv[1])\n",
           source);
    // Something already where the output would go; a file where its folder would be.
    sys::createDirectories("C:\\CLE\\BLOQUE\\PLAN.DXF");
    ASSERT_TRUE(sys::replaceFile("C:\\CLE\\FICHIER.TXT", "x"));
    const struct {
        const char* motif;
        const char* reste;  // the drawing's entities after the command
        bool boite;
        const char* message;  // shown when nothing could be saved
    } cas[] = {
        {"C:\\CLE\\BLOQUE\\*.DXF", "LINE LINE", true, ""},
        {"C:\\CLE\\LIBRE\\*.DXF", "", false, ""},
        {"C:\\CLE\\FICHIER.TXT\\*.DXF", "LINE LINE", false,
         "Impossible de sauver le fichier : C:\\CLE\\FICHIER.TXT\\PLAN.DXF"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.motif);
        sexport_parametres.clear();
        ui::Driver d;
        d.select(1064, "E")
            .type(1062, c.motif)
            .select(1065, "DXF Version -2000")
            .check(1069, false)
            .type(1067, "")
            .close(ui::IDOK);
        const std::string apres = tavik::test::rootPath() + "/apres" + std::to_string(n++) + ".dxf";
        const std::string out = wyntest::console("SEXPORT\n_ALL\n\n", {"-i", sys::hostPath(source), "-o", apres});
        // The console host answers the replacement question with its default (No).
        EXPECT_EQ(contient(out, "DETRUIRE Le fichier existant \"C:\\CLE\\BLOQUE\\PLAN.DXF\""), c.boite) << out;
        if (*c.message) EXPECT_TRUE(contient(out, c.message)) << out;
        EXPECT_EQ(python("import sys, ezdxf\n"
                         "d = ezdxf.readfile(sys.argv[1])\n"
                         "print(' '.join(sorted(e.dxftype() for e in d.modelspace() if e.dxftype() != 'TAVIKDRAW')))\n",
                         sys::windowsPath(apres)),
                  std::string(c.reste) + "\n")
            << out;
    }
    EXPECT_TRUE(sys::fileExists("C:\\CLE\\LIBRE\\PLAN.DXF"));
}

}  // namespace

#include "wyn/channels/Objets.h"
#include "wyn/tests/PolyTavik.h"

namespace {

// "Ex" with the ring options: the outline is written through its rings,
// as it is without them.
TEST_F(ExportAcad, RingOptionsWriteTheOutline)
{
    sys::createDirectories("C:\\EXPX");
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "doc.linetypes.add('PARC', [0.0])\n"
           "doc.modelspace().add_polyline2d([(0, 0), (100, 0), (100, 100), (0, 100)], close=True,\n"
           "                                dxfattribs={'linetype': 'PARC'})\n"
           "doc.saveas(sys.argv[1])\n",
           "C:\\EXPX\\SRC.DXF");
    wyntest::enregistrePolys();
    poly_fabrique = [] { return static_cast<CPolyArc3D*>(new tavik_poly()); };
    struct Remet {
        ~Remet() { poly_fabrique = nullptr; }
    } remet;
    for (const char* commande : {"Ex=", "Ex=,,X", "Ex=,,T"}) {
        SCOPED_TRACE(commande);
        const std::string table =
            stylestest::ecrit("ANNEAUX.WAU", stylestest::crlf({std::string("L,1,1,PARC{EXP!") + commande + "}"}));
        CDialAcadExport d;
        d.Complete(13);
        d.table_wau = table;
        d.zone_defaut = "EXP";
        d.traitement_wau = 1;
        d.option_defaut.clear();
        ASSERT_EQ(d.ChargeWau(), 1);
        std::unique_ptr<cad::Database> db(lit("C:\\EXPX\\SRC.DXF"));
        d.TraiteBase(db.get(), db.get());
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, db.get());
        int polylignes = 0, sommets = 0;
        for (const cad::ObjectId& id : ids) {
            cad::ObjectPtr<cad::Polyline2d> p(id, cad::OpenMode::Read);
            if (!p) continue;
            ++polylignes;
            sommets = static_cast<int>(p->subStubs().size());
        }
        EXPECT_EQ(polylignes, 1);
        EXPECT_GE(sommets, 4);
    }
}

}  // namespace

namespace {

// An empty output pattern merges the result into the current drawing and
// writes no file; a name part "ZONE$" merges it under that zone.
TEST_F(ExportAcad, MergesIntoTheCurrentDrawing)
{
    sys::createDirectories("C:\\CLM");
    const std::string source = "C:\\CLM\\PLAN.DXF";
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "doc.layers.new('A$ROUTES')\n"
           "m = doc.modelspace()\n"
           "m.add_line((0, 0), (100, 10), dxfattribs={'layer': 'A$ROUTES'})\n"
           "m.add_line((0, 0), (10, 100))\n"
           "doc.saveas(sys.argv[1])\n",
           source);
    const std::string table = stylestest::ecrit("FUSION.WAU", stylestest::crlf({"L,1,1,ROUTE{EXP!Ex=}"}));
    const struct {
        const char* motif;
        bool actif;           // the entities recreated by the default "Ex="
        const char* calques;  // the layers of the lines afterwards
    } cas[] = {
        {"", false, "0 0 A$ROUTES ROUTES"},
        {"", true, "0 0 A$ROUTES ROUTES"},
        {"C:\\CLM\\ZONE$", false, "0 A$ROUTES ZONE$0 ZONE$ROUTES"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.motif) + (c.actif ? " actif" : ""));
        sexport_parametres.clear();
        ui::Driver d;
        d.select(1064, "A").type(1062, c.motif);
        if (!*c.motif) d.key(ui::VK_DELETE);
        d.select(1065, "DXF Version -2000").check(1069, c.actif);
        if (c.actif) d.type(1032, table).type(1033, "EXP").type(1272, "Ex=");
        d.type(1067, "").close(ui::IDOK);
        const std::string apres = tavik::test::rootPath() + "/fusion" + std::to_string(n++) + ".dxf";
        const std::string out = wyntest::console("SEXPORT\n", {"-i", sys::hostPath(source), "-o", apres});
        EXPECT_EQ(python("import sys, ezdxf\n"
                         "d = ezdxf.readfile(sys.argv[1])\n"
                         "print(' '.join(sorted(e.dxf.layer for e in d.modelspace() if e.dxftype() == 'LINE')))\n",
                         sys::windowsPath(apres)),
                  std::string(c.calques) + "\n")
            << out;
    }
    EXPECT_FALSE(sys::fileExists("C:\\CLM\\ZONE$.DXF"));
    EXPECT_FALSE(sys::fileExists("C:\\CLM\\PLAN.DWG"));
}

}  // namespace

#include "wyn/channels/DessinEcran.h"
#include "wyn/host/Invites.h"
#include "wyn/polyline/CPolyVertex.h"

namespace {

// The conversion letters on the plug-in's polylines of the drawing: what
// replaces each one (a flat polyline and one with heights).
TEST_F(ExportAcad, ConversionLettersOnThePluginsPolylines)
{
    wyntest::enregistrePolys();
    const struct {
        char lettre;
        int mode;             // the polyline's group 71
        const char* plate;    // what the flat one becomes
        const char* relief;   // and the one with heights
    } cas[] = {
        {'L', 0, "AcDbPolyline", "AcDbPolyline"},
        {'A', 0, "AcDbPolyline", "AcDb3dPolyline"},
        {'3', 0, "AcDb3dPolyline", "AcDb3dPolyline"},
        {'2', 0, "AcDb2dPolyline", "AcDb2dPolyline"},
        {'E', 0, "AcDbLine AcDbLine", "AcDbLine AcDbLine"},
        {'D', 3, "AcDb3dPolyline", "AcDb3dPolyline"},
        {'D', 2, "AcDbPolyline", "AcDbPolyline"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(1, c.lettre) + std::to_string(c.mode));
        cad::Database db(true, true);
        for (double z : {0.0, 5.0}) {
            auto* p = new tavik_poly();
            const double pts[][3] = {{0, 0, 0}, {10, 0, z}, {10, 10, 0}};
            for (const auto& q : pts) {
                CPolyVertex v;
                v.m_Pt = CPoint3d(q[0], q[1], q[2]);
                p->ajouteVertex(&v);
            }
            p->setMode(static_cast<uint16_t>(c.mode));
            cad::ObjectId id;
            ASSERT_TRUE(espace_ajoute(id, p, 1, &db));
            p->close();
        }
        CDialAcadExport d;
        d.Complete(13);
        d.traitement_wau = 0;
        d.option_defaut = std::string(1, c.lettre);
        d.TraiteBase(&db, &db);
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, &db);
        std::string vu;
        for (const cad::ObjectId& id : ids) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            if (e && !dynamic_cast<const tavik_draw*>(e.get())) vu += std::string(e->isA()->name) + " ";
        }
        EXPECT_EQ(vu, std::string(c.plate) + " " + c.relief + " ");
    }
}

}  // namespace

namespace {

// The lists of the common controls: the users of the table (1033), a
// chosen user cut after its "!", and the projects (1179) headed by an
// empty line and the current integration.
TEST_F(ExportAcad, UserAndProjectLists)
{
    const std::string table = stylestest::ecrit("LISTES.WAU", stylestest::crlf({
        "I{EXP!x=1}",
        "I{AUTRE!Ex=}",
        "L,1,1,R1{EXP!Ex=}",
    }));
    const auto lignes = [](ui::Hwnd h) {
        ui::ComboBox c(h);
        std::vector<std::string> t;
        for (int i = 0; i < c.count(); ++i) t.push_back(c.lbText(i));
        return t;
    };
    std::vector<std::string> users, choisi, projets;
    std::string texte;
    CDialAcadExport d;
    ui::Driver pilote;
    pilote.check(1069, true)
        .type(1032, table)
        .call([&] {
            ui::Dialog* dlg = ui::currentModalDialog();
            ui::ComboBox(dlg->item(1033)).showDropDown(true);
            users = lignes(dlg->item(1033));
            ui::ComboBox(dlg->item(1033)).showDropDown(false);
        })
        .select(1033, 1)
        .call([&] {
            ui::Dialog* dlg = ui::currentModalDialog();
            choisi = lignes(dlg->item(1033));
            texte = dlg->itemText(1033);
            ui::ComboBox(dlg->item(1179)).showDropDown(true);
            projets = lignes(dlg->item(1179));
            ui::ComboBox(dlg->item(1179)).showDropDown(false);
        })
        .close(ui::IDCANCEL);
    EXPECT_EQ(d.doModal(), ui::IDCANCEL);
    EXPECT_EQ(users, (std::vector<std::string>{"EXP!  > x=1", "AUTRE!  > Ex="}));
    ASSERT_FALSE(choisi.empty());
    EXPECT_EQ(choisi[0], "AUTRE!");
    EXPECT_EQ(texte, "AUTRE!");
    ASSERT_GE(projets.size(), 2u);
    EXPECT_EQ(projets[0], "");
    EXPECT_EQ(projets[1], "(*Integration Courante*)");
}

}  // namespace

#include "widgal/chantier/Cchantier.h"

namespace {

// The set of the last run goes into the project file as "DER"; a later
// session, which remembers nothing, shows it again.
TEST_F(ExportAcad, LastSetSavedInTheProjectAndShownAgain)
{
    struct Garde {
        ~Garde()
        {
            chtdef.m_NomCht.clear();
            sexport_parametres.clear();
        }
    } garde;
    sys::createDirectories("C:\\CHTX");
    ASSERT_TRUE(sys::replaceFile("C:\\CHTX\\ESSAI.CHT", "$VARCHT;TITRE;Essai\r\n"));
    chtdef.m_NomCht = "C:\\CHTX\\ESSAI.CHT";
    const std::string source = "C:\\CHTX\\PLAN.DXF";
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "doc.modelspace().add_line((0, 0), (10, 10))\n"
           "doc.saveas(sys.argv[1])\n",
           source);
    sexport_parametres.clear();
    {
        ui::Driver d;
        d.select(1064, "V")
            .type(1062, "C:\\CHTX\\OUT\\*.DXF")
            .select(1065, "DXF Version -2004")
            .check(1069, false)
            .type(1067, "C:\\CHTX\\ERR.DWG")
            .close(ui::IDOK);
        const std::string out = wyntest::console("SEXPORT\n", {"-i", sys::hostPath(source)});
        EXPECT_TRUE(sys::fileExists("C:\\CHTX\\OUT\\PLAN.DXF")) << out;
    }
    std::string projet;
    ASSERT_TRUE(sys::readFile("C:\\CHTX\\ESSAI.CHT", projet));
    EXPECT_TRUE(contient(projet, "$SEXPORT;DER;")) << projet;
    EXPECT_TRUE(contient(projet, "C:\\CHTX\\OUT\\*.DXF")) << projet;

    // What the project file holds is read again by a fresh session.
    sexport_parametres.clear();
    CStringArray lu;
    ASSERT_GT(chtdef.Getvar("$SEXPORT", "DER", 100, lu), 0) << projet;
    ASSERT_GT(lu.size(), 11u);
    EXPECT_EQ(lu[1], "DER");
    EXPECT_EQ(lu[5], "C:\\CHTX\\OUT\\*.DXF");
    EXPECT_EQ(lu[11], "C:\\CHTX\\ERR.DWG");
    std::string motif, source2, version, erreur;
    ui::Driver d;
    d.call([&] {
         ui::Dialog* dlg = ui::currentModalDialog();
         motif = dlg->itemText(1062);
         source2 = dlg->itemText(1064);
         version = dlg->itemText(1065);
         erreur = dlg->itemText(1067);
     }).close(ui::IDCANCEL);
    const std::string out = wyntest::console("SEXPORT\n", {"-i", sys::hostPath(source)});
    EXPECT_EQ(motif, "C:\\CHTX\\OUT\\*.DXF") << out;
    EXPECT_EQ(source2.substr(0, 1), "V") << out;
    EXPECT_EQ(version, "DXF Version -2004") << out;
    EXPECT_EQ(erreur, "C:\\CHTX\\ERR.DWG") << out;
}

}  // namespace

#include "wyn/zones/DListFich.h"

namespace {

// The layers of the lines of a drawing written, sorted; "absent" when
// there is no file.
std::string calquesDe(const std::string& fichier)
{
    if (!sys::fileExists(fichier)) return "absent";
    const std::string t = python("import sys, ezdxf\n"
                                 "d = ezdxf.readfile(sys.argv[1])\n"
                                 "assert not d.audit().errors\n"
                                 "print(' '.join(sorted(e.dxf.layer for e in d.modelspace() if e.dxftype() == 'LINE')))\n",
                                 fichier);
    return t.substr(0, t.size() - 1);
}

// Where the entities come from: the whole drawing but the layers that are
// off (V), what crosses the view (C), a selection (S), a list of drawings
// (D) or of DXF files (L), given through the file list. Files that the
// list's walk cannot open are passed over; a drawing it opened that cannot
// then be read into its own output is named as unreadable.
TEST_F(ExportAcad, SourceModes)
{
    sys::createDirectories("C:\\SRCM");
    const std::string source = "C:\\SRCM\\PLAN.DXF";
    // DANS inside the view zoomed below, LOIN and ETEINT (off) far away.
    python("import sys, ezdxf\n"
           "d = sys.argv[1]\n"
           "doc = ezdxf.new('R2000')\n"
           "for n in ('DANS', 'LOIN', 'ETEINT'): doc.layers.new(n)\n"
           "doc.layers.get('ETEINT').off()\n"
           "m = doc.modelspace()\n"
           "m.add_line((1, 1), (5, 5), dxfattribs={'layer': 'DANS'})\n"
           "m.add_line((1000, 1000), (1010, 1010), dxfattribs={'layer': 'LOIN'})\n"
           "m.add_line((1000, 0), (1010, 0), dxfattribs={'layer': 'ETEINT'})\n"
           "doc.saveas(d + '/PLAN.DXF')\n"
           "for nom, calque in (('F1', 'UN'), ('F2', 'DEUX')):\n"
           "    f = ezdxf.new('R2000')\n"
           "    f.layers.new(calque)\n"
           "    f.modelspace().add_line((0, 0), (1, 1), dxfattribs={'layer': calque})\n"
           "    f.saveas(d + '/' + nom + '.DXF')\n"
           "    f.saveas(d + '/' + nom + '.DWG', fmt='bin')\n",
           "C:\\SRCM");
    // Read by the file list's walk (an entities section), not as a drawing.
    ASSERT_TRUE(sys::replaceFile("C:\\SRCM\\ABIME.DXF",
                                 "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\nX\r\n10\r\nxyz\r\n"));
    // Nothing the walk can open.
    ASSERT_TRUE(sys::replaceFile("C:\\SRCM\\RIEN.DXF", "rien\r\n"));
    const struct {
        const char* mode;
        const char* script;              // after the command
        std::vector<const char*> liste;  // the files given to the list
        const char* motif;
        std::vector<std::pair<const char*, const char*>> sorties;  // output, its lines' layers
        const char* message;             // a message of the run, or ""
    } cas[] = {
        {"A", "", {}, "C:\\SRCM\\A\\*.DXF", {{"C:\\SRCM\\A\\PLAN.DXF", "DANS ETEINT LOIN"}}, ""},
        {"V", "", {}, "C:\\SRCM\\V\\*.DXF", {{"C:\\SRCM\\V\\PLAN.DXF", "DANS LOIN"}}, ""},
        {"C", "", {}, "C:\\SRCM\\C\\*.DXF", {{"C:\\SRCM\\C\\PLAN.DXF", "DANS"}}, ""},
        {"S", "_W\n990,990\n1020,1020\n\n", {}, "C:\\SRCM\\S\\*.DXF", {{"C:\\SRCM\\S\\PLAN.DXF", "LOIN"}}, ""},
        // One output per file; the damaged one named.
        {"D",
         "",
         {"C:\\SRCM\\F1.DWG", "C:\\SRCM\\ABIME.DXF", "C:\\SRCM\\F2.DXF", "C:\\SRCM\\RIEN.DXF"},
         "C:\\SRCM\\D\\*.DXF",
         {{"C:\\SRCM\\D\\F1.DXF", "UN"},
          {"C:\\SRCM\\D\\F2.DXF", "DEUX"},
          {"C:\\SRCM\\D\\ABIME.DXF", "absent"},
          {"C:\\SRCM\\D\\RIEN.DXF", "absent"}},
         "Fichier : 'C:\\SRCM\\ABIME.DXF' NON LISIBLE"},
        // A fixed name: the files merged, the damaged one skipped silently.
        {"D",
         "",
         {"C:\\SRCM\\F1.DWG", "C:\\SRCM\\ABIME.DXF", "C:\\SRCM\\F2.DWG"},
         "C:\\SRCM\\DT\\TOUT.DXF",
         {{"C:\\SRCM\\DT\\TOUT.DXF", "DEUX UN"}},
         ""},
        {"L",
         "",
         {"C:\\SRCM\\F1.DXF", "C:\\SRCM\\RIEN.DXF", "C:\\SRCM\\F2.DXF"},
         "C:\\SRCM\\L\\*.DXF",
         {{"C:\\SRCM\\L\\F1.DXF", "UN"}, {"C:\\SRCM\\L\\F2.DXF", "DEUX"}, {"C:\\SRCM\\L\\RIEN.DXF", "absent"}},
         ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.motif);
        sexport_parametres.clear();
        ui::Driver d;
        d.select(1064, c.mode)
            .type(1062, c.motif)
            .select(1065, "DXF Version -2000")
            .check(1069, false)
            .type(1067, "")
            .close(ui::IDOK);
        for (const char* f : c.liste) d.type(DListFich::IDC_NOM, f).click(ui::IDOK);
        if (!c.liste.empty()) d.click(DListFich::IDC_OK);
        const std::string out =
            wyntest::console("ZOOM\n0,0\n20,20\nSEXPORT\n" + std::string(c.script), {"-i", sys::hostPath(source)});
        for (const auto& [fichier, calques] : c.sorties) EXPECT_EQ(calquesDe(fichier), calques) << fichier << "\n" << out;
        if (*c.message) EXPECT_TRUE(contient(out, c.message)) << out;
        EXPECT_FALSE(contient(out, "RIEN.DXF' NON LISIBLE")) << out;
        EXPECT_FALSE(contient(out, "Probl\xE8me de donn\xE9es")) << out;
    }
}

}  // namespace

#include "wyn/tests/PolyCours.h"

namespace {

// The client export of an outline whose courtyards hang on it by
// fictitious links, converted to standard polylines (L, 2) that ezdxf
// reads: with X or T each ring is an entity of its own, closed, and
// shapely finds the outline with its two holes; without, one entity that
// runs along the links.
TEST_F(ExportAcad, CourtyardsJoinedByFictitiousLinks)
{
    const wyntest::CoursPrepare prepare("C:\\EXPC");
    const struct {
        const char* commande;
        int entites;
    } cas[] = {{"Ex=,L,X", 3}, {"Ex=,2,T", 3}, {"Ex=,L", 1}};
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.commande);
        const std::string table =
            stylestest::ecrit("COURS.WAU", stylestest::crlf({std::string("L,1,1,PARC{EXP!") + c.commande + "}"}));
        CDialAcadExport d;
        d.Complete(13);
        d.params[5] = "C:\\EXPC\\*.*";
        d.version = -2000;
        d.table_wau = table;
        d.zone_defaut = "EXP";
        d.traitement_wau = 1;
        d.option_defaut.clear();
        ASSERT_EQ(d.ChargeWau(), 1);
        cad::Database* db = lit("C:\\EXPC\\SRC.DXF");
        ASSERT_TRUE(wyntest::ajoutePolyligneCours(db, u"PARC"));
        d.TraiteBase(db, db);
        const std::string sortie = "C:\\EXPC\\R" + std::to_string(n++);
        EXPECT_EQ(d.FermeSortie(db, sortie.c_str(), 0xFF & ~2 & ~0x80), 1);
        delete db;
        const std::string lu = python("import sys, ezdxf\n"
                                      "d = ezdxf.readfile(sys.argv[1])\n"
                                      "assert not d.audit().errors\n"
                                      "for e in d.modelspace():\n"
                                      "    t = e.dxftype()\n"
                                      "    if t == 'LWPOLYLINE': pts = list(e.get_points('xy'))\n"
                                      "    elif t == 'POLYLINE': pts = [(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]\n"
                                      "    else: continue\n"
                                      "    print(int(e.is_closed), ' '.join('%g %g' % (p[0], p[1]) for p in pts))\n",
                                      sortie + ".DXF");
        std::vector<std::vector<double>> anneaux;
        std::istringstream s(lu);
        std::string ligne;
        int fermes = 0;
        while (std::getline(s, ligne)) {
            std::istringstream l(ligne);
            int ferme = 0;
            l >> ferme;
            fermes += ferme;
            std::vector<double> a;
            for (double x; l >> x;) a.push_back(x);
            anneaux.push_back(a);
        }
        ASSERT_EQ(static_cast<int>(anneaux.size()), c.entites) << lu;
        if (c.entites == 1) {
            EXPECT_GE(anneaux[0].size() / 2, 13u) << lu;
            continue;
        }
        EXPECT_EQ(fermes, 3) << lu;
        EXPECT_EQ(wyntest::anneauxSelonShapely(anneaux, sortie + ".TXT"), "True 575.0 True 3\n") << lu;
    }
}

}  // namespace
