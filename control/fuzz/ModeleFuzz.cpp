// Fuzz target of the template parser and the field rules: the input is a
// template's text; every module it holds is filled from texts taken from
// the input itself, written by lines, styled and page-broken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "control/modele/CModele.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string texte(reinterpret_cast<const char*>(data), size);
    CModele m;
    m.Parse(texte, "C:\\fuzz.htm");
    m.Parse(texte.substr(texte.size() / 2), "C:\\fuzz2.htm");  // a second open over the first
    for (int i = 0; i < m.m_Variables.GetSize(); ++i) {
        const CVariable* v = m.m_Variables.GetAt(i);
        if (v->m_Type != CVariable::Module) continue;
        if (m.Module(v->m_Name) != 1) continue;
        const std::string& code = static_cast<CSubModule*>(v->m_Value.pointeur)->m_Code;
        for (int k = 0; k < 4; ++k) {
            const std::string morceau = code.substr(0, code.size() * static_cast<std::size_t>(k + 1) / 4);
            m.Using(morceau.c_str(), k & 1);
            m.UsingDiv(k == 2 ? "" : morceau.c_str());
            m.AddStyle(k & 1 ? "color:red" : "a:b;");
            m.WriteBuffer(k, k);
            m.PageBreak(k - 1);
        }
        m.UsingEnd();
        m.WriteBuffer(-1, 0);
    }
    return 0;
}
