// The connection class: connection strings from the settings, data link
// files, opening, creation, packing, reports and the table chooser's model.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ui/Driver.h"

#include "fundal/settings/settings.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/db/tests/Fixture.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "widgal/db/MyRecordsetPtr.h"

TEST(Database, ConnectionStrings)
{
    sys::createDirectories("C:\\DB");
    sys::replaceFile("C:\\DB\\CLIENTS.UDL", "");
    Database d;
    const struct {
        const char* name;
        int flags;
        const char* setting;  // DATABASE64 .MDB, when not null
        const char* expected;
    } kCases[] = {
        {"", 0, nullptr, "Provider =Microsoft.ACE.OLEDB.12.0;Data Source=*.mdb;"},
        {"ab", 0, nullptr, "Provider =Microsoft.ACE.OLEDB.12.0;Data Source=*.mdb;"},
        {"C:\\DB\\CLIENTS.UDL", 0, nullptr, "File Name=C:\\DB\\CLIENTS.UDL"},
        {"C:\\DB\\CLIENTS.UDL", 8, nullptr, "File Name=C:\\DB\\CLIENTS.UDL;Mode=ReadOnly;"},
        {"C:\\DB\\X.MDB", 8, nullptr, "Provider =Microsoft.ACE.OLEDB.12.0;Data Source=C:\\DB\\X.MDB;Mode=ReadOnly;"},
        {"C:\\DB\\X.MDB", 8, "Data Source=%s;Mode=ReadWrite", "Data Source=C:\\DB\\X.MDB;Mode=Read"},
        {"C:\\DB\\X.MDB", 0, "ab", "Provider =Microsoft.ACE.OLEDB.12.0;Data Source=C:\\DB\\X.MDB;"},
        // A setting is text, never a printf format: %n, %d and a second %s stay harmless.
        {"C:\\DB\\X.MDB", 0, "Data Source=%s;Extended=%n%d%x;Copie=%s", "Data Source=C:\\DB\\X.MDB;Extended=%n%d%x;Copie=C:\\DB\\X.MDB"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.expected);
        sets_ini("TAVIK", "DATABASE64", "L", ".MDB", k.setting);
        EXPECT_STREQ(d.GetConnectString(k.name, k.flags), k.expected);
    }
    EXPECT_EQ(d.m_DataSource, "C:\\DB\\X.MDB");
}

TEST(Database, PathsWithSeparatorsQuotesAndBlanksOpenTheRightFile)
{
    sys::createDirectories("C:\\DB");
    sets_ini("TAVIK", "DATABASE64", "L", ".MDB", nullptr);
    const char* kNames[] = {"C:\\DB\\a;Mode=Read.MDB", "C:\\DB\\x=y.MDB", "C:\\DB\\l'atelier.MDB",
                            "C:\\DB\\nom avec blancs.MDB", "C:\\DB\\dit \"x\" l'a.MDB"};
    Database d;
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        sys::deleteFile(name);
        // The created path is the result text that the connection string
        // is built in: it is taken before that text changes.
        _ConnectionPtr c = d.OpenDB(d.CreateDatabase(name), 0, db::adUseClient);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->dataSource(), name);
        EXPECT_EQ(c->mode() & db::adModeWrite, db::adModeWrite) << "no key taken from the name";
        c->execute("CREATE TABLE T (N TEXT(100))");
        c->execute("INSERT INTO T VALUES (?)", nullptr, db::adCmdText, {db::Value(name)});
    }
    EXPECT_STREQ(d.GetConnectString(kNames[0], 0),
                 "Provider =Microsoft.ACE.OLEDB.12.0;Data Source=\"C:\\DB\\a;Mode=Read.MDB\";");
    // A setting that puts the path in quotes of its own: those give way.
    sets_ini("TAVIK", "DATABASE64", "L", ".MDB", "Data Source='%s';Mode=Read");
    EXPECT_STREQ(d.GetConnectString(kNames[2], 0), "Data Source=\"C:\\DB\\l'atelier.MDB\";Mode=Read");
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        _ConnectionPtr c = d.OpenDB(name, 0, db::adUseClient);
        ASSERT_TRUE(c);
        db::Recordset rs = c->execute("SELECT N FROM T");
        EXPECT_EQ(rs.field(0).value().text(), name);
        EXPECT_EQ(c->mode() & db::adModeWrite, 0) << "the setting's mode";
        CADOSelTableModel m(c, "", 0);
        m.OnInitDialog();
        EXPECT_EQ(m.m_Source, name);
    }
    sets_ini("TAVIK", "DATABASE64", "L", ".MDB", nullptr);
}

TEST(Database, DataLinkFiles)
{
    sys::createDirectories("C:\\DB");
    Database d;
    EXPECT_EQ(d.EditUdl("C:\\DB\\BASE.MDB", 0), 0);
    EXPECT_EQ(d.EditUdl("C:\\DB\\LIEN", 0), 1);  // made as C:\DB\LIEN.UDL
    EXPECT_TRUE(sys::fileExists("C:\\DB\\LIEN.UDL"));
    EXPECT_EQ(d.m_DataSource, "C:\\DB\\LIEN.UDL");
    EXPECT_EQ(d.EditUdl("C:\\DB\\AUTRE", 1), 0);  // asked; the batch answer is the default, No
    EXPECT_FALSE(sys::fileExists("C:\\DB\\AUTRE.UDL"));
}

TEST(Database, OpenCreatePackAndReport)
{
    dbtest::makeFixture().close();
    Database d;
    _ConnectionPtr c = d.OpenDB(dbtest::kPath, 0, db::adUseClient);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->cursorLocation(), db::adUseClient);
    MyRecordsetPtr rs;
    rs.Open("SELECT NUM, CA FROM CLIENTS ORDER BY NUM", c, db::adCmdText, db::adOpenStatic, db::adLockReadOnly);
    const db::Field num = rs.m_pRecordset->field("NUM");
    const db::Field ca = rs.m_pRecordset->field("CA");
    EXPECT_STREQ(d.PackRecord(num, 7), "3:NUM=1|");
    EXPECT_STREQ(d.PackRecord(ca, 3), "CA=1500,5|");
    EXPECT_STREQ(d.PackRecord(num, 0), "|");
    rs.Move(2, 1);
    EXPECT_STREQ(d.PackRecord(ca, 7), "5:CA=|");  // Null: the value part empty
    EXPECT_STREQ(d.PackRecordNul("X", 6), "0:X=|");

    _ConnectionPtr none;
    const std::string out = tavik::test::consoleOutput([&] {
        none = d.OpenDB("C:\\DB\\ABSENT.MDB", 0, db::adUseClient);
        EXPECT_EQ(Database::Erreur("a % b", "Lib"), -1);
    });
    EXPECT_FALSE(none);
    EXPECT_NE(out.find("\n***Erreur Impossible d'ouvrir le Fichier :'C:\\DB\\ABSENT.MDB':Fichier introuvable"),
              std::string::npos) << out;
    EXPECT_NE(out.find("\n***Erreur Lib:a % b"), std::string::npos) << out;
    EXPECT_EQ(Database::m_LastError.m_Code, static_cast<std::int32_t>(db::kErrFail));

    char expected[64];
    std::snprintf(expected, sizeof expected, "C:\\TEMP\\~%04xTempDb.Mdb", static_cast<unsigned>(::getpid()));
    sys::createDirectories("C:\\TEMP");
    sys::replaceFile(expected, "ancien");
    EXPECT_STREQ(d.CreateDatabase(nullptr), expected);
    EXPECT_EQ(Database::m_TempDatabase, expected);
    db::Connection t;
    t.open(std::string("Data Source=") + expected);  // the old file was replaced by a database
    EXPECT_STREQ(d.CreateDatabase("C:\\PAS\\DE\\DOSSIER\\X.MDB"), "");
}

TEST(Database, TableChooserModel)
{
    db::Connection f = dbtest::makeFixture();
    f.execute("CREATE VIEW LYON AS SELECT * FROM CLIENTS");
    auto c = std::make_shared<db::Connection>(f);
    CADOSelTableModel m(c, "villes", 0);
    m.OnInitDialog();
    EXPECT_EQ(m.m_Source, "C:\\DB\\CLIENTS.MDB");
    EXPECT_EQ(m.m_Liste, (CStringArray{"CLIENTS", "REGIONS", "VILLES"}));  // no query, no system table
    EXPECT_EQ(m.m_Courant, 2);
    m.m_bVues = 1;
    m.Remplir();
    EXPECT_EQ(m.m_Liste, (CStringArray{"CLIENTS", "LYON", "REGIONS", "VILLES"}));
    EXPECT_EQ(m.m_Courant, 3);  // the current name kept
    m.OnSelChange(0, true);  // one at a time
    EXPECT_EQ(m.m_Selection, (std::set<int>{0}));
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(m.m_Resultat, "CLIENTS");

    CADOSelTableModel several(c, "", 1);
    several.OnInitDialog();
    several.OnSelChange(2, true);
    EXPECT_EQ(several.m_Selection, (std::set<int>{0, 2}));
    ASSERT_TRUE(several.OnOK());
    EXPECT_EQ(several.m_Resultat, "CLIENTS;VILLES;");
    several.OnSelChange(0, false);
    several.OnSelChange(2, false);
    EXPECT_FALSE(several.OnOK());

    Database d;
    CString table = "VILLES";
    ui::Driver annule;
    annule.key(ui::VK_ESCAPE);
    EXPECT_EQ(d.SelectTable(table, c, 0), -1);  // the chooser cancelled
    EXPECT_EQ(table, "VILLES");
}
