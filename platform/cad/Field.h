// Fields: expressions in texts (TEXT, MTEXT, ATTRIB, ATTDEF) that the host
// evaluates, the entity's text holding their values.
//   Field codes as users write them, inside a text:
//     %<\AcVar Date \f "dd/MM/yyyy">%          date (d dd M MM yy yyyy H HH
//                                              h hh m mm s ss tt)
//     %<\AcVar Filename>%                      the drawing's file name; any
//                                              other name: that system
//                                              variable (\AcVar LTSCALE)
//     %<\AcObjProp Object(%<\_ObjId N>%).Area \f "%lu2%pr2">%
//                                              a property of an object: Area,
//                                              Length, Radius, Diameter,
//                                              Circumference, Layer, Handle,
//                                              TextString, Elevation; N is
//                                              the object's entity name
//                                              (word 0 of its ads_name, in
//                                              decimal)
//     %<\AcDiesel $(getvar, dwgname)>%         a DIESEL expression
//   Number formats (\f): %lu2 decimal, %pr<n> decimals (else LUPREC),
//   %ct8[f] value times f, %ps[prefix,suffix], %ds44 comma as decimal
//   separator; texts: %tc1 upper case, %tc2 lower case, %tc3 first letter
//   upper. A field that cannot be evaluated (unknown evaluator, object
//   erased, property the object lacks) shows "####".
//   Storage, as DXF keeps it: the entity's extension dictionary holds under
//   "ACAD_FIELD" a dictionary whose entry "TEXT" is the text's field: a FIELD
//   object of evaluator "_text" whose code is the text with each field
//   replaced by "%<\_FldIdx n>%", and whose children (360) are the fields in
//   order. A child's code is stored without its "%<" ">%", its objects as
//   "%<\_ObjIdx n>%" indexes into its object list (331). Each field keeps
//   its last value ("ACFD_FIELD_VALUE"): so a drawing read back shows the
//   same text, and programs that ignore fields show the values.
//   FIELD objects of other programs are read with the groups the host does
//   not use kept for the next save. Fields go with copies of their entity
//   (COPY, INSERT of a drawing, WBLOCK); a field whose object was copied
//   along points at the copy.
//   Failure: ErrorStatus, never an exception. Threads: the database's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

// The cached value of a field.
struct CAD_API FieldValue {
    // The file's data types: 0 unknown, 1 long, 2 double, 4 string,
    // 64 object id (others kept as groups).
    int type = 0;
    int32_t i = 0;
    double d = 0;
    std::u16string s;
    ObjectStub* id = nullptr;
    GroupList other;  // groups of a type the host does not use, kept
};

class CAD_API Field : public Object {
    CAD_DECLARE_MEMBERS(Field);

public:
    // Evaluation status (group 95): 1 not evaluated, 2 success, 4 evaluator
    // not found, 8 invalid code, 16 invalid context, 32 other error.
    enum Status { kNotEvaluated = 1, kSuccess = 2, kEvaluatorNotFound = 4, kInvalidCode = 8,
                  kInvalidContext = 16, kOtherError = 32 };

    const std::u16string& evaluatorId() const { return evaluator_; }
    // The code as stored: children as %<\_FldIdx n>%, objects as
    // %<\_ObjIdx n>%.
    const std::u16string& storedCode() const { return code_; }
    // The code as users write it: children's codes in place of their
    // indexes (with their "%<" ">%"), objects as %<\_ObjId N>%. A child
    // field (evaluator other than "_text") is given with its "%<\" ">%".
    std::u16string fieldCode() const;
    std::vector<ObjectId> children() const;
    std::vector<ObjectId> objectIds() const;
    // The field's text: its value formatted ("####" when evaluation failed).
    const std::u16string& valueText() const { return text_; }
    const FieldValue& value() const { return value_; }
    int evaluationStatus() const { return status_; }
    // The occasions it is evaluated on (FieldEvaluation bits).
    int evaluationOption() const { return evalOption_; }
    const std::u16string& evaluationError() const { return errorMessage_; }
    // The format of \f, as stored in the field (301).
    const std::u16string& format() const { return format_; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

    // Internal: set by the functions below.
    void setParts(std::u16string evaluator, std::u16string code, std::vector<ObjectStub*> children,
                  std::vector<ObjectStub*> objects, std::u16string format);
    void setResult(FieldValue value, std::u16string text, int status, std::u16string error);
    const std::vector<ObjectStub*>& childStubs() const { return children_; }

private:
    std::u16string codeAt(int depth, int& budget) const;
    std::u16string evaluator_, code_, format_, text_, errorMessage_;
    std::vector<ObjectStub*> children_, objects_;
    int32_t evalOption_ = 63, filingOption_ = 0, state_ = 2, status_ = kNotEvaluated, errorCode_ = 0;
    GroupList dataSets_;  // 93 and the key/value groups, as read
    FieldValue value_;
};

// Whether an entity (TEXT, MTEXT, ATTRIB, ATTDEF) can hold fields.
CAD_API bool canHoldFields(ObjectId entity);
// Gives the text of an entity with its fields: each %<\...>% of code
// becomes a field (objects named by _ObjId must be in the same database);
// the fields are evaluated and the entity's text set to the result. A code
// without fields removes the entity's fields and sets the text as it is.
// eInvalidInput for an entity that cannot hold fields or a field code that
// does not parse (an unclosed "%<"); eKeyNotFound for an _ObjId that names
// no object of the drawing. Nothing changes on failure.
CAD_API ErrorStatus setTextWithFields(ObjectId entity, std::u16string_view code);
// The text's field (the "TEXT" entry of its field dictionary); null when none.
CAD_API ObjectId textField(ObjectId entity);
// The object's field dictionary ("ACAD_FIELD" in its extension
// dictionary); null when none.
CAD_API ObjectId fieldDictionary(ObjectId object);
// The codes of every field of the object's field dictionary, each as
// Field::fieldCode gives it, concatenated in the dictionary's order. false
// (codes empty) when the object is null or has no field dictionary.
CAD_API bool fieldCodes(ObjectId object, std::u16string& codes);
// When fields are evaluated: each field says on which of these occasions
// (group 91, all by default); the system variable FIELDEVAL (31: open,
// save, plot and regeneration) says which occasions the host takes.
enum FieldEvaluation {
    kEvalOnOpen = 1,
    kEvalOnSave = 2,
    kEvalOnPlot = 4,
    kEvalOnRegen = 16,
    kEvalOnDemand = 32,  // setTextWithFields, UPDATEFIELD
};
// Evaluates again the entity's fields that take this occasion and sets its
// text to the result; eKeyNotFound when it has none. A field that fails
// shows "####" (the call still answers eOk); one of an evaluator the host
// does not know keeps the value it had (read from the file).
CAD_API ErrorStatus updateFields(ObjectId entity, int occasion = kEvalOnDemand);
// updateFields on every entity of the drawing holding fields; the number
// of entities updated.
CAD_API int updateAllFields(Database* db, int occasion = kEvalOnDemand);
// updateAllFields for the occasion when FIELDEVAL takes it, recording no
// undo (the host's open, save, plot and REGEN call it).
CAD_API void updateFieldsOn(Database* db, int occasion);

}  // namespace cad
