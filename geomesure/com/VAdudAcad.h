// VAdudAcad: the drawing callbacks the host installs in g_pVAdudAcad. The
// library only calls them, and only when the pointer is set; it never sets
// it nor deletes the object. The defaults draw nothing and answer 0.
//   Kinds of DrawVisee: 1 a sight on a station, 2 a sight on a plain point.
//   ZoomC with a size of 0 only centres the view on the point.
//   Threads: the user-interface thread.
#pragma once

#include <string>

#include "geomesure/api.h"

class GEOMESURE_API VAdudAcad {
public:
    VAdudAcad() = default;
    VAdudAcad(const VAdudAcad&) {}
    VAdudAcad& operator=(const VAdudAcad&) { return *this; }
    virtual ~VAdudAcad() = default;

    virtual int ZoomC(double* centre, double size);
    virtual int DrawPt(double* position, std::string name, void* user, double textHeight);
    virtual int DrawVisee(double* from, double* to, int kind);
    virtual void InitSize(double size);
};

extern GEOMESURE_API VAdudAcad* g_pVAdudAcad;
