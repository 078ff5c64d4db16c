// CLineCarnet: one line of a field book (record kind 3): a station (S), a
// sight (V), a named line (D), a point with coordinates (P), a comment (0)
// or a quality record (Q); a type beginning with "'" is a commented-out
// line. Its name (at most 19 characters) is the station's on a station
// line ("02"), the target's or point's on the others ("05"; "14" and "No"
// read as "05").
//   Content flags, set as values are stored: 1 "02", 2 "05"/"14"/"No", 4
//   "01" (these three cleared by an empty value), 8 "98"/"99", 16
//   "07"/"08"/"09", 32 "60"/"62", 64 "10"/"11"/"12", 128 "64". A line read
//   without a type takes one from them: S, V, D, P, 0, Q, else ?.
//   Angles are raw readings in grads; reductions belong to the station
//   object of the computations, which also gives the residual columns
//   ("KP" … "ob"): empty while the book has no residual station.
//   Threads: one thread.
#pragma once

#include <cstdint>

#include "geomesure/api.h"
#include "geomesure/tables/CLineBuf.h"

class CLinesCarnet;
class CDataStation;

class GEOMESURE_API CLineCarnet : public CLineBuf {
public:
    explicit CLineCarnet(CLinesCarnet* owner = nullptr, int size = 0);
    // Copy for the computations: name, type, owner, index and the
    // problem-segment sums; flags, content and values empty.
    explicit CLineCarnet(CLineCarnet* from);

    int GetTypeLineBuf() override { return 3; }
    int UpdateFrom(CLineBuf* other) override;
    int FromString(const char* text, char separator, int mode) override;
    int ToString(CString& out, char separator) override;
    using CLineBuf::FormatASCII;
    // Station lines with the export definition's station format, sights
    // with its sight format; others write nothing (0).
    int FormatASCII(CString& out, CDialExportTopo* exportDefinition) override;
    const char* GetValuePtr(int code) override;
    // 0 absent, 1 present, 3 on a line beyond tolerance, 5 a residual
    // beyond tolerance.
    int GetValue(int code, CString& value) override;
    const char* SetValue(int code, const char* value) override;
    const char* AddValue(int code, const char* value) override;

    virtual CDataStation* GetCurEcarts();
    // The station line above a sight; null for other lines.
    virtual CLineCarnet* GetStation();
    // A residual column of a sight (empty text without residuals).
    int ecart(int code, CString& value, int etat);

    const char* UpdateKnownValue(int code, const char* value);
    // A line of the book (devalidated ones included) is a station of this
    // name.
    bool IsStation();
    void SetNom(const char* name);
    // The type a line without one takes from its content.
    char TypeDerive() const;

    std::int32_t m_Contenu = 0;
    char m_Nom[20] = {};
};
