#include "platform/com/Variant.h"

#include <cmath>
#include <limits>

#include "platform/com/Dispatch.h"
#include "platform/sys/encoding.h"

namespace com {

// ------------------------------------------------------------ SafeArray

SafeArray::SafeArray(VarType element, std::vector<Bound> bounds) : element_(element), bounds_(std::move(bounds))
{
    const std::size_t n = size();
    if (element_ == VT_R8) {
        reals_.assign(n, 0.0);
    } else {
        items_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto v = std::make_unique<Variant>();
            if (element_ != VT_VARIANT) changeType(Variant(), element_, *v);
            items_.push_back(std::move(v));
        }
    }
}

SafeArray::SafeArray(const SafeArray& o) : element_(o.element_), bounds_(o.bounds_), reals_(o.reals_)
{
    items_.reserve(o.items_.size());
    for (const auto& v : o.items_) items_.push_back(std::make_unique<Variant>(*v));
}

SafeArray& SafeArray::operator=(const SafeArray& o)
{
    if (this != &o) {
        SafeArray copy(o);
        element_ = copy.element_;
        bounds_ = std::move(copy.bounds_);
        reals_ = std::move(copy.reals_);
        items_ = std::move(copy.items_);
    }
    return *this;
}

SafeArray::~SafeArray() = default;

std::size_t SafeArray::size() const
{
    if (bounds_.empty()) return 0;
    std::size_t n = 1;
    for (const Bound& b : bounds_) n *= b.count;
    return n;
}

HResult SafeArray::get(std::size_t index, Variant& out) const
{
    if (index >= size()) return DISP_E_BADINDEX;
    if (element_ == VT_R8) out = Variant(reals_[index]);
    else out = *items_[index];
    return S_OK;
}

HResult SafeArray::put(std::size_t index, const Variant& value)
{
    if (index >= size()) return DISP_E_BADINDEX;
    if (element_ == VT_VARIANT) {
        *items_[index] = value.deref();
        return S_OK;
    }
    Variant v;
    const HResult h = changeType(value, element_, v);
    if (failed(h)) return h;
    if (element_ == VT_R8) reals_[index] = v.real();
    else *items_[index] = std::move(v);
    return S_OK;
}

// -------------------------------------------------------------- Variant

Variant::Variant(Dispatch* object) : vt_(VT_DISPATCH), obj_(object)
{
    if (obj_) obj_->addRef();
}

Variant::Variant(SafeArray array)
    : vt_(static_cast<std::uint16_t>(VT_ARRAY | array.elementType())), arr_(std::make_unique<SafeArray>(std::move(array)))
{
}

Variant::Variant(const Variant& o)
    : vt_(o.vt_), i_(o.i_), d_(o.d_), s_(o.s_), obj_(o.obj_), arr_(o.arr_ ? std::make_unique<SafeArray>(*o.arr_) : nullptr),
      ref_(o.ref_)
{
    if (obj_) obj_->addRef();
}

Variant::Variant(Variant&& o) noexcept
    : vt_(o.vt_), i_(o.i_), d_(o.d_), s_(std::move(o.s_)), obj_(o.obj_), arr_(std::move(o.arr_)), ref_(o.ref_)
{
    o.obj_ = nullptr;
    o.vt_ = VT_EMPTY;
}

Variant& Variant::operator=(const Variant& o)
{
    if (this != &o) {
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept
{
    if (this != &o) {
        Dispatch* old = obj_;
        vt_ = o.vt_;
        i_ = o.i_;
        d_ = o.d_;
        s_ = std::move(o.s_);
        obj_ = o.obj_;
        arr_ = std::move(o.arr_);
        ref_ = o.ref_;
        o.obj_ = nullptr;
        o.vt_ = VT_EMPTY;
        if (old) old->release();
    }
    return *this;
}

Variant::~Variant()
{
    if (obj_) obj_->release();
}

void Variant::clear()
{
    *this = Variant();
}

Variant Variant::text(std::string_view cp1252)
{
    return Variant(sys::toUtf16(cp1252));
}

Variant Variant::null()
{
    Variant v;
    v.vt_ = VT_NULL;
    return v;
}

Variant Variant::error(HResult code)
{
    Variant v;
    v.vt_ = VT_ERROR;
    v.i_ = code;
    return v;
}

Variant Variant::date(double dayNumber)
{
    Variant v(dayNumber);
    v.vt_ = VT_DATE;
    return v;
}

Variant Variant::currency(long long tenThousandths)
{
    Variant v;
    v.vt_ = VT_CY;
    v.i_ = tenThousandths;
    return v;
}

Variant Variant::typed(VarType vt, long long whole)
{
    Variant v;
    v.vt_ = vt;
    v.i_ = vt == VT_BOOL ? (whole ? -1 : 0) : whole;
    return v;
}

Variant Variant::real4(float f)
{
    Variant v(static_cast<double>(f));
    v.vt_ = VT_R4;
    return v;
}

Variant Variant::byRef(Variant* target)
{
    Variant v;
    v.vt_ = VT_BYREF | VT_VARIANT;
    v.ref_ = target;
    return v;
}

const Variant& Variant::deref() const
{
    const Variant* v = this;
    while ((v->vt_ & VT_BYREF) && v->ref_) v = v->ref_;
    return *v;
}

Variant& Variant::deref()
{
    Variant* v = this;
    while ((v->vt_ & VT_BYREF) && v->ref_) v = v->ref_;
    return *v;
}

std::string Variant::narrow() const
{
    return sys::fromUtf16(s_);
}

// ---------------------------------------------------------- conversions

namespace {

bool isWhole(std::uint16_t vt)
{
    switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_BOOL: case VT_ERROR:
        return true;
    default:
        return false;
    }
}

// Range of a whole-number type.
bool range(std::uint16_t vt, long double& low, long double& high)
{
    switch (vt) {
    case VT_I1: low = -128; high = 127; return true;
    case VT_UI1: low = 0; high = 255; return true;
    case VT_I2: low = -32768; high = 32767; return true;
    case VT_UI2: low = 0; high = 65535; return true;
    case VT_I4: case VT_INT: low = -2147483648.0L; high = 2147483647.0L; return true;
    case VT_UI4: case VT_UINT: low = 0; high = 4294967295.0L; return true;
    case VT_I8: low = -9223372036854775808.0L; high = 9223372036854775807.0L; return true;
    case VT_UI8: low = 0; high = 18446744073709551615.0L; return true;
    default: return false;
    }
}

db::DataType dataType(std::uint16_t vt)
{
    switch (vt) {
    case VT_I2: return db::adSmallInt;
    case VT_I4: case VT_INT: return db::adInteger;
    case VT_R4: return db::adSingle;
    case VT_CY: return db::adCurrency;
    case VT_DATE: return db::adDate;
    case VT_BSTR: return db::adVarWChar;
    case VT_BOOL: return db::adBoolean;
    case VT_UI1: return db::adUnsignedTinyInt;
    case VT_I8: return db::adBigInt;
    default: return db::adDouble;
    }
}

// The number a scalar variant holds, or text read in the user's locale.
HResult number(const Variant& v, std::uint16_t to, double& out)
{
    const std::uint16_t vt = v.vt();
    if (isWhole(vt)) {
        out = static_cast<double>(v.whole());
        return S_OK;
    }
    if (vt == VT_CY) {
        out = static_cast<double>(v.whole()) / 10000.0;
        return S_OK;
    }
    if (vt == VT_R4 || vt == VT_R8 || vt == VT_DATE) {
        out = v.real();
        return S_OK;
    }
    if (vt == VT_EMPTY) {
        out = 0;
        return S_OK;
    }
    if (vt == VT_BSTR) {
        db::Value conv;
        if (!db::convertTo(db::Value(v.narrow()), to == VT_DATE ? db::adDate : to == VT_BOOL ? db::adBoolean : db::adDouble,
                           conv))
            return DISP_E_TYPEMISMATCH;
        return db::toDouble(conv, out) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace

HResult changeType(const Variant& source, VarType to, Variant& out)
{
    const Variant& in = source.deref();
    const std::uint16_t vt = in.vt();
    if (vt == to) {
        out = in;
        return S_OK;
    }
    if (to == VT_VARIANT) {
        out = in;
        return S_OK;
    }
    if (vt == VT_NULL) {
        if (to == VT_NULL) {
            out = Variant::null();
            return S_OK;
        }
        out.clear();
        return DISP_E_TYPEMISMATCH;
    }
    if ((vt & VT_ARRAY) || vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        // An object converts through its value (DISPID_VALUE).
        if (vt == VT_DISPATCH && in.object() && to != VT_DISPATCH) {
            Variant value;
            std::vector<Variant> none;
            if (succeeded(in.object()->invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, none, &value)) &&
                value.vt() != VT_DISPATCH)
                return changeType(value, to, out);
        }
        out.clear();
        return DISP_E_TYPEMISMATCH;
    }
    switch (to) {
    case VT_EMPTY:
        out.clear();
        return S_OK;
    case VT_NULL:
        out = Variant::null();
        return S_OK;
    case VT_BSTR: {
        if (vt == VT_EMPTY) {
            out = Variant(std::u16string());
            return S_OK;
        }
        if (vt == VT_ERROR) {
            out.clear();
            return DISP_E_TYPEMISMATCH;
        }
        std::string text;
        db::toText(toValue(in), dataType(vt), text);
        out = Variant::text(text);
        return S_OK;
    }
    case VT_R8:
    case VT_R4:
    case VT_DATE: {
        double d = 0;
        const HResult h = number(in, to, d);
        if (failed(h)) {
            out.clear();
            return h;
        }
        if (to == VT_R4) {
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
                out.clear();
                return DISP_E_OVERFLOW;
            }
            out = Variant::real4(static_cast<float>(d));
        } else {
            out = to == VT_DATE ? Variant::date(d) : Variant(d);
        }
        return S_OK;
    }
    case VT_CY: {
        double d = 0;
        const HResult h = number(in, to, d);
        if (failed(h)) {
            out.clear();
            return h;
        }
        const long double t = std::nearbyint(static_cast<long double>(d) * 10000.0L);
        if (!(t >= -9223372036854775808.0L && t < 9223372036854775808.0L)) {
            out.clear();
            return DISP_E_OVERFLOW;
        }
        out = Variant::currency(static_cast<long long>(t));
        return S_OK;
    }
    case VT_BOOL: {
        double d = 0;
        const HResult h = number(in, to, d);
        if (failed(h)) {
            out.clear();
            return h;
        }
        out = Variant(d != 0);
        return S_OK;
    }
    default:
        break;
    }
    long double low = 0, high = 0;
    if (!range(to, low, high)) {
        out.clear();
        return DISP_E_TYPEMISMATCH;
    }
    long double whole = 0;
    if (isWhole(vt) && vt != VT_ERROR) {
        whole = static_cast<long double>(in.whole());
    } else {
        double d = 0;
        const HResult h = number(in, to, d);
        if (failed(h)) {
            out.clear();
            return h;
        }
        if (!std::isfinite(d)) {
            out.clear();
            return DISP_E_OVERFLOW;
        }
        whole = std::nearbyint(static_cast<long double>(d));  // half to even, the default rounding
    }
    if (whole < low || whole > high) {
        out.clear();
        return DISP_E_OVERFLOW;
    }
    out = Variant::typed(to, static_cast<long long>(whole));
    return S_OK;
}

HResult toInt32(const Variant& v, std::int32_t& out)
{
    Variant c;
    const HResult h = changeType(v, VT_I4, c);
    out = succeeded(h) ? static_cast<std::int32_t>(c.whole()) : 0;
    return h;
}

HResult toDouble(const Variant& v, double& out)
{
    Variant c;
    const HResult h = changeType(v, VT_R8, c);
    out = succeeded(h) ? c.real() : 0;
    return h;
}

HResult toBool(const Variant& v, bool& out)
{
    Variant c;
    const HResult h = changeType(v, VT_BOOL, c);
    out = succeeded(h) && c.whole() != 0;
    return h;
}

HResult toWide(const Variant& v, std::u16string& out)
{
    Variant c;
    const HResult h = changeType(v, VT_BSTR, c);
    out = succeeded(h) ? c.str() : std::u16string();
    return h;
}

HResult toText(const Variant& v, std::string& out)
{
    std::u16string w;
    const HResult h = toWide(v, w);
    out = sys::fromUtf16(w);
    return h;
}

Variant fromValue(const db::Value& value, db::DataType type)
{
    switch (value.kind()) {
    case db::Value::Kind::Empty: return Variant();
    case db::Value::Kind::Null: return Variant::null();
    case db::Value::Kind::Text:
        return Variant::text(value.text());
    case db::Value::Kind::Binary: {
        SafeArray a(VT_UI1, {{static_cast<std::uint32_t>(value.text().size()), 0}});
        for (std::size_t i = 0; i < value.text().size(); ++i)
            a.put(i, Variant::typed(VT_UI1, static_cast<unsigned char>(value.text()[i])));
        return Variant(std::move(a));
    }
    case db::Value::Kind::Integer:
    case db::Value::Kind::Double: {
        const bool whole = value.kind() == db::Value::Kind::Integer;
        const double d = whole ? static_cast<double>(value.integer()) : value.real();
        switch (type) {
        case db::adBoolean: return Variant(d != 0);
        case db::adDate: return Variant::date(d);
        case db::adCurrency: return Variant::currency(static_cast<long long>(std::nearbyint(d * 10000.0)));
        case db::adSmallInt: return Variant::typed(VT_I2, static_cast<long long>(d));
        case db::adUnsignedTinyInt: return Variant::typed(VT_UI1, static_cast<long long>(d));
        case db::adSingle: return Variant::real4(static_cast<float>(d));
        case db::adDouble: return Variant(d);
        default:
            if (!whole) return Variant(d);
            if (value.integer() >= -2147483648LL && value.integer() <= 2147483647LL)
                return Variant(static_cast<int>(value.integer()));
            return Variant(value.integer());
        }
    }
    }
    return Variant();
}

db::Value toValue(const Variant& source)
{
    const Variant& v = source.deref();
    switch (v.vt()) {
    case VT_EMPTY: return db::Value();
    case VT_NULL: return db::Value::null();
    case VT_BSTR: return db::Value(v.narrow());
    case VT_R4: case VT_R8: case VT_DATE: return db::Value(v.real());
    case VT_CY: return db::Value(static_cast<double>(v.whole()) / 10000.0);
    case VT_ARRAY | VT_UI1: {
        std::string bytes;
        Variant e;
        for (std::size_t i = 0; i < v.array()->size(); ++i) {
            v.array()->get(i, e);
            bytes += static_cast<char>(e.whole());
        }
        return db::Value::binary(std::move(bytes));
    }
    default:
        if (isWhole(v.vt())) return db::Value(v.whole());
        return db::Value();
    }
}

}  // namespace com
