// Result buffers: the nodes of the entity-list interface and of LISP values.
//   Layout fixed for plug-ins: {next at 0, 16-bit type at 8, 24-byte value
//   at 16}; strings are 16-bit (char16_t) and owned by the node, binary
//   chunks are {16-bit length, buffer}.
//   restype is a result type (RTxxx) or, in entity lists, a DXF group code
//   whose value kind groupCodeType gives.
//   Memory: nodes come from newRb and strings and chunks from newBuffer;
//   relRb frees a whole chain with its strings and chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cad/api.h"

namespace cad {

// Result types.
enum : int16_t {
    RTNONE = 5000,
    RTREAL = 5001,
    RTPOINT = 5002,
    RTSHORT = 5003,
    RTANG = 5004,
    RTSTR = 5005,
    RTENAME = 5006,
    RTPICKS = 5007,
    RTORINT = 5008,
    RT3DPOINT = 5009,
    RTLONG = 5010,
    RTVOID = 5014,
    RTLB = 5016,
    RTLE = 5017,
    RTDOTE = 5018,
    RTNIL = 5019,
    RTDXF0 = 5020,
    RTT = 5021,
    RTRESBUF = 5023,
    RTBINARY = 5032,  // a binary chunk outside an entity list
    RTINT64 = 5031,
};

// Status codes of the entity-list and selection functions.
enum : int {
    RTNORM = 5100,
    RTERROR = -5001,
    RTCAN = -5002,
    RTREJ = -5003,
    RTFAIL = -5004,
    RTKWORD = -5005,
};

using AdsName = int64_t[2];

struct ResBuf {
    ResBuf* rbnext;
    int16_t restype;
    union Value {
        double rreal;
        double rpoint[3];
        int16_t rint;
        int32_t rlong;
        int64_t rlong64;
        char16_t* rstring;
        int64_t rlname[2];
        struct Binary {
            int16_t clen;
            char* buf;
        } rbinary;
    } resval;
};
static_assert(offsetof(ResBuf, rbnext) == 0);
static_assert(offsetof(ResBuf, restype) == 8);
static_assert(offsetof(ResBuf, resval) == 16);
static_assert(sizeof(ResBuf::Value) == 24);
static_assert(sizeof(ResBuf) == 40);
static_assert(offsetof(ResBuf::Value::Binary, buf) == 8);

// The platform's names for the same types.
using resbuf = ResBuf;
using ads_name = AdsName;

// Kinds of values a group code carries.
enum class ValueKind : uint8_t {
    None,
    String,   // text (also handles written as text: 5, 105, 1005)
    Real,     // one double
    Point,    // three doubles (x code, y = code + 10, z = code + 20 in files)
    Int16,
    Int32,
    Int64,
    Bool,     // 8-bit (290-299)
    Binary,   // chunk (310-319, 1004)
    ObjectId, // reference to an object (320-369, 390-399, 480-481)
    EntityName,  // -1, -2
};
CAD_API ValueKind groupCodeType(int code);
// Codes that hold a point in entity lists (their files split x, y, z).
CAD_API bool isPointCode(int code);

// Allocation. newRb gives a zeroed node of the type; relRb frees a chain:
// for string types the string, for binary codes the chunk.
CAD_API ResBuf* newRb(int16_t type);
CAD_API void relRb(ResBuf* chain);
CAD_API void* newBuffer(std::size_t bytes);
CAD_API void delBuffer(void* buffer);
// A node holding a copy of the text (UTF-16).
CAD_API ResBuf* newRbString(int16_t type, std::u16string_view text);
// rbnext-linked list builder helpers: buildList(RTSHORT, 1, RTSTR, u"a", 0)
// are given by makeList below, one node per call.
CAD_API ResBuf* rbReal(int16_t type, double v);
CAD_API ResBuf* rbPoint(int16_t type, double x, double y, double z);
CAD_API ResBuf* rbShort(int16_t type, int16_t v);
CAD_API ResBuf* rbLong(int16_t type, int32_t v);
CAD_API ResBuf* rbName(int16_t type, const AdsName name);
// Appends b at the end of the chain a (a may be null); returns the head.
CAD_API ResBuf* rbAppend(ResBuf* a, ResBuf* b);
// Copy of a chain (strings and chunks duplicated).
CAD_API ResBuf* rbCopy(const ResBuf* chain);
// Whether a node's value is a string, by its type or group code.
CAD_API bool rbIsString(int16_t type);

}  // namespace cad
