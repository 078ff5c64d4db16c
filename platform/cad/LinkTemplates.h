// Database link templates and links, kept in the drawing.
//   A link template ties entities to the rows of one table of a data
//   source: its name, data source, catalog, schema, table and key columns
//   (name, data-type code, size, flags, kept as given). A link ties an
//   entity to one row of a template's table by the values of its key
//   columns (as text). Stored in the named-object dictionary under
//   "TAVIK_LINK_TEMPLATES": one dictionary per template holding its
//   definition ("*DEFINITION": 1 data source, 2 catalog, 3 schema, 4 table,
//   then per key column 6 name, 90 type, 91 size, 92 flags) and one xrecord
//   per link (330 the entity, then one 1 group per key value). Names are
//   compared without regard to case. Links of an erased entity are not seen.
//   The dbConnect automation objects (progIds "CAO.DBConnect.16" and
//   "CAO.KeyDescriptions.16", through GetInterfaceObject):
//   DBConnect: DataLinkFolder (Windows path, made when first asked),
//     GetLinkTemplates([document]) (the active document's when omitted or
//     null), Connect(name [, user, password, flags]) (the data link file
//     "<DataLinkFolder>\<name>.udl" opened through the database layer and
//     kept connected; E_FAIL, with the layer's message, when the file is
//     missing or its data source does not open; user and password are
//     not read).
//   LinkTemplates: Count, Item(index or name) (default; DISP_E_BADINDEX
//     when none), Add(dataSource, catalog, schema, table, name,
//     keyDescriptions) -> LinkTemplate, Remove(name) (E_FAIL while links
//     use it).
//   LinkTemplate: Name, DataSource, Catalog, Schema, Table, KeyDescriptions,
//     LinkCount.
//   KeyDescriptions: Count, Item(index) (default), Add(name, type, size,
//     flags) -> KeyDescription (FieldName, DataType, ColumnSize, Flags).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

class Database;

struct CAD_API KeyDescription {
    std::u16string column;
    int dataType = 0, size = 0, flags = 0;
};

struct CAD_API LinkTemplate {
    std::u16string name, dataSource, catalog, schema, table;
    std::vector<KeyDescription> keys;
};

struct CAD_API Link {
    std::u16string linkTemplate;
    std::vector<std::u16string> keyValues;
};

// eDuplicateKey when one of that name exists; eInvalidInput without a
// name, a table or a key column.
CAD_API ErrorStatus addLinkTemplate(Database* db, const LinkTemplate& t);
CAD_API ErrorStatus getLinkTemplate(Database* db, std::u16string_view name, LinkTemplate& t);
CAD_API std::vector<std::u16string> linkTemplateNames(Database* db);
// eKeyNotFound when none; eNotApplicable (nothing removed) while links of
// live entities use it.
CAD_API ErrorStatus removeLinkTemplate(Database* db, std::u16string_view name);
// Links of live entities using a template.
CAD_API int linkCount(Database* db, std::u16string_view linkTemplate);

// A link of an entity to a row; eInvalidInput unless one value per key
// column, eKeyNotFound for an unknown template.
CAD_API ErrorStatus addLink(ObjectId entity, std::u16string_view linkTemplate,
                            const std::vector<std::u16string>& keyValues);
CAD_API std::vector<Link> linksOf(ObjectId entity);
// Removes the entity's links of a template (every template: empty name);
// the count removed.
CAD_API int removeLinks(ObjectId entity, std::u16string_view linkTemplate = {});

}  // namespace cad
