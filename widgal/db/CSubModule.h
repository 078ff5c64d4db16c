// CSubModule: one module of a report template; the template engine fills
// it, this library only makes, copies and destroys it.
#pragma once

#include <cstdint>

#include "widgal/api.h"
#include "widgal/mfc/afxtypes.h"

class WIDGAL_API CSubModule {
public:
    CString m_Nom;       // module name
    CString m_Code;      // the template text the engine evaluates
    CString m_Format;    // the module's output text
    std::int32_t m_N1 = 0;
    CString m_Texte4;    // the engine's (HEAD keeps a copy of the format)
    std::int32_t m_N2 = 0;
};
