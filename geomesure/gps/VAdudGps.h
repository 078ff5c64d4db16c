// VAdudGps: the GPS receiver on a serial port: its settings (settings
// "MAT_TOPO"), the port found among m_ComDebut..m_ComFin, the reading and
// weighted averaging of "$GPGGA" sentences (weight 1/HDOP, 0.1 for an HDOP
// of 0; a fix of quality 0 is not averaged), the averaged WGS84 position
// moved to the chantier's projection, the continuous recording of the
// track, and the listeners called after a manual reading.
//   The host reads the members: their order and widths are fixed;
//   m_Qualite (the last fix's quality) comes after them.
//   Angles of m_Geo: radians; m_Point: metres in the projection, plus
//   m_Offset.
//   Threads: one receiver per process (m_pFirstVAdudGps); its dialog and the
//   continuous reading run on a thread of their own. One lock (Verrou)
//   guards the receiver and its port: Init, read, reading's steps and the
//   port calls hold it; Init stops a continuous reading before it deletes
//   the receiver (called from inside the reading itself, it only stops it
//   and answers 0).
//   Failure: read answers -1 when no valid "$GPGGA" came (the results
//   are then those of before); port faults print their French line.
#pragma once

#include <cstdint>
#include <mutex>

#include "fundal/geometry/CPoint3d.h"
#include "geomesure/api.h"

class CtesProj;
class Ellipsoide;
namespace sys {
struct SerialPort;
}

class GEOMESURE_API VAdudGps {
public:
    using Listener = int (*)(VAdudGps*);

    VAdudGps();
    ~VAdudGps();
    VAdudGps(const VAdudGps&) = delete;
    VAdudGps& operator=(const VAdudGps&) = delete;

    // 1 a configured receiver was made and its port looked for; 2 (flags
    // bit 1) a receiver with the defaults, no port; 0 none.
    static int Init(int flags);
    int ReadInitFile();
    int OpenCom(int port);
    int Open();
    int CloseCom();
    // Reads for at most time ms, stopping after maxFixes fixes (0: no
    // limit): m_NbMesures.
    int read(int time, int maxFixes);
    // The continuous reading until m_bStop (or Escape): 0 when the
    // recording file cannot be opened, else 1.
    int reading(int);
    static int AddInfos(const char* text, int flags);
    static int AddCall(Listener f);
    static int RemoveCall(Listener f);
    int CallAll();
    static int ShowParam();
    static char* local_time();
    // The lock of the receiver and its port.
    static std::recursive_mutex& Verrou();

    char m_Nom[100];
    std::int32_t m_ComDebut;
    std::int32_t m_ComFin;
    std::int32_t m_ComOuvert;
    std::int32_t m_TempsCourt;
    std::int32_t m_TempsLong;
    std::int32_t m_Bip[3];
    sys::SerialPort* m_hCom;
    char m_Buffer[1000];
    std::int32_t m_NbMesures;
    std::int32_t m_NbSat;
    CPoint3d m_Geo;
    double m_Rereriion;
    char m_Heure[20];
    CPoint3d m_Point;
    CPoint3d m_Offset;
    std::int32_t m_FinLecture;
    CtesProj* m_pProjection;
    std::int32_t m_bEcritFichier;
    char m_Fichier[1000];
    unsigned char m_bStop;
    unsigned char m_ModeLecture;
    std::int32_t m_Qualite;  // fix quality of the last averaged GGA

    static VAdudGps* m_pFirstVAdudGps;
    static Ellipsoide* m_pEllipsoideFrom;
    static Listener m_PtrFuncToCall[32];

    // Relative time of the last fix (seconds from the first of the process).
    static double TempsRelatif();
    // Forgets the origin of the fix times (tests).
    static void OublieOrigine();
    // Whether a continuous reading runs.
    static bool EnLecture();

private:
    void projette(bool detail);
};
