// VAdudParams: the computation parameters of a survey project (projection,
// title, decimals, default RMS, stop factor, options, default RMS of the
// geometric fits) and the library's angle conventions and value formats.
// One instance, g_VAdudParams, lives as long as the library; the tables
// carry it in their "PARAM=" line and the project file stores it.
//   Angles: radians. A bearing of g grads (clockwise from north) is held as
//   a = pi/2 - g*pi/200 in [0, 2pi]; any other angle of g grads as
//   -g*pi/200. _RVIDE (angles.h) marks a missing value.
//   RMS and tolerances: metres, angles in grads.
//   Formats: the Format* members write into one text of the object (or
//   into *out), valid until the next call on the same object. Decimals are
//   taken as 0 to 9, the one digit the format pattern holds; an empty or
//   non-finite value gives an empty text.
//   Text forms: ToString/FromString (23 ";"-separated fields of "PARAM="
//   lines), ToStringSepar/FromStringSepar (keyed pairs of the automation
//   object). Numbers with the C rules; a field that does not read as a
//   finite number keeps its value, and a non-finite field is written as 0.
//   The editing dialog of these parameters belongs with the windows.
//   Threads: one thread (the user interface's).
#pragma once

#include <string>

#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

namespace ui {
class Window;
}
using CWnd = ui::Window;  // the widget library's window

// Default RMS of one kind of geometric fit: the kind's type number (-1
// when the entry is empty) and three RMS in metres.
struct EmqGeom {
    double type = -1.0;
    double emq[3] = {0, 0, 0};
};

class GEOMESURE_API VAdudParams {
public:
    explicit VAdudParams(CWnd* parent = nullptr);
    virtual ~VAdudParams();
    VAdudParams(const VAdudParams&) = default;
    VAdudParams& operator=(const VAdudParams&) = default;

    // --- Angles.
    // Bearing text in grads -> internal angle; _RVIDE for a null or empty
    // text.
    static double Gisement(const char* text);
    // Internal angle -> bearing in grads, in [0, 400].
    static double GisGrades(double a);
    // Angle text in grads -> radians (-g*pi/200, or g*pi/200 when reversed
    // is not 0); _RVIDE for a null or empty text.
    static double Angle(const char* text, int reversed);

    // --- Formats (see above).
    const char* FormatAngleElem(double a, int absolute);
    const char* FormatGisElem(double a);
    const char* FormatDist(double d, CString* out = nullptr);
    const char* FormatXYZ(double d, CString* out = nullptr);

    // Scale factor of the project's projection at point (x, y, z): 1.0 for a
    // null point, an empty x, the projection "_", an unknown projection or a
    // factor outside [0.997, 1.003]. An empty z counts as the mean Z.
    double GetKProjection(const double* point) const;
    // "dd/mm/yyyy hh:mm:ss\n", local time, in one text of the library.
    static const char* GetCurDate();
    // An empty title line becomes "TITLE=" + title; else an empty title
    // takes the line (without a leading "TITLE=").
    void UpdateTitle(CString& titleLine);

    void ToString(CString& out) const;
    void FromString(const char* text);
    void ToStringSepar(CString& out) const;
    void FromStringSepar(const CString& text);
    // Reads the default fit RMS from the settings "TOPO", [EMQ_GEOMETRIE]
    // (stores L then R): at most ten keys, each a type number whose value
    // holds three RMS. 1.
    int LoadEmqGeom();
    void SetDefaultValues();

    // --- Fields, in the order of the original layout.
    CString m_Texte;                 // text of the format operations
    char m_Format[6] = "%.5f";       // "%." digit "f"
    int m_NbHorsTolerance = 0;       // sights beyond tolerance of the last computation
    int m_NiveauSource = 0;          // 2 points, 3 field book, 10 confirmed
    CString m_Titre;
    CString m_Projection;
    int m_NbDecAngle = 5;
    int m_NbDecDist = 4;
    int m_NbDecXYZ = 4;
    int m_FacteurArret = 200;
    int m_TypeCalcul = 0;            // 0 "XYZ", 1 "Z uniquement", 2 "XY uniquement"
    double m_EmqXY = 0.005;
    double m_EmqZ = 0.005;
    double m_EmqAH = 0.002;          // grads
    double m_EmqAV = 0.002;          // grads
    double m_EmqDi = 0.005;
    double m_EmqDZ = 0.005;
    double m_EmqPointe = 0.002;
    double m_ZMoyen = 0.0;
    double m_TolXY = 0.005;
    double m_TolZ = 0.005;
    int m_DZparXYAV = 0;
    int m_DevaliderRepetees = 0;
    int m_SupprimerG0 = 1;
    int m_ConvertirControle = 1;
    CString m_NomMethodeCoord;
    CString m_NomMethodeTacheo;
    int m_iMethodeCoord = 0;
    int m_iMethodeTacheo = 0;
    unsigned char m_EmqCoordPerso = 0;
    unsigned char m_EmqTacheoPerso = 0;
    EmqGeom m_EmqGeom[10];

private:
    const char* formate(double v, int decimales, CString* out);
};

// The project's parameters, with their defaults from the library's load.
extern GEOMESURE_API VAdudParams g_VAdudParams;
// One grad in radians (pi/200), for the computations.
extern GEOMESURE_API const double g_UnGrade;
