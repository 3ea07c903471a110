// The engine port of the engine benchmarks: one context at a time, fatal errors end the program.
#pragma once

#include "js/engine/quoll.h"

#include <cstdint>

// Opens a context with an engine heap of the given size for its lifetime, collecting before the
// heap's limit as the app host does.
struct BenchJsEngine {
    explicit BenchJsEngine(uint32_t heap_size = 262144);
    ~BenchJsEngine();
    BenchJsEngine(const BenchJsEngine &) = delete;
    BenchJsEngine &operator=(const BenchJsEngine &) = delete;
};
