// The numbers of the automation layer, as the platform gives them: status
// codes (HRESULT) and variant types. Callers store and compare them as the
// platform's own.
#pragma once

#include <cstdint>

namespace com {

using HResult = std::int32_t;

constexpr HResult hr(std::uint32_t v) { return static_cast<HResult>(v); }

constexpr HResult S_OK = 0;
constexpr HResult S_FALSE = 1;  // success, the "false" status
constexpr HResult E_NOTIMPL = hr(0x80004001);
constexpr HResult E_NOINTERFACE = hr(0x80004002);
constexpr HResult E_POINTER = hr(0x80004003);
constexpr HResult E_FAIL = hr(0x80004005);
constexpr HResult E_ACCESSDENIED = hr(0x80070005);
constexpr HResult E_OUTOFMEMORY = hr(0x8007000E);
constexpr HResult E_INVALIDARG = hr(0x80070057);
constexpr HResult DISP_E_UNKNOWNINTERFACE = hr(0x80020001);
constexpr HResult DISP_E_MEMBERNOTFOUND = hr(0x80020003);
constexpr HResult DISP_E_PARAMNOTFOUND = hr(0x80020004);
constexpr HResult DISP_E_TYPEMISMATCH = hr(0x80020005);
constexpr HResult DISP_E_UNKNOWNNAME = hr(0x80020006);
constexpr HResult DISP_E_EXCEPTION = hr(0x80020009);
constexpr HResult DISP_E_OVERFLOW = hr(0x8002000A);
constexpr HResult DISP_E_BADINDEX = hr(0x8002000B);
constexpr HResult DISP_E_BADPARAMCOUNT = hr(0x8002000E);
constexpr HResult DISP_E_PARAMNOTOPTIONAL = hr(0x8002000F);
constexpr HResult OLECMDERR_E_NOTSUPPORTED = hr(0x80040100);
constexpr HResult CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111);
constexpr HResult REGDB_E_CLASSNOTREG = hr(0x80040154);
constexpr HResult SELFREG_E_TYPELIB = hr(0x80040200);
constexpr HResult SELFREG_E_CLASS = hr(0x80040201);
constexpr HResult CO_E_CLASSSTRING = hr(0x800401F3);
constexpr HResult CO_E_DLLNOTFOUND = hr(0x800401F8);
constexpr HResult CO_E_ERRORINDLL = hr(0x800401F9);
constexpr HResult RPC_E_DISCONNECTED = hr(0x80010108);
constexpr HResult RPC_E_CANTCALLOUT_ININPUTSYNCCALL = hr(0x8001010D);
constexpr HResult RPC_E_WRONG_THREAD = hr(0x8001010E);
constexpr HResult E_TIMEOUT = hr(0x800705B4);  // ERROR_TIMEOUT as a status

constexpr bool succeeded(HResult h) { return h >= 0; }
constexpr bool failed(HResult h) { return h < 0; }

// Variant types.
enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF
};

// Dispatch numbers with a meaning of their own, and the kinds of a call.
using DispId = std::int32_t;
constexpr DispId DISPID_VALUE = 0, DISPID_UNKNOWN = -1, DISPID_PROPERTYPUT = -3,
                 DISPID_NEWENUM = -4;
constexpr unsigned DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4,
                   DISPATCH_PROPERTYPUTREF = 8;

}  // namespace com
