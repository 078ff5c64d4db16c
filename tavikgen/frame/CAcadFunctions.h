// CAcadFunctions: what the library's dialogs ask of the CAD plug-in. The
// plug-in derives its implementation and makes one object; the library
// reaches it through vfVar.pAcadFunctions (fundal/state/fVar.h) and skips
// its CAD action when that is null (outside the CAD host, or once the
// object is gone).
//   Registration: a constructor (the copy constructor too) stores the new
//   object in vfVar.pAcadFunctions when the field is empty; the destructor
//   clears the field when it holds the object being destroyed. So the
//   first object made stays registered until destroyed, and an object made
//   while another is registered never becomes registered later.
//   Slots: the fifteen operations are the first fifteen entries of the
//   table of virtual operations, in the order below (the destructor comes
//   after them). The library's own bodies do nothing and return 0.
//   Points (3 doubles: x, y, z) cross the interface in the office's
//   default projection (CtesProj::g_pProjDefGesulme); GAcadZoomC names its
//   own ("$GEO": the web-map plane). Results: non-zero when done.
// Threads: called on the thread that runs the library's dialogs (the CAD
// host's main thread); registration is not locked.
#pragma once

#include "tavikgen/api.h"
#include "widgal/mfc/afxtypes.h"

class TAVIKGEN_API CAcadFunctions {
public:
    CAcadFunctions();
    CAcadFunctions(const CAcadFunctions& other);
    CAcadFunctions& operator=(const CAcadFunctions& other);

    // 0: a point picked, rubber-banding from base when given.
    virtual int GAcadGetPoint(double* base, const char* prompt, double* point);
    // 1: a circle: centre (the given one, else picked) and radius.
    virtual int GAcadGetCircle(double* centre, const char* prompt, double* centreOut, double& radius);
    // 2: a window; a first corner with x = 0 is asked for and written back.
    virtual int GAcadGetCorner(double* first, const char* prompt, double* opposite);
    // 3: the selected entities, one describing text each.
    virtual int GAcadObj(const char* prompt, CStringArray& result);
    // 4: centres the view on point (in projection, or "$GEO"); size not 0
    // sets the view's height. Callers ignore the result.
    virtual int GAcadZoomC(double* point, const char* projection, double size);
    // 5: a chantier box with three texts.
    virtual int GAcadDrawBox(double* lowerLeft, double* upperRight, const char* text1, const char* text2,
                             const char* text3);
    // 6: the outlines the texts describe; the number drawn.
    virtual int GAcadDrawObj(const char* text1, const char* text2, const char* text3, const char* text4,
                             long* unused);
    // 7: a centroid circle with three texts.
    virtual int GAcadDrawCentro(double* centre, double radius, const char* text1, const char* text2,
                                const char* text3);
    // 8: the macro for the plug-in's command sender (null: "^C^C"), later.
    virtual int GAcadSendMenuCommand(const char* command);
    // 9: a command run at once; its status.
    virtual int GAcadCmde(const char* command);
    // 10: a text on the CAD command line.
    virtual int GAcadPrint(const char* text);
    // 11-13: links of drawing entities to the office record named by key.
    virtual int GAcadLinkEntity(const char* key);
    virtual int GAcadUnLinkEntity();
    virtual int GAcadLinkInfo();
    // 14: the web-map image of the request inserted (flag 1: zoom first).
    virtual int GAcadInsertImage(const char* request, int flag);

    virtual ~CAcadFunctions();
};
