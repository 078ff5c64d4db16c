// Drawing affairs and centroids: the least bodies until the drawing code
// lands (each draws nothing).
#include "tavikgen/office/CDialGesUlme.h"

int CDialGesUlme::DrawCentro(MyRecordsetPtr&, int)
{
    return 0;
}

int CDialGesUlme::DrawCht(MyRecordsetPtr&, int, int, long*)
{
    return 0;
}

int CDialGesUlme::DrawAffaires(int, int, double*)
{
    return 0;
}

int CDialGesUlme::FilterMinMaxObj(CString&, long* box, int)
{
    return box ? 0 : 1;
}

void CDialGesUlme::OnDrawSelectAffairesToAcad()
{
}

void CDialGesUlme::OnDrawAffairesInScrAcad()
{
}
