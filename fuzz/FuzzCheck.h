#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A broken property must stop the fuzzer with an input it saves: abort() is what libFuzzer treats
// as a crash. The message names the property, and the detail shows the text it was broken on.
namespace corvalin::fuzz {

[[noreturn]] inline void Broken(std::string_view property, std::string_view detail) {
    std::fprintf(stderr, "\nProperty broken: %.*s\n  %.*s\n", static_cast<int>(property.size()),
                 property.data(), static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void Require(bool holds, std::string_view property, std::string_view detail = {}) {
    if (!holds) Broken(property, detail);
}

}  // namespace corvalin::fuzz
