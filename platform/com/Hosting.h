// What a page's host tells the objects it makes for a page, and what it
// asks them first: the platform's client site (IObjectWithSite) and object
// safety (IObjectSafety). A class takes part by deriving from these beside
// Dispatch; the host finds them with dynamic_cast.
//   ObjectWithSite::setSite: the page's window object (web::pageOf gives
//   its page) and the address of the document that made the object (a
//   frame's own); null and "" take the site away. C++ callers give none.
//   ObjectSafety::safeForPage: whether a page at that address may script
//   the object and hand it data (safe for untrusted callers and data);
//   false: the page does not get the object.
// Threads: the object's own.
#pragma once

#include <string_view>

#include "platform/com/Dispatch.h"
#include "platform/com/api.h"

namespace com {

class COM_API ObjectWithSite {
public:
    virtual ~ObjectWithSite();
    virtual void setSite(Dispatch* site, std::string_view address) = 0;
};

class COM_API ObjectSafety {
public:
    virtual ~ObjectSafety();
    virtual bool safeForPage(std::string_view address) = 0;
};

}  // namespace com
