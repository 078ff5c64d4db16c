// The integration source: the combo's entries, selection sources in the
// console host's drawing (all, all without layers that are off, the view's
// crossing polygon), and file lists of DXF files written by
// python3-ezdxf, an unreadable one passed over.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/zones/DListFich.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// The few calls the source makes on a combo box.
struct Combo {
    std::string edit = "saisie";
    std::vector<std::string> liste;
    int choix = -1;
    std::string texte() const { return edit; }
    void vide()
    {
        liste.clear();
        edit.clear();
    }
    void poseTexte(const std::string& t) { edit = t; }
    void ajoute(const std::string& t) { liste.push_back(t); }
    void choisit(int i) { choix = i; }
};

TEST(SourceInteg, ComboEntries)
{
    CSourceInteg s;
    Combo c;
    s.RemplitCombo(c, 'S', "AVCS");
    ASSERT_EQ(c.liste.size(), 4u);
    EXPECT_EQ(c.choix, 3);
    EXPECT_EQ(c.edit, "saisie");
    EXPECT_EQ(c.liste[0], "A-TOUT LE DESSIN (Sauf Gel\xe9)");
    Combo d;
    s.RemplitCombo(d, 'L', nullptr);
    ASSERT_EQ(d.liste.size(), 7u);
    EXPECT_EQ(d.choix, 6);
    EXPECT_EQ(d.liste[6], "L-LISTE de DXF (Zones VEK)");
    Combo e;
    s.RemplitCombo(e, 'Z', "ZAQ");  // letters outside the set are left out
    EXPECT_EQ(e.liste.size(), 1u);
    EXPECT_EQ(e.choix, -1);
}

cad::ObjectId calque(cad::Database* db, const char16_t* nom, bool eteint)
{
    cad::ObjectPtr<cad::SymbolTable> t(db->layerTableId(), cad::OpenMode::Write);
    auto* l = new cad::LayerTableRecord();
    l->setName(nom);
    l->setIsOff(eteint);
    cad::ObjectId id;
    t->add(id, l);
    l->close();
    return id;
}

void lignes(cad::Database* db, cad::ObjectId calqueId, int n, double y)
{
    cad::ObjectPtr<cad::BlockTableRecord> b(db->modelSpaceId(), cad::OpenMode::Write);
    for (int i = 0; i < n; ++i) {
        auto* l = new cad::Line({double(i), y, 0}, {double(i), y + 1, 0});
        l->setLayer(calqueId);
        b->appendEntity(l);
        l->close();
    }
}

TEST(SourceInteg, SelectionSources)
{
    cad::newDocument();
    mode_acad = 1;
    cad::Database* db = cad::curDocument()->database();
    lignes(db, calque(db, u"ALLUME", false), 4, 0);
    lignes(db, calque(db, u"ETEINT", true), 3, 5);
    CSourceInteg s;
    EXPECT_EQ(s.Prepare('A', nullptr, nullptr), 7);
    EXPECT_EQ(s.Prepare('V', nullptr, nullptr), 4);
    EXPECT_EQ(s.Compte(), 4);
    EXPECT_EQ(s.Position(), 1);
    // The pseudo file once, until rewound.
    s.Rembobine();
    const char* f = s.FichierSuivant();
    ASSERT_TRUE(f);
    EXPECT_EQ(std::string(f), std::string(1, '\x01'));
    EXPECT_EQ(s.FichierSuivant(), nullptr);
    _UENT* r = nullptr;
    int lus = 0;
    while (s.EntiteSuivante(&r) > 0) {
        ++lus;
        EXPECT_STREQ(r->e.calque, "ALLUME");
    }
    EXPECT_EQ(lus, 4);
    EXPECT_EQ(s.EntiteSuivante(&r), 0);  // stays at the end
    s.Rembobine();
    EXPECT_TRUE(s.FichierSuivant());
    EXPECT_GT(s.EntiteSuivante(&r), 0);  // from the first again
    e_libere(&r);

    // The view moved away from the entities: the crossing polygon holds none.
    const double loin[3] = {1e5, 1e5, 0};
    ut_zoom_point(loin, nullptr, 0);
    EXPECT_EQ(s.Prepare('C', nullptr, nullptr), 0);
    const double pres[3] = {2, 2, 0};
    ut_zoom_point(pres, nullptr, 0);
    EXPECT_GT(s.Prepare('C', nullptr, nullptr), 0);
    // Another letter keeps the earlier count.
    EXPECT_EQ(s.Prepare('X', nullptr, nullptr), s.nombre);
    mode_acad = 0;
    cad::closeDocument(cad::curDocument());
}

// The running function's arguments read from the drawing, a selection set
// expanded, with the meter: the entities of the pattern's layer become
// vectors, the progress label is put back.
TEST(SourceInteg, DrawingArgumentsIntegrated)
{
    cad::newDocument();
    mode_acad = 1;
    cad::Database* db = cad::curDocument()->database();
    lignes(db, calque(db, u"ROUTE", false), 5, 0);
    lignes(db, calque(db, u"AUTRE", false), 2, 10);
    prj_reinit_base();
    variables_generales = VariablesGenerales{};
    Couche* c = vc_init("R", "ROUTE", "*", nullptr, 0);
    cad::AdsName ss = {0, 0};
    ASSERT_EQ(cad::ssGet(u"_A", nullptr, nullptr, nullptr, nullptr, ss), cad::RTNORM);
    Cresbuf args;
    args.AddName(cad::RTPICKS, ss);
    arg_debut(args.head);
    arg_progression(u"Mise en Base");
    EXPECT_EQ(vc_integre_dessin(c), 5);
    EXPECT_EQ(vc_compte(c, 0, 0), 5);
    EXPECT_EQ(std::u16string(arg_curseur.progression), u"Mise en Base");
    arg_progression(nullptr);
    arg_fin();
    cad::ssFree(ss);
    prj_reinit_base();
    mode_acad = 0;
    cad::closeDocument(cad::curDocument());
}

TEST(SourceInteg, FileListsOfDxfFiles)
{
    const std::string dossier = tavik::test::rootPath() + "/drives/c/LISTE";
    std::filesystem::create_directories(dossier);
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/source_dxf.py", dossier, "A.DXF:10",
         "MAUVAIS.DXF!", "B.DXF:15"},
        &rc);
    ASSERT_EQ(rc, 0) << sortie;
    // The files dropped on the list, PASSE unmarked by a click on its
    // image (the list is sorted: A, ABSENT, B, MAUVAIS, PASSE), then OK.
    ui::Driver pilote;
    pilote
        .dropFiles(0, {"C:\\LISTE\\A.DXF", "C:\\LISTE\\PASSE.DXF", "C:\\LISTE\\MAUVAIS.DXF",
                       "C:\\LISTE\\ABSENT.DXF", "C:\\LISTE\\B.DXF"})
        .clickCell(DListFich::IDC_LISTE_FICH, 4, 0, 0, {3, 5})
        .click(DListFich::IDC_OK)
        // The second list: cancelled.
        .close(ui::IDCANCEL);
    CSourceInteg s;
    EXPECT_EQ(s.Prepare('L', nullptr, nullptr), 5);  // every file entry, the unmarked one too
    ASSERT_TRUE(s.liste);
    EXPECT_STREQ(s.liste->m_Filtre, "Fichiers DXF VEK|*.DXF|Tous|*.*||");
    EXPECT_EQ(s.liste->m_Titre.rfind("Liste des fichiers \xe0 convertir; Chantier:", 0), 0u) << s.liste->m_Titre;
    EXPECT_EQ(s.Compte(), 25);
    s.Rembobine();
    std::vector<std::string> fichiers;
    int entites = 0;
    _UENT* r = nullptr;
    while (const char* f = s.FichierSuivant()) {
        fichiers.push_back(f);
        EXPECT_GT(s.Position(), 0);
        while (s.EntiteSuivante(&r) > 0) ++entites;
    }
    e_libere(&r);
    EXPECT_EQ(fichiers, (std::vector<std::string>{"C:\\LISTE\\A.DXF", "C:\\LISTE\\B.DXF"}));
    EXPECT_EQ(entites, 25);
    EXPECT_EQ(s.canal, 0);  // closed at the end of the list
    // A cancelled list (nothing chosen): 0.
    EXPECT_EQ(s.Prepare('D', nullptr, nullptr), 0);
    EXPECT_STREQ(s.liste->m_Filtre, "AutoCad Dxf et Dwg|*.dxf;*.dwg|AutoCad Dxf|*.dxf|AutoCad Dwg|*.dwg|tous|*.*|||");
}

}  // namespace
