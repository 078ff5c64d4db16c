// Stand-ins of the fuzz targets for what the engine reaches beyond its own
// texts and the database layer: the text windows, message boxes, the
// thread, the browser window and the objects held by variables.
#include <string_view>

#include "control/modele/CModele.h"
#include "control/modele/Outils.h"
#include "fundal/console/console.h"
#include "platform/sys/bus.h"
#include "platform/sys/msgbox.h"

int mprintf(const char*, ...) { return 0; }
int mprint(const char*, int) { return 0; }

namespace sys {
int messageBox(Hwnd, std::string_view, std::string_view, unsigned) { return IDOK; }
int getCurrentThreadId() { return 1; }
}  // namespace sys

// No page is made: nothing to delete.
void SupprimePage::operator()(CMyDhtml*) const {}
void SupprimeNavigateur::operator()(web::BrowserWindow*) const {}

// No object is given to a variable here; the kind alone is reset.
void liberObjet(CVariable& v)
{
    if (v.m_Type != kVarObjet) return;
    v.m_Type = CVariable::Vide;
    v.m_Value.pointeur = nullptr;
}
