#include "widgal/db/MyRecordsetPtr.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>

#include "fundal/console/console.h"
#include "widgal/db/CVariable.h"
#include "widgal/db/interne.h"

using widgal::db_interne::pointeurInvalide;
using widgal::db_interne::resultText;

namespace widgal::db_interne {

CString& resultText()
{
    static CString text;
    return text;
}

_com_error pointeurInvalide()
{
    return _com_error(static_cast<int>(0x80004003), "Pointeur non valide");
}

}  // namespace widgal::db_interne

COleDateTime COleDateTime::GetCurrentTime()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return COleDateTime(db::toDayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec));
}

void MyError::SetError(const _com_error& e)
{
    m_Description = e.description();
    m_Code = static_cast<std::int32_t>(e.code());
}

namespace {

// The one guard of the wrapper: a platform error becomes the report line
// with the operation's label and its failure value.
template <class Corps>
int sousGarde(MyRecordsetPtr& self, const char* label, int echec, Corps&& corps) noexcept
{
    try {
        if (!self.m_pRecordset) throw pointeurInvalide();
        return corps(*self.m_pRecordset);
    } catch (const _com_error& e) {
        self.Erreur(e, label);
    } catch (const std::exception& e) {
        self.Erreur(_com_error(db::kErrFail, e.what()), label);
    }
    return echec;
}

// Reads are silent: false on any failure.
template <class Corps>
bool lecture(MyRecordsetPtr& self, Corps&& corps) noexcept
{
    try {
        if (!self.m_pRecordset) return false;
        return corps(*self.m_pRecordset);
    } catch (...) {
        return false;
    }
}

db::Field champ(db::Recordset& rs, const char* name)
{
    return rs.field(std::string_view(name ? name : ""));
}

bool egalAsciiSansCasse(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool texte(const db::Field& f, CString& out)
{
    if (!db::toText(f.value(), f.type(), out)) {
        out.clear();
        return false;
    }
    return true;
}

bool entier(const db::Field& f, int& out)
{
    long v = 0;
    const bool ok = db::toInt32(f.value(), v);
    out = ok ? static_cast<int>(v) : 0;
    return ok;
}

bool reel(const db::Field& f, double& out)
{
    const bool ok = db::toDouble(f.value(), out);
    if (!ok) out = 0;
    return ok;
}

// Writing a text: cut to a defined size above 8; an empty text refused,
// or a null one, stores Null.
bool ecrireTexte(MyRecordsetPtr& self, const std::function<db::Field(db::Recordset&)>& trouve, const char* text)
{
    if (!self.m_pRecordset) return false;
    try {
        db::Field f = trouve(*self.m_pRecordset);
        if (text) {
            std::string t(text);
            const long taille = f.definedSize();
            if (taille > 8 && static_cast<long>(t.size()) > taille) t.resize(static_cast<size_t>(taille));
            try {
                f.setValue(db::Value(t));
                return true;
            } catch (const _com_error&) {
                if (!t.empty()) return false;
            }
        }
        f.setValue(db::Value::null());
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

MyRecordsetPtr::MyRecordsetPtr() : m_pRecordset(std::make_shared<db::Recordset>()) {}

MyRecordsetPtr::MyRecordsetPtr(const MyRecordsetPtr& other)
    : m_pRecordset(other.m_pRecordset), m_Error(other.m_Error), m_Position(other.m_Position)
{
}

MyRecordsetPtr& MyRecordsetPtr::operator=(const MyRecordsetPtr& other)
{
    _RecordsetPtr keep = other.m_pRecordset;  // the new reference before the old one goes
    m_pRecordset = std::move(keep);
    m_Error = other.m_Error;
    m_Position = other.m_Position;
    return *this;
}

MyRecordsetPtr::~MyRecordsetPtr()
{
    Close();
    m_pRecordset.reset();
}

int MyRecordsetPtr::Open(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
                         LockTypeEnum lock)
{
    return Open(source, std::move(connection), options, cursor, lock, {});
}

int MyRecordsetPtr::Open(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
                         LockTypeEnum lock, const std::vector<db::Value>& parameters)
{
    Close();
    return sousGarde(*this, "MyRecordsetPtr::Open", -1, [&](db::Recordset& rs) {
        if (!connection) throw pointeurInvalide();
        if ((connection->mode() & db::adModeWrite) == 0) lock = db::adLockReadOnly;
        rs.open(source ? source : "", *connection, cursor, lock, options, parameters);
        return 0;
    });
}

int MyRecordsetPtr::Close()
{
    if (!m_pRecordset) return 0;  // an empty wrapper (a list's own) has nothing to close
    const int r = sousGarde(*this, "MyRecordsetPtr::Close", -1, [](db::Recordset& rs) {
        if (rs.state() & db::adStateOpen) rs.close();
        return 0;
    });
    if (r == 0) return r;
    if (CancelUpdate() != 0) return -1;
    return sousGarde(*this, "MyRecordsetPtr::Close", -1, [](db::Recordset& rs) {
        if (rs.state() & db::adStateOpen) rs.close();
        return 0;
    });
}

int MyRecordsetPtr::MoveFirst()
{
    return sousGarde(*this, "MyRecordsetPtr::MoveFirst", -1, [this](db::Recordset& rs) {
        rs.moveFirst();
        m_Position = 0;
        return 0;
    });
}

int MyRecordsetPtr::MoveNext()
{
    ++m_Position;
    return sousGarde(*this, "MyRecordsetPtr::MoveNext", -1, [](db::Recordset& rs) {
        rs.moveNext();
        return 0;
    });
}

int MyRecordsetPtr::MoveLast()
{
    const int r = sousGarde(*this, "MyRecordsetPtr::MoveLast", -1, [](db::Recordset& rs) {
        rs.moveLast();
        return 0;
    });
    if (r == 0) GetPosition();
    return r;
}

int MyRecordsetPtr::Move(int count, int start)
{
    const int r = sousGarde(*this, "Erreur ADO::Move ", 1, [&](db::Recordset& rs) {
        const int from = start == -1 ? 1 : start;
        if (start == -1 && m_Position > 0 && std::abs(m_Position - count) < count) {
            rs.move(count - m_Position);
            m_Position = count;
            return 0;
        }
        rs.move(count, static_cast<db::BookmarkKind>(from));
        m_Position = static_cast<std::int32_t>(rs.absolutePosition() - 1);
        return 0;
    });
    if (r) m_Position = 0;
    return r;
}

int MyRecordsetPtr::GetPosition()
{
    const int r = sousGarde(*this, "Erreur ADO::GetPosition ", INT32_MIN, [this](db::Recordset& rs) {
        m_Position = static_cast<std::int32_t>(rs.absolutePosition() - 1);
        return static_cast<int>(m_Position);
    });
    if (r == INT32_MIN) {
        m_Position = 0;
        return 0;
    }
    return r;
}

int MyRecordsetPtr::Find(const char* criteria, int skip, int fromFirst)
{
    if (fromFirst) MoveFirst();
    const int r = sousGarde(*this, "Find impossible : ", -1, [&](db::Recordset& rs) {
        rs.find(criteria ? criteria : "", skip, db::adSearchForward);
        return 0;
    });
    return r ? r : GetPosition();
}

int MyRecordsetPtr::Eof()
{
    return sousGarde(*this, "MyRecordsetPtr::Eof", -1, [](db::Recordset& rs) { return rs.eof() ? -1 : 0; });
}

int MyRecordsetPtr::Bof()
{
    return sousGarde(*this, "MyRecordsetPtr::BOF", -1, [](db::Recordset& rs) { return rs.bof() ? -1 : 0; });
}

int MyRecordsetPtr::GetRecordCount()
{
    return sousGarde(*this, "Erreur ADO::GetRecordCount ", 0,
                     [](db::Recordset& rs) { return static_cast<int>(rs.recordCount()); });
}

int MyRecordsetPtr::GetFieldCount()
{
    return sousGarde(*this, "Erreur GetFieldCount ", 0, [](db::Recordset& rs) { return rs.fieldCount(); });
}

const char* MyRecordsetPtr::GetFieldName(int index)
{
    CString& out = resultText();
    out.clear();
    sousGarde(*this, "Erreur GetFieldName ", 0, [&](db::Recordset& rs) {
        out = rs.field(index).name();
        return 0;
    });
    return out.c_str();
}

int MyRecordsetPtr::GetIndexFromName(const char* name)
{
    return sousGarde(*this, "MyRecordsetPtr::GetIndexFromName", -1, [&](db::Recordset& rs) {
        const int n = rs.fieldCount();
        for (int i = 0; i < n; ++i)
            if (egalAsciiSansCasse(rs.field(i).name(), name ? name : "")) return i;
        return -1;
    });
}

int MyRecordsetPtr::AddNew()
{
    return sousGarde(*this, "MyRecordsetPtr::AddNew", -1, [](db::Recordset& rs) {
        rs.addNew();
        return 0;
    });
}

int MyRecordsetPtr::Update(int flags)
{
    const int r = sousGarde(*this, "MyRecordsetPtr::Update()", -1, [](db::Recordset& rs) {
        rs.update();
        return 0;
    });
    if (r && (flags & 1)) CancelUpdate();
    return r;
}

int MyRecordsetPtr::CancelUpdate()
{
    return sousGarde(*this, "MyRecordsetPtr::CancelUpdate()", -1, [](db::Recordset& rs) {
        rs.cancelUpdate();
        return 0;
    });
}

bool MyRecordsetPtr::GetValue(const char* name, CString& text)
{
    text.clear();
    return lecture(*this, [&](db::Recordset& rs) { return texte(champ(rs, name), text); });
}

bool MyRecordsetPtr::GetValue(int index, CString& text)
{
    text.clear();
    return lecture(*this, [&](db::Recordset& rs) { return texte(rs.field(index), text); });
}

bool MyRecordsetPtr::GetValue(const char* name, int& value)
{
    value = 0;
    return lecture(*this, [&](db::Recordset& rs) { return entier(champ(rs, name), value); });
}

bool MyRecordsetPtr::GetValue(int index, int& value)
{
    value = 0;
    return lecture(*this, [&](db::Recordset& rs) { return entier(rs.field(index), value); });
}

bool MyRecordsetPtr::GetValue(const char* name, double& value)
{
    value = 0;
    return lecture(*this, [&](db::Recordset& rs) { return reel(champ(rs, name), value); });
}

bool MyRecordsetPtr::GetValue(int index, double& value)
{
    value = 0;
    return lecture(*this, [&](db::Recordset& rs) { return reel(rs.field(index), value); });
}

bool MyRecordsetPtr::GetValue(const char* name, COleDateTime& date)
{
    date.m_dt = 0;
    return lecture(*this, [&](db::Recordset& rs) { return reel(champ(rs, name), date.m_dt); });
}

const char* MyRecordsetPtr::GetStrValue(const char* name)
{
    CString& out = resultText();
    GetValue(name, out);
    return out.c_str();
}

const char* MyRecordsetPtr::GetStrValue(int index)
{
    CString& out = resultText();
    GetValue(index, out);
    return out.c_str();
}

bool MyRecordsetPtr::SetValue(const char* name, const char* text)
{
    return ecrireTexte(*this, [name](db::Recordset& rs) { return champ(rs, name); }, text);
}

bool MyRecordsetPtr::SetValue(int index, const char* text)
{
    return ecrireTexte(*this, [index](db::Recordset& rs) { return rs.field(index); }, text);
}

bool MyRecordsetPtr::SetValue(const char* name, int value)
{
    return sousGarde(*this, "Find impossible : ", 0, [&](db::Recordset& rs) {
        champ(rs, name).setValue(db::Value(value));
        return 1;
    }) != 0;
}

bool MyRecordsetPtr::SetValue(int index, int value)
{
    return lecture(*this, [&](db::Recordset& rs) {
        rs.field(index).setValue(db::Value(value));
        return true;
    });
}

bool MyRecordsetPtr::SetValue(const char* name, double value)
{
    return lecture(*this, [&](db::Recordset& rs) {
        champ(rs, name).setValue(db::Value(value));
        return true;
    });
}

bool MyRecordsetPtr::SetValue(int index, double value)
{
    return lecture(*this, [&](db::Recordset& rs) {
        rs.field(index).setValue(db::Value(value));
        return true;
    });
}

bool MyRecordsetPtr::SetValue(const char* name, const COleDateTime& date)
{
    return SetValue(name, date.m_dt);
}

int MyRecordsetPtr::GetString(CString& text, char separator)
{
    text.clear();
    if (Eof()) return 0;
    int n = 0;
    for (int i = 0; i < GetFieldCount(); ++i) {
        const CString name = GetFieldName(i);
        if (egalAsciiSansCasse(name, "DATE")) {
            SetValue("DATE", COleDateTime::GetCurrentTime());
            Update(0);
        }
        CString value;
        if (GetValue(i, value)) {
            text += separator;
            text += name;
            text += '|';
            text += value;
            text += '\xFF';
        }
        ++n;
    }
    return n;
}

int MyRecordsetPtr::Erreur(const _com_error& e, const char* label)
{
    m_Error.SetError(e);
    mprintf("\n ***Erreur %s:%s", label ? label : "", e.description().c_str());
    return -1;
}

int MyRecordsetPtr::Erreur(const char* message, const char* label)
{
    std::string line = "\n ***Erreur ";
    if (label) line += label;
    line += ":";
    if (message) line += message;
    mprint(line.c_str());
    return -1;
}
