/*
 * Sorts and searches arrays of pointers and strings, and owns the copies that the string array
 * makes. Sort passes the entries through a CTri, with throughSortCall adapting the caller's
 * compare function to the engine's const signature. Both searches of CMyCStringArray rely on same
 * for the comparison and run from the last entry down.
 */
#include "widgal/widgets/CMyPtrArray.h"

#include <cstdlib>
#include <cstring>

#include "platform/sys/encoding.h"
#include "widgal/sort/CTri.h"

namespace {

struct SortCall {
    PtrCompare compare;
    void* context;
};

int throughSortCall(const void* record, const void* cle, const void* param)
{
    const auto* call = static_cast<const SortCall*>(param);
    return call->compare(const_cast<void*>(record), const_cast<void*>(cle), call->context);
}

}  // namespace

int CMyPtrArray::Sort(PtrCompare compare, void* context)
{
    if (!compare || m_Data.empty()) return -1;
    SortCall call{compare, context};
    CTri tri(throughSortCall);
    // The tree holds only the address of call, a local of Sort, so tri must not be used beyond
    // this function.
    tri.param = &call;
    for (void* p : m_Data) tri.Insert(p, 0, 1);
    int i = -1;
    // A null from Next ends the read-back, so entries must be non-null; i finishes as the last
    // index written.
    for (void* p = tri.Next(TRI_DEBUT); p; p = tri.Next(nullptr)) m_Data[static_cast<std::size_t>(++i)] = p;
    return i;
}

int CMyPtrArray::Find(void* p)
{
    for (int i = GetUpperBound(); i >= 0; --i)
        if (m_Data[static_cast<std::size_t>(i)] == p) return i;
    return -1;
}

CMyStringArray::~CMyStringArray()
{
    // The copies come from malloc in Add, hence free; with m_bNoDelete set they outlive the array.
    if (m_bNoDelete) return;
    for (void* p : m_Data) std::free(p);
}

const char* CMyStringArray::Add(const char* s)
{
    const std::size_t n = s ? std::strlen(s) : 0;
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, s, n);
    copy[n] = 0;
    CPtrArray::Add(copy);
    return copy;
}

int CMyStringArray::fCompare(void* a, void* b, void*)
{
    const int c = std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

namespace {

bool same(const std::string& entry, const char* s, int n, bool noCase)
{
    std::string_view a = entry, b = s;
    // substr stops at the end of the text: with n = 3, "ab" and "abc" still differ, while "abcd"
    // and "abcx" match.
    if (n > 0) {
        a = a.substr(0, static_cast<std::size_t>(n));
        b = b.substr(0, static_cast<std::size_t>(n));
    }
    return noCase ? sys::equalsNoCase(a, b) : a == b;
}

}  // namespace

int CMyCStringArray::Find(const char* s, int n) const
{
    if (!s) return -1;
    for (int i = static_cast<int>(size()) - 1; i >= 0; --i)
        if (same((*this)[static_cast<std::size_t>(i)], s, n, false)) return i;
    return -1;
}

int CMyCStringArray::FindNoCase(const char* s, int n) const
{
    if (!s) return -1;
    for (int i = static_cast<int>(size()) - 1; i >= 0; --i)
        if (same((*this)[static_cast<std::size_t>(i)], s, n, true)) return i;
    return -1;
}
