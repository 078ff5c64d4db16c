// The LISP state functions through the console host, and the object data
// of drawings made through ade_odaddrecord, copied into RIZEDE extended
// data.
#include <gtest/gtest.h>

#include <string>

#include "fundal/settings/settings.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/drafting/Zones.h"
#include "wyn/tests/ConsoleAides.h"

namespace {

using wyntest::tag;

// Runs LISP scripts in the console host and checks their tagged values along with what they leave
// behind: posted keys, dialogs, extended data, a saved drawing, the current selection. Where a
// dialog is expected, its actions are queued on a ui::Driver before the console call, since the
// dialog opens while the script runs, and the values are compared once the console has returned.
// The lines of one script share variables and modes, so later rows depend on earlier ones.
TEST(LispEtat, VariablesModesAndNames)
{
    // TOL is set to 0.001, saved, changed to 0.5 and restored, with a read after each step that
    // changes it. The S_OPENMODE rows also follow each other: nil at first, 4 once O1 has passed
    // 1, still 4 when O2 asks with 6, which is 4 + 2, and nil after the -1 of O3. S_KEYBEVENT
    // stands last and its row KE has no expectation here.
    const std::string out = wyntest::console(wyntest::kTag +
        "(tag \"V0\" (S_VARMOD))\n"
        "(tag \"V1\" (S_VARMOD \"TOL\" 0.001))\n"
        "(tag \"R1\" (S_VARREAD 255 \"TOL\"))\n"
        "(S_VARSAUV)\n"
        "(S_VARMOD \"TOL\" 0.5)\n"
        "(tag \"R2\" (S_VARREAD 255 \"TOL\"))\n"
        "(tag \"RS\" (S_VARREST))\n"
        "(tag \"R3\" (S_VARREAD 255 \"TOL\"))\n"
        "(tag \"VX\" (S_VARMOD \"PASUNENOM\" 1))\n"
        "(tag \"RX\" (S_VARREAD 255 \"PASUNENOM\"))\n"
        "(tag \"O0\" (S_OPENMODE 0 4))\n"
        "(tag \"O1\" (S_OPENMODE 1 4))\n"
        "(tag \"O2\" (S_OPENMODE 0 6))\n"
        "(tag \"O3\" (S_OPENMODE -1 4))\n"
        "(tag \"GS\" (S_GETSET \"tavik-1\"))\n"
        "(tag \"GP\" (S_GETPNAME \"c:/a/plan.cht\" \"NE\"))\n"
        "(tag \"MZ\" (S_GETVARZONE \"MODZON\"))\n"
        "(tag \"NL\" (S_NOMLAYER \"ESSAI72\"))\n"
        "(tag \"NL0\" (S_NOMLAYER \"ABSENT72\" 0))\n"
        "(tag \"KE\" (S_KEYBEVENT 27))\n");
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "V0"), "0");
    EXPECT_EQ(tag(out, "V1"), "1");
    EXPECT_EQ(tag(out, "R1"), "0.001");
    EXPECT_EQ(tag(out, "R2"), "0.5");
    EXPECT_EQ(tag(out, "RS"), "T");
    EXPECT_EQ(tag(out, "R3"), "0.001");  // restored from slot 1
    // An unknown name is reported and gives 0, where the known TOL gave 1; reading it gives nil.
    EXPECT_NE(out.find(" (VARMOD \"PASUNENOM\") inconnu... "), std::string::npos);
    EXPECT_EQ(tag(out, "VX"), "0");
    EXPECT_EQ(tag(out, "RX"), "nil");
    EXPECT_EQ(tag(out, "O0"), "nil");
    EXPECT_EQ(tag(out, "O1"), "4");
    EXPECT_EQ(tag(out, "O2"), "4");
    EXPECT_EQ(tag(out, "O3"), "nil");
    // The text comes back in capitals, here and in the file name below, which also loses its
    // folder.
    EXPECT_EQ(tag(out, "GS"), "\"TAVIK-1\"");
    EXPECT_EQ(tag(out, "GP"), "\"PLAN.CHT\"");
    EXPECT_EQ(tag(out, "MZ"), "1");
    EXPECT_EQ(tag(out, "NL"), "\"ESSAI72\"");
    // ABSENT72 appears nowhere else in the script: with 0 as second argument such a name gives
    // nil, while ESSAI72 without that argument comes back as given.
    EXPECT_EQ(tag(out, "NL0"), "nil");
}

// S_KEYBEVENT posts each key, down then up, to the CAD host's main window
// only (Shift around a capital); an Escape reaches the host, which cancels
// the expression running, and raises the escape counter.
TEST(LispEtat, KeysPostedToTheCadWindow)
{
    // The messages are recorded from (tstclavier 1) on, and the second such call starts the record
    // afresh, so that K3 holds the Escape alone. The Escape and K2 share one progn so that the
    // cancel falls between them; K3 is an expression of its own and still runs.
    const std::string out = wyntest::console(wyntest::kTag +
        "(tag \"K0\" (tstclavier))\n"
        "(tag \"H\" (tstclavier 1))\n"
        "(S_KEYBEVENT 97 65 200)\n"
        "(tag \"K1\" (tstclavier))\n"
        "(tstclavier 1)\n"
        "(progn (S_KEYBEVENT 27) (tag \"K2\" (tstclavier)))\n"
        "(tag \"K3\" (tstclavier))\n");
    SCOPED_TRACE(out);
    const std::string k0 = tag(out, "K0");
    // Checked before std::stoi, which throws when no number follows.
    ASSERT_EQ(k0.substr(0, 3), "\"E=");
    // The counter's starting value is read rather than taken as 0; the later rows are compared
    // with it.
    const int avant = std::stoi(k0.substr(3));
    ASSERT_EQ(tag(out, "H"), "T");
    // a, then A with Shift; 200 is no key: nothing posted, nothing counted.
    EXPECT_EQ(tag(out, "K1"), "\"M:100:41;M:101:41;M:100:10;M:100:41;M:101:41;M:101:10;E=" +
                                  std::to_string(avant) + "\"");
    // What tag gives for a row that was not printed: the cancelled progn did not reach it.
    EXPECT_EQ(tag(out, "K2"), "?");
    EXPECT_NE(out.find("Fonction annul"), std::string::npos);
    EXPECT_EQ(tag(out, "K3"), "\"M:100:1B;M:101:1B;E=" + std::to_string(avant + 1) + "\"");
}

// S_STEXTE runs the text entry with its text and gives the text entered;
// Cancel gives nil, a wrong argument opens no dialog.
TEST(LispEtat, TextEntry)
{
    // Two dialogs are queued for three calls: T1 takes the first, T2 the second, and T3 must find
    // none to answer.
    ui::Driver d;
    std::string vu;
    // The text is read before it is replaced, and kept in vu because the dialog is gone when the
    // console returns.
    d.call([&] { vu = ui::currentModalDialog()->itemText(CStexte::ID_TEXTE); })
        .call([] { ui::currentModalDialog()->setItemText(CStexte::ID_TEXTE, "BORNE 12"); })
        .close(ui::IDOK);
    d.call([] { ASSERT_NE(ui::currentModalDialog(), nullptr); }).close(ui::IDCANCEL);
    const std::string out = wyntest::console(wyntest::kTag +
        "(tag \"T1\" (S_STEXTE \"P009\"))\n"
        "(tag \"T2\" (S_STEXTE))\n"
        "(tag \"T3\" (S_STEXTE 5))\n");
    stexte_libere();
    SCOPED_TRACE(out);
    EXPECT_EQ(vu, "P009");
    EXPECT_EQ(tag(out, "T1"), "\"BORNE 12\"");
    EXPECT_EQ(tag(out, "T2"), "nil");
    EXPECT_EQ(tag(out, "T3"), "nil");
}

// The text is cut at its first comma: part 1 is what stands before it, part 2 all that follows. An
// absent part or an empty one gives an empty string.
TEST(LispEtat, ZoneTextSplit)
{
    EXPECT_EQ(zone_nom_separe(",X", 1), "");
    EXPECT_EQ(zone_nom_separe("T,X", 1), "T");
    EXPECT_EQ(zone_nom_separe("T,X", 2), "X");
    EXPECT_EQ(zone_nom_separe("T", 2), "");
    // Later commas stay in part 2.
    EXPECT_EQ(zone_nom_separe("T,X,Y", 2), "X,Y");
}

}  // namespace

namespace {

// One line with two tables: one record of Parcelle and two of Reseau. Pente is left at its
// default, and the second Reseau record differs by its Type, "EP", so that a copy of the wrong
// record would show. The line vide has no record at all. The tables are defined before records are
// added, and records before their fields are set.
const std::string kTables =
    "(setq e (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0))))\n"
    "(ade_oddefinetab '((\"tablename\" . \"Parcelle\") (\"tabledesc\" . \"P\") (\"columns\""
    " ((\"colname\" . \"Numero\") (\"coltype\" . \"integer\") (\"defaultval\" . \"0\"))"
    " ((\"colname\" . \"Nom\") (\"coltype\" . \"character\") (\"defaultval\" . \"\"))"
    " ((\"colname\" . \"Surface\") (\"coltype\" . \"real\") (\"defaultval\" . 0)))))\n"
    "(ade_oddefinetab '((\"tablename\" . \"Reseau\") (\"tabledesc\" . \"R\") (\"columns\""
    " ((\"colname\" . \"Type\") (\"coltype\" . \"character\") (\"defaultval\" . \"\"))"
    " ((\"colname\" . \"Diametre\") (\"coltype\" . \"integer\") (\"defaultval\" . \"0\"))"
    " ((\"colname\" . \"Pente\") (\"coltype\" . \"real\") (\"defaultval\" . 0)))))\n"
    "(ade_odaddrecord e \"Parcelle\") (ade_odaddrecord e \"Reseau\") (ade_odaddrecord e \"Reseau\")\n"
    "(ade_odsetfield e \"Parcelle\" \"Numero\" 0 70000) (ade_odsetfield e \"Parcelle\" \"Nom\" 0 \"Dupont\")\n"
    "(ade_odsetfield e \"Parcelle\" \"Surface\" 0 12.5) (ade_odsetfield e \"Reseau\" \"Type\" 0 \"EU\")\n"
    "(ade_odsetfield e \"Reseau\" \"Diametre\" 0 200) (ade_odsetfield e \"Reseau\" \"Type\" 1 \"EP\")\n"
    "(setq vide (entmakex '((0 . \"LINE\") (10 5.0 0.0 0.0) (11 6.0 1.0 0.0))))\n";

TEST(ObjetsCarto, ObjectDataCopiedIntoRizede)
{
    // Two outputs are kept apart: out is the text returned by the console helper, ecran what
    // consoleOutput captures around it. The empty string ends each command's selection.
    std::string out;
    const std::string ecran = tavik::test::consoleOutput([&] { out = wyntest::console(wyntest::kTag + kTables +
        "(command \"SAMTOXDATA\" e vide \"\")\n"
        "(setq x1 (assoc -3 (entget e '(\"RIZEDE\"))))\n"
        "(tag \"X1\" x1)\n"
        "(command \"SAMTOXDATA\" e \"\")\n"
        "(tag \"EQ\" (equal x1 (assoc -3 (entget e '(\"RIZEDE\")))))\n"
        "(tag \"VIDE\" (assoc -3 (entget vide '(\"RIZEDE\"))))\n"
        "(command \"SAMDELOD\" e \"\")\n"
        "(tag \"APRES\" (ade_odgettables e))\n"
        "(tag \"RESTE\" (ade_odrecordqty e \"Reseau\"))\n"); });
    SCOPED_TRACE(out);
    // One string for each field, as table/field$value. Reals get six decimals, so 12.5 gives
    // 12.500000; 70000, which would not fit in 16 bits, must come through whole. "EP" is absent
    // because the second Reseau record is not copied.
    EXPECT_EQ(tag(out, "X1"),
              "(-3 (\"RIZEDE\" (1000 . \"Parcelle/Numero$70000\") (1000 . \"Parcelle/Nom$Dupont\")"
              " (1000 . \"Parcelle/Surface$12.500000\") (1000 . \"Reseau/Type$EU\") (1000 . \"Reseau/Diametre$200\")"
              " (1000 . \"Reseau/Pente$0.000000\")))");
    // Running the command again on the same line replaces the data instead of adding to it.
    EXPECT_EQ(tag(out, "EQ"), "T");
    // An entity without object data gets no extended data, not an empty list.
    EXPECT_EQ(tag(out, "VIDE"), "nil");
    // Only record 0 of each table goes: Reseau keeps its second record.
    EXPECT_EQ(tag(out, "APRES"), "(\"Reseau\")");
    // Two records less one.
    EXPECT_EQ(tag(out, "RESTE"), "1");
    EXPECT_NE(ecran.find("\n 5100 "), std::string::npos) << ecran;
}

}  // namespace

namespace {

TEST(LispEtat, SaveAsIntoTheWorkingFolder)
{
    // The drive D: exists once its folder under the root does.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/d/w.1/.garde", "");
    ASSERT_EQ(sets_ini("TAVIK", "ACAD", "L", "DirTravail", "D:\\w.1\\"), 1);
    // chtdef is shared by the whole process, so its name is put back as soon as the console
    // returns, before any check.
    const CString avant = chtdef.m_NomCht;
    chtdef.m_NomCht = "C:\\a\\plan.cht";
    const std::string out = wyntest::console(wyntest::kTag + "(tag \"SA\" (S_SAVEAS))\n(tag \"OM\" (S_OPENMODE 0 1))\n");
    chtdef.m_NomCht = avant;
    SCOPED_TRACE(out);
    // The name of the current plan is kept, its folder and extension are not: C:\a\plan.cht gives
    // plan.dwg in DirTravail. The backslashes are doubled once by LISP's printing and once more
    // for C++.
    EXPECT_EQ(tag(out, "SA"), "\"D:\\\\w.1\\\\plan.dwg\"");
    EXPECT_TRUE(sys::fileExists("D:\\w.1\\plan.dwg"));
    EXPECT_EQ(tag(out, "OM"), "nil");
}

}  // namespace

namespace {

// The traced entities: one per layer, the layer naming the case.
const std::string kTraces =
    "(regapp \"TRACES\")\n"
    "(defun pt (c x) (entmake (list '(0 . \"POINT\") (cons 8 c) (list 10 0.0 0.0 0.0)"
    " (list -3 (list \"TRACES\" (cons 1000 x))))))\n"
    "(pt \"A2359\" \"AC;POSTE1;OPE;26/12/28 23:59\")\n"
    "(pt \"BAPRES\" \"AC;POSTE1;OPE;26/12/29 00:01\")\n"
    "(pt \"CJOURMINI\" \"AC;POSTE1;OPE;26/12/27 10:00\")\n"
    "(pt \"EMODIF\" \"MO;POSTE1;OPE;26/12/28 12:00\")\n"
    "(pt \"FCOURT\" \"AC;POSTE1;OPE\")\n"
    "(entmake '((0 . \"POINT\") (8 . \"DSANS\") (10 0.0 0.0 0.0)))\n"
    "(setvar \"PICKFIRST\" 1)\n"
    "(defun calques (s / i l) (setq i 0) (repeat (if s (sslength s) 0)"
    " (setq l (cons (cdr (assoc 8 (entget (ssname s i)))) l) i (1+ i))) (reverse l))\n";

// Queues the answers to one filter dialog. They run later, when the script opens it, so the lambda
// copies its arguments; the date pointers must stay valid until then, as string literals do.
// Operator, post and change code are typed in lower case although the traces hold capitals, so the
// match must ignore case.
void filtre(ui::Driver& d, const char* maxi, const char* mini, bool sansTrace)
{
    d.call([=] {
         ui::Dialog* dlg = ui::currentModalDialog();
         ASSERT_NE(dlg, nullptr);
         ui::Window(dlg->item(Ctrace::ID_DATE_MAXI)).setText(maxi);
         ui::Window(dlg->item(Ctrace::ID_DATE_MINI)).setText(mini);
         ui::Window(dlg->item(Ctrace::ID_OPERATEUR)).setText("ope");
         ui::Window(dlg->item(Ctrace::ID_POSTE)).setText("poste1");
         ui::Window(dlg->item(Ctrace::ID_MODIF)).setText("ac");
     })
        .check(Ctrace::ID_AVEC_MAXI, true)
        .check(Ctrace::ID_AVEC_MINI, true)
        .check(Ctrace::ID_AVEC_MODIF, true)
        .check(Ctrace::ID_SANS_TRACE, sansTrace)
        .close(ui::IDOK);
}

TEST(LispEtat, TraceabilityFilterBoundsAndUntracedEntities)
{
    // The traces write year/month/day and the dialog takes day/month/year: "26/12/28 23:59" is
    // 28/12/2026. With the first filter BAPRES is too late, CJOURMINI falls on the excluded day,
    // EMODIF has another change code and FCOURT has no date, which leaves A2359.
    ui::Driver d;
    // 23:59 admits the minute itself; a minimum at 00:00 leaves its whole
    // day out.
    filtre(d, "28/12/2026 23:59:00", "27/12/2026 00:00:00", false);
    // The dialog shows the last filter again; untraced entities join.
    d.call([] {
         // This runs in the second dialog, before the filter below fills it again; "ope" typed in
         // the first comes back as "OPE".
         ui::Dialog* dlg = ui::currentModalDialog();
         ASSERT_NE(dlg, nullptr);
         EXPECT_EQ(ui::Window(dlg->item(Ctrace::ID_OPERATEUR)).text(), "OPE");
     });
    filtre(d, "28/12/2026 23:59:00", "26/12/2026 12:00:00", true);
    d.call([] { ASSERT_NE(ui::currentModalDialog(), nullptr); }).close(ui::IDCANCEL);
    // S_SSTRACE leaves its result as the current selection, which (ssget "I") reads back; kTraces
    // sets PICKFIRST to 1 for that. The function calques lists the layers in the set's order, so
    // the expected lists fix that order too.
    const std::string out = wyntest::console(wyntest::kTag + kTraces +
        "(tag \"R1\" (S_SSTRACE))\n(tag \"S1\" (calques (ssget \"I\")))\n"
        "(tag \"R2\" (S_SSTRACE))\n(tag \"S2\" (calques (ssget \"I\")))\n"
        "(tag \"R3\" (S_SSTRACE))\n(tag \"S3\" (calques (ssget \"I\")))\n");
    stexte_libere();
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "S1"), "(\"A2359\")");
    // "0": the console drawing's own untraced entity.
    EXPECT_EQ(tag(out, "S2"), "(\"0\" \"A2359\" \"CJOURMINI\" \"DSANS\")");
    // Cancel changes nothing.
    EXPECT_EQ(tag(out, "S3"), tag(out, "S2"));
}

}  // namespace
