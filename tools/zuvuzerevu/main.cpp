// zuvuzerevu: the translator of the suite's texts and its help builders
// (CzuvuzerevuDlg.h, Aide.h).
#include "tools/zuvuzerevu/CzuvuzerevuDlg.h"

int main()
{
    zuvuzerevu::CzuvuzerevuApp app;
    return app.InitInstance();
}
