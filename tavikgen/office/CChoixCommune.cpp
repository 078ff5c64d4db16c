#include "tavikgen/office/CChoixCommune.h"

#include "platform/sys/msgbox.h"

int ChoixCommune(CString&, CString*, CString*, CDialGesUlme*)
{
    return sys::IDCANCEL;
}
