#include "platform/com/Dispatch.h"

#include <cstdio>

#include "platform/db/Error.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"

namespace com {

namespace {

std::atomic<long> g_live{0};

char16_t foldCase(char16_t c)
{
    if (c < 128) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (c < 256) {
        const int b = sys::unicodeToCp1252(c);
        if (b >= 0) return sys::cp1252ToUnicode(sys::upperCp1252(static_cast<unsigned char>(b)));
    }
    return c;
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------ Dispatch

Dispatch::Dispatch() : thread_(sys::getCurrentThreadId())
{
    ++g_live;
}

Dispatch::~Dispatch()
{
    --g_live;
}

long liveObjects()
{
    return g_live.load();
}

unsigned long Dispatch::addRef()
{
    return ++refs_;
}

unsigned long Dispatch::release()
{
    const unsigned long n = --refs_;
    if (n == 0) delete this;
    return n;
}

HResult Dispatch::getIdOfName(std::u16string_view name, DispId& id)
{
    for (const MemberInfo& m : members())
        if (sameName(m.name, name)) {
            id = m.id;
            return S_OK;
        }
    id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HResult Dispatch::invoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result, ExcepInfo* info)
{
    if (sys::getCurrentThreadId() != thread_) {
        if (info) info->code = RPC_E_WRONG_THREAD;
        return RPC_E_WRONG_THREAD;
    }
    Ptr<Dispatch> keep(this);  // a call may drop the caller's last reference
    return doInvoke(id, kind, args, result, info);
}

// ---------------------------------------------------------------- Error

Error::Error(HResult code, std::string text, std::string interfaceId)
    : code_(code), text_(text.empty() ? statusText(code) : std::move(text)), iid_(std::move(interfaceId))
{
}

std::string statusText(HResult code)
{
    switch (static_cast<std::uint32_t>(code)) {
    case 0x80004001: return "Non implémenté";
    case 0x80004005: return "Erreur non spécifiée";
    case 0x80070005: return "Accès refusé.";
    case 0x80070057: return "Paramètre incorrect.";
    case 0x80020003: return "Membre introuvable.";
    case 0x80020005: return "Type incompatible.";
    case 0x80020006: return "Nom inconnu.";
    case 0x8002000A: return "Dépassement de capacité.";
    case 0x8002000B: return "Index non valide.";
    case 0x8002000E: return "Nombre de paramètres non valide.";
    case 0x8002000F: return "Paramètre non facultatif.";
    case 0x80040154: return "Classe non enregistrée";
    case 0x800401F3: return "Chaîne de classe non valide";
    case 0x800401F8: return "DLL introuvable";
    case 0x8001010E: return "L'application a appelé une interface qui était maintenue en ordre pour un thread différent.";
    case 0x80040100: return "Commande non prise en charge.";
    default: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "Erreur 0x%08X", static_cast<unsigned>(code));
        return buf;
    }
    }
}

// --------------------------------------------------------------- Object

const Variant& Object::Call::arg(std::size_t i) const
{
    static const Variant kMissing = Variant::missing();
    return i < args.size() ? args[i].deref() : kMissing;
}

bool Object::Call::given(std::size_t i) const
{
    const Variant& v = arg(i);
    return !v.isMissing();
}

std::int32_t Object::Call::int32(std::size_t i, std::int32_t byDefault) const
{
    if (!given(i)) return byDefault;
    std::int32_t v = 0;
    const HResult h = toInt32(arg(i), v);
    if (failed(h)) throw Error(h);
    return v;
}

double Object::Call::real(std::size_t i, double byDefault) const
{
    if (!given(i)) return byDefault;
    double v = 0;
    const HResult h = toDouble(arg(i), v);
    if (failed(h)) throw Error(h);
    return v;
}

bool Object::Call::boolean(std::size_t i, bool byDefault) const
{
    if (!given(i)) return byDefault;
    bool v = false;
    const HResult h = toBool(arg(i), v);
    if (failed(h)) throw Error(h);
    return v;
}

std::string Object::Call::text(std::size_t i, std::string_view byDefault) const
{
    if (!given(i)) return std::string(byDefault);
    if (arg(i).isNull()) return {};
    std::string v;
    const HResult h = toText(arg(i), v);
    if (failed(h)) throw Error(h);
    return v;
}

std::u16string Object::Call::wide(std::size_t i) const
{
    if (!given(i) || arg(i).isNull()) return {};
    std::u16string v;
    const HResult h = toWide(arg(i), v);
    if (failed(h)) throw Error(h);
    return v;
}

void Object::Call::setOut(std::size_t i, const Variant& value) const
{
    if (i < args.size() && (args[i].vt() & VT_BYREF)) args[i].deref() = value;
}

Object::Object(std::u16string typeName, std::string interfaceId)
    : typeName_(std::move(typeName)), iid_(std::move(interfaceId))
{
}

std::string Object::interfaceId() const
{
    return iid_.empty() ? Dispatch::interfaceId() : iid_;
}

void Object::method(std::u16string name, DispId id, int params, int optional, Handler fn)
{
    Member m;
    m.info = {std::move(name), id, MemberInfo::Method, params, optional};
    m.fn = std::move(fn);
    members_.push_back(std::move(m));
}

void Object::property(std::u16string name, DispId id, Handler getter, Setter setter, int params, int optional)
{
    Member m;
    m.info = {std::move(name), id, MemberInfo::Get | (setter ? MemberInfo::Put : 0u), params, optional};
    m.get = std::move(getter);
    m.put = std::move(setter);
    members_.push_back(std::move(m));
}

std::vector<MemberInfo> Object::members() const
{
    std::vector<MemberInfo> out;
    out.reserve(members_.size());
    for (const Member& m : members_) out.push_back(m.info);
    return out;
}

HResult Object::getIdOfName(std::u16string_view name, DispId& id)
{
    for (const Member& m : members_)
        if (sameName(m.info.name, name)) {
            id = m.info.id;
            return S_OK;
        }
    id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

const Object::Member* Object::find(DispId id) const
{
    for (const Member& m : members_)
        if (m.info.id == id) return &m;
    return nullptr;
}

HResult Object::doInvoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result, ExcepInfo* info)
{
    const Member* m = find(id);
    const auto fail = [&](HResult h, const std::string& text) {
        if (info) {
            info->code = h;
            info->source = typeName_;
            info->description = sys::toUtf16(text.empty() ? statusText(h) : text);
        }
        return h;
    };
    if (!m) return fail(DISP_E_MEMBERNOTFOUND, {});
    const bool isPut = kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    try {
        false_ = false;
        if (isPut) {
            if (!m->put || args.empty()) return fail(DISP_E_MEMBERNOTFOUND, {});
            Variant value = args.back().deref();
            args.pop_back();
            Call c{args, kind};
            m->put(c, value);
        } else {
            const bool asMethod = (kind & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) && m->fn;
            const bool asGet = (kind & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) && m->get;
            if (!asMethod && !asGet) return fail(DISP_E_MEMBERNOTFOUND, {});
            const int params = m->info.params;
            if (static_cast<int>(args.size()) > params) return fail(DISP_E_BADPARAMCOUNT, {});
            for (int i = 0; i < static_cast<int>(args.size()); ++i)
                if (args[static_cast<std::size_t>(i)].deref().isMissing() && i < params - m->info.optional)
                    return fail(DISP_E_PARAMNOTOPTIONAL, {});
            if (static_cast<int>(args.size()) < params - m->info.optional) return fail(DISP_E_PARAMNOTOPTIONAL, {});
            args.resize(static_cast<std::size_t>(params), Variant::missing());
            Call c{args, kind};
            Variant r = asMethod ? m->fn(c) : m->get(c);
            if (result) *result = std::move(r);
        }
        return false_ ? S_FALSE : S_OK;
    } catch (const Error& e) {
        return fail(e.code(), e.text());
    } catch (const db::Error& e) {
        return fail(static_cast<HResult>(e.code()), e.description());
    } catch (const std::bad_alloc&) {
        return fail(E_OUTOFMEMORY, {});
    } catch (const std::exception& e) {
        return fail(E_FAIL, e.what());
    }
}

// ---------------------------------------------------------- C++ callers

namespace {

Variant run(Dispatch* object, std::u16string_view name, unsigned kind, std::vector<Variant>& args)
{
    if (!object) throw Error(E_POINTER);
    DispId id = 0;
    HResult h = object->getIdOfName(name, id);
    if (failed(h)) throw Error(h, statusText(h) + " (" + sys::fromUtf16(name) + ")", object->interfaceId());
    Variant result;
    ExcepInfo info;
    h = object->invoke(id, kind, args, &result, &info);
    if (failed(h))
        throw Error(h, info.description.empty() ? statusText(h) : sys::fromUtf16(info.description),
                    object->interfaceId());
    return result;
}

}  // namespace

Variant call(Dispatch* object, std::u16string_view name, std::vector<Variant> args)
{
    return run(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

Variant get(Dispatch* object, std::u16string_view name, std::vector<Variant> args)
{
    return run(object, name, DISPATCH_PROPERTYGET, args);
}

void put(Dispatch* object, std::u16string_view name, const Variant& value, std::vector<Variant> args)
{
    args.push_back(value);
    run(object, name, DISPATCH_PROPERTYPUT, args);
}

}  // namespace com

#include "platform/com/Hosting.h"

namespace com {

ObjectWithSite::~ObjectWithSite() = default;
ObjectSafety::~ObjectSafety() = default;

}  // namespace com
