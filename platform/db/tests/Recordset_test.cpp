// Recordset rules: walks and positions, bookmarks, find, sort, filter,
// clones, edits, batch writes, read-only recordsets and connections.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Fixture.h"

using namespace dbtest;

namespace {

// The client location has to be set before the open, since it decides which cursor the open
// builds. With the default text the rows come in NUM order without gaps, so record n sits at
// position n until a test sorts, filters or edits; several tests count on that when they move by
// NUM - 1.
db::Recordset openClients(db::Connection& c, db::LockType lock = db::adLockOptimistic,
                          const char* sql = "SELECT * FROM CLIENTS ORDER BY NUM")
{
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    rs.open(sql, c, db::adOpenDynamic, lock, db::adCmdText);
    return rs;
}

// Needs a NUM column in the select list and a current record. Without the column it throws
// kErrItemNotFound, and at either end or on a deleted record it throws kErrNoCurrentRecord.
long num(db::Recordset& rs) { return static_cast<long>(rs.field("NUM").value().integer()); }

// NUM of each record from the current one to the end.
std::string nums(db::Recordset& rs)
{
    // Leaves the recordset at the end, so a caller must move or set a bookmark before reading
    // again. Each number is followed by a space, the last one too, which lets SortAndFilter count
    // records by counting spaces.
    std::string out;
    while (!rs.eof()) {
        out += std::to_string(num(rs)) + " ";
        rs.moveNext();
    }
    return out;
}

}  // namespace

// Positions count from 1, while move() takes an offset from a record, so offset 3 from the first
// record is position 4. Both ends are places of their own: stepping onto one succeeds, and only a
// further step the same way fails.
TEST(Recordset, WalkPositionsAndCount)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c);
    EXPECT_EQ(rs.cursorType(), db::adOpenStatic);  // the client location's only cursor
    EXPECT_EQ(rs.recordCount(), 5);
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(rs.absolutePosition(), 1);
    rs.moveLast();
    EXPECT_EQ(rs.absolutePosition(), 5);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.absolutePosition(), db::adPosEOF);
    EXPECT_EQ(errorOf([&] { rs.moveNext(); }), db::kErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.field("NOM").value(); }), db::kErrNoCurrentRecord);
    // From the end, one step back lands on the last record, not on the one before it.
    rs.movePrevious();
    EXPECT_EQ(num(rs), 5);
    rs.moveFirst();
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.absolutePosition(), db::adPosBOF);
    EXPECT_EQ(errorOf([&] { rs.movePrevious(); }), db::kErrNoCurrentRecord);
    rs.move(3, db::adBookmarkFirst);
    EXPECT_EQ(num(rs), 4);
    rs.move(-2);
    EXPECT_EQ(num(rs), 2);
    // An offset past the rows stops at the end without an error: from record 2, ten further would
    // be 12 of 5. setAbsolutePosition below is stricter and refuses 6.
    rs.move(10);
    EXPECT_TRUE(rs.eof());
    rs.move(-1, db::adBookmarkLast);
    EXPECT_EQ(num(rs), 4);
    rs.setAbsolutePosition(2);
    EXPECT_EQ(num(rs), 2);
    EXPECT_EQ(errorOf([&] { rs.setAbsolutePosition(6); }), db::kErrInvalidArgument);
}

// Compares three cursors: an empty client one, a server one that reads forward only, and a server
// keyset. What each supports follows from whether rows already read can be reached again.
TEST(Recordset, EmptyAndForwardOnly)
{
    db::Connection c = makeFixture();
    db::Recordset empty = openClients(c, db::adLockReadOnly, "SELECT * FROM CLIENTS WHERE NUM > 99");
    EXPECT_TRUE(empty.eof());
    // With no rows both ends are true at once, so testing only one of them is not enough to tell a
    // recordset that ran out from one that never had a record.
    EXPECT_TRUE(empty.bof());
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(errorOf([&] { empty.moveFirst(); }), db::kErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { empty.moveLast(); }), db::kErrNoCurrentRecord);

    db::Recordset fwd;
    fwd.open("SELECT NUM FROM CLIENTS ORDER BY NUM", c);  // server, forward-only, read-only
    EXPECT_EQ(fwd.cursorType(), db::adOpenForwardOnly);
    EXPECT_EQ(fwd.lockType(), db::adLockReadOnly);
    // The number of rows is unknown until they have been read, and -1 stands for that; it must not
    // be taken for a count or a loop bound.
    EXPECT_EQ(fwd.recordCount(), -1);
    EXPECT_FALSE(fwd.supports(db::adMovePrevious));
    EXPECT_FALSE(fwd.supports(db::adBookmark));
    EXPECT_FALSE(fwd.supports(db::adUpdate));
    fwd.moveNext();
    // The refused step back leaves the cursor on record 2, which is why the list that follows
    // starts there.
    EXPECT_EQ(errorOf([&] { fwd.movePrevious(); }), db::kErrFeatureNotAvailable);
    EXPECT_EQ(nums(fwd), "2 3 4 5 ");
    // Read from the engine as it moves: going back to the first reads again.
    fwd.moveFirst();
    fwd.find("NUM = 4");
    EXPECT_EQ(num(fwd), 4);
    fwd.move(1);
    EXPECT_EQ(num(fwd), 5);
    // Going to the last record only needs reading onwards, so it works here although stepping back
    // does not.
    fwd.moveLast();
    EXPECT_EQ(num(fwd), 5);
    EXPECT_EQ(errorOf([&] { fwd.setSort("NUM"); }), db::kErrFeatureNotAvailable);
    EXPECT_EQ(errorOf([&] { fwd.find("NUM = 1", 0, db::adSearchBackward); }), db::kErrFeatureNotAvailable);
    // Running the query again puts the cursor back before everything already read, so the list
    // starts at 1 even though the cursor stood on 5.
    fwd.requery();
    EXPECT_EQ(nums(fwd), "1 2 3 4 5 ");

    db::Recordset keyset;
    keyset.open("CLIENTS", c, db::adOpenDynamic, db::adLockOptimistic, db::adCmdTable);
    // On the server side a dynamic request becomes a keyset, where the client side gives a static
    // cursor. The keyset knows its count at once.
    EXPECT_EQ(keyset.cursorType(), db::adOpenKeyset);
    EXPECT_EQ(keyset.recordCount(), 5);
}

// The recordset sets no location of its own, so the connection's applies, and it must be set
// before the open. The client location then overrides the forward-only request, which is why the
// count is known.
TEST(Recordset, ConnectionLocationIsInherited)
{
    db::Connection c = makeFixture();
    c.setCursorLocation(db::adUseClient);
    db::Recordset rs;
    rs.open("SELECT * FROM CLIENTS", c, db::adOpenForwardOnly, db::adLockOptimistic, db::adCmdText);
    EXPECT_EQ(rs.cursorLocation(), db::adUseClient);
    EXPECT_EQ(rs.cursorType(), db::adOpenStatic);
    EXPECT_EQ(rs.recordCount(), 5);
    EXPECT_TRUE(rs.supports(db::adUpdateBatch));
}

TEST(Recordset, BookmarksSurviveSortFilterAndClones)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c);
    rs.move(2);
    // Taken on NUM 3, two records after the first. The bookmark names the record and not its
    // position: after the sort the same record stands first instead of third, and the bookmark
    // still finds it.
    const db::Bookmark b = rs.bookmark();
    rs.setSort("NOM DESC");
    // No moveFirst is needed, as setting a sort leaves the cursor on the first record of the new
    // order.
    EXPECT_EQ(nums(rs), "3 4 5 2 1 ");  // Élise Zoé O'Brien martin Dupont: É after Z
    rs.setBookmark(b);
    EXPECT_EQ(num(rs), 3);
    db::Recordset copy = rs.clone();
    copy.setBookmark(b);
    EXPECT_EQ(num(copy), 3);
    // Record 4 follows record 3 both in NUM order and in NOM DESC, so this result holds whichever
    // of the two orders the clone walks in.
    copy.move(1, b);
    EXPECT_EQ(num(copy), 4);
    rs.setFilter("NUM <> 3");
    // The record still exists but the filter hides it, and a hidden record is refused in the same
    // way as the bookmark 99, which matches no record at all.
    EXPECT_EQ(errorOf([&] { rs.setBookmark(b); }), db::kErrInvalidArgument);
    EXPECT_EQ(errorOf([&] { rs.setBookmark(db::Bookmark{99}); }), db::kErrInvalidArgument);
}

TEST(Recordset, Find)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c);
    // A search starts at the current record, skips the given number of records and does not wrap
    // round. From NUM 3, "CA > 150" meets Null, 99.25 and 0 and runs off the end, although record
    // 1 holds 1500.5. Null satisfies no ordinary comparison and is reached only by = NULL or <>
    // NULL. Text compares without case, and a quote inside a literal is doubled.
    const struct {
        const char* criterion;
        long skip;
        db::SearchDirection dir;
        long startNum;  // 0: from the first record
        long found;     // 0: at the end (forward) or before the start (backward)
    } kFinds[] = {
        {"NOM = 'zoé'", 0, db::adSearchForward, 0, 4},
        {"NOM = 'O''Brien'", 0, db::adSearchForward, 0, 5},
        {"[VILLE] = 'LYON'", 0, db::adSearchForward, 0, 1},
        {"VILLE = 'lyon'", 1, db::adSearchForward, 1, 3},     // skips the current record
        {"VILLE = 'lyon'", 0, db::adSearchForward, 1, 1},     // tests it first
        {"VILLE = 'Lyon'", 1, db::adSearchBackward, 3, 1},
        {"VILLE = 'Lyon'", 1, db::adSearchBackward, 1, 0},
        {"CA > 150", 0, db::adSearchForward, 3, 0},
        {"CA >= 99.25", 0, db::adSearchForward, 3, 4},
        {"NOM LIKE 'm*'", 0, db::adSearchForward, 0, 2},
        {"NOM LIKE '*ien'", 0, db::adSearchForward, 0, 5},
        {"DNAIS = #2/29/2000#", 0, db::adSearchForward, 0, 4},
        {"DNAIS < '01/01/1990'", 0, db::adSearchForward, 0, 1},
        {"CA = NULL", 0, db::adSearchForward, 0, 3},
        {"NOTE <> NULL", 0, db::adSearchForward, 2, 3},
        {"NOM = 'personne'", 0, db::adSearchForward, 0, 0},
    };
    for (const auto& f : kFinds) {
        SCOPED_TRACE(f.criterion);
        // The previous case may have left the cursor at either end, so each one starts again from
        // the first record. The rows are in NUM order, which makes startNum - 1 the offset to the
        // wanted record.
        rs.moveFirst();
        if (f.startNum) rs.move(f.startNum - 1);
        rs.find(f.criterion, f.skip, f.dir);
        if (f.found) {
            // Fatal, because num() would throw with no current record.
            ASSERT_FALSE(rs.eof() || rs.bof());
            EXPECT_EQ(num(rs), f.found);
        } else {
            EXPECT_TRUE(f.dir == db::adSearchForward ? rs.eof() : rs.bof());
        }
    }
    rs.moveLast();
    // The start bookmark replaces the current record as the starting point. From record 5 a
    // forward search would miss NB = 3, which only record 1 has.
    rs.find("NB = 3", 0, db::adSearchForward, db::adBookmarkFirst);
    EXPECT_EQ(num(rs), 1);
    // In turn: no operator, no value, an unknown column, a text that is no number for a LONG
    // column, an unclosed quote, and an ordering against Null, for which only = and <> are
    // accepted.
    const struct {
        const char* criterion;
    } kBad[] = {{"NOM"}, {"NOM = "}, {"PERSONNE = 1"}, {"NB = 'abc'"}, {"NOM = 'x"}, {"NOM > NULL"}};
    for (const auto& b : kBad) EXPECT_EQ(errorOf([&] { rs.find(b.criterion); }), db::kErrInvalidArgument) << b.criterion;
}

TEST(Recordset, SortAndFilter)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c);
    // DESC belongs to its own key only: "VILLE, NUM DESC" has the towns going up and, within Lyon,
    // 3 before 1. Null sorts lowest, so it comes last under DNAIS DESC, where records 3 and 5 tie
    // and keep their NUM order. True is -1 in a filter. The range [D-O] ignores case, so it takes
    // martin, but it leaves out both Élise and Zoé.
    const struct {
        const char* sort;
        const char* filter;
        const char* expected;
    } kViews[] = {
        {"", "", "1 2 3 4 5 "},
        {"VILLE, NUM DESC", "", "5 3 1 4 2 "},   // Brest, lyon/Lyon (3 then 1), Nantes, Paris
        {"[CA] ASC", "", "3 5 4 2 1 "},          // Null first
        {"DNAIS DESC", "", "4 2 1 3 5 "},
        {"", "VILLE = 'lyon' AND CA > 1000", "1 "},
        {"", "(NB > 5 OR NB < 1) AND ACTIF = -1", "5 "},
        {"", "NB > 5 OR NB < 1 AND ACTIF = -1", "2 4 5 "},  // AND binds first
        {"NOM", "NOM LIKE '[D-O]*'", "1 2 5 "},
        {"", "CA = NULL OR DNAIS = NULL", "3 5 "},
    };
    for (const auto& v : kViews) {
        SCOPED_TRACE(std::string(v.sort) + " / " + v.filter);
        // Sort and filter are kept apart, and setting one leaves the other in force. Both are
        // therefore set for every case, the empty text removing the one left by the case before.
        rs.setSort(v.sort);
        rs.setFilter(v.filter);
        EXPECT_EQ(rs.recordCount(), static_cast<long>(std::count(v.expected, v.expected + std::strlen(v.expected), ' ')));
        EXPECT_EQ(nums(rs), v.expected);
    }
    rs.setFilter("");
    rs.setSort("NOM");
    EXPECT_EQ(errorOf([&] { rs.setSort("PERSONNE"); }), db::kErrInvalidArgument);
    EXPECT_EQ(rs.sort(), "NOM");  // a bad sort changes nothing
    EXPECT_EQ(errorOf([&] { rs.setFilter("NOM = "); }), db::kErrInvalidArgument);
    // The refused filter was not applied even in part: all five records are still visible.
    EXPECT_EQ(rs.recordCount(), 5);
}

TEST(Recordset, ClientRowsGiveBackEveryValueAsTheEngineGaveIt)
{
    // Whole numbers around every byte boundary, doubles to the bit, texts
    // and bytes of every length class (one far larger than a block), Null;
    // read on a client cursor against the same rows read as they come.
    db::Connection c = makeFixture();
    c.execute("CREATE TABLE V (ID COUNTER, I BIGINT, D DOUBLE, T MEMO, B LONGBINARY)");
    // Mostly pairs on either side of a width limit: 127 and 128, -128 and -129, then the first
    // values that no longer fit in 32 bits, and both ends of the 64-bit range.
    const long long ints[] = {0, 31, 32, -1, 127, 128, -128, -129, 32767, -32769, 1LL << 31, -(1LL << 31) - 1,
                              1LL << 55, std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};
    const double reels[] = {1.5, -2.25e-300, 4.9e-324, 1e308, -std::numeric_limits<double>::infinity(), 600000.125};
    // The empty text must come back as text and not as Null. The last entry holds high bytes that
    // are not valid UTF-8, so any conversion on the way would show.
    std::vector<std::string> textes = {"", "a", std::string(30, 'x'), std::string(31, 'y'), std::string(200, 'z'),
                                       std::string(16383, 't'), std::string(70000, 'u'), "\xC9lise \x80"};
    c.beginTrans();
    for (int k = 0; k < 60; ++k) {
        // The length 3 is needed because the bytes start with a zero: built from the pointer
        // alone, the string would stop there and be empty.
        const db::Value octets = db::Value::binary(k % 3 ? std::string("\0\1\xFF", 3) : std::string(40000, '\0'));
        c.execute("INSERT INTO V (I, D, T, B) VALUES (?, ?, ?, ?)", nullptr, db::adCmdText,
                  {k % 7 == 6 ? db::Value::null() : db::Value(ints[k % std::size(ints)]),
                   k % 5 == 4 ? db::Value::null() : db::Value(reels[k % std::size(reels)]),
                   k % 9 == 8 ? db::Value::null() : db::Value(textes[k % textes.size()]),
                   k % 4 == 3 ? db::Value::null() : octets});
    }
    c.commitTrans();
    // Copies every cell out, so the result outlives its recordset and two reads can be compared
    // after both are closed.
    const auto lignes = [&](db::CursorLocation ou) {
        db::Recordset rs;
        rs.setCursorLocation(ou);
        rs.open("SELECT * FROM V ORDER BY ID", c, db::adOpenForwardOnly, db::adLockReadOnly, db::adCmdText);
        std::vector<std::vector<db::Value>> v;
        for (; !rs.eof(); rs.moveNext()) {
            v.emplace_back();
            for (int i = 0; i < rs.fieldCount(); ++i) v.back().push_back(rs.field(i).value());
        }
        return v;
    };
    // A fatal check in here ends only this lambda, not the test, so later comparisons still run.
    // Columns are counted on the first argument, and the second must have at least as many.
    const auto identiques = [](const std::vector<std::vector<db::Value>>& a,
                               const std::vector<std::vector<db::Value>>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t r = 0; r < a.size(); ++r)
            for (size_t i = 0; i < a[r].size(); ++i) {
                SCOPED_TRACE(testing::Message() << "row " << r << " field " << i);
                // The kind is checked on its own, so that a whole number and a double of the same
                // value would not pass for each other.
                ASSERT_EQ(a[r][i].kind(), b[r][i].kind());
                EXPECT_TRUE(a[r][i] == b[r][i]);
                // Compared byte by byte because == on doubles takes 0.0 and -0.0 as the same
                // value.
                const double x = a[r][i].real(), y = b[r][i].real();
                EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
            }
    };
    // The server read serves as the reference. It is not const: each edit below is entered here
    // too, so it goes on describing what the table should hold.
    auto attendu = lignes(db::adUseServer);
    ASSERT_EQ(attendu.size(), 60u);
    identiques(lignes(db::adUseClient), attendu);

    // A record that grows, one that shrinks, one that takes Null, written
    // at once and in a batch; a clone's values beside its original's.
    for (const db::LockType verrou : {db::adLockOptimistic, db::adLockBatchOptimistic}) {
        SCOPED_TRACE(verrou);
        db::Recordset rs;
        rs.setCursorLocation(db::adUseClient);
        rs.open("SELECT * FROM V ORDER BY ID", c, db::adOpenStatic, verrou, db::adCmdText);
        // Row 1 grows from "a" to 5000 characters, row 6 shrinks from 70000 to 5, and row 2 trades
        // 30 characters for Null.
        const struct {
            int ligne;
            db::Value texte;
        } changes[] = {{1, db::Value(std::string(5000, 'g'))}, {6, db::Value("court")}, {2, db::Value::null()}};
        for (const auto& ch : changes) {
            rs.move(ch.ligne, db::adBookmarkFirst);
            rs.field("T").setValue(ch.texte);
            rs.update();
            attendu[static_cast<size_t>(ch.ligne)][3] = ch.texte;
        }
        // In batch mode update() only keeps the change in the recordset. Without this call the
        // fresh read at the end of the comparison would still find the old rows.
        if (verrou == db::adLockBatchOptimistic) rs.updateBatch();
        rs.moveFirst();
        std::vector<std::vector<db::Value>> lu;
        for (; !rs.eof(); rs.moveNext()) {
            lu.emplace_back();
            for (int i = 0; i < rs.fieldCount(); ++i) lu.back().push_back(rs.field(i).value());
        }
        // First the edited recordset's own rows, then those of a newly opened one, so a value
        // right in memory but wrong in the table is caught, and the reverse.
        identiques(lu, attendu);
        identiques(lignes(db::adUseClient), attendu);

        db::Recordset copie = rs.clone();
        rs.moveFirst();
        copie.move(6, db::adBookmarkFirst);
        // Both references are held before either is compared, so fetching the clone's value must
        // not overwrite the original's. Row 0 holds the empty text and row 6 "court", which cannot
        // be mistaken for each other.
        const db::Value& a = rs.field("T").value();
        const db::Value& b = copie.field("T").value();
        EXPECT_TRUE(a == attendu[0][3]);
        EXPECT_TRUE(b == attendu[6][3]);
    }

    // A sort reads each key once: whole numbers, Null first.
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    rs.open("SELECT * FROM V ORDER BY ID", c, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    rs.setSort("I DESC, ID");
    // Builds the expected order as row indexes, without moving the rows. Equal keys keep their
    // place in the stable sort, and as the rows start in ID order this gives the same result as
    // the second sort key.
    std::vector<size_t> ordre(attendu.size());
    for (size_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
    std::stable_sort(ordre.begin(), ordre.end(), [&](size_t x, size_t y) {
        const db::Value &a = attendu[x][1], &b = attendu[y][1];
        // When just one side is Null, the other goes first. Two Nulls count as equal, and
        // integer() is never asked of a Null.
        if (a.isNull() != b.isNull()) return b.isNull();  // Null first, so last going down
        return !a.isNull() && a.integer() > b.integer();
    });
    for (size_t k = 0; k < ordre.size(); ++k, rs.moveNext()) {
        ASSERT_FALSE(rs.eof());
        EXPECT_TRUE(rs.field("ID").value() == attendu[ordre[k]][0]) << k;
    }
}

TEST(Recordset, RowsPastTheFirstPlacesKeepTheirValues)
{
    // Rows around each boundary of the rows' places (16,384 a block), read
    // after a walk, then rows there rewritten longer and read again.
    db::Connection c = makeFixture();
    // ID is a plain number given by the test, starting at 0, so it equals both the row's index and
    // its offset from the first record. Any row read from the wrong place shows at once.
    c.execute("CREATE TABLE L (ID LONG, T TEXT(200))");
    // More than two blocks of 16,384, which is 32,768 rows, so a third block is in use.
    constexpr int kLignes = 40000;
    c.beginTrans();
    for (int k = 0; k < kLignes; ++k)
        c.execute("INSERT INTO L (ID, T) VALUES (?, ?)", nullptr, db::adCmdText,
                  {db::Value(k), db::Value("r" + std::to_string(k))});
    c.commitTrans();
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    rs.open("SELECT * FROM L ORDER BY ID", c, db::adOpenStatic, db::adLockOptimistic, db::adCmdText);
    ASSERT_EQ(rs.recordCount(), kLignes);
    long walked = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++walked)
        ASSERT_EQ(rs.field("ID").value().integer(), walked);
    EXPECT_EQ(walked, kLignes);
    // The last row of a block and the first of the next, with a neighbour beyond, plus the two
    // ends of the whole set.
    const int bords[] = {0, 16383, 16384, 16385, 32767, 32768, 32769, kLignes - 1};
    for (const int k : bords) {
        SCOPED_TRACE(k);
        rs.move(k, db::adBookmarkFirst);
        EXPECT_EQ(rs.field("ID").value().integer(), k);
        EXPECT_EQ(rs.field("T").value().text(), "r" + std::to_string(k));
    }
    // The first row of the second block and of the third. Their texts go from 6 characters to 155,
    // still within TEXT(200).
    for (const int k : {16384, 32768}) {
        rs.move(k, db::adBookmarkFirst);
        rs.field("T").setValue(db::Value(std::string(150, 'g') + std::to_string(k)));
        rs.update();
    }
    // All the boundary rows are read again, not just the two rewritten, since a longer text put in
    // the wrong place would damage a neighbour such as 16383 or 16385.
    for (const int k : bords) {
        SCOPED_TRACE(k);
        rs.move(k, db::adBookmarkFirst);
        const std::string t = k == 16384 || k == 32768 ? std::string(150, 'g') + std::to_string(k) : "r" + std::to_string(k);
        EXPECT_EQ(rs.field("T").value().text(), t);
    }
    EXPECT_EQ(query(c, "SELECT T FROM L WHERE ID = 32768"), std::string(150, 'g') + "32768");
    EXPECT_EQ(query(c, "SELECT T FROM L WHERE ID = 32767"), "r32767");
}

TEST(Recordset, ClientRowsOfClosedRecordsetsServeLaterOnesAlone)
{
    // Rows over many blocks; a closed recordset's blocks go to the next
    // one, never to one still open.
    db::Connection c = makeFixture();
    c.execute("CREATE TABLE L (ID COUNTER, T TEXT(200))");
    c.beginTrans();
    // Length runs from 100 to 149 and the letter changes with each row, so neighbouring rows
    // always differ and a mix-up of rows cannot go unseen.
    for (int k = 0; k < 3000; ++k)
        c.execute("INSERT INTO L (T) VALUES (?)", nullptr, db::adCmdText, {db::Value(std::string(100 + k % 50, char('a' + k % 26)))});
    c.commitTrans();
    const auto ouvre = [&](db::Recordset& rs, db::LockType verrou) {
        rs.setCursorLocation(db::adUseClient);
        rs.open("SELECT * FROM L ORDER BY ID", c, db::adOpenStatic, verrou, db::adCmdText);
    };
    // Stays open through every round below. Its rows are the ones that must not change while other
    // recordsets come and go.
    db::Recordset reste;
    ouvre(reste, db::adLockReadOnly);
    const std::string attendu = rowsOf(reste);
    for (int tour = 0; tour < 3; ++tour) {
        db::Recordset rs;
        ouvre(rs, db::adLockBatchOptimistic);
        EXPECT_EQ(rowsOf(rs), attendu);
        // Pending changes written over every row of the new one.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) rs.field("T").setValue(db::Value(std::string(150, 'Z')));
        rs.close();
    }
    // The first rowsOf() left the cursor at the end. The second must give the text taken before
    // the rounds, from rows held all along.
    reste.moveFirst();
    EXPECT_EQ(rowsOf(reste), attendu);
}

// Covers the ways an edit ends: update(), a move off the record, cancelUpdate() and remove(). The
// recordset is gone before the table is read back.
TEST(Recordset, AddUpdateDelete)
{
    db::Connection c = makeFixture();
    {
        db::Recordset rs = openClients(c);
        EXPECT_TRUE(rs.supports(db::adAddNew));
        rs.addNew();
        EXPECT_EQ(rs.editMode(), db::adEditAdd);
        rs.field("NOM").setValue("Nouveau");
        rs.field("CA").setValue("3,5");  // text in the user's locale
        rs.field("DNAIS").setValue("17/12/2026");
        rs.update();
        EXPECT_EQ(num(rs), 6);  // the counter read back
        EXPECT_EQ(rs.recordCount(), 6);
        rs.moveFirst();
        rs.field("VILLE").setValue("Lille");
        EXPECT_EQ(rs.editMode(), db::adEditInProgress);
        EXPECT_EQ(rs.field("VILLE").originalValue().text(), "Lyon");
        rs.moveNext();  // leaving a changed record writes it
        EXPECT_EQ(rs.editMode(), db::adEditNone);
        rs.field("NOM").setValue("oublié");
        rs.cancelUpdate();
        EXPECT_EQ(rs.field("NOM").value().text(), "martin");
        // The deleted record stays the current position but has no values left, so reading it
        // fails until the cursor moves. The next step goes to record 3 and skips nothing.
        rs.remove();
        EXPECT_EQ(errorOf([&] { rs.field("NOM").value(); }), db::kErrNoCurrentRecord);
        rs.moveNext();
        EXPECT_EQ(num(rs), 3);  // the deleted record's follower
        EXPECT_EQ(rs.recordCount(), 5);
        // Cancelling takes the unfinished record away again, so the count does not move.
        rs.addNew();
        rs.cancelUpdate();
        EXPECT_EQ(rs.recordCount(), 5);
    }
    // Dates come out as day numbers counted from 30 December 1899: 15/01/1980 is 29235 and
    // 17/12/2026 is 46373. Record 2 is missing because it was deleted, and the new record's VILLE
    // was never set, so it is Null.
    EXPECT_EQ(query(c, "SELECT NUM, NOM, VILLE, CA, DNAIS FROM CLIENTS WHERE NUM IN (1, 2, 6) ORDER BY NUM"),
              "1|Dupont|Lille|1500.5|29235/6|Nouveau|NULL|3.5|46373");
    EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS"), "5");
}

// Conversion happens in setValue(), so a bad value fails there and not at update(). A refused
// write leaves the record open to the next ones, and for each field the last accepted value is the
// one stored.
TEST(Recordset, FieldWritesConvertOrFail)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c);
    // The empty text is not taken as Null for a number but refused. "4,5" is accepted for a LONG,
    // though Null replaces it before anything is written, and 31 February is refused as no real
    // date.
    const struct {
        const char* field;
        db::Value value;
        long error;
    } kWrites[] = {
        {"NOM", db::Value(std::string(21, 'x')), db::kErrDataConversion},  // TEXT(20)
        {"NOM", db::Value(std::string(20, 'x')), 0},
        {"NB", db::Value("abc"), db::kErrDataConversion},
        {"NB", db::Value(""), db::kErrDataConversion},
        {"NB", db::Value("4,5"), 0},
        {"NB", db::Value::null(), 0},
        {"ACTIF", db::Value("Vrai"), 0},
        {"DNAIS", db::Value("31/02/2020"), db::kErrDataConversion},
        {"DNAIS", db::Value(40000.25), 0},
        {"NOTE", db::Value(std::string(5000, 'n')), 0},
    };
    for (const auto& w : kWrites) EXPECT_EQ(errorOf([&] { rs.field(w.field).setValue(w.value); }), w.error) << w.field;
    rs.update();
    // One update() carries all the accepted values: the Null that came after "4,5", "Vrai" as -1,
    // and the day number with its quarter of a day kept.
    EXPECT_EQ(query(c, "SELECT NB, ACTIF, DNAIS, length(NOTE) FROM CLIENTS WHERE NUM = 1"), "NULL|-1|40000.25|5000");
    EXPECT_EQ(errorOf([&] { rs.field("PERSONNE"); }), db::kErrItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.field(99); }), db::kErrItemNotFound);
}

// Sizes are bytes for the fixed types and characters for text. A TEXT column declared without a
// length, like CODE, reports 255. Only the key column NUM lacks the two Null flags, and only the
// memo carries adFldLong.
TEST(Recordset, FieldsDescribeTheirColumns)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c);
    const struct {
        const char* name;
        db::DataType type;
        long size;
        long attributes;
    } kFields[] = {
        {"NUM", db::adInteger, 4, db::adFldUpdatable | db::adFldFixed | db::adFldKeyColumn},
        {"NOM", db::adVarWChar, 20, db::adFldUpdatable | db::adFldIsNullable | db::adFldMayBeNull},
        {"CA", db::adDouble, 8, db::adFldUpdatable | db::adFldFixed | db::adFldIsNullable | db::adFldMayBeNull},
        {"ACTIF", db::adBoolean, 2, db::adFldUpdatable | db::adFldFixed | db::adFldIsNullable | db::adFldMayBeNull},
        {"DNAIS", db::adDate, 8, db::adFldUpdatable | db::adFldFixed | db::adFldIsNullable | db::adFldMayBeNull},
        {"NOTE", db::adLongVarWChar, 536870910,
         db::adFldUpdatable | db::adFldLong | db::adFldIsNullable | db::adFldMayBeNull},
        {"CODE", db::adVarWChar, 255, db::adFldUpdatable | db::adFldIsNullable | db::adFldMayBeNull},
    };
    for (const auto& f : kFields) {
        SCOPED_TRACE(f.name);
        const db::Field field = rs.field(f.name);
        EXPECT_EQ(field.type(), f.type);
        EXPECT_EQ(field.definedSize(), f.size);
        EXPECT_EQ(field.attributes(), f.attributes);
    }
    EXPECT_EQ(rs.field("nom").name(), "NOM");  // names without regard to case
}

TEST(Recordset, BatchWritesWaitForUpdateBatch)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c, db::adLockBatchOptimistic);
    rs.field("NB").setValue(100);
    rs.update();
    rs.moveNext();
    rs.remove();
    rs.addNew();
    rs.field("NOM").setValue("lot");
    rs.update();
    // Read through the same connection, the table still has its five rows and 3 + 7 + 1 + 12 + 0 =
    // 23, though three changes are waiting.
    EXPECT_EQ(query(c, "SELECT count(*), sum(NB) FROM CLIENTS"), "5|23");  // nothing written yet
    rs.setFilter(db::adFilterPendingRecords);
    // The deleted record is pending as well, but it is not shown or counted under this filter.
    EXPECT_EQ(rs.recordCount(), 2);  // the change and the new record
    rs.setFilter(db::adFilterNone);
    rs.updateBatch();
    EXPECT_EQ(query(c, "SELECT NUM, NB FROM CLIENTS ORDER BY NUM"), "1|100/3|1/4|12/5|0/6|NULL");

    rs.moveFirst();
    rs.field("NB").setValue(7);
    rs.update();
    // Drops a change that update() had already accepted. The value goes back to 100, the last one
    // written to the table, and not to the 3 first read.
    rs.cancelBatch();
    rs.moveFirst();
    EXPECT_EQ(rs.field("NB").value().integer(), 100);
    EXPECT_EQ(query(c, "SELECT NB FROM CLIENTS WHERE NUM = 1"), "100");
}

// A recordset can refuse writes because of its lock, its query or a single column. In each case
// setValue() itself fails, before any update().
TEST(Recordset, ReadOnlyRecordsetsRefuseWrites)
{
    db::Connection c = makeFixture();
    db::Recordset ro = openClients(c, db::adLockReadOnly);
    EXPECT_FALSE(ro.supports(db::adUpdate));
    EXPECT_EQ(errorOf([&] { ro.addNew(); }), db::kErrReadOnly);
    EXPECT_EQ(errorOf([&] { ro.field("NOM").setValue("x"); }), db::kErrReadOnly);
    EXPECT_EQ(errorOf([&] { ro.remove(); }), db::kErrReadOnly);

    // A join has no single base table.
    db::Recordset join = openClients(c, db::adLockOptimistic,
                                     "SELECT NOM, CP FROM CLIENTS INNER JOIN VILLES ON CLIENTS.VILLE = VILLES.NOMV");
    EXPECT_FALSE(join.supports(db::adUpdate));
    EXPECT_EQ(errorOf([&] { join.field("NOM").setValue("x"); }), db::kErrReadOnly);
    db::Recordset grouped = openClients(c, db::adLockOptimistic, "SELECT VILLE FROM CLIENTS GROUP BY VILLE");
    EXPECT_FALSE(grouped.supports(db::adUpdate));
    // A computed column cannot be written; the others can.
    db::Recordset computed = openClients(c, db::adLockOptimistic, "SELECT NUM, NOM, NB * 2 AS DOUBLE FROM CLIENTS");
    EXPECT_EQ(errorOf([&] { computed.field("DOUBLE").setValue(1); }), db::kErrReadOnly);
    // The refusal of the computed column leaves the record usable, so another column of the same
    // row can still be changed and written.
    computed.field("NOM").setValue("calcul");
    computed.update();
    EXPECT_EQ(query(c, "SELECT NOM FROM CLIENTS WHERE NUM = 1"), "calcul");
}

// The view does not select NUM, yet a write through it reaches CLIENTS. Its filter ignores case,
// so it holds Dupont of Lyon and Élise of lyon; one step on is Élise, and only her row may change.
TEST(Recordset, StoredQueryUpdatesThroughItsTable)
{
    db::Connection c = makeFixture();
    c.execute("CREATE VIEW LYONNAIS AS SELECT NOM, VILLE FROM CLIENTS WHERE VILLE = 'Lyon'");
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    rs.open("LYONNAIS", c, db::adOpenKeyset, db::adLockOptimistic, db::adCmdStoredProc);
    EXPECT_EQ(rs.recordCount(), 2);
    rs.move(1);
    rs.field("VILLE").setValue("Vienne");
    rs.update();
    // Without the key, the record is found by every value read.
    EXPECT_EQ(query(c, "SELECT NUM FROM CLIENTS WHERE VILLE = 'Vienne'"), "3");
}

// The query leaves out the key, so the row is looked for by the values first read, Dupont and
// Lyon. The town has since changed, no row matches, and the update fails without touching the
// newer data.
TEST(Recordset, UpdateOfARecordChangedMeanwhileFails)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c, db::adLockOptimistic, "SELECT NOM, VILLE FROM CLIENTS ORDER BY NUM");
    c.execute("UPDATE CLIENTS SET VILLE = 'ailleurs' WHERE NUM = 1");
    rs.field("NOM").setValue("x");
    EXPECT_EQ(errorOf([&] { rs.update(); }), db::kErrRowNotFound);
    EXPECT_EQ(query(c, "SELECT NOM FROM CLIENTS WHERE NUM = 1"), "Dupont");
}

TEST(Recordset, DeleteAllAndRequery)
{
    db::Connection c = makeFixture();
    db::Recordset rs = openClients(c);
    rs.setFilter("VILLE = 'lyon'");
    // "All" means all that the filter shows, here records 1 and 3. The other three come back into
    // view once the filter is removed.
    rs.remove(db::adAffectAll);
    EXPECT_TRUE(rs.eof());
    rs.setFilter("");
    EXPECT_EQ(rs.recordCount(), 3);
    c.execute("INSERT INTO CLIENTS (NOM) VALUES ('tard')");
    // The row inserted through the connection is not in the recordset until it runs its query
    // again. It gets NUM 6, as the counter does not reuse the deleted numbers.
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(query(c, "SELECT NUM FROM CLIENTS ORDER BY NUM"), "2/4/5/6");
}

TEST(Recordset, ReadOnlyConnection)
{
    // Creates the file and closes the writable connection first, so the only one open on it
    // afterwards is the read-only one.
    makeFixture().close();
    db::Connection c;
    c.open(std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + kPath + ";Mode=Read;");
    EXPECT_EQ(c.mode() & db::adModeWrite, 0);
    db::Recordset rs;
    rs.open("CLIENTS", c, db::adOpenKeyset, db::adLockOptimistic, db::adCmdTable);
    EXPECT_EQ(rs.lockType(), db::adLockReadOnly);  // whatever lock was asked
    EXPECT_EQ(errorOf([&] { rs.addNew(); }), db::kErrReadOnly);
    EXPECT_EQ(errorOf([&] { c.execute("DELETE FROM CLIENTS"); }), db::kErrReadOnly);
    EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS"), "5");
}

// Calls on a closed recordset fail, close() included, so a caller must check state() before
// closing. A statement that gives no rows leaves the recordset closed, and it can be opened again
// straight away; opening it while it is open fails.
TEST(Recordset, ClosedRecordset)
{
    db::Recordset rs;
    EXPECT_EQ(rs.state(), db::adStateClosed);
    EXPECT_EQ(errorOf([&] { rs.eof(); }), db::kErrObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.close(); }), db::kErrObjectClosed);
    db::Connection c = makeFixture();
    rs.open("UPDATE CLIENTS SET NB = 0", c);  // no rows: run, left closed
    EXPECT_EQ(rs.state(), db::adStateClosed);
    EXPECT_EQ(query(c, "SELECT sum(NB) FROM CLIENTS"), "0");
    rs.open("CLIENTS", c);
    EXPECT_EQ(errorOf([&] { rs.open("CLIENTS", c); }), db::kErrObjectOpen);
}

// A column name coming from two tables of a join is "table.column" for each,
// as the desktop engine names it; a name from one table only (even twice),
// an alias and a computed column keep theirs; the plain name still reaches
// the first of its columns.
TEST(Recordset, JoinNamesDuplicateColumnsByTable)
{
    db::Connection c = makeFixture();
    c.execute("CREATE TABLE LIEUX (VILLE TEXT(30), NOM TEXT(20), CP TEXT(5))");
    c.execute("INSERT INTO LIEUX (VILLE, NOM, CP) VALUES ('Lyon', 'Lugdunum', '69000')");
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    // The star adds the nine columns of CLIENTS and then the three of LIEUX. NUM appears twice but
    // comes from one table, so it keeps its name. NOM and VILLE come from both and take their
    // table's name. The first CP goes by its alias, which leaves a single CP with its plain name.
    rs.open("SELECT NUM, LIEUX.CP AS Postal, NUM+1, * FROM CLIENTS LEFT JOIN LIEUX ON CLIENTS.VILLE = LIEUX.VILLE "
            "WHERE NUM = 1",
            c, db::adOpenStatic, db::adLockReadOnly, db::adCmdText);
    std::vector<std::string> noms;
    for (int i = 0; i < rs.fieldCount(); ++i) noms.push_back(rs.field(i).name());
    const std::vector<std::string> attendus = {"NUM", "Postal", "NUM+1", "NUM", "CLIENTS.NOM", "CLIENTS.VILLE", "CA",
                                                "NB", "ACTIF", "DNAIS", "NOTE", "CODE", "LIEUX.VILLE", "LIEUX.NOM", "CP"};
    EXPECT_EQ(noms, attendus);
    EXPECT_EQ(rs.field("LIEUX.NOM").value().text(), "Lugdunum");
    EXPECT_EQ(rs.field("CLIENTS.NOM").value().text(), "Dupont");
    EXPECT_EQ(rs.field("nom").value().text(), "Dupont");  // the first of its columns
    EXPECT_EQ(rs.field("Postal").value().text(), "69000");
}
