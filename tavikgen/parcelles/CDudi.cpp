/*
 * Drives one shared dialog on the cadastral web service and turns its answers for a parcel into
 * record lines. CreateCDudi creates or reuses the dialog and finds a start address that works.
 * GetParcelle then follows a fixed order with the page script: wait for the working frame, go to
 * the search form, start a search, wait for its state, fetch the table. DudiTextes cuts the
 * fetched tables into lines, which are appended to the caller's array. CloseDudi leaves the site
 * and destroys the window, while the object keeps its link index and error count for the next
 * opening.
 */
#include "tavikgen/parcelles/CDudi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/sys/window.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/office/Requetes.h"

// Set by CreateCDudi and cleared only by the destructor, so it stays set while the window is
// closed.
CDudi* CDudi::g_FirstDudi = nullptr;
int CDudi::s_Visible = 0;

namespace {

constexpr int kVkReturn = 13;

// A setting of the service; its length (0 when absent).
int reglage(const char* cle, CString& out)
{
    char buf[1024] = {0};
    const int n = DOS::Gets_ini("GESULME", "DUDI", "LR", cle, buf, sizeof buf);
    // Taking the smaller of the reported count and the text up to its terminator keeps the
    // returned length equal to that of out, which callers compare with their thresholds.
    out = n > 0 ? CString(buf, std::min<std::size_t>(static_cast<std::size_t>(n), std::strlen(buf))) : CString();
    return static_cast<int>(out.size());
}

// A value of the owners request: the normalised parts are digits and
// letters, anything else goes percent-encoded.
std::string valeurRequete(const std::string& v)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte such as 0xE9 must give the indexes 14 and 9 (%E9), where a
    // signed char would give a negative index into kHex.
    for (unsigned char c : v) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
            c == '.')
            out += static_cast<char>(c);
        else
            out += '%', out += kHex[c >> 4], out += kHex[c & 15];
    }
    return out;
}

}  // namespace

CDudi::CDudi(ui::Hwnd parent) : CMyDHtmlDialog(0, 0, parent)
{
    ui::DialogTemplate t;
    t.id = IDD_DUDI;
    t.title = "GeoPortail";
    t.cx = 400;
    t.cy = 300;
    t.style = ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME;
    setTemplate(std::move(t));
    setParentWindow(parent);
}

CDudi::~CDudi()
{
    if (hwnd()) destroy();
    // Without this reset, the next CreateCDudi would use the deleted object instead of making a
    // new one.
    if (g_FirstDudi == this) g_FirstDudi = nullptr;
}

bool CDudi::Ouverte() const
{
    return hwnd() && sys::isWindow(hwnd());
}

void CDudi::Oublie()
{
    // The window goes first, then the pointers and states that described its page. Start address
    // and link index are left alone; a caller wanting another address must clear m_UrlDepart
    // itself.
    if (hwnd()) destroy();
    m_Phase = 0;
    m_Etat = 0;
    m_pFenetre = nullptr;
    m_pDocument3 = nullptr;
}

CDudi* CDudi::CreateCDudi(ui::Hwnd parent, int flags)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    CString v;
    // A value of 10 characters or more is not taken as a show command and counts as 0.
    s_Visible = reglage("VISIBLE", v) < 10 ? std::atoi(v.c_str()) : 0;
    if (reglage("PrenomMinuscules", v) > 0) g_DudiPrenoms = std::atoi(v.c_str());
    // Without an opening flag the caller just gets the current dialog, which may be null or have
    // no window.
    if (!(flags & 0xB)) return g_FirstDudi;
    for (int essais = 0;;) {
        if (!g_FirstDudi) g_FirstDudi = new CDudi(parent);
        CDudi* d = g_FirstDudi;
        // An address that already served is kept, so the settings are read again only after it was
        // cleared below.
        if (d->m_UrlDepart.size() < 10) {
            char cle[16];
            std::snprintf(cle, sizeof cle, "SPDCLINK%02d", d->m_nLien);
            // The index moves on before the setting is judged, so an absent or short entry is not
            // read twice in a row; after 09 it returns to 00.
            d->m_nLien = (d->m_nLien + 1) % 10;
            if (reglage(cle, v) >= 10) {
                d->m_UrlDepart = v;
            } else {
                // Missing settings and failed openings share this counter, which bounds the loop
                // at 10 tries even when no address is set.
                if (++essais < 10) continue;
                break;
            }
        }
        // An open window is sent back to the start address rather than created a second time.
        if (d->Ouverte()) d->Navigate(d->m_UrlDepart);
        else d->Create(0, parent);
        if (d->Ouverte()) d->show(s_Visible);
        if (!(flags & 0x8)) break;
        const CString etat = d->WaitFor("TRAVAIL_ReadyState", "complete", 16000, nullptr, kVkReturn);
        const CString rech = d->InvokeStr("GoTo_rechgen", 1, nullptr).narrow();
        // Both tests are needed: a page can be completely loaded and still answer "NoForm", having
        // no search form to fill.
        if (etat == "complete" && rech != "NoForm") break;
        d->Oublie();
        // Emptying the address is what makes the next turn read the following SPDCLINK setting;
        // otherwise the same address would be tried again.
        d->m_UrlDepart.clear();
        if (++essais >= 10) break;
    }
    return g_FirstDudi;
}

void CDudi::CloseDudi()
{
    if (Ouverte()) {
        InvokeStr("QuitteDudi1", 1, nullptr);
        // Leaving the site can pass through several pages, so up to three waits of 2 s look for
        // the final one. The window is destroyed afterwards whether or not it came.
        for (int k = 0; k < 3; ++k) {
            WaitFor("TRAVAIL_ReadyState", "\x01", 2000, "*", kVkReturn);
            if (m_UrlCourante.find("som_quitter1.asp") != std::string::npos) break;
        }
    }
    Oublie();
}

int CDudi::SetBaseHtml(int)
{
    CString texte;
    TexteRessource(texte, "#243", "HTML", TavikgenModuleState());
    if (texte.empty()) return -1;
    return static_cast<int>(ExecScript(texte.c_str()));
}

bool CDudi::OnInitDialog()
{
    // The address is settled before the base class initialises the dialog. One given by
    // CreateCDudi has priority over the setting.
    if (m_UrlDepart.empty()) {
        CString v;
        if (reglage("SPDCLINK", v) > 5) m_UrlDepart = v;
    }
    const bool r = CMyDHtmlDialog::OnInitDialog();
    setText("Fenetre DUDI");
    return r;
}

void CDudi::OnNavigateComplete(const CString& url)
{
    CMyDHtmlDialog::OnNavigateComplete(url);
    InvokeStr("noMsg", 0, nullptr);
}

void CDudi::OnDocumentComplete(const CString& url)
{
    CMyDHtmlDialog::OnDocumentComplete(url);
}

void CDudi::Erreur(CStringArray& out, const CString& ligne)
{
    out.push_back(ligne);
    mprintf("\n%s", ligne.c_str());
    ++m_nErreurs;
    m_Erreurs += ligne + "\n";
}

int CDudi::GetParcelle(CStringArray& out, const char* insee, const char* section, const char* number, int flags)
{
    // Every request and message below uses these normalised parts, so "12" and "0012" ask for the
    // same parcel.
    const DudiIdent id = DudiNormalise(insee, section, number);
    auto complete = [&](const char* fonction, int ms, const char* partie, int vk) {
        return WaitFor(fonction, "complete", ms, partie, vk) == "complete";
    };
    auto erreur = [&](const char* quoi, const CString& reponse) {
        char tete[256];
        std::snprintf(tete, sizeof tete, "ERR:********* Problème Sur %s : Insee:%s Sect:%s%s No %s  >> ",
                      quoi, id.insee.c_str(), id.prefixe.c_str(), id.section.c_str(), id.numero.c_str());
        Erreur(out, tete + reponse);
    };
    if (!complete("TRAVAIL_ReadyState", 10000, nullptr, 0)) return 0;
    if (tavikgenTraceFlags())
        mprintf("\n******* PARCELLE : INSEE:%s  Sect:%s!%s  NoParc:%s", id.insee.c_str(), id.prefixe.c_str(),
                id.section.c_str(), id.numero.c_str());
    InvokeStr("GoTo_rechgen", 1, nullptr);
    if (!complete("TRAVAIL_ReadyState", 4000, nullptr, 0)) return 0;
    com::Variant args[4] = {com::Variant::text(id.insee), com::Variant::text(id.prefixe),
                            com::Variant::text(id.section), com::Variant::text(id.numero)};
    bool trouvee = false;
    int titulaires = 0;
    // Remembers where this parcel's lines begin: out may already hold other parcels, whose units
    // must not be asked for again.
    const std::size_t debut = out.size();
    if (flags & 0x1) {
        Invoke("RechParcelle", 1, 4, args);
        const CString etat = WaitFor("ParcelleReadyState", "complete", 12000, "*", 0);
        if (etat != "complete") {
            erreur("la Parcelle", etat);
        } else {
            const CString rangee = InvokeStr("GetParcelleRow", 1, nullptr).narrow();
            // An empty or cancelled answer ends the whole query with 0, without an error line;
            // owners and units are not tried.
            if (rangee.empty() || rangee == "annulee") return 0;
            const CString ligne = DudiLigneParcelle(id, rangee);
            mprintf("\n%s", ligne.c_str());
            out.push_back(ligne);
            trouvee = true;
        }
        if (flags & 0x2) {
            // The INSEE code is sent in two pieces: "01004" gives department "01" and commune
            // "004".
            const std::string base = "txtCcodep=" + valeurRequete(id.insee.substr(0, 2)) +
                                     "&txtCcocom=" + valeurRequete(id.insee.substr(2)) +
                                     "&txtCcoprf=" + valeurRequete(id.prefixe) +
                                     "&txtCcosec=" + valeurRequete(id.section) + "&txtDnupla=" + valeurRequete(id.numero);
            CString page = InvokeStr("GetPropPage", 1, base.c_str()).narrow();
            CStringArray lignes;
            if (!DudiLignesTitulaires(page, "PROP:", lignes)) {
                // When a message precedes the HTML, the error line keeps that message without its
                // last three characters and drops the page behind it.
                const std::size_t h = page.find("<HTML>");
                if (h != std::string::npos && h > 10) page.erase(h - 3);
                erreur("Propriétaires de la Parcelle", page);
            } else {
                for (const CString& l : lignes) {
                    mprintf("\n%s", l.c_str());
                    out.push_back(l);
                    ++titulaires;
                }
            }
        }
    }
    if (flags & 0x4) {
        InvokeStr("GoTo_rechgen", 1, nullptr);
        complete("TRAVAIL_ReadyState", 4000, nullptr, 0);
        Invoke("GoTo_RechLots", 1, 4, args);
        complete("TRAVAIL_ReadyState", 4000, nullptr, 0);
        Invoke("RechLots", 1, 4, args);
        // Unit lists get two minutes, ten times the wait for the parcel row.
        const CString etat = WaitFor("LotsReadyState", "complete", 120000, nullptr, kVkReturn);
        if (etat != "complete") {
            erreur("Les LOTS de la Parcelle", etat);
        } else {
            const CString table = InvokeStr("GetLotsRow", 1, nullptr).narrow();
            if (table.empty() || table == "annulee") return trouvee ? 1 : titulaires;
            CStringArray lignes;
            DudiLignesLots(table, lignes);
            for (const CString& l : lignes) {
                mprintf("\n%s", l.c_str());
                out.push_back(l);
            }
            if (flags & 0x8) {
                const std::string base = "txtCcodep=" + valeurRequete(id.insee.substr(0, 2)) +
                                         "&txtCcocom=" + valeurRequete(id.insee.substr(2)) +
                                         "&txtCcoprf=" + valeurRequete(id.prefixe) +
                                         "&txtCcosec=" + valeurRequete(id.section) +
                                         "&txtDnupla=" + valeurRequete(id.numero);
                // The loop adds owner lines to out, so its end is fixed beforehand and lines are
                // reached by index: an iterator would not survive the array growing.
                const std::size_t fin = out.size();
                for (std::size_t i = debut; i < fin; ++i) {
                    std::string cle;
                    int lot = 0, division = 0;
                    if (!DudiCleLot(out[i], cle, lot, division) || lot <= 0 || division <= 0) continue;
                    char suite[96];
                    // For the key 0012_001 this gives division 001 and lot 12: the division keeps
                    // its three digits, the lot loses its zeros.
                    std::snprintf(suite, sizeof suite, "&txtDnupdl=%03d&txtDnulot=%d&txtTypeTrait=20", division, lot);
                    const CString page = InvokeStr("GetPropPage", 1, (base + suite).c_str()).narrow();
                    CStringArray proprietaires;
                    if (!DudiLignesTitulaires(page, "PROL:" + cle, proprietaires)) {
                        erreur("Propriétaires de LOTS de la Parcelle", page);
                        // A failed owners page costs one error line and the loop goes on with the
                        // next unit.
                        continue;
                    }
                    for (const CString& l : proprietaires) {
                        mprintf("\n%s", l.c_str());
                        out.push_back(l);
                        ++titulaires;
                    }
                }
            }
        }
    }
    return trouvee ? 1 : titulaires;
}
