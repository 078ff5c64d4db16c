// Variant: a value of the automation layer, as the platform's VARIANT is:
// a type number (Types.h) and its value.
//   Numbers: VT_I1 ... VT_UI8, VT_INT, VT_UINT, VT_BOOL (true is -1) keep a
//   whole number; VT_R4, VT_R8 and VT_DATE (a day number, db/Value.h) a
//   double; VT_CY a whole number of ten-thousandths.
//   VT_BSTR: 16-bit text. VT_DISPATCH: an object, one reference held.
//   VT_ERROR: a status; DISP_E_PARAMNOTFOUND stands for an optional
//   argument left out (missing()).
//   VT_ARRAY | t: a SafeArray of elements of type t (8197 = VT_ARRAY | VT_R8).
//   VT_BYREF | VT_VARIANT: a reference to another variant, which a callee
//   writes through (by-reference arguments).
//   Copies are deep: a copied array is a new array; an object is shared with
//   one more reference.
// Conversions (changeType) follow the user's locale, fr-FR, with the rules
// of db::Value (text of numbers and dates, whole numbers rounded half to
// even); a number out of the target's range gives DISP_E_OVERFLOW, a text
// that is no number DISP_E_TYPEMISMATCH.
// Threads: plain data; an object inside keeps its own thread rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Types.h"
#include "platform/com/api.h"
#include "platform/db/Types.h"
#include "platform/db/Value.h"

namespace com {

class Dispatch;
class Variant;

// A one- or several-dimension array: per dimension a count and a lower
// bound; elements in the platform's order (the first index varies fastest).
class COM_API SafeArray {
public:
    struct Bound {
        std::uint32_t count = 0;
        std::int32_t lower = 0;
    };
    SafeArray(VarType element, std::vector<Bound> bounds);
    SafeArray(const SafeArray&);
    SafeArray& operator=(const SafeArray&);
    ~SafeArray();

    VarType elementType() const { return element_; }
    const std::vector<Bound>& bounds() const { return bounds_; }
    std::size_t size() const;  // elements in all
    // An element by its flat index (0 .. size-1); DISP_E_BADINDEX beyond.
    HResult get(std::size_t index, Variant& out) const;
    HResult put(std::size_t index, const Variant& value);  // converted to the element type
    // The elements of a VT_R8 array in place (null for other types).
    double* reals() { return element_ == VT_R8 ? reals_.data() : nullptr; }
    const double* reals() const { return element_ == VT_R8 ? reals_.data() : nullptr; }

private:
    VarType element_;
    std::vector<Bound> bounds_;
    std::vector<double> reals_;                // VT_R8
    std::vector<std::unique_ptr<Variant>> items_;  // every other type
};

class COM_API Variant {
public:
    Variant() = default;
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    Variant(int v) : vt_(VT_I4), i_(v) {}
    Variant(long v) : vt_(VT_I4), i_(v) {}
    Variant(long long v) : vt_(VT_I8), i_(v) {}
    Variant(double v) : vt_(VT_R8), d_(v) {}
    Variant(bool v) : vt_(VT_BOOL), i_(v ? -1 : 0) {}
    Variant(std::u16string text) : vt_(VT_BSTR), s_(std::move(text)) {}
    Variant(const char16_t* text) : vt_(VT_BSTR), s_(text ? text : u"") {}
    explicit Variant(Dispatch* object);  // one reference taken (null: an empty object)
    explicit Variant(SafeArray array);

    // Windows-1252 text as VT_BSTR.
    static Variant text(std::string_view cp1252);
    static Variant null();
    static Variant error(HResult code);
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    static Variant date(double dayNumber);
    static Variant currency(long long tenThousandths);
    static Variant typed(VarType vt, long long whole);  // VT_I1 ... VT_UINT, VT_BOOL
    static Variant real4(float v);
    static Variant byRef(Variant* target);  // VT_BYREF | VT_VARIANT

    std::uint16_t vt() const { return vt_; }
    bool isEmpty() const { return vt_ == VT_EMPTY; }
    bool isNull() const { return vt_ == VT_NULL; }
    bool isMissing() const { return vt_ == VT_ERROR && i_ == DISP_E_PARAMNOTFOUND; }
    // The variant a reference points to (itself when it is none).
    const Variant& deref() const;
    Variant& deref();

    long long whole() const { return i_; }    // integer types, VT_BOOL, VT_CY, VT_ERROR
    double real() const { return d_; }        // VT_R4, VT_R8, VT_DATE
    const std::u16string& str() const { return s_; }  // VT_BSTR
    std::string narrow() const;                // VT_BSTR as Windows-1252
    Dispatch* object() const { return obj_; }  // VT_DISPATCH
    SafeArray* array() const { return arr_.get(); }  // VT_ARRAY | t

    void clear();

private:
    std::uint16_t vt_ = VT_EMPTY;
    long long i_ = 0;
    double d_ = 0;
    std::u16string s_;
    Dispatch* obj_ = nullptr;
    std::unique_ptr<SafeArray> arr_;
    Variant* ref_ = nullptr;
};

// The value converted to type to (a scalar type, VT_BSTR, VT_DISPATCH ...);
// S_OK, or DISP_E_OVERFLOW, DISP_E_TYPEMISMATCH (out then empty).
COM_API HResult changeType(const Variant& in, VarType to, Variant& out);

// Shortcuts that convert (the status as above).
COM_API HResult toInt32(const Variant& v, std::int32_t& out);
COM_API HResult toDouble(const Variant& v, double& out);
COM_API HResult toBool(const Variant& v, bool& out);
COM_API HResult toText(const Variant& v, std::string& cp1252);
COM_API HResult toWide(const Variant& v, std::u16string& out);

// Between variants and the database layer's values: a field's value as the
// variant of its type, and a variant as a value to store.
COM_API Variant fromValue(const db::Value& value, db::DataType type);
COM_API db::Value toValue(const Variant& v);

}  // namespace com
