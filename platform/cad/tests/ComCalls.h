// Automation calls in the host's tests: the object a value holds, and the
// status a member answers.
#pragma once

#include <gtest/gtest.h>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace cadtest {

inline com::Dispatch* obj(const com::Variant& v)
{
    EXPECT_EQ(v.vt(), com::VT_DISPATCH);
    return v.object();
}

template <class Fn>
com::HResult statusOf(Fn&& fn)
{
    try {
        fn();
    } catch (const com::Error& e) {
        return e.code();
    }
    return com::S_OK;
}

}  // namespace cadtest
