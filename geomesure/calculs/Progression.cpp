#include "geomesure/calculs/Progression.h"

#include "platform/sys/bus.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

ui::ProgressBar* g_pProgressCalculs = nullptr;

namespace progression {

void plage(int haut)
{
    if (!g_pProgressCalculs || !g_pProgressCalculs->isWindow()) return;
    g_pProgressCalculs->setRange(0, haut);
    g_pProgressCalculs->setPos(0);
}

void position(int pos)
{
    if (g_pProgressCalculs && g_pProgressCalculs->isWindow()) g_pProgressCalculs->setPos(pos);
}

void avance()
{
    if (g_pProgressCalculs && g_pProgressCalculs->isWindow()) g_pProgressCalculs->offsetPos(1);
}

void pompe()
{
    if (!g_pProgressCalculs) return;
    sys::Msg msg;
    if (!sys::peekMessage(msg)) return;
    if (msg.message == sys::WM_QUIT) {  // left for the loop that owns it
        sys::postQuitMessage(static_cast<int>(msg.wParam));
        return;
    }
    ui::translateMessage(msg);
    sys::dispatchMessage(msg);
}

}  // namespace progression
