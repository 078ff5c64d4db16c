#include <atomic>
#include <cmath>

#include "platform/sys/encoding.h"
#include "platform/web/Internal.h"

namespace web::detail {

std::string u8(std::string_view cp1252)
{
    return sys::toUtf8(cp1252);
}

std::string cp(const std::string& utf8)
{
    return sys::fromUtf8(utf8);
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::atomic<std::uint64_t> g_nextNumber{0x1000};  // numbers handed to pages, never reused

json members(com::Dispatch* object)
{
    json list = json::array();
    for (const com::MemberInfo& m : object->members())
        list.push_back(json::array({sys::toUtf8(sys::fromUtf16(m.name)), m.kinds, m.params, m.optional}));
    return list;
}

}  // namespace

std::string base64Decode(std::string_view text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const char* p = std::char_traits<char>::find(kAlphabet, 64, c);
        if (!p) continue;
        buffer = (buffer << 6) | static_cast<unsigned>(p - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

json toJson(PageState& page, const com::Variant& source)
{
    const com::Variant& v = source.deref();
    switch (v.vt()) {
    case com::VT_EMPTY: return json{{"$u", 1}};
    case com::VT_NULL: return nullptr;
    case com::VT_BOOL: return v.whole() != 0;
    case com::VT_BSTR: return sys::toUtf8(v.narrow());
    case com::VT_R4: case com::VT_R8: return v.real();
    case com::VT_DATE: return json{{"$d", v.real()}};
    case com::VT_CY: return static_cast<double>(v.whole()) / 10000.0;
    case com::VT_ERROR: return json{{"$u", 1}};
    case com::VT_DISPATCH: {
        if (!v.object()) return nullptr;
        for (const auto& [n, o] : page.objects)
            if (o.get() == v.object()) return json{{"$o", n}, {"m", members(v.object())}};
        const std::uint64_t n = g_nextNumber++;
        page.objects[n] = com::Ptr<com::Dispatch>(v.object());
        return json{{"$o", n}, {"m", members(v.object())}};
    }
    default:
        break;
    }
    if (v.vt() & com::VT_ARRAY) {
        json a = json::array();
        com::Variant e;
        for (std::size_t i = 0; i < v.array()->size(); ++i) {
            v.array()->get(i, e);
            a.push_back(toJson(page, e));
        }
        return json{{"$a", a}};
    }
    return v.whole();  // the whole-number types
}

com::Variant fromJson(PageState& page, const json& j)
{
    switch (j.type()) {
    case json::value_t::null: return com::Variant::null();
    case json::value_t::boolean: return com::Variant(j.get<bool>());
    case json::value_t::string: return com::Variant::text(cp(j.get<std::string>()));
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
        const long long n = j.get<long long>();
        if (n >= -2147483648LL && n <= 2147483647LL) return com::Variant(static_cast<int>(n));
        return com::Variant(static_cast<double>(n));
    }
    case json::value_t::number_float: return com::Variant(j.get<double>());
    case json::value_t::array: {
        com::SafeArray a(com::VT_VARIANT, {{static_cast<std::uint32_t>(j.size()), 0}});
        for (std::size_t i = 0; i < j.size(); ++i) a.put(i, fromJson(page, j[i]));
        return com::Variant(std::move(a));
    }
    case json::value_t::object:
        if (j.contains("$u")) return com::Variant();
        if (j.contains("$d")) return com::Variant::date(j["$d"].get<double>());
        if (j.contains("$a")) return fromJson(page, j["$a"]);
        if (j.contains("$o")) {
            auto it = page.objects.find(j["$o"].get<std::uint64_t>());
            if (it == page.objects.end()) throw com::Error(com::hr(0xC0000005), "Violation d'accès : objet inconnu");
            return com::Variant(it->second.get());
        }
        break;
    default:
        break;
    }
    return com::Variant();
}

com::Variant fromRemote(const json& r)
{
    const std::string type = r.value("type", std::string());
    if (type == "undefined") return com::Variant();
    if (r.value("subtype", std::string()) == "null") return com::Variant::null();
    if (!r.contains("value")) {
        if (type == "number") {  // NaN, Infinity, -0 come as their text
            const std::string u = r.value("unserializableValue", std::string());
            if (u == "NaN") return com::Variant(std::nan(""));
            if (u == "Infinity") return com::Variant(HUGE_VAL);
            if (u == "-Infinity") return com::Variant(-HUGE_VAL);
            if (u == "-0") return com::Variant(-0.0);
        }
        return com::Variant();
    }
    thread_local PageState none;  // values of a script hold no object
    return fromJson(none, r["value"]);
}

}  // namespace web::detail
