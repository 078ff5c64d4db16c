// CDialTopoGps: the GPS configuration and test dialog "CONFIGURATION GPS":
// the receiver's settings (name, ports, beep, measuring times, recording
// file), connecting, short and long readings, the continuous reading, and
// the log (at most 5000 characters: the oldest go first).
//   One at a time (m_pFirstCDialTopoGps while it is open); ShowParam runs
//   it on a thread of its own.
//   Threads: the thread that runs it.
#pragma once

#include "geomesure/api.h"
#include "widgal/widgets/uitypes.h"

enum : int {
    IDC_GPS_CONNECT = 3, IDC_GPS_COURT = 4, IDC_GPS_LONG = 5, IDC_GPS_CONTINU = 6,
    IDC_GPS_BIP1 = 1035, IDC_GPS_BIP2 = 1036, IDC_GPS_BIP3 = 1037, IDC_GPS_NOM = 1038, IDC_GPS_PORT = 1039,
    IDC_GPS_TCOURT = 1040, IDC_GPS_TLONG = 1041, IDC_GPS_FICHIER = 1042, IDC_GPS_SAUVE = 1034,
    IDC_GPS_SYSTEME = 1055, IDC_GPS_LOG = 1056, IDC_GPS_LOAD = 1057, IDC_GPS_EFFACE = 1058,
    IDC_GPS_DETAIL = 1059, IDC_GPS_ECRIRE = 1060, IDC_GPS_PARCOURIR = 1129,
};

ui::DialogTemplate topoGpsTemplate();

class GEOMESURE_API CDialTopoGps : public ui::Dialog {
public:
    CDialTopoGps();
    ~CDialTopoGps() override;

    // The port text shown: "NONE", "%d" or "%d-%d".
    static CString TextePorts(int debut, int fin);
    // Appends to the log (emptied first when vider): its length.
    int AjouteLog(const char* text, bool vider);
    int ReadGps(int time);
    void OnSauve();
    void OnConnect();
    void OnParcourir();

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    bool onCommand(int id, unsigned code, HWND control) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialTopoGps"; }

    static CDialTopoGps* m_pFirstCDialTopoGps;

private:
    void listeNoms();
    HWND m_DernierSurvol = 0;
};
