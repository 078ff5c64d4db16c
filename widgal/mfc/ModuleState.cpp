#include "widgal/mfc/ModuleState.h"

#include "widgal/widgets/Ressources.h"

namespace {

bool modeleWidgal(int id, ui::DialogTemplate& out)
{
    out = widgalTemplate(id);
    return !out.controls.empty() || out.cx > 0;
}

bool aucuneRessource(std::string_view, std::string_view, std::string&) { return false; }

const AFX_MODULE_STATE g_EtatWidgal{"Widgal", modeleWidgal, widgalString, aucuneRessource};

// Initial-exec: this library is loaded and unloaded with the plug-ins, and
// a dynamic TLS block left by an unloaded library trips the leak checker.
[[gnu::tls_model("initial-exec")]] thread_local const AFX_MODULE_STATE* t_Courant = nullptr;

}  // namespace

bool AFX_MODULE_STATE::FindTemplate(int id, ui::DialogTemplate& out) const
{
    return m_pfnTemplate && m_pfnTemplate(id, out);
}

std::string AFX_MODULE_STATE::LoadString(unsigned id) const
{
    const char* s = m_pfnString ? m_pfnString(id) : nullptr;
    return s ? s : "";
}

bool AFX_MODULE_STATE::FindRessource(std::string_view name, std::string_view type, std::string& bytes) const
{
    bytes.clear();
    return m_pfnRessource && m_pfnRessource(name, type, bytes);
}

const AFX_MODULE_STATE* AfxGetModuleState()
{
    return t_Courant ? t_Courant : &g_EtatWidgal;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetModuleState();
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(const AFX_MODULE_STATE* state) : m_pPrevious(t_Courant)
{
    if (state) t_Courant = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2()
{
    t_Courant = m_pPrevious;
}

const AFX_MODULE_STATE* WidgalModuleState()
{
    return &g_EtatWidgal;
}
