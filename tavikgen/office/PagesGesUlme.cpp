#include "tavikgen/office/PagesGesUlme.h"

#include "tavikgen/office/CDialGesUlme.h"

namespace {

using namespace ui;

DialogTemplate page(int id, const char* titre, std::vector<ControlSpec> controles)
{
    return dialogTemplate(id, titre, 260, 230, WS_CHILD | DS_CONTROL, std::move(controles));
}

ControlSpec bouton(int id, const char* texte, int x, int y)
{
    return pushButton(id, texte, x, y, 40, 14);
}

}  // namespace

CPageGesUlme::CPageGesUlme(int templateId, const char* title, std::vector<ui::ControlSpec> controls)
    : CDialog(page(templateId, title, std::move(controls)))
{
}

int CPageGesUlme::UpdateDialog(const char* affaire, int visible)
{
    m_AffaireVue = affaire ? affaire : "";
    m_Visible = visible;
    return 1;
}

int CPageGesUlme::UpdateDatabase()
{
    return m_Sauve;
}

int CPageGesUlme::ModifEnCoursOk()
{
    return m_Accepte;
}

int CPageGesUlme::Initialise()
{
    ++m_Initialisations;
    return 1;
}

CDialClients::CDialClients() : CPageGesUlme(IDD_PAGE_CLIENTS, "Clients", {label(-1, "Clients", 4, 6, 60, 9)}) {}

CDialCentros::CDialCentros()
    : CPageGesUlme(IDD_PAGE_CENTROS, "Centroides",
                   {bouton(1114, "Zoom", 4, 4), bouton(1117, "BZOOM", 48, 4), bouton(1123, "R_G", 4, 22),
                    bouton(1124, "C_G", 48, 22), bouton(1125, "G_G", 92, 22),
                    comboBox(1048, 136, 22, 100, 100, CBS_DROPDOWNLIST | WS_VSCROLL), bouton(1116, "R_A", 4, 40),
                    bouton(1002, "C_A", 48, 40), bouton(1126, "G_A", 92, 40), bouton(1118, "A1", 136, 40),
                    bouton(1119, "A2", 180, 40), bouton(1120, "A3", 224, 40)})
{
}

int CDialCentros::SetBox(double* coin1, double* coin2)
{
    if (!coin1 || !coin2) return 0;
    m_Box[0] = coin1[0], m_Box[1] = coin1[1], m_Box[2] = coin2[0], m_Box[3] = coin2[1];
    return 1;
}

int CDialCentros::DrawContours()
{
    ++m_Dessins;
    return 1;
}

int CDialCentros::StoreContour(const char* contour, int mode)
{
    m_Contour = contour ? contour : "";
    m_ModeContour = mode;
    return 1;
}

CGesUlmeRecherche::CGesUlmeRecherche(CDialGesUlme* owner)
    : CDialog(ui::dialogTemplate(IDD_RECHERCHE, "Recherche Affaires", 240, 120, kModalDialogStyle,
                             {label(-1, "Point :", 4, 6, 30, 9), editBox(IDC_RECH_PX, 36, 4, 60, 12, WS_BORDER),
                              editBox(IDC_RECH_PY, 100, 4, 60, 12, WS_BORDER), label(-1, "Cercle :", 4, 24, 30, 9),
                              editBox(IDC_RECH_CX, 36, 22, 60, 12, WS_BORDER),
                              editBox(IDC_RECH_CY, 100, 22, 60, 12, WS_BORDER),
                              editBox(IDC_RECH_RAYON, 164, 22, 40, 12, WS_BORDER), bouton(1117, "Acad", 4, 44),
                              bouton(1118, "Acad+", 48, 44), bouton(1132, "Carte", 92, 44),
                              bouton(1119, "Carte+", 136, 44), defPushButton(IDOK, "OK", 60, 100, 50, 14),
                              pushButton(IDCANCEL, "Annuler", 130, 100, 50, 14)})),
      m_pDialGesUlme(owner)
{
}

void CGesUlmeRecherche::onOK()
{
    endDialog(ui::IDOK);
    if (!isModal() && m_pDialGesUlme) m_pDialGesUlme->OnEndRecherche(1);
}

void CGesUlmeRecherche::onCancel()
{
    endDialog(ui::IDCANCEL);
    if (!isModal() && m_pDialGesUlme) m_pDialGesUlme->OnEndRecherche(0);
}
