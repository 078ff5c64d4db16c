/*
 * Builds, copies and frees chains of result-buffer nodes, and sorts DXF group codes by the kind of
 * value they carry. That sorting decides ownership: through rbIsString and isBinaryType it tells
 * relRb and rbCopy whether a node's union holds a pointer to a buffer, so both must keep using the
 * same tests. Nodes and buffers come from the C heap, and running out of memory throws
 * std::bad_alloc. The builders return one unlinked node each; rbAppend joins them, and the head is
 * then all relRb needs.
 */
#include "platform/cad/ResBuf.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace cad {

// The tests run in ascending order, and each upper bound relies on the lines above having taken
// the smaller codes: 62 fails the test for 59 and stops at the one for 79, giving Int16. Moving a
// line changes the ranges after it.
ValueKind groupCodeType(int code)
{
    if (code == -1 || code == -2) return ValueKind::EntityName;
    if (code == -3) return ValueKind::None;
    if (code == -4) return ValueKind::String;
    if (code == -5) return ValueKind::None;
    if (code < 0) return ValueKind::None;
    if (code <= 9) return ValueKind::String;
    if (code <= 18) return ValueKind::Point;
    if (code <= 59) return ValueKind::Real;
    if (code <= 79) return ValueKind::Int16;
    if (code <= 99) return ValueKind::Int32;
    if (code <= 109) return ValueKind::String;  // 100, 101, 102, 105
    if (code <= 112) return ValueKind::Point;
    if (code <= 149) return ValueKind::Real;
    if (code <= 159) return ValueKind::None;
    if (code <= 169) return ValueKind::Int64;
    if (code <= 179) return ValueKind::Int16;
    if (code <= 209) return ValueKind::None;
    // Must come before the next range, which would otherwise make 210 a Real.
    if (code == 210) return ValueKind::Point;
    if (code <= 239) return ValueKind::Real;
    if (code <= 269) return ValueKind::None;
    if (code <= 289) return ValueKind::Int16;
    if (code <= 299) return ValueKind::Bool;
    if (code <= 309) return ValueKind::String;
    if (code <= 319) return ValueKind::Binary;
    if (code <= 369) return ValueKind::ObjectId;
    if (code <= 389) return ValueKind::Int16;
    if (code <= 399) return ValueKind::ObjectId;
    if (code <= 409) return ValueKind::Int16;
    if (code <= 419) return ValueKind::String;
    if (code <= 429) return ValueKind::Int32;
    if (code <= 439) return ValueKind::String;
    if (code <= 459) return ValueKind::Int32;
    if (code <= 469) return ValueKind::Real;
    if (code <= 479) return ValueKind::String;
    if (code <= 481) return ValueKind::ObjectId;
    // From here on the codes are tested exactly or with both bounds, so 482 to 998 fall through to
    // None.
    if (code == 999) return ValueKind::String;
    if (code >= 1000 && code <= 1003) return ValueKind::String;
    if (code == 1004) return ValueKind::Binary;
    if (code == 1005) return ValueKind::String;
    if (code >= 1010 && code <= 1013) return ValueKind::Point;
    if (code >= 1014 && code <= 1059) return ValueKind::Real;
    if (code >= 1060 && code <= 1070) return ValueKind::Int16;
    if (code == 1071) return ValueKind::Int32;
    return ValueKind::None;
}

bool isPointCode(int code)
{
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
           (code >= 1010 && code <= 1013);
}

// RTSTR lies above the 5000 cut, so it is matched first; the other result types never reach the
// group code table.
bool rbIsString(int16_t type)
{
    if (type == RTSTR) return true;
    if (type >= 5000) return false;
    return groupCodeType(type) == ValueKind::String;
}

static bool isBinaryType(int16_t type)
{
    return type == RTBINARY || (type < 5000 && groupCodeType(type) == ValueKind::Binary);
}

ResBuf* newRb(int16_t type)
{
    auto* rb = static_cast<ResBuf*>(std::calloc(1, sizeof(ResBuf)));
    // calloc leaves rbnext and the pointers in the value null, so a node whose value was never set
    // can go straight to relRb.
    if (!rb) throw std::bad_alloc();
    rb->restype = type;
    return rb;
}

void relRb(ResBuf* chain)
{
    while (chain) {
        ResBuf* next = chain->rbnext;
        if (rbIsString(chain->restype)) {
            // A string kept inside the node itself is not a buffer of ours.
            auto* p = reinterpret_cast<char*>(chain->resval.rstring);
            auto* node = reinterpret_cast<char*>(chain);
            if (p && (p < node || p >= node + sizeof(ResBuf))) std::free(p);
        } else if (isBinaryType(chain->restype)) {
            auto* p = chain->resval.rbinary.buf;
            auto* node = reinterpret_cast<char*>(chain);
            if (p && (p < node || p >= node + sizeof(ResBuf))) std::free(p);
        }
        std::free(chain);
        chain = next;
    }
}

void* newBuffer(std::size_t bytes)
{
    // malloc(0) may return null, so at least one byte is asked for and null keeps meaning failure.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void delBuffer(void* buffer)
{
    std::free(buffer);
}

ResBuf* newRbString(int16_t type, std::u16string_view text)
{
    ResBuf* rb = newRb(type);
    auto* s = static_cast<char16_t*>(newBuffer((text.size() + 1) * sizeof(char16_t)));
    std::memcpy(s, text.data(), text.size() * sizeof(char16_t));
    s[text.size()] = 0;
    rb->resval.rstring = s;
    return rb;
}

ResBuf* rbReal(int16_t type, double v)
{
    ResBuf* rb = newRb(type);
    rb->resval.rreal = v;
    return rb;
}

ResBuf* rbPoint(int16_t type, double x, double y, double z)
{
    ResBuf* rb = newRb(type);
    rb->resval.rpoint[0] = x;
    rb->resval.rpoint[1] = y;
    rb->resval.rpoint[2] = z;
    return rb;
}

ResBuf* rbShort(int16_t type, int16_t v)
{
    ResBuf* rb = newRb(type);
    rb->resval.rint = v;
    return rb;
}

ResBuf* rbLong(int16_t type, int32_t v)
{
    ResBuf* rb = newRb(type);
    rb->resval.rlong = v;
    return rb;
}

ResBuf* rbName(int16_t type, const AdsName name)
{
    ResBuf* rb = newRb(type);
    rb->resval.rlname[0] = name[0];
    rb->resval.rlname[1] = name[1];
    return rb;
}

// Walks a to its last node, then hangs the whole chain b there. b must not already be part of a,
// or the chain would loop and relRb would not end correctly.
ResBuf* rbAppend(ResBuf* a, ResBuf* b)
{
    if (!a) return b;
    ResBuf* t = a;
    while (t->rbnext) t = t->rbnext;
    t->rbnext = b;
    return a;
}

ResBuf* rbCopy(const ResBuf* chain)
{
    ResBuf* head = nullptr;
    ResBuf* tail = nullptr;
    for (; chain; chain = chain->rbnext) {
        ResBuf* rb = newRb(chain->restype);
        // Copies numbers, points and names in one go; the pointers copied with them are replaced
        // below, since two nodes sharing a buffer would both free it.
        rb->resval = chain->resval;
        if (rbIsString(chain->restype)) {
            rb->resval.rstring = nullptr;
            if (chain->resval.rstring) {
                const std::u16string_view s(chain->resval.rstring);
                auto* p = static_cast<char16_t*>(newBuffer((s.size() + 1) * 2));
                std::memcpy(p, s.data(), (s.size() + 1) * 2);
                rb->resval.rstring = p;
            }
        } else if (isBinaryType(chain->restype)) {
            rb->resval.rbinary.buf = nullptr;
            // A chunk with a null buffer or a length of zero or less gets a null buffer, while
            // clen stays as copied.
            const int n = chain->resval.rbinary.clen;
            if (chain->resval.rbinary.buf && n > 0) {
                rb->resval.rbinary.buf = static_cast<char*>(newBuffer(n));
                std::memcpy(rb->resval.rbinary.buf, chain->resval.rbinary.buf, n);
            }
        }
        if (tail) tail->rbnext = rb; else head = rb;
        tail = rb;
    }
    return head;
}

}  // namespace cad
