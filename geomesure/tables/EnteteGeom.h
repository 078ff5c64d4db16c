// EnteteGeom: what a geometry window gives to and takes from the header of
// its geometry table (".Geom"): the lines "PARAM_GEOM=" (kind, Helmert
// mode, scale mode), "RESULTAT=" (the object's unknowns) and "RES_EMQ="
// (its result values). The table reads and writes them only while such a
// window owns it (CLinesBuf::m_pEnteteGeom).
#pragma once

#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

class GEOMESURE_API EnteteGeom {
public:
    virtual ~EnteteGeom() = default;
    // The texts written after each key.
    virtual CString GetParamGeom() = 0;
    virtual CString GetResultat() = 0;
    virtual CString GetResEmq() = 0;
    // The texts read after each key: 1 used, 0 for an empty text. A kind of
    // 1 or more read by SetParamGeom gives the window its object.
    virtual int SetParamGeom(const char* text) = 0;
    virtual int SetResultat(const char* text) = 0;
    virtual int SetResEmq(const char* text) = 0;
};
