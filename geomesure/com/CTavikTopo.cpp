#include "geomesure/com/CTavikTopo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "geomesure/ajustements/FenetreGeom.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudParamsDlg.h"
#include "platform/sys/registry.h"
#include "platform/sys/window.h"
#include "platform/ui/Window.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

std::atomic<long> CTavikTopo::s_Objets{0};

namespace {

using com::Variant;
using Call = com::Object::Call;

int code(const std::string& c)
{
    const unsigned char a = c.empty() ? 0 : static_cast<unsigned char>(c[0]);
    const unsigned char b = c.size() < 2 ? 0 : static_cast<unsigned char>(c[1]);
    return a * 256 + b;
}

}  // namespace

CLinesBuf* CTavikTopo::table(int kind) const
{
    CDialGeomesure& w = *m_pDialGeomesure;
    switch (kind) {
    case 1: return w.m_DialPoints.m_pLinesPoints;
    case 2: return w.m_DialCarnet.m_pLinesCarnet;
    case 3: return w.m_DialPointsTh.m_pLinesPoints;
    default: return nullptr;
    }
}

void CTavikTopo::lieMoteur()
{
    m_FunctCalculs.pPoints = m_pDialGeomesure->m_DialPoints.m_pLinesPoints;
    m_FunctCalculs.pCarnet = m_pDialGeomesure->m_DialCarnet.m_pLinesCarnet;
    m_FunctCalculs.pParams = &g_VAdudParams;
}

CTavikTopo::CTavikTopo() : Object(u"TavikTopo Class", kIidTavikTopo), m_pDialGeomesure(new CDialGeomesure(nullptr))
{
    ++s_Objets;
    CDialGeomesure& w = *m_pDialGeomesure;
    auto points = [&w](int kind) -> CDialPoints* {
        return kind == 1 ? &w.m_DialPoints : kind == 3 ? &w.m_DialPointsTh : nullptr;
    };

    method(u"FOpenCht", 1, 2, 0, [&w](Call& c) -> Variant {
        const std::string chemin = c.text(0);
        if (!chemin.empty()) chtdef.Set(chemin.c_str(), 1);
        w.OpenChtFiles(c.int32(1));
        return Variant::text(chtdef.m_NomCht);
    });
    method(u"FGetName", 2, 1, 0, [&w](Call& c) -> Variant {
        switch (c.int32(0)) {
        case 0: return Variant::text(chtdef.m_NomCht);
        case 1: return Variant::text(w.m_DialPoints.m_FilePath);
        case 2: return Variant::text(w.m_DialCarnet.m_FilePath);
        case 3: return Variant::text(w.m_DialPointsTh.m_FilePath);
        default: return Variant::text("");
        }
    });
    method(u"FSetName", 3, 2, 0, [this, &w, points](Call& c) -> Variant {
        const int kind = c.int32(0);
        const std::string chemin = c.text(1);
        if (kind == 1 || kind == 3) {
            CDialPoints& p = *points(kind);
            if (!chemin.empty()) {
                if (p.SavePoints(nullptr, 3) < 0 && kind == 1) {
                    falseStatus();
                    return Variant();
                }
                p.m_FilePath = chemin;
            } else {
                p.OnAddOpenPoints(3);
            }
        } else if (kind == 2) {
            if (!chemin.empty()) {
                if (w.m_DialCarnet.SaveCarnet(nullptr, 3) < 0) {
                    falseStatus();
                    return Variant();
                }
                w.m_DialCarnet.m_FilePath = chemin;
            }
            w.m_DialCarnet.OnAddOpenCarnet(0);
        }
        return Variant();
    });
    method(u"FOpen", 4, 3, 0, [&w, points](Call& c) -> Variant {
        const int kind = c.int32(0), mode = c.int32(2);
        const std::string chemin = c.text(1);
        if (kind == 2) {
            CDialCarnet& k = w.m_DialCarnet;
            if (!chemin.empty()) {
                k.SaveCarnet(nullptr, 3);
                k.m_FilePath = chemin;
            }
            if (mode >= 0 && mode <= 2) k.OnAddOpenCarnet(mode == 0 ? 3 : mode == 1 ? 0 : 1);
            return Variant::text(k.m_FilePath);
        }
        CDialPoints* p = points(kind);
        if (!p) return Variant::text("");
        if (!chemin.empty()) {
            p->SavePoints(nullptr, 3);
            p->m_FilePath = chemin;
        }
        if (mode == 1) {
            if (p->isWindow()) p->updateData(true);
            if (p->SavePoints(nullptr, 3) < 0) return Variant::text(p->m_FilePath);
            const CString depart = !p->m_FilePath.empty() ? p->m_FilePath : CDialTable::NomChantier(".Points", true);
            CMyFileDialog d(1, "Points", depart.c_str(), OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY,
                            "Points/Table|*.Points;*.TableP|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|WORKABOUT "
                            "(.T)|*.T|LEICA (.GSI)|*.GSI|tout (*.*)|*.*||",
                            nullptr);
            d.m_ofn.lpstrTitle = CString("Fichier Points") + (kind == 3 ? " Théoriques" : "") + " à Ouvrir (.Points)";
            if (d.DoModal() == ui::IDOK) {
                p->m_FilePath.clear();
                if (p->OpenPoints(d.GetPathName().c_str(), 0) > 0 && p->m_pDialGeomesure) {
                    p->m_pDialGeomesure->SaveChtData();
                    p->m_pDialGeomesure->UpdateDialog(13);
                }
            }
        } else if (mode == 0 || mode == 2) {
            p->OnAddOpenPoints(mode == 0 ? 3 : 1);
        }
        return Variant::text(p->m_FilePath);
    });
    method(u"FSaveAs", 5, 2, 0, [&w, points](Call& c) -> Variant {
        const int kind = c.int32(0);
        const std::string chemin = c.text(1);
        const char* path = chemin.empty() ? nullptr : chemin.c_str();
        switch (kind) {
        case 0:
            w.m_DialCarnet.SaveCarnet(nullptr, 1);
            w.m_DialPoints.SavePoints(nullptr, 1);
            w.m_DialPointsTh.SavePoints(nullptr, 1);
            return Variant::text(chtdef.m_NomCht);
        case 1:
        case 3:
            points(kind)->SavePoints(path, 0);
            return Variant::text(points(kind)->m_FilePath);
        case 2:
            w.m_DialCarnet.SaveCarnet(path, 0);
            return Variant::text(w.m_DialCarnet.m_FilePath);
        default: return Variant::text("");
        }
    });
    method(u"DShow", 6, 1, 0, [&w](Call& c) -> Variant {
        const int montre = c.int32(0);
        if (montre == -1) {
            if (w.isWindow()) w.destroy();
            return Variant(static_cast<int>(w.doModal()));  // the modal result
        }
        if (montre != 0 && !w.isWindow()) w.createModeless(0, false);
        if (!w.isWindow()) return Variant(0);
        const bool avant = w.isVisible();
        w.show(montre);
        if (montre != 0) sys::setForegroundWindow(w.hwnd());
        return Variant(avant ? 1 : 0);
    });
    method(u"TGetSize", 7, 1, 0, [this](Call& c) -> Variant {
        CLinesBuf* t = table(c.int32(0));
        return Variant(t ? t->GetSize() : 0);
    });
    method(u"TReadLine", 8, 2, 0, [this](Call& c) -> Variant {
        CLinesBuf* t = table(c.int32(0));
        CLineBuf* r = t ? (*t)[c.int32(1)] : nullptr;
        CString s;
        if (r) r->ToString(s, ';');
        return Variant::text(s);
    });
    auto insere = [this](int kind, int index, const std::string& texte) -> int {
        CLinesBuf* t = table(kind);
        if (!t || index < 0 || index > t->GetSize() || texte.size() < 4) return -1;
        CLineBuf* r = t->NewLineBuf(0);
        if (!r) return -1;
        if (r->FromString(texte.c_str(), ';', 0) <= 0) {
            delete r;
            return -1;
        }
        t->InsertAt(index, r, 1 | 2);
        return r->m_Index;
    };
    method(u"TWriteLine", 9, 3, 0, [this, insere](Call& c) -> Variant {
        const int kind = c.int32(0), index = c.int32(1);
        const std::string texte = c.text(2);
        CLinesBuf* t = table(kind);
        if (!t) return Variant(0);
        if (CLineBuf* r = (*t)[index]) {
            if (texte.empty()) {
                t->Remove(r, 1 | 2);
                return Variant(0);
            }
            r->FromString(texte.c_str(), ';', 0);
            return Variant(static_cast<int>(texte.size()));
        }
        if (index == t->GetSize()) return Variant(insere(kind, index, texte) >= 0 ? static_cast<int>(texte.size()) : 0);
        return Variant(0);
    });
    method(u"TInsertLine", 10, 3, 0, [insere](Call& c) -> Variant {
        return Variant(insere(c.int32(0), c.int32(1), c.text(2)));
    });
    method(u"TGetValue", 11, 3, 0, [this](Call& c) -> Variant {
        CLinesBuf* t = table(c.int32(0));
        CLineBuf* r = t ? (*t)[c.int32(1)] : nullptr;
        CString v;
        if (r) r->GetValue(code(c.text(2)), v);
        return Variant::text(v);
    });
    method(u"TSetValue", 12, 4, 0, [this, &w](Call& c) -> Variant {
        CLinesBuf* t = table(c.int32(0));
        CLineBuf* r = t ? (*t)[c.int32(1)] : nullptr;
        if (!r) return Variant(0);
        const std::string v = c.text(3);
        const char* stocke = r->SetValue(code(c.text(2)), v.c_str());
        if (!stocke) return Variant(0);
        if (w.isWindow()) w.invalidate();
        return Variant(static_cast<int>(std::strlen(stocke)));
    });
    method(u"TFindName", 13, 3, 0, [this](Call& c) -> Variant {
        const int kind = c.int32(0);
        const std::string nom = c.text(1);
        if (kind == 1) {
            auto* t = static_cast<CLinesPoints*>(table(1));
            CLinePoint* p = t->Find(nom.c_str());
            if (!p) return Variant(-1);
            for (int i = 0; i < t->GetSize(); ++i)
                if (t->At(static_cast<unsigned>(i)) == p) return Variant(i);
            return Variant(-1);
        }
        if (kind == 2) {
            auto* t = static_cast<CLinesCarnet*>(table(2));
            for (int i = std::max(0, c.int32(2)); i < t->GetSize(); ++i)
                if (auto* l = static_cast<CLineCarnet*>((*t)[i]); l && nom == l->m_Nom) return Variant(i);
        }
        return Variant(-1);
    });
    method(u"DUpdate", 14, 1, 0, [&w](Call& c) -> Variant {
        w.UpdateDialog(c.int32(0));
        return Variant();
    });
    method(u"DParams", 15, 1, 0, [&w](Call& c) -> Variant {
        if (c.int32(0) != 0) {
            VAdudParamsDlg d(w.isWindow() ? &w : nullptr);
            d.doModal();
        }
        CString s;
        g_VAdudParams.ToStringSepar(s);
        return Variant::text(s);
    });
    method(u"DSetParams", 16, 1, 0, [](Call& c) -> Variant {
        g_VAdudParams.FromStringSepar(c.text(0));
        CString s;
        g_VAdudParams.ToStringSepar(s);
        return Variant::text(s);
    });
    method(u"CPrepareCalculs", 17, 0, 0, [this](Call&) -> Variant {
        lieMoteur();
        return Variant(m_FunctCalculs.C_PrepareCalculs(-1));
    });
    method(u"CG0", 18, 1, 0, [this](Call& c) -> Variant {
        lieMoteur();
        return Variant(m_FunctCalculs.C_G0(c.text(0).c_str(), 0));
    });
    method(u"CUpdateEcarts", 19, 1, 0, [this](Call& c) -> Variant {
        lieMoteur();
        return Variant(m_FunctCalculs.C_UpdateEcarts(c.text(0).c_str()));
    });
    method(u"CRayonnes", 20, 0, 0, [this](Call&) -> Variant {
        lieMoteur();
        return Variant(m_FunctCalculs.C_Rayonnes());
    });
    method(u"CUpdateComptage", 21, 0, 0, [this](Call&) -> Variant {
        lieMoteur();
        return Variant(m_FunctCalculs.C_UpdateComptage());
    });
    method(u"CFindBestPoint", 22, 1, 0, [this](Call& c) -> Variant {
        lieMoteur();
        CLinePoint* p = m_FunctCalculs.C_FindBestPoint(c.int32(0) ? 1 : 0);
        return Variant::text(p ? p->m_Nom : "");
    });
    method(u"CPointApproche", 23, 2, 0, [this](Call& c) -> Variant {
        lieMoteur();
        CLinePoint* p = m_FunctCalculs.pPoints->Find(c.text(0).c_str());
        if (!p) return Variant(0);
        const int opt = c.int32(1);
        return Variant(m_FunctCalculs.C_PointApproche(p, opt ? opt : 3));
    });
    auto moindresCarres = [this](Call& c, bool z) -> Variant {
        lieMoteur();
        CLinePoint* p = m_FunctCalculs.pPoints->Find(c.text(0).c_str());
        if (!p) return Variant(0);
        CDataStation st(m_FunctCalculs.pPoints);
        return Variant(z ? m_FunctCalculs.C_MCarreZPoint(st, p) : m_FunctCalculs.C_MCarreXYPoint(st, p));
    };
    method(u"CMCarreXYPoint", 24, 1, 0, [moindresCarres](Call& c) { return moindresCarres(c, false); });
    method(u"CMCarreZPoint", 25, 1, 0, [moindresCarres](Call& c) { return moindresCarres(c, true); });
    method(u"CCalculApproches", 26, 1, 0, [this](Call& c) -> Variant {
        lieMoteur();
        return Variant(m_FunctCalculs.C_CalculApproches(c.int32(0) ? 512 : 513));
    });
    method(u"CCalculBlock", 27, 1, 0, [this](Call& c) -> Variant {
        lieMoteur();
        const int opt = c.int32(0);
        return Variant(m_FunctCalculs.C_CalculBlock(opt ? opt : 3, false));
    });
    method(u"DShowChild", 28, 1, 0, [&w](Call&) -> Variant {
        if (w.isWindow()) w.destroy();
        const sys::Hwnd parent = sys::getForegroundWindow();
        w.setParentWindow(parent);
        if (w.createModeless(parent, false)) {
            w.setStyle(w.style() & ~(ui::WS_CAPTION | ui::WS_SYSMENU));
            w.show(sys::SW_SHOWNORMAL);
        }
        return Variant(0);
    });
    method(u"DMove", 29, 4, 0, [&w](Call& c) -> Variant {
        if (w.isWindow()) {
            const int x = c.int32(0), y = c.int32(1);
            w.move({x, y, x + c.int32(2), y + c.int32(3)});
            w.invalidate();
        }
        return Variant();
    });
    method(u"TClear", 30, 1, 0, [this](Call& c) -> Variant {
        if (CLinesBuf* t = table(c.int32(0))) t->RemoveAll(1);
        return Variant();
    });
    // The least-squares plane of the valid points of the "Points" page, fitted
    // without a window; the fit's result (Coeff is not used).
    method(u"CPlanMC", 31, 1, 0, [&w](Call&) -> Variant {
        FenetreGeom f(nullptr);
        f.m_bFonctionGlobale = false;
        auto* set = new sObjetsGeom(nullptr);
        f.m_pObjets = set;
        if (!C_MCarreGeom(set, 1, w.m_DialPoints.m_pLinesPoints, nullptr, &f, 0x7F)) return Variant(0);
        return Variant(set->m_Resultat);
    });
}

CTavikTopo::~CTavikTopo()
{
    if (m_pDialGeomesure->isWindow()) m_pDialGeomesure->destroy();
    m_FunctCalculs.pPoints = nullptr;
    m_FunctCalculs.pCarnet = nullptr;
    delete m_pDialGeomesure;
    --s_Objets;
}
