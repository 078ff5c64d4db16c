// Automation objects: members called by name or dispatch number.
//
//   Dispatch is the platform's IDispatch: a reference count (an object is
//   freed when its count falls to 0), members found by name without regard
//   to case (getIdOfName), called by number (invoke) as a method, a
//   property get, put or put by reference, and type information (members())
//   from which a script host builds its view of the object.
//   Arguments are given in their written order (not reversed as the
//   platform's table is); an optional argument left out is Variant::missing.
//   A by-reference argument is a Variant::byRef the callee writes through.
//   invoke returns a status: S_OK, S_FALSE (the "false" status, still a
//   success), or a failure with its description in ExcepInfo.
//   Threads: an object belongs to the thread that made it; invoke from any
//   other thread gives RPC_E_WRONG_THREAD and does nothing.
//
//   Object: a Dispatch whose members are declared in a table (method,
//   property get/put) and whose handlers may throw com::Error (or
//   db::Error): the status and text then go to the caller, nothing else
//   escapes.
//
//   For C++ callers: call/get/put run a member by name and throw com::Error
//   on failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/Types.h"
#include "platform/com/Variant.h"
#include "platform/com/api.h"

namespace com {

// What a failed call tells beside its status.
struct ExcepInfo {
    HResult code = S_OK;
    std::u16string source;
    std::u16string description;
};

// One member of an object's type information.
struct MemberInfo {
    enum Kind : unsigned { Method = 1, Get = 2, Put = 4 };
    std::u16string name;
    DispId id = 0;
    unsigned kinds = 0;  // Method, Get, Put, together
    int params = 0;      // arguments in all (of the method or the get)
    int optional = 0;    // of which optional (the last ones)
};

class COM_API Dispatch {
public:
    Dispatch();
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    unsigned long addRef();
    unsigned long release();  // frees the object at 0
    unsigned long refCount() const { return refs_.load(); }
    int ownerThread() const { return thread_; }

    // DISP_E_UNKNOWNNAME when the object has no such member.
    virtual HResult getIdOfName(std::u16string_view name, DispId& id);
    // See above; result may be null; args are in written order.
    HResult invoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result,
                   ExcepInfo* info = nullptr);
    virtual std::vector<MemberInfo> members() const = 0;
    virtual std::u16string typeName() const = 0;
    // The interface's id, "{...}", told with errors.
    virtual std::string interfaceId() const { return "{00020400-0000-0000-C000-000000000046}"; }

protected:
    virtual ~Dispatch();
    virtual HResult doInvoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result,
                             ExcepInfo* info) = 0;

private:
    std::atomic<unsigned long> refs_{1};
    int thread_;
};

// A held reference (the platform's smart pointer).
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    // Takes a reference of its own.
    explicit Ptr(T* p) : p_(p) { if (p_) p_->addRef(); }
    // Takes over the reference a creator gave (a new object's first).
    static Ptr adopt(T* p) { Ptr r; r.p_ = p; return r; }
    Ptr(const Ptr& o) : p_(o.p_) { if (p_) p_->addRef(); }
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ptr(const Ptr<U>& o) : p_(o.get()) { if (p_) p_->addRef(); }
    Ptr& operator=(Ptr o) noexcept { std::swap(p_, o.p_); return *this; }
    ~Ptr() { if (p_) p_->release(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* detach() { return std::exchange(p_, nullptr); }
    void reset() { *this = Ptr(); }

private:
    T* p_ = nullptr;
};

// A failure for C++ callers: the status, its text (Windows-1252) and the
// interface that raised it.
class COM_API Error : public std::exception {
public:
    explicit Error(HResult code, std::string text = {}, std::string interfaceId = {});
    HResult code() const noexcept { return code_; }
    const std::string& text() const noexcept { return text_; }
    const std::string& interfaceId() const noexcept { return iid_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    HResult code_;
    std::string text_;
    std::string iid_;
};

// The text of a status as the platform words it ("" for unknown ones).
COM_API std::string statusText(HResult code);

// An object whose members are a table (see above).
class COM_API Object : public Dispatch {
public:
    struct Call {
        std::vector<Variant>& args;  // in written order, optional ones filled with missing
        unsigned kind;
        // The i-th argument followed through a reference; missing beyond.
        const Variant& arg(std::size_t i) const;
        bool given(std::size_t i) const;  // present and not missing
        // Converted arguments; Error(DISP_E_TYPEMISMATCH ...) when they do not convert.
        std::int32_t int32(std::size_t i, std::int32_t byDefault = 0) const;
        double real(std::size_t i, double byDefault = 0) const;
        bool boolean(std::size_t i, bool byDefault = false) const;
        std::string text(std::size_t i, std::string_view byDefault = {}) const;  // Windows-1252
        std::u16string wide(std::size_t i) const;
        // Writes a by-reference argument (nothing when it is not one).
        void setOut(std::size_t i, const Variant& value) const;
    };
    using Handler = std::function<Variant(Call&)>;      // a method or a get
    using Setter = std::function<void(Call&, const Variant&)>;

    Object(std::u16string typeName, std::string interfaceId = {});

    std::vector<MemberInfo> members() const override;
    std::u16string typeName() const override { return typeName_; }
    std::string interfaceId() const override;
    HResult getIdOfName(std::u16string_view name, DispId& id) override;

protected:
    // params: arguments in all; optional: how many of the last may be left out.
    void method(std::u16string name, DispId id, int params, int optional, Handler fn);
    void property(std::u16string name, DispId id, Handler get, Setter put = {}, int params = 0, int optional = 0);
    HResult doInvoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result,
                     ExcepInfo* info) override;
    // Set by a handler: the call succeeds with S_FALSE.
    void falseStatus() { false_ = true; }

private:
    struct Member {
        MemberInfo info;
        Handler fn, get;
        Setter put;
    };
    const Member* find(DispId id) const;
    std::u16string typeName_;
    std::string iid_;
    std::vector<Member> members_;
    bool false_ = false;
};

// C++ callers: a member by name; Error on failure.
COM_API Variant call(Dispatch* object, std::u16string_view name, std::vector<Variant> args = {});
COM_API Variant get(Dispatch* object, std::u16string_view name, std::vector<Variant> args = {});
COM_API void put(Dispatch* object, std::u16string_view name, const Variant& value,
                 std::vector<Variant> args = {});

// Objects alive in the process (made and not yet freed): a count for tests
// and leak checks.
COM_API long liveObjects();

}  // namespace com
