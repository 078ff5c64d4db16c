// Run-time classes of the built-in objects.
#include "platform/cad/Entities.h"
#include "platform/cad/FeatureLine.h"
#include "platform/cad/Field.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

// Builds one static ClassInfo per built-in class and hands them to addBuiltinClass. A desc() fills
// its record on first call and asks the parent's desc() for the parent link, so a chain up to
// Object comes into being in whatever order classes are first used. isA() returns the same record
// as desc(), which lets the class of an object be tested by comparing pointers. The create pointer
// in a record makes a new object when only its class is known; the cloner relies on this for its
// blank copies. registerBuiltinClasses() goes through the whole list.
template <class T>
Object* make()
{
    // The result is a default-constructed object held by nobody yet. The caller owns it until a
    // database accepts it: the cloner, for one, deletes it when appendEntity or addObject fails.
    return new T();
}

// A null parent marks the root of the hierarchy, and a null create marks a class that can't be
// instantiated through its record. The record is returned by value, so its lasting address is that
// of the static it initialises, not of the local here.
ClassInfo info(const char* name, const ClassInfo* parent, const char* dxf, Object* (*create)())
{
    ClassInfo c;
    c.name = name;
    c.parent = parent;
    c.dxfName = dxf;
    c.create = create;
    c.appName = "ObjectDBX Classes";
    return c;
}

}  // namespace

// Written out by hand because the macro below takes the parent link from Parent::desc(), and the
// root has no parent to ask.
const ClassInfo* Object::desc()
{
    // Being a function-local static, it is built once, on first use, and its address stays the
    // same until the program ends. Other records keep that address as their parent.
    static const ClassInfo c = info("AcDbObject", nullptr, "", nullptr);
    return &c;
}
// Each class redefines this to give its own record. The cloner's moveRoot depends on that exact
// match: an AttributeDefinition derives from Text, yet its isA() differs from Text::desc(), so it
// is copied and not moved.
const ClassInfo* Object::isA() const { return desc(); }

// Parent must be a class name with its own desc(), since the expansion calls it. Calling
// AttributeDefinition::desc() first, for instance, builds the records of Object, Entity and Text
// before its own is complete.
#define CAD_DEFINE(Cls, Parent, Name, Dxf, Create)                            \
    const ClassInfo* Cls::desc()                                              \
    {                                                                         \
        static const ClassInfo c = info(Name, Parent::desc(), Dxf, Create);   \
        return &c;                                                            \
    }                                                                         \
    const ClassInfo* Cls::isA() const { return desc(); }

// The DXF name is no unique key: four polyline classes share POLYLINE. Nor does an empty one mean
// an abstract class: LayerTable has an empty name but can be created, while SymbolTable is TABLE
// with a null create. Only create tells, and the cloner gives up on an object when it is null,
// unless it is a proxy or polyline, which it copies through clone().
CAD_DEFINE(Entity, Object, "AcDbEntity", "", nullptr)
CAD_DEFINE(Curve, Entity, "AcDbCurve", "", nullptr)
CAD_DEFINE(Line, Curve, "AcDbLine", "LINE", make<Line>)
CAD_DEFINE(PointEntity, Entity, "AcDbPoint", "POINT", make<PointEntity>)
CAD_DEFINE(Circle, Curve, "AcDbCircle", "CIRCLE", make<Circle>)
CAD_DEFINE(Arc, Curve, "AcDbArc", "ARC", make<Arc>)
CAD_DEFINE(Ellipse, Curve, "AcDbEllipse", "ELLIPSE", make<Ellipse>)
CAD_DEFINE(Spline, Curve, "AcDbSpline", "SPLINE", make<Spline>)
CAD_DEFINE(Face, Entity, "AcDbFace", "3DFACE", make<Face>)
CAD_DEFINE(Solid, Entity, "AcDbSolid", "SOLID", make<Solid>)
CAD_DEFINE(Text, Entity, "AcDbText", "TEXT", make<Text>)
CAD_DEFINE(AttributeDefinition, Text, "AcDbAttributeDefinition", "ATTDEF", make<AttributeDefinition>)
CAD_DEFINE(Attribute, Text, "AcDbAttribute", "ATTRIB", make<Attribute>)
CAD_DEFINE(MText, Entity, "AcDbMText", "MTEXT", make<MText>)
CAD_DEFINE(BlockReference, Entity, "AcDbBlockReference", "INSERT", make<BlockReference>)
CAD_DEFINE(SequenceEnd, Entity, "AcDbSequenceEnd", "SEQEND", make<SequenceEnd>)
CAD_DEFINE(Vertex, Entity, "AcDbVertex", "VERTEX", make<Vertex>)
CAD_DEFINE(PolylineBase, Curve, "AcDbPolylineBase", "", nullptr)
CAD_DEFINE(Polyline2d, PolylineBase, "AcDb2dPolyline", "POLYLINE", make<Polyline2d>)
CAD_DEFINE(Polyline3d, PolylineBase, "AcDb3dPolyline", "POLYLINE", make<Polyline3d>)
CAD_DEFINE(PolygonMesh, PolylineBase, "AcDbPolygonMesh", "POLYLINE", make<PolygonMesh>)
CAD_DEFINE(PolyFaceMesh, PolylineBase, "AcDbPolyFaceMesh", "POLYLINE", make<PolyFaceMesh>)
CAD_DEFINE(LwPolyline, Curve, "AcDbPolyline", "LWPOLYLINE", make<LwPolyline>)
CAD_DEFINE(Hatch, Entity, "AcDbHatch", "HATCH", make<Hatch>)
CAD_DEFINE(RasterImage, Entity, "AcDbRasterImage", "IMAGE", make<RasterImage>)
CAD_DEFINE(Dimension, Entity, "AcDbDimension", "DIMENSION", make<Dimension>)
CAD_DEFINE(Viewport, Entity, "AcDbViewport", "VIEWPORT", make<Viewport>)
CAD_DEFINE(BlockBegin, Entity, "AcDbBlockBegin", "BLOCK", make<BlockBegin>)
CAD_DEFINE(BlockEnd, Entity, "AcDbBlockEnd", "ENDBLK", make<BlockEnd>)
CAD_DEFINE(ProxyEntity, Entity, "AcDbProxyEntity", "ACAD_PROXY_ENTITY", make<ProxyEntity>)
CAD_DEFINE(Dictionary, Object, "AcDbDictionary", "DICTIONARY", make<Dictionary>)
CAD_DEFINE(Xrecord, Object, "AcDbXrecord", "XRECORD", make<Xrecord>)
CAD_DEFINE(DrawOrderTable, Object, "AcDbSortentsTable", "SORTENTSTABLE", make<DrawOrderTable>)
CAD_DEFINE(Layout, Object, "AcDbLayout", "LAYOUT", make<Layout>)
CAD_DEFINE(RasterImageDef, Object, "AcDbRasterImageDef", "IMAGEDEF", make<RasterImageDef>)
CAD_DEFINE(RasterImageDefReactor, Object, "AcDbRasterImageDefReactor", "IMAGEDEF_REACTOR",
           make<RasterImageDefReactor>)
CAD_DEFINE(ProxyObject, Object, "AcDbProxyObject", "ACAD_PROXY_OBJECT", make<ProxyObject>)
CAD_DEFINE(SymbolTable, Object, "AcDbSymbolTable", "TABLE", nullptr)
CAD_DEFINE(BlockTable, SymbolTable, "AcDbBlockTable", "", make<BlockTable>)
CAD_DEFINE(LayerTable, SymbolTable, "AcDbLayerTable", "", make<LayerTable>)
CAD_DEFINE(LinetypeTable, SymbolTable, "AcDbLinetypeTable", "", make<LinetypeTable>)
CAD_DEFINE(TextStyleTable, SymbolTable, "AcDbTextStyleTable", "", make<TextStyleTable>)
CAD_DEFINE(ViewTable, SymbolTable, "AcDbViewTable", "", make<ViewTable>)
CAD_DEFINE(UcsTable, SymbolTable, "AcDbUCSTable", "", make<UcsTable>)
CAD_DEFINE(ViewportTable, SymbolTable, "AcDbViewportTable", "", make<ViewportTable>)
CAD_DEFINE(DimStyleTable, SymbolTable, "AcDbDimStyleTable", "", make<DimStyleTable>)
CAD_DEFINE(RegAppTable, SymbolTable, "AcDbRegAppTable", "", make<RegAppTable>)
CAD_DEFINE(SymbolTableRecord, Object, "AcDbSymbolTableRecord", "", nullptr)
CAD_DEFINE(LayerTableRecord, SymbolTableRecord, "AcDbLayerTableRecord", "LAYER", make<LayerTableRecord>)
CAD_DEFINE(LinetypeTableRecord, SymbolTableRecord, "AcDbLinetypeTableRecord", "LTYPE", make<LinetypeTableRecord>)
CAD_DEFINE(TextStyleTableRecord, SymbolTableRecord, "AcDbTextStyleTableRecord", "STYLE", make<TextStyleTableRecord>)
CAD_DEFINE(BlockTableRecord, SymbolTableRecord, "AcDbBlockTableRecord", "BLOCK_RECORD", make<BlockTableRecord>)
CAD_DEFINE(ViewTableRecord, SymbolTableRecord, "AcDbViewTableRecord", "VIEW", make<ViewTableRecord>)
CAD_DEFINE(UcsTableRecord, SymbolTableRecord, "AcDbUCSTableRecord", "UCS", make<UcsTableRecord>)
CAD_DEFINE(ViewportTableRecord, SymbolTableRecord, "AcDbViewportTableRecord", "VPORT", make<ViewportTableRecord>)
CAD_DEFINE(DimStyleTableRecord, SymbolTableRecord, "AcDbDimStyleTableRecord", "DIMSTYLE", make<DimStyleTableRecord>)
CAD_DEFINE(RegAppTableRecord, SymbolTableRecord, "AcDbRegAppTableRecord", "APPID", make<RegAppTableRecord>)

void registerBuiltinClasses()
{
    // A CAD_DEFINE line alone registers nothing, so a new class must be added here too. Among the
    // classes defined above, each parent comes before its children; keep that order when adding
    // one.
    const ClassInfo* all[] = {
        Object::desc(), Entity::desc(), Curve::desc(), Line::desc(), PointEntity::desc(), Circle::desc(),
        Arc::desc(), Ellipse::desc(), Spline::desc(), Face::desc(), Solid::desc(), Text::desc(),
        AttributeDefinition::desc(), Attribute::desc(), MText::desc(), BlockReference::desc(),
        SequenceEnd::desc(), Vertex::desc(), PolylineBase::desc(), Polyline2d::desc(), Polyline3d::desc(),
        PolygonMesh::desc(), PolyFaceMesh::desc(), LwPolyline::desc(), Hatch::desc(), RasterImage::desc(),
        Dimension::desc(), Viewport::desc(), BlockBegin::desc(), BlockEnd::desc(), ProxyEntity::desc(),
        Dictionary::desc(), Xrecord::desc(), DrawOrderTable::desc(), Layout::desc(), RasterImageDef::desc(),
        RasterImageDefReactor::desc(), ProxyObject::desc(), SymbolTable::desc(), BlockTable::desc(),
        LayerTable::desc(), LinetypeTable::desc(), TextStyleTable::desc(), ViewTable::desc(), UcsTable::desc(),
        ViewportTable::desc(), DimStyleTable::desc(), RegAppTable::desc(), SymbolTableRecord::desc(),
        LayerTableRecord::desc(), LinetypeTableRecord::desc(), TextStyleTableRecord::desc(),
        BlockTableRecord::desc(), ViewTableRecord::desc(), UcsTableRecord::desc(), ViewportTableRecord::desc(),
        DimStyleTableRecord::desc(), RegAppTableRecord::desc(), FeatureLine::desc(), Field::desc()};
    // The pointers passed on refer to the statics inside desc(), so nothing has to be freed and
    // they outlive this array.
    for (const ClassInfo* c : all) addBuiltinClass(c);
}

}  // namespace cad
