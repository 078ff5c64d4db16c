// CElement: the head of every element of a keyed table (CTbl.h). Derived
// elements put their key directly behind these fields, where the table's
// compare function reads it.
//   Elements are allocated zero-filled and freed by the class's own
//   operator delete; a table deletes them through the virtual destructor.
//   Copies copy the three fields only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "widgal/api.h"

// Element kinds are chosen by the tables' users; 1000 is the dynamic
// element (CEDynamique.h), 2 the style elements whose names carry a
// variant digit (CTbl::Find).
typedef std::int32_t TypeElement;

#pragma pack(push, 1)

class WIDGAL_API CElement {
public:
    // The index of an element that is in no table.
    static constexpr std::int32_t iNUL = static_cast<std::int32_t>(0x8000FFFDu);

    CElement() = default;
    CElement(const CElement&) = default;
    CElement& operator=(const CElement&) = default;
    virtual ~CElement();

    // Zero-filled; std::bad_alloc when no memory is left.
    static void* operator new(std::size_t taille);
    static void operator delete(void* p) noexcept;

    std::int32_t index = iNUL;  // the index in its table
    TypeElement typeElement = -2;  // -2 until a table stores it
    std::int16_t aux = -1;     // for the element's owner
};

#pragma pack(pop)

static_assert(sizeof(CElement) == 18);
