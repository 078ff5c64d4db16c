// CDialRepere: the window "Repère" (template 161) in which the user lists
// constraints of a new reference frame on known objects: a point, a line
// or a plane, each with a role ("coincide avec l'origine", "parallèle à
// l'axe des X" ...) and its coefficients taken from a point of the owner's
// points table (source 1), from a line or plane of a ".Geom" file (source
// 2) or typed (source 3). Up to twenty constraints; "CALCUL" prints their
// listing on the console (the frame itself is not solved).
//   Empty coefficients hold _RVIDE.
//   Threads: the user-interface thread.
#pragma once

#include <cstdint>

#include "geomesure/api.h"
#include "widgal/widgets/uitypes.h"

class CDialGeomesure;

constexpr int IDD_REPERE = 161;
enum : int {
    IDC_REP_TYPE = 1082, IDC_REP_ROLE = 1083, IDC_REP_MATRICULE = 1137, IDC_REP_FICHIER = 1130,
    IDC_REP_COEFFS = 1131, IDC_REP_POINT = 1142, IDC_REP_NOMFICHIER = 1127, IDC_REP_PARCOURIR = 1128,
    IDC_REP_AJOUTER = 1129, IDC_REP_LISTE = 1136, IDC_REP_CALCUL = 1159, IDC_REP_AUTRE = 1055,
};
// The six coefficient edits, their name labels and their unit labels.
inline constexpr int kRepEdits[6] = {1132, 1133, 1134, 1135, 1138, 1139};
inline constexpr int kRepNoms[6] = {1143, 1144, 1145, 1146, 1147, 1148};
inline constexpr int kRepUnites[6] = {1151, 1152, 1153, 1158, 1154, 1155};

ui::DialogTemplate repereTemplate();

struct GEOMESURE_API sTypeContrainte {
    std::int32_t id = 0;
    CString nom;
    std::int32_t nbCoeffs = 0;
    CString coeffs[6];
    CString unites[6];
    CString roles[20];
};

struct GEOMESURE_API sContrainte {
    const sTypeContrainte* type = nullptr;  // null: free
    std::int32_t role = 0;
    double coeffs[6] = {};
};

class GEOMESURE_API CDialRepere : public ui::Dialog {
public:
    explicit CDialRepere(CDialGeomesure* owner = nullptr);
    ~CDialRepere() override;

    // A modeless window of its own (deleted when closed), shown.
    static CDialRepere* Ouvre(CDialGeomesure* owner);

    void InitContraintes();
    void MajType();
    void LitMatricule();
    void OnParcourir();
    // false when refused (an empty coefficient, or no free record).
    bool OnAjouter();
    int OnCalcul();
    void ListeContrainte(const sContrainte& c) const;
    // "X=1.000m Y=..." of the record's own kind.
    static CString TexteCoeffs(const sContrainte& c);
    // Reads a ".Geom" file's plane or line into the current kind and
    // coefficients: true when an object was read.
    bool LitGeom(const char* path);

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    bool onCommand(int id, unsigned code, HWND control) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialRepere"; }

    CDialGeomesure* m_pOwner;
    std::int32_t m_Source = 1;
    CString m_Fichier;
    const sTypeContrainte* m_pType = nullptr;
    std::int32_t m_Role = 0;
    double m_Coeffs[6];
    sContrainte m_Contraintes[20];
    sTypeContrainte m_Types[3];

protected:
    void onOK() override {}
    void onCancel() override;
    void postNcDestroy() override;

private:
    void place();
    bool m_bAutoDelete = false;
    bool m_bMaj = false;
    HWND m_DernierSurvol = 0;
};
