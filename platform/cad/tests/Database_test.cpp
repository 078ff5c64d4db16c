// The object model: ids, handles, opening, tables, dictionaries, records,
// extended data, draw order, undo, reactors, copies, custom classes.
#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/tests/Fixture.h"

using namespace cad;
using namespace cadtest;

TEST(Database, NewDrawingHoldsTheStandardObjects)
{
    Database db;
    EXPECT_TRUE(db.layerZero().isValid());
    EXPECT_TRUE(db.continuousLinetype().isValid());
    EXPECT_TRUE(db.modelSpaceId().isValid());
    EXPECT_TRUE(db.paperSpaceId().isValid());
    EXPECT_TRUE(db.layoutDictionaryId().isValid());
    EXPECT_TRUE(db.recordId(kTextStyleTable, u"standard").isValid());
}
