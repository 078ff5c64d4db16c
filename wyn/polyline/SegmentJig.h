// SegmentJig: the rubber-band input of the polyline edit session. It drags
// a temporary polyline of the edited polyline's class and answers a point,
// a keyword number, Enter or Escape.
//   Modes: 2 next point (the new segment and its neighbours smoothed
//   live), 4 mode Go (a rubber line from the current vertex), 5 mode Way
//   (the growing stretch, drawn as a 4-pixel band, flag 256, until a snap
//   of the edited polyline gives its exact end), 6 move of a segment or
//   stretch, 7 imposed shape (a number typed is a point: the centred
//   circle's radius), 8 contour altitude ("12" typed is the altitude,
//   status 12; "1,2" a point).
//   Statuses of acquiert: 0 point, 1 to 46 keyword, -1 Enter, -4 Escape,
//   -3 no moving vertex.
//   Key filter (while a jig in mode 2, 4 or 5 is dragged): Backspace
//   "_U\r" (each repeat), Delete "_FD\r", Home "_GH\r", End "_GE\r", Left
//   "_B\r", Right "_N\r", Down "_HA\r"; Shift tapped alone under 2000 ms
//   "_W\r", and a key within 2000 ms of a Shift press is sent after
//   "_W\r" (never in mode Way). Keys act once per press; after any other
//   key of the prompt nothing is sent. Times are the messages' own (ms).
//   Threads: the host's main thread; the key state is shared by all jigs.
#pragma once

#include <cstdint>
#include <string>

#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/Jig.h"
#include "platform/sys/bus.h"
#include "wyn/polyline/PolyLisp.h"

class CPolyArc3D;
struct CPolyVertex;
class spoly_edit;

class SegmentJig : public cad::Jig {
public:
    explicit SegmentJig(const CPolyArc3D* edite);
    ~SegmentJig() override;
    SegmentJig(const SegmentJig&) = delete;
    SegmentJig& operator=(const SegmentJig&) = delete;

    DragStatus sampler() override;
    bool update() override;
    cad::Entity* entity() const override;

    // The previous mode.
    int setMode(int mode, int = 0);
    int mode() const { return m_mode; }
    // "*" (or null) for the session keyword list.
    void setInvite(const char16_t* invite, const char16_t* motsCles);
    void prepareGoWay(int couleur, spoly_edit* s);
    int acquiert();

    CPolyArc3D* entite = nullptr;
    spoly_edit* session = nullptr;
    CPoint3d pointSnap;
    CPolyVertex* vertexSnap = nullptr;
    int64_t indexSnap = -1, indexSegment = -1, indexSegment2 = -1;
    int modeSnap = 0;
    int sensWay = 1;
    double gisDebut = -1000, gisFin = -1000;
    CPolyVertex* mobile = nullptr;
    CPoint3d base;
    int indexDebut = 0;
    CPoint3d acquis;
    int statut = 0;
    int m_mode = 2;
    std::u16string invite, motsCles;
    std::u16string texte;  // the raw text typed at the last prompt
    capteur_snap* capteur = nullptr;
    CPoint3d dernier;
    // Counts of update() calls that changed the entity (tests, bench).
    long mises = 0;

    // The key filter (registered while a jig lives).
    static bool filtre(sys::Msg* m);
    // The jig being dragged (null outside a drag).
    static SegmentJig* glisse;
    // Where the filter's texts go: the current document's input by default.
    static void (*envoi)(const std::u16string& texte);
    // The shared key state (tests read and reset it).
    static int autresTouches;
    static uint32_t tempsShift;
    static uint32_t appuis;  // a bit per handled key while it is down
    static int filtres;      // jigs that have the filter installed

private:
    CPoint3d repere(const cad::Point3& monde) const;
};
