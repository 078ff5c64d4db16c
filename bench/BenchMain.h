// The main of a benchmark program that writes files: run under a temporary
// $TAVIK_ROOT (see TemporaryRoot.h), prepare its data there, then run.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/TemporaryRoot.h"

namespace bench {

inline int mainUnderTemporaryRoot(int argc, char** argv, void (*prepare)())
{
    if (int status; rerunUnderTemporaryRoot(argv, status)) return status;
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
