// CTavikTopo: the automation object "GeomesureDLL.TavikTopo" (class
// {9D3A5A29-D881-4224-8784-2C274C5EFB43}): the survey main window and a
// computation engine driven method by method, without the user interface
// unless a display method asks for it. Families: F files and chantier, T
// table lines and values, D display and parameters, C computations.
//   Table kinds: 0 the chantier, 1 the "Points" page, 2 the field book, 3
//   the theoretical points; another kind does nothing and answers its empty
//   result (-1 for indexes, 0 for counts, "" for texts).
//   Lines travel as text in the table's own format with ";" between fields;
//   a code is its two first characters (first x 256 + second).
//   The C methods bind the engine to the window's tables and the library's
//   parameters first and do not refresh the window (DUpdate does).
//   Threads: the thread that made it (apartment).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "geomesure/api.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "platform/com/Dispatch.h"

class CDialGeomesure;
class CLinesBuf;

inline constexpr const char* kClsidTavikTopo = "{9D3A5A29-D881-4224-8784-2C274C5EFB43}";
inline constexpr const char* kIidTavikTopo = "{7111092D-1AA7-4E2B-845E-7F301988A377}";
inline constexpr const char* kLibidGeomesure = "{C101CD87-D8CB-42DF-81E5-EF52F78F6067}";
inline constexpr const char* kAppIdGeomesure = "{2EADEEB0-4090-4518-8783-90FC16D9801A}";

class GEOMESURE_API CTavikTopo : public com::Object {
public:
    CTavikTopo();
    ~CTavikTopo() override;

    // The library's live automation objects.
    static std::atomic<long> s_Objets;

    CDialGeomesure* m_pDialGeomesure;
    CFunctCalculs m_FunctCalculs;
    std::int32_t m_Reserve = 0;

private:
    CLinesBuf* table(int kind) const;
    void lieMoteur();
};

// Registration of the library's server (the AppID keys, the class and its
// type library) and its removal: S_OK or the failing step's status.
GEOMESURE_API com::HResult EnregistreServeur(bool enregistrer);
