#include "tavikgen/frame/CAcadFunctions.h"

#include "fundal/state/fVar.h"

namespace {

void inscrit(CAcadFunctions* objet)
{
    if (!vfVar.pAcadFunctions) vfVar.pAcadFunctions = objet;
}

}  // namespace

CAcadFunctions::CAcadFunctions() { inscrit(this); }

CAcadFunctions::CAcadFunctions(const CAcadFunctions&) { inscrit(this); }

CAcadFunctions& CAcadFunctions::operator=(const CAcadFunctions&) { return *this; }

CAcadFunctions::~CAcadFunctions()
{
    if (vfVar.pAcadFunctions == this) vfVar.pAcadFunctions = nullptr;
}

int CAcadFunctions::GAcadGetPoint(double*, const char*, double*) { return 0; }
int CAcadFunctions::GAcadGetCircle(double*, const char*, double*, double&) { return 0; }
int CAcadFunctions::GAcadGetCorner(double*, const char*, double*) { return 0; }
int CAcadFunctions::GAcadObj(const char*, CStringArray&) { return 0; }
int CAcadFunctions::GAcadZoomC(double*, const char*, double) { return 0; }
int CAcadFunctions::GAcadDrawBox(double*, double*, const char*, const char*, const char*) { return 0; }
int CAcadFunctions::GAcadDrawObj(const char*, const char*, const char*, const char*, long*) { return 0; }
int CAcadFunctions::GAcadDrawCentro(double*, double, const char*, const char*, const char*) { return 0; }
int CAcadFunctions::GAcadSendMenuCommand(const char*) { return 0; }
int CAcadFunctions::GAcadCmde(const char*) { return 0; }
int CAcadFunctions::GAcadPrint(const char*) { return 0; }
int CAcadFunctions::GAcadLinkEntity(const char*) { return 0; }
int CAcadFunctions::GAcadUnLinkEntity() { return 0; }
int CAcadFunctions::GAcadLinkInfo() { return 0; }
int CAcadFunctions::GAcadInsertImage(const char*, int) { return 0; }
