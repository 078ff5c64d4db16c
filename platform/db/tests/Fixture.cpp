/*
 * Builds the small database the tests start from and turns query results into strings they can
 * compare. makeFixture replaces the file at the given path, fills it and hands over the connection
 * still open, so a test that needs the file to itself must close it. query executes a statement
 * and passes its recordset to rowsOf, which reads from the current row and leaves the recordset at
 * its end.
 */
#include "Fixture.h"

#include <charconv>

#include "platform/sys/files.h"

namespace dbtest {

db::Connection makeFixture(const char* path)
{
    sys::createDirectories("C:\\DB");
    sys::deleteFile(path);
    db::createDatabase(path);
    db::Connection c;
    c.open(std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + path + ";");
    const char* const setup[] = {
        "CREATE TABLE CLIENTS (NUM COUNTER, NOM TEXT(20), VILLE TEXT(30), CA DOUBLE, NB LONG, "
        "ACTIF BIT, DNAIS DATETIME, NOTE MEMO, CODE TEXT)",
        "INSERT INTO CLIENTS (NOM, VILLE, CA, NB, ACTIF, DNAIS, NOTE) VALUES ('Dupont', 'Lyon', 1500.5, 3, True, #1/15/1980#, 'note a')",
        "INSERT INTO CLIENTS (NOM, VILLE, CA, NB, ACTIF, DNAIS) VALUES ('martin', 'Paris', 200, 7, False, #12/31/1999 13:30:00#)",
        "INSERT INTO CLIENTS (NOM, VILLE, NB, ACTIF, NOTE) VALUES ('Élise', 'lyon', 1, True, 'x')",
        "INSERT INTO CLIENTS (NOM, VILLE, CA, NB, ACTIF, DNAIS) VALUES ('Zoé', 'Nantes', 99.25, 12, False, #2000-02-29#)",
        "INSERT INTO CLIENTS (NOM, VILLE, CA, NB, ACTIF) VALUES (\"O'Brien\", 'Brest', 0, 0, True)",
        "CREATE TABLE VILLES (NOMV TEXT(30), CP TEXT(5), REG LONG)",
        "INSERT INTO VILLES VALUES ('Lyon', '69000', 1)",
        "INSERT INTO VILLES VALUES ('Paris', '75000', 2)",
        "INSERT INTO VILLES VALUES ('Nantes', '44000', 3)",
        "CREATE TABLE REGIONS (R LONG, NOMR TEXT(30))",
        "INSERT INTO REGIONS VALUES (1, 'Rhône')",
        "INSERT INTO REGIONS VALUES (2, 'IDF')",
    };
    // One transaction for the whole setup, so the inserts are not each committed to disk.
    c.beginTrans();
    for (const char* sql : setup) c.execute(sql);
    c.commitTrans();
    return c;
}

std::string rowsOf(db::Recordset& rs)
{
    std::string out;
    // A statement without rows may leave the recordset closed. The marker keeps that apart from an
    // open recordset with no rows, which gives an empty string.
    if (rs.state() != db::adStateOpen) return "(closed)";
    while (!rs.eof()) {
        if (!out.empty()) out += "/";
        for (int i = 0; i < rs.fieldCount(); ++i) {
            if (i) out += "|";
            const db::Value& v = rs.field(i).value();
            char buf[40];
            switch (v.kind()) {
            case db::Value::Kind::Integer: out.append(buf, std::to_chars(buf, buf + 40, v.integer()).ptr); break;
            // to_chars writes the shortest digits that read back the same and ignores the locale:
            // 1500.5 stays 1500.5, and 200 has no decimals.
            case db::Value::Kind::Double: out.append(buf, std::to_chars(buf, buf + 40, v.real()).ptr); break;
            case db::Value::Kind::Text: out += v.text(); break;
            default: out += "NULL";
            }
        }
        rs.moveNext();
    }
    return out;
}

std::string query(db::Connection& c, const std::string& sql, const std::vector<db::Value>& params)
{
    db::Recordset rs = c.execute(sql, nullptr, db::adCmdText, params);
    return rowsOf(rs);
}

}  // namespace dbtest
