// The reactors in the console host with the plug-in: marks of modified
// entities (once, attributes never) read back from the saved file, the
// attributes of the 2DIST blocks, the rotating backups of the working
// folder, the restore of a backup (asked before the working drawing is
// replaced), the LISP level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "fundal/state/fVar.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

// Runs scripts of commands and LISP in the console host on a drawing prepared on disk, then
// reopens the saved files to see what the reactors left in them: marks, changed attributes,
// numbered backups. The drawing has to be saved before the host starts, because the host is given
// only its path. Two further tests work without the console: one calls the reactor's methods
// directly and follows the global counters, which it first resets, the other writes the project
// link into a drawing and reads it back from DXF.
const char kPlan[] = "C:\\TAVIK_32\\travail\\PLAN.DWG";

// The input stream is empty, so answers to prompts must be lines of the script itself. Normal and
// error output are joined, which lets a test look for a message without knowing which stream it
// took.
std::string console(const std::string& script, const std::string& dessin)
{
    const std::string path = tavik::test::rootPath() + "/test.scr";
    tavik::test::writeHostFile(path, script);
    std::istringstream in;
    std::ostringstream out, err;
    cad::runConsole({"-s", path, "-k", "-i", dessin, "-l", WYN_MODULE}, in, out, err);
    return out.str() + err.str();
}

// The returned id stays usable once the record is closed, which is how the inserts refer to their
// block.
cad::ObjectId bloc(cad::Database& db, const char16_t* nom)
{
    cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
    auto* b = new cad::BlockTableRecord;
    b->setName(nom);
    cad::ObjectId id;
    t->add(id, b);
    b->close();
    return id;
}

// A line, then two inserts with one attribute each: of "2DIST_A" and of "B".
void planInitial()
{
    cad::Database db(true);
    const cad::ObjectId dist = bloc(db, u"2DIST_A"), b = bloc(db, u"B");
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
    auto* l = new cad::Line({0, 0, 0}, {1, 1, 0});
    ms->appendEntity(l);
    l->close();
    for (cad::ObjectId blocId : {dist, b}) {
        auto* ref = new cad::BlockReference({10, 10, 0}, blocId);
        // The insert joins model space before it receives its attribute, so the attribute is added
        // to a reference that already belongs to the database.
        ms->appendEntity(ref);
        auto* a = new cad::Attribute;
        a->setTag(u"NUM");
        a->setTextString(u"12");
        ref->appendAttribute(a);
        a->close();
        ref->close();
    }
    // Model space is still open for writing here; it is closed before the database is saved.
    ms->close();
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\travail"));
    ASSERT_EQ(db.saveAs(kPlan, cad::SaveOptions{cad::DxfVersion::R2013, true}), cad::eOk);
}

// The defaults also stand for "not found": xLigne is 0 when the drawing has no line, as it is for
// a line still at its initial place.
struct Lu {
    double xLigne = 0;
    std::vector<std::string> marques;  // types of the entities marked
    int attributs = 0;
    double oblique2dist = 0, largeur2dist = 0, obliqueB = 0;
};

Lu relit(const char* chemin)
{
    Lu r;
    cad::Database db(false);
    EXPECT_EQ(db.readDxf(chemin), cad::eOk) << chemin;
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
    std::vector<cad::ObjectId> ids = ms->entityIds();
    // The loop walks a copy because its body appends attribute ids to ids, which could invalidate
    // the iterators. Afterwards ids holds the model space entities followed by the attributes, so
    // the second loop would also report a marked attribute.
    for (cad::ObjectId id : std::vector<cad::ObjectId>(ids)) {
        cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::Read);
        if (!ref) continue;
        for (cad::ObjectId a : ref->attributeIds()) {
            ids.push_back(a);
            cad::ObjectPtr<cad::Attribute> att(a, cad::OpenMode::Read);
            ++r.attributs;
            if (ref->blockName() == u"2DIST_A") {
                r.oblique2dist = att->oblique();
                r.largeur2dist = att->widthFactor();
            } else {
                r.obliqueB = att->oblique();
            }
        }
    }
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        if (cad::objectCast<cad::Line>(e.get())) r.xLigne = static_cast<cad::Line*>(e.get())->startPoint().x;
        // Zero means no mark; other values are noted with the class name, as in "AcDbLine=1".
        const int m = marque_lit(id);
        if (m) r.marques.push_back(e->isA()->name + "=" + std::to_string(m));
    }
    return r;
}

// (deplace type x): the first entity of that type moved to x, 0.
const char kDeplace[] =
    "(defun deplace (typ x / e)"
    " (setq e (ssname (ssget \"X\" (list (cons 0 typ))) 0))"
    " (entmod (subst (list 10 x 0.0 0.0) (assoc 10 (entget e)) (entget e))))\n";
// (attribut): the attribute of the insert of B retyped.
const char kAttribut[] =
    "(defun attribut (/ e)"
    " (setq e (entnext (ssname (ssget \"X\" '((0 . \"INSERT\") (2 . \"B\"))) 0)))"
    " (entmod (subst (cons 1 \"99\") (assoc 1 (entget e)) (entget e))))\n";

TEST(Reacteurs, MarksBackupsAndRestore)
{
    planInitial();
    ASSERT_EQ(sets_ini("TAVIK", "ACAD", "L", "VEKFLAG", "1"), 1);
    // The line is at 6 at the first QSAVE and at 7 at the second. The first save therefore makes
    // PLAN$1 with 6; the second pushes it to PLAN$2 and makes a new PLAN$1 with 7. OPEN then takes
    // its path and the answer "Oui" from the next two lines.
    const std::string out = console(std::string(kDeplace) + kAttribut +
                                        "(deplace \"LINE\" 5.0)\n"
                                        "(deplace \"LINE\" 6.0)\n"
                                        "(attribut)\n"
                                        "(deplace \"INSERT\" 20.0)\n"
                                        "(princ (strcat \"\\nNIVEAU=\" (itoa (s_lisplevel))))\n"
                                        "QSAVE\n"
                                        "(deplace \"LINE\" 7.0)\n"
                                        "QSAVE\n"
                                        "OPEN\nC:\\TAVIK_32\\travail\\Sauve\\PLAN$2.DWG\n"
                                        "Oui\n",
                                    kPlan);
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("NIVEAU=1"), std::string::npos);
    EXPECT_NE(out.find(">>C:\\TAVIK_32\\travail\\PLAN.DWG Sauvegard"), std::string::npos);
    EXPECT_NE(out.find("Archive :'C:\\TAVIK_32\\TRAVAIL\\Sauve\\PLAN$1.DWG'"), std::string::npos);

    // The first save, kept as the second backup: the line moved twice but
    // marked once, the 2DIST insert marked and its attribute slanted; no
    // attribute marked, the insert of B not touched.
    const Lu premier = relit("C:\\TAVIK_32\\travail\\Sauve\\PLAN$1.DWG");
    EXPECT_EQ(premier.xLigne, 7.0);  // the latest save
    const Lu second = relit("C:\\TAVIK_32\\travail\\Sauve\\PLAN$2.DWG");
    EXPECT_EQ(second.xLigne, 6.0);
    // The order is that of relit: model space first, the line before the inserts, attributes last.
    // The exact list also shows that retyping the attribute of B marked neither it nor its insert.
    EXPECT_EQ(second.marques, (std::vector<std::string>{"AcDbLine=1", "AcDbBlockReference=1"}));
    EXPECT_EQ(second.attributs, 2);
    // planInitial sets neither oblique nor width factor, so 0.2 and 0.8 come from the reactor when
    // the insert of 2DIST_A is moved.
    EXPECT_NEAR(second.oblique2dist, 0.2, 1e-12);
    EXPECT_NEAR(second.largeur2dist, 0.8, 1e-12);
    EXPECT_EQ(second.obliqueB, 0.0);

    // Opening the older backup from the working folder, "Oui" to the
    // question: PLAN.DWG holds it again.
    EXPECT_EQ(relit(kPlan).xLigne, 6.0);
    // The marks are back along with the line's position, two of them as in the backup.
    EXPECT_EQ(relit(kPlan).marques.size(), 2u);
}

TEST(Reacteurs, RestoreRefusedKeepsTheWorkingDrawing)
{
    planInitial();
    ASSERT_EQ(sets_ini("TAVIK", "ACAD", "L", "VEKFLAG", "0"), 1);
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\travail\\Sauve"));
    // The untouched drawing, its line at 0, serves as PLAN$1. The QSAVE of the script pushes it to
    // PLAN$2, the file then opened. With "Non" the working drawing keeps 3 and the backup keeps 0.
    ASSERT_TRUE(sys::copyFile(kPlan, "C:\\TAVIK_32\\travail\\Sauve\\PLAN$1.DWG", false));
    const std::string out = console(std::string(kDeplace) +
                                        "(deplace \"LINE\" 3.0)\n"
                                        "QSAVE\n"
                                        "OPEN\nC:\\TAVIK_32\\travail\\Sauve\\PLAN$2.DWG\n"
                                        "Non\n",
                                    kPlan);
    SCOPED_TRACE(out);
    EXPECT_EQ(relit(kPlan).xLigne, 3.0);
    EXPECT_EQ(relit("C:\\TAVIK_32\\travail\\Sauve\\PLAN$2.DWG").xLigne, 0.0);
    // Without the marking setting nothing is marked.
    EXPECT_TRUE(relit(kPlan).marques.empty());
}

TEST(Reacteurs, CountersNeverBelowZero)
{
    myeditreact r;
    // These globals keep what earlier code left in them, so they start from zero here. NbCmdes is
    // not reset but noted, and later compared by difference.
    profondeur_commandes = niveau_lisp = 0;
    vfVar.EtatVue = 0;
    const int annulations = vfVar.NbCmdes;
    r.commandWillStart(u"PLOT");
    EXPECT_EQ(vfVar.EtatVue, 4);
    EXPECT_EQ(commande_en_cours, 1);
    r.commandWillStart(u"EXTEND");
    EXPECT_EQ(mode_extend, 2);
    // The next command clears the mode set by EXTEND, and the view state follows the latest
    // command: 4 for PLOT, 1 for 3DORBIT. The depth counts all three starts.
    r.commandWillStart(u"3DORBIT");
    EXPECT_EQ(vfVar.EtatVue, 1);
    EXPECT_EQ(mode_extend, 0);
    EXPECT_EQ(profondeur_commandes, 3);
    // Four cancellations for three starts: the depth stops at 0 while NbCmdes still rises by 4.
    // The name LINE matches none of the commands started, so the depth does not depend on names.
    for (int i = 0; i < 4; ++i) r.commandCancelled(u"LINE");
    EXPECT_EQ(profondeur_commandes, 0);
    EXPECT_EQ(vfVar.NbCmdes, annulations + 4);
    EXPECT_EQ(vfVar.EtatVue, 0);
    EXPECT_EQ(commande_en_cours, 0);
    r.commandWillStart(u"PLOT");
    // One start followed by both an end and a failure; the second must not take the depth to -1.
    r.commandEnded(u"PLOT");
    r.commandFailed(u"PLOT");
    EXPECT_EQ(profondeur_commandes, 0);
    EXPECT_EQ(vfVar.EtatVue, 0);

    r.lispWillStart(u"(a)");
    r.lispWillStart(u"(b)");
    EXPECT_EQ(niveau_lisp, 2);
    // A cancellation leaves the level at 2; lispEnded is what lowers it, and the third call finds
    // it already at 0.
    r.lispCancelled();
    EXPECT_EQ(niveau_lisp, 2);
    for (int i = 0; i < 3; ++i) r.lispEnded();
    EXPECT_EQ(niveau_lisp, 0);

    // No marking while a save runs; it comes back after a failed save too.
    cad::Database db(true);
    // beginSave clears the flags and abortSave brings back the value they had. They are set to 0
    // at the end so that marking does not stay on for later tests.
    drapeaux_marquage = 1;
    r.beginSave(&db, u"C:\\T\\X.DWG");
    EXPECT_EQ(drapeaux_marquage, 0);
    r.abortSave(&db);
    EXPECT_EQ(drapeaux_marquage, 1);
    drapeaux_marquage = 0;
}

TEST(Reacteurs, DrawingLinkKeptInTheDrawing)
{
    chtdef.m_NomCht = "C:\\PROJ\\RUE.CHT";
    {
        cad::Database db(true);
        dessin_projet_note(&db, "PLAN.DWG");
        EXPECT_EQ(Dicrvar("autocad", "sauveg", &db), "PLAN.DWG;C:\\PROJ\\RUE.CHT");
        ASSERT_TRUE(sys::createDirectories("C:\\T"));
        ASSERT_EQ(db.saveAs("C:\\T\\lien.dxf"), cad::eOk);
    }
    // Emptied before the drawing is read again, so the project path found there can only have come
    // from the file.
    chtdef.m_NomCht = "";
    cad::Database relu(false);
    ASSERT_EQ(relu.readDxf("C:\\T\\lien.dxf"), cad::eOk);
    EXPECT_EQ(Dicrvar("autocad", "sauveg", &relu), "PLAN.DWG;C:\\PROJ\\RUE.CHT");
    EXPECT_EQ(Dicrvar("autocad", "entete", &relu), "");
    EXPECT_EQ(dessin_projet_recharge(&relu), 2);
    EXPECT_EQ(fichier_sauve_info("C:\\T\\absent.dwg"), 0);
    EXPECT_EQ(fichier_sauve_info("C:\\T\\lien.dxf"), 1);
    // chtdef is shared by the whole program, so no project name is left behind for the next test.
    chtdef.m_NomCht = "";
}

}  // namespace
