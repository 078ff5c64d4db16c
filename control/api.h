// The control library's code is linked whole into the module tavik64.ocx,
// which exports only its server entry points, and into a static library
// for the tests and the benchmark: nothing else is exported.
#pragma once
#define CONTROL_API
#define CONTROL_ENTRY extern "C" __attribute__((visibility("default")))
