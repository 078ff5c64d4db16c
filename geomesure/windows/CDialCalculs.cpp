#include "geomesure/windows/CDialCalculs.h"

#include "geomesure/windows/Ressources.h"

CDialCalculs::CDialCalculs(CWnd* parent) : Dialog(geomesureTemplate(IDD_CALCULS), parent ? parent->hwnd() : 0) {}

int CDialCalculs::UpdateDialog(int)
{
    if (isWindow()) invalidate();
    return 0;
}
