#include "widgal/db/CVariable.h"

#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

bool texteDe(const CVariable* v, std::string_view& out)
{
    if (v->m_Type == CVariable::Texte) {
        out = *v->texte();
        return true;
    }
    if (v->m_Type == CVariable::TexteCourt) {
        out = v->m_Value.court;
        return true;
    }
    return false;
}

// The number a text starts with, by the C rules (0 when none).
double nombreDe(std::string_view text) { return fundal::atofC(std::string(text).c_str()); }

}  // namespace

CVariable::CVariable() = default;

CVariable::CVariable(double number)
{
    m_Type = Nombre;
    m_Value.nombre = number;
}

CVariable::CVariable(MyRecordsetPtr* recordset)
{
    m_Type = Recordset;
    m_Value.pointeur = recordset;
}

CVariable::CVariable(void* block)
{
    m_Type = Bloc;
    m_Value.pointeur = block;
}

CVariable::CVariable(const char* name, const char* text)
{
    SetName(name);
    m_Type = Texte;
    m_Value.pointeur = new CString(text ? text : "");
}

CVariable::CVariable(const char* name, Evaluateur routine)
{
    SetName(name);
    m_Type = Fonction;
    m_Value.fonction = routine;
}

CVariable::CVariable(const char* name) { SetName(name); }

CVariable::CVariable(const char* name, VType kind, void* pointer)
{
    SetName(name);
    m_Type = kind;
    m_Value.pointeur = pointer;
}

CVariable::CVariable(const CVariable& other) { copyFrom(other); }

CVariable& CVariable::operator=(const CVariable& other)
{
    if (this != &other) {
        Free();
        copyFrom(other);
    }
    return *this;
}

CVariable::~CVariable() { Free(); }

void CVariable::copyFrom(const CVariable& other)
{
    std::memcpy(m_Name, other.m_Name, sizeof m_Name);
    m_Type = other.m_Type;
    m_Value = other.m_Value;
    switch (other.m_Type) {
    case Module: m_Value.pointeur = new CSubModule(*static_cast<CSubModule*>(other.m_Value.pointeur)); break;
    case Texte: m_Value.pointeur = new CString(*other.texte()); break;
    case Recordset:
    case RecordsetExterne:
        m_Value.pointeur = new MyRecordsetPtr(*static_cast<MyRecordsetPtr*>(other.m_Value.pointeur));
        break;
    case Bloc:
        m_Type = Vide;
        m_Value.pointeur = nullptr;
        break;
    default: break;
    }
}

void CVariable::SetName(const char* name)
{
    std::memset(m_Name, 0, sizeof m_Name);
    if (name) std::strncpy(m_Name, name, sizeof m_Name - 1);
}

void CVariable::Free()
{
    try {
        switch (m_Type) {
        case Module: delete static_cast<CSubModule*>(m_Value.pointeur); break;
        case Texte: delete texte(); break;
        case Bloc: std::free(m_Value.pointeur); break;
        case Recordset: delete static_cast<MyRecordsetPtr*>(m_Value.pointeur); break;
        case RecordsetExterne: {
            auto* rs = static_cast<MyRecordsetPtr*>(m_Value.pointeur);
            if (rs) rs->m_pRecordset.reset();  // not ours to close
            delete rs;
            break;
        }
        default: break;
        }
    } catch (...) {
    }
    m_Type = Vide;
    m_Value.pointeur = nullptr;
}

const char* CVariable::lpctstr() const
{
    if (m_Type == Texte) return texte()->c_str();
    if (m_Type == TexteCourt) return m_Value.court;
    return nullptr;
}

int CVariable::ToCstring()
{
    switch (m_Type) {
    case Texte: return 1;
    case TexteCourt: {
        auto* t = new CString(m_Value.court);
        m_Type = Texte;
        m_Value.pointeur = t;
        return 1;
    }
    case Nombre: {
        auto* t = new CString(fundal::formatC("%g", m_Value.nombre));
        m_Type = Texte;
        m_Value.pointeur = t;
        return 1;
    }
    default:
        Free();
        m_Type = Texte;
        m_Value.pointeur = new CString();
        return 0;
    }
}

int CVariable::fSetValFrom(const CVariable* other)
{
    if (other == this) return other->m_Type == Nombre || other->m_Type == TexteCourt || other->m_Type == Texte;
    Free();
    if (!other) return 0;
    switch (other->m_Type) {
    case Nombre:
        m_Type = Nombre;
        m_Value.nombre = other->m_Value.nombre;
        return 1;
    case TexteCourt:
        m_Type = TexteCourt;
        std::memcpy(m_Value.court, other->m_Value.court, sizeof m_Value.court);
        return 1;
    case Texte:
        m_Type = Texte;
        m_Value.pointeur = new CString(*other->texte());
        return 1;
    default: return 0;
    }
}

int CVariable::fAjoute(const CVariable* other)
{
    if (!other) return 0;
    std::string_view t;
    switch (m_Type) {
    case Vide:
        if (other->m_Type == Nombre || other->m_Type == TexteCourt || other->m_Type == Texte) fSetValFrom(other);
        return 1;
    case Nombre:
        if (other->m_Type == Nombre) {
            m_Value.nombre += other->m_Value.nombre;
            return 1;
        }
        if (texteDe(other, t)) {
            if (t.empty() || std::strchr("+-0123456789.", t.front())) m_Value.nombre += nombreDe(t);
            return 1;
        }
        return 0;
    case TexteCourt:
        ToCstring();
        [[fallthrough]];
    case Texte: {
        if (texteDe(other, t)) {
            const std::string copie(t);  // the other may be this very variable
            *texte() += copie;
        } else if (other->m_Type == Nombre) {
            *texte() += fundal::formatC("%g", other->m_Value.nombre);
        }
        return 1;
    }
    default: return 0;
    }
}

int CVariable::arithmetique(const CVariable* other, char op)
{
    if (!other) return 0;
    double operande = 0;
    std::string_view t;
    if (other->m_Type == Nombre) operande = other->m_Value.nombre;
    else if (texteDe(other, t)) operande = nombreDe(t);
    else return 0;  // the receiver stays as it was
    if (m_Type == Vide) {
        m_Type = Nombre;
        m_Value.nombre = op == '-' ? 0.0 : 1.0;
    }
    if (m_Type != Nombre) return 0;
    switch (op) {
    case '-': m_Value.nombre -= operande; break;
    case '*': m_Value.nombre *= operande; break;
    default: m_Value.nombre /= operande; break;
    }
    return 1;
}

int CVariable::fSubstract(const CVariable* other) { return arithmetique(other, '-'); }
int CVariable::fMultiplie(const CVariable* other) { return arithmetique(other, '*'); }
int CVariable::fDivise(const CVariable* other) { return arithmetique(other, '/'); }

int CVariable::Compare(const CVariable* other) const
{
    if (!other) return -2;
    if (m_Type == Nombre && other->m_Type == Nombre) {
        if (m_Value.nombre > other->m_Value.nombre) return 1;
        if (other->m_Value.nombre > m_Value.nombre) return -1;
        return 0;
    }
    std::string_view a, b;
    if (texteDe(this, a) && texteDe(other, b)) {
        const int c = a.compare(b);  // unsigned bytes, as memcmp
        return c < 0 ? -1 : c > 0;
    }
    return -2;
}

CVariables::~CVariables()
{
    while (!m_Array.empty()) {
        delete m_Array.back();
        m_Array.pop_back();
    }
}

CVariable* CVariables::find(const char* name)
{
    const char* n = name ? name : "";
    size_t lo = 0, hi = m_Array.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = std::strcmp(m_Array[mid]->m_Name, n);  // unsigned bytes
        if (c == 0) {
            m_LastPos = static_cast<std::int32_t>(mid);
            return m_Array[mid];
        }
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    m_LastPos = static_cast<std::int32_t>(lo);
    return nullptr;
}

CVariable* CVariables::add(CVariable* variable)
{
    if (!variable) return nullptr;
    if (CVariable* old = find(variable->m_Name)) {
        if (old != variable) {
            delete old;
            m_Array[static_cast<size_t>(m_LastPos)] = variable;
        }
        return variable;
    }
    m_Array.insert(m_Array.begin() + m_LastPos, variable);
    return variable;
}

bool CVariables::del(const char* name)
{
    if (!find(name)) return false;
    delete m_Array[static_cast<size_t>(m_LastPos)];
    m_Array.erase(m_Array.begin() + m_LastPos);
    return true;
}

int CVariables::DelVarLoc()
{
    int n = 0;
    for (size_t i = m_Array.size(); i-- > 0;) {
        CVariable* v = m_Array[i];
        if (v->m_Name[0] == '$' || v->m_Type == CVariable::Fonction) continue;
        delete v;
        m_Array.erase(m_Array.begin() + static_cast<long>(i));
        ++n;
    }
    return n;
}

bool MyRecordsetPtr::GetValue(const char* name, CVariable& variable)
{
    try {
        if (!m_pRecordset) throw 0;
        const db::Field f = m_pRecordset->field(std::string_view(name ? name : ""));
        const db::Value& v = f.value();
        if (v.isNull() || v.isEmpty()) throw 0;
        if (f.type() == db::adDouble || f.type() == db::adDecimal) {
            double d = 0;
            if (!db::toDouble(v, d)) throw 0;
            variable.Free();
            variable.m_Type = CVariable::Nombre;
            variable.m_Value.nombre = d;
            return true;
        }
        std::string text;
        if (!db::toText(v, f.type(), text)) throw 0;
        variable.ToCstring();
        *variable.texte() = text;
        return true;
    } catch (...) {
        variable.Free();
        return false;
    }
}
