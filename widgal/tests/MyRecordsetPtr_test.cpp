// The recordset wrapper: failure values, report lines and labels, the
// position cache, conversions and Null rules, on a database of known
// contents (platform/db/tests/Fixture.h).
#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "platform/db/tests/Fixture.h"
#include "widgal/db/CVariable.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

// The fixture is made and its own connection closed first, so that the connection opened here on
// the same path finds the known contents. extra goes after the last semicolon of the connection
// string and so has to be a "name=value;" list itself, such as "Mode=Read;".
_ConnectionPtr connexion(const char* extra = "")
{
    dbtest::makeFixture().close();
    auto c = std::make_shared<db::Connection>();
    // Set before open, so that recordsets opened from this connection use a client-side cursor.
    c->setCursorLocation(db::adUseClient);
    c->open(std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + dbtest::kPath + ";" + extra);
    return c;
}

// Expects rather than asserts: a fatal gtest assertion needs a function returning void, and this
// one returns the recordset. The default order by NUM ties positions to contents: position 0 holds
// NUM 1, position 3 holds NUM 4.
MyRecordsetPtr ouvert(_ConnectionPtr c, const char* sql = "SELECT * FROM CLIENTS ORDER BY NUM")
{
    MyRecordsetPtr rs;
    EXPECT_EQ(rs.Open(sql, c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic), 0);
    return rs;
}

}  // namespace

TEST(MyRecordsetPtr, FailureValuesAndLabels)
{
    _ConnectionPtr c = connexion();
    // One record only, so the first MoveNext reaches the end and the second has nowhere to go.
    MyRecordsetPtr rs = ouvert(c, "SELECT * FROM CLIENTS WHERE NUM = 5");
    rs.MoveFirst();
    int r = 0;
    const std::string out = tavik::test::consoleOutput([&] {
        r = rs.MoveNext();
        EXPECT_EQ(rs.MoveNext(), -1);
        // MoveFirst gives 0, the move to the end 1, and the refused move 2.
        EXPECT_EQ(rs.m_Position, 2);  // counted before each move, kept on failure
        // Move reports this failure with 1, where MoveNext gives -1, and puts the cached position
        // back to 0.
        EXPECT_EQ(rs.Move(9, 0), 1);
        EXPECT_EQ(rs.m_Position, 0);
        EXPECT_EQ(rs.Find("PERSONNE = 1", 0, 1), -1);
        EXPECT_EQ(rs.AddNew(), 0);
        rs.SetValue("NOM", "x");
        EXPECT_EQ(rs.SetValue("PERSONNE", 3), false);
        rs.CancelUpdate();
        MyRecordsetPtr ferme;
        EXPECT_EQ(ferme.Close(), 0);  // not open: nothing, no line
        EXPECT_EQ(ferme.Eof(), -1);
        EXPECT_EQ(ferme.Bof(), -1);
        EXPECT_EQ(ferme.GetRecordCount(), 0);
        EXPECT_EQ(ferme.GetFieldCount(), 0);
        EXPECT_STREQ(ferme.GetFieldName(0), "");
        EXPECT_EQ(ferme.GetIndexFromName("NOM"), -1);
        EXPECT_EQ(ferme.GetPosition(), 0);
        EXPECT_EQ(ferme.MoveFirst(), -1);
        EXPECT_EQ(ferme.MoveLast(), -1);
        EXPECT_EQ(ferme.Update(0), -1);
        // The percent sign has to come out as plain text, not be taken as a format. The message is
        // the first argument and the place the second, but the line prints the place first.
        ferme.Erreur("100% plein", "Ici");
    });
    // Stepping from the last record to the end is a success; it is the step after it that fails.
    EXPECT_EQ(r, 0);
    // In the order of the calls above. Some entries stop at the colon and so accept whatever
    // message follows it.
    const char* const kLabels[] = {
        "\n ***Erreur MyRecordsetPtr::MoveNext:BOF ou EOF",
        "\n ***Erreur Erreur ADO::Move :BOF ou EOF",
        "\n ***Erreur Find impossible : :Les arguments sont incorrects",
        "\n ***Erreur Find impossible : :Élément introuvable",
        "\n ***Erreur MyRecordsetPtr::Eof:Opération non autorisée si l'objet est fermé.",
        "\n ***Erreur MyRecordsetPtr::BOF:",
        "\n ***Erreur Erreur ADO::GetRecordCount :",
        "\n ***Erreur Erreur GetFieldCount :",
        "\n ***Erreur Erreur GetFieldName :",
        "\n ***Erreur MyRecordsetPtr::GetIndexFromName:",
        "\n ***Erreur Erreur ADO::GetPosition :",
        "\n ***Erreur MyRecordsetPtr::MoveFirst:",
        "\n ***Erreur MyRecordsetPtr::MoveLast:",
        "\n ***Erreur MyRecordsetPtr::Update():",
        "\n ***Erreur Ici:100% plein",
    };
    // Each search starts where the last label was found, which checks the order as well as the
    // presence. A missing label leaves the start where it was, so the later ones are still looked
    // for.
    size_t from = 0;
    for (const char* label : kLabels) {
        const size_t at = out.find(label, from);
        EXPECT_NE(at, std::string::npos) << label << "\n--- in ---\n" << out;
        if (at != std::string::npos) from = at;
    }
    EXPECT_EQ(out.find("MyRecordsetPtr::Close"), std::string::npos);
    // rs still holds its item-not-found code after the later failures of ferme.
    EXPECT_EQ(rs.m_Error.m_Code, static_cast<std::int32_t>(db::kErrItemNotFound));
}

TEST(MyRecordsetPtr, PositionCache)
{
    MyRecordsetPtr rs = ouvert(connexion());
    EXPECT_EQ(rs.m_Position, -1);  // Open keeps it
    EXPECT_EQ(rs.MoveFirst(), 0);
    EXPECT_EQ(rs.m_Position, 0);
    // Written by hand while the cursor stands on the first record: cache and cursor disagree until
    // the next MoveFirst brings both back to 0.
    rs.m_Position = 4;  // the record at position 4 is the 5th: one step back from there is 3
    rs.Move(5, -1);  // from 4 to 5: one record forward from the current one
    EXPECT_EQ(rs.m_Position, 5);
    rs.MoveFirst();
    EXPECT_EQ(rs.Move(3, -1), 0);  // from 0: three from the first
    EXPECT_EQ(rs.m_Position, 3);
    int num = 0;
    // Reading NUM checks the cursor itself, not just the cached number: position 3 is the fourth
    // record.
    rs.GetValue("NUM", num);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(rs.Move(1, -1), 0);  // 3 - 1 is not below 1: from the first
    rs.GetValue("NUM", num);
    EXPECT_EQ(num, 2);
    EXPECT_EQ(rs.MoveLast(), 0);
    EXPECT_EQ(rs.m_Position, 4);
    EXPECT_EQ(rs.Find("VILLE = 'lyon'", 0, 1), 0);
    // 2 is the position of the record with NUM 3, whose VILLE is "lyon".
    EXPECT_EQ(rs.Find("VILLE = 'lyon'", 1, 0), 2);
    EXPECT_EQ(rs.GetRecordCount(), 5);
    EXPECT_EQ(rs.GetFieldCount(), 9);
    EXPECT_STREQ(rs.GetFieldName(1), "NOM");
    // Field names are found whatever their case. An unknown name gives -1, the same value as a
    // closed recordset.
    EXPECT_EQ(rs.GetIndexFromName("nom"), 1);
    EXPECT_EQ(rs.GetIndexFromName("personne"), -1);
}

TEST(MyRecordsetPtr, ValuesAndNullRules)
{
    MyRecordsetPtr rs = ouvert(connexion());
    rs.Move(2, 1);  // Élise: CA and DNAIS are Null
    // The targets start with values other than empty or zero, so the checks show that a Null read
    // overwrites them instead of leaving them alone.
    CString t = "ancien";
    int n = 9;
    double d = 9;
    COleDateTime date;
    date.m_status = COleDateTime::invalid;
    EXPECT_FALSE(rs.GetValue("CA", t));
    EXPECT_EQ(t, "");
    EXPECT_FALSE(rs.GetValue("CA", n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(rs.GetValue(3, d));
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(rs.GetValue("DNAIS", date));
    EXPECT_EQ(date.m_dt, 0);
    EXPECT_STREQ(rs.GetStrValue("CA"), "");
    // An unknown field returns false just as a Null one does, so the result alone does not tell
    // the two apart.
    EXPECT_FALSE(rs.GetValue("PERSONNE", t));
    rs.MoveFirst();
    EXPECT_TRUE(rs.GetValue("CA", t));
    EXPECT_EQ(t, "1500,5");  // the user's locale
    EXPECT_TRUE(rs.GetValue("CA", n));
    EXPECT_EQ(n, 1500);  // a half to the even one
    EXPECT_TRUE(rs.GetValue("DNAIS", date));
    // Dates count days from 30 December 1899, which makes 15/01/1980 day 29235.
    EXPECT_EQ(date.m_dt, 29235);
    EXPECT_EQ(date.m_status, COleDateTime::invalid);  // left as it was
    EXPECT_STREQ(rs.GetStrValue("DNAIS"), "15/01/1980");
    EXPECT_STREQ(rs.GetStrValue(5), "True");
    // GetString: a Null field is left out but counted.
    rs.Move(2, 1);
    CString packed;
    // Each field with a value is written as separator, name, "|", value and a closing 0xFF. Six of
    // them appear here, and the three Null ones bring the count to 9.
    EXPECT_EQ(rs.GetString(packed, ';'), 9);
    EXPECT_EQ(packed, ";NUM|3\xFF;NOM|Élise\xFF;VILLE|lyon\xFF;NB|1\xFF;ACTIF|True\xFF;NOTE|x\xFF");
}

TEST(MyRecordsetPtr, TextWrites)
{
    _ConnectionPtr c = connexion();
    // The columns are added before the recordset is opened, so that its SELECT * includes them.
    c->execute("ALTER TABLE CLIENTS ADD COLUMN COURT TEXT(8), LONGTEXTE TEXT(50)");
    MyRecordsetPtr rs = ouvert(c);
    EXPECT_TRUE(rs.SetValue("NB", ""));           // refused by a number: Null
    EXPECT_TRUE(rs.SetValue("CA", static_cast<const char*>(nullptr)));
    EXPECT_TRUE(rs.SetValue("LONGTEXTE", std::string(300, 'a').c_str()));  // cut to 50
    // A refused write returns false and leaves the field Null, and the other fields can still be
    // saved by the same Update.
    EXPECT_FALSE(rs.SetValue("COURT", "0123456789"));  // size 8: handed whole, refused
    EXPECT_TRUE(rs.SetValue("DNAIS", COleDateTime(46373.5)));
    // Replaces the Null written to NB above, so the query below finds 8 there; CA is the field
    // that shows the Null kept.
    EXPECT_TRUE(rs.SetValue(4, 7.6));  // NB, to the nearest whole number
    EXPECT_EQ(rs.Update(0), 0);
    // Read back through the connection, so the values compared are those in the table and not
    // those held by the wrapper.
    EXPECT_EQ(dbtest::query(*c, "SELECT NB, CA, length(LONGTEXTE), COURT, DNAIS FROM CLIENTS WHERE NUM = 1"),
              "8|NULL|50|NULL|46373.5");
}

TEST(MyRecordsetPtr, GetStringStampsDate)
{
    _ConnectionPtr c = connexion();
    c->execute("CREATE TABLE JOURNAL (MOT TEXT(10), Date DATETIME)");
    c->execute("INSERT INTO JOURNAL (MOT) VALUES ('a')");
    MyRecordsetPtr rs = ouvert(c, "SELECT * FROM JOURNAL");
    CString packed;
    // Reading has a side effect here: the Null field named Date is given the current time, so it
    // counts among the 2 and appears in the text.
    EXPECT_EQ(rs.GetString(packed, 'A'), 2);
    double stamp = 0;
    ASSERT_TRUE(rs.GetValue("DATE", stamp));
    EXPECT_GT(stamp, 46000);  // now, written back
    // The test calls no Update: GetString itself has saved the record.
    EXPECT_NE(dbtest::query(*c, "SELECT Date FROM JOURNAL"), "NULL");
    // The literal is split because a hex escape takes all the hex digits that follow, and "ADa"
    // would be read as part of \xFF. Seven characters for MOT and three for the start of Date make
    // the 10 compared.
    EXPECT_EQ(packed.substr(0, 10), "AMOT|a\xFF" "ADa");
}

TEST(MyRecordsetPtr, ReadOnlyConnectionForcesReadOnlyLock)
{
    _ConnectionPtr c = connexion("Mode=Read;");
    MyRecordsetPtr rs = ouvert(c);
    // ouvert asks for an optimistic lock; the wrapper replaces it because the connection is opened
    // for reading.
    EXPECT_EQ(rs.m_pRecordset->lockType(), db::adLockReadOnly);
    EXPECT_FALSE(rs.SetValue("NOM", "x"));
    EXPECT_EQ(rs.AddNew(), -1);
}

// Copies hold the same recordset, and the end of one copy closes it for the others. A copy must
// therefore not go out of scope while the original is still to be read.
TEST(MyRecordsetPtr, CopiesShareTheRecordset)
{
    _ConnectionPtr c = connexion();
    MyRecordsetPtr a = ouvert(c);
    {
        MyRecordsetPtr b = a;
        b = b;  // keeps its reference
        EXPECT_EQ(b.m_pRecordset, a.m_pRecordset);
        EXPECT_EQ(b.GetRecordCount(), 5);
    }
    EXPECT_EQ(a.Eof(), -1);  // the copy closed the shared recordset: reads as the end
}

TEST(MyRecordsetPtr, FieldIntoVariable)
{
    MyRecordsetPtr rs = ouvert(connexion());
    CVariable v;
    EXPECT_TRUE(rs.GetValue("CA", v));
    EXPECT_EQ(v.m_Type, CVariable::Nombre);
    EXPECT_EQ(v.m_Value.nombre, 1500.5);
    // The same variable is used throughout, so each read has to replace the type left by the one
    // before: Nombre, then Texte, then Vide.
    EXPECT_TRUE(rs.GetValue("NB", v));  // whole number: text
    EXPECT_EQ(v.m_Type, CVariable::Texte);
    EXPECT_STREQ(v.lpctstr(), "3");
    rs.Move(2, 1);
    EXPECT_FALSE(rs.GetValue("CA", v));  // Null
    EXPECT_EQ(v.m_Type, CVariable::Vide);
    EXPECT_FALSE(rs.GetValue("PERSONNE", v));
}
