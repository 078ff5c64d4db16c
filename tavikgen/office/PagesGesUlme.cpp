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
    return 1;
}

int CPageGesUlme::ModifEnCoursOk()
{
    return 1;
}

int CPageGesUlme::Initialise()
{
    ++m_Initialisations;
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
