// CLinePoint: one point of a points table (record kind 2): its name (at
// most 19 characters), two type letters (planimetric, altimetric: F fixed,
// C computed, A approximate, I unknown, R radiated, N not computed, ?
// undetermined, X free height), coordinates and their RMS, and free coded
// values.
//   Codes handled by the record: "No", "02", "05", "14" (the name), "_X",
//   "_Y", "_Z", "mX", "mY", "mZ" (metres; an empty text, or one that does
//   not read as a finite number, is the empty value _RVIDE). "10", "11",
//   "12" (the imposed X, Y, Z of a fixed point) are stored and also fill
//   the matching coordinate while it is empty.
//   Computed columns of GetValue: "KP" scale factor, "nP", "nZ" counts,
//   "eM", "TY"/"TP" ('F' shown 'f' when weighted), "Poid", "d-X", "d-Y",
//   "d-Z", "dXY", "dXYZ" (against the comparison coordinates), the
//   coordinates and RMS with the project's decimals. The geometric columns
//   ("G-…") are empty while the table has no geometric object.
//   Flags: 1 devalidated, 4 used by the last computation, 8 station of the
//   field book, 16 a fixed coordinate beyond tolerance (GetEcartFlag).
//   SetValue, while the owner table's window (a PageDePoints) is in
//   cell-edit mode: a rename to a name the table holds is refused with a
//   message box, else the record moves to its new place in the name order;
//   type letter 'F' sets the RMS to 0 and 'f' turns an RMS of 0 into the
//   empty value; a coordinate of a fixed point fills its reference value
//   ("10"-"12") when that is absent, empty or 0.
//   Threads: one thread; GetEcartFlag keeps one process-wide entry.
#pragma once

#include <cstdint>

#include "fundal/geometry/CPoint3d.h"
#include "geomesure/api.h"
#include "geomesure/tables/CLineBuf.h"

class CLinesPoints;

class GEOMESURE_API CLinePoint : public CLineBuf {
public:
    explicit CLinePoint(CLinesPoints* owner = nullptr, int size = 0);
    // Working copy for the computations: name, coordinates, RMS and the
    // problem-segment sums; comparison coordinates 0; the rest as new.
    explicit CLinePoint(CLinePoint* from);
    ~CLinePoint() override;

    int GetTypeLineBuf() override { return 2; }
    int UpdateFrom(CLineBuf* other) override;
    // Also the short form "nP12x100.5y200.25z10c33". 0 (record emptied)
    // when no name was read.
    int FromString(const char* text, char separator, int mode) override;
    // "No=" and the name, the coordinates and RMS "=%.4f", then the base
    // form (type in front). 0 without a name.
    int ToString(CString& out, char separator) override;
    using CLineBuf::FormatASCII;
    // The export definition's point format.
    int FormatASCII(CString& out, CDialExportTopo* exportDefinition) override;
    const char* GetValuePtr(int code) override;
    // 1, or 3 with flag 16; never 0 (an absent value is an empty text).
    int GetValue(int code, CString& value) override;
    const char* SetValue(int code, const char* value) override;
    const char* AddValue(int code, const char* value) override;

    // The record's own codes: the name or the text when handled, else null
    // ("10"-"12" answer null so that they are stored too).
    const char* UpdateKnownValue(int code, const char* value);
    // Fixed coordinates beyond 2.5 x their tolerance (bits 1 X, 2 Y, 4 Z);
    // sets flag 16 for them.
    int GetEcartFlag();
    // Reference coordinates of a fixed point into p (bits 1 planimetric
    // fixed, 2 altimetric fixed, 4 moved more than 1 m).
    int GetVerifyPtFixe(CPoint3d& p);
    // Index of the first valid station line ('S') of this name at or after
    // from in a field book; -1 when none.
    int IsStation(CLinesBuf* book, int from);
    // Lines of the field book (all) carrying this name.
    int nbMeasured(CLinesBuf* book);
    void SetNom(const char* name);

    char m_Nom[20] = {};
    CPoint3d m_Pt;            // X, Y, Z; _RVIDE when not set
    CPoint3d m_Emq;           // mX, mY, mZ; 0 held exactly
    CPoint3d m_PtComp;        // comparison coordinates
    std::int16_t m_Poids = 1; // weight class; -1 custom
    std::int16_t nG0 = 0, nAH = 0, nDist = 0, nDZ = 0;
    double eM = 0;
    void* m_pTraite = nullptr;  // work data of the computations
    CPoint3d m_Ellipse;       // direction, larger and smaller half-lengths
    std::uint8_t m_Marque = 0;
    std::uint64_t m_Dessin = 0;  // handed to the drawing callback
};
