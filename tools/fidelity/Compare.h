#pragma once

// One statute's source text against the text its pages show.

#include <cstddef>

#include "tools/fidelity/Fidelity.h"

namespace normaris::import::fidelity {

// Fills `out.figures` and up to `examples` examples of each kind.
void compare(const FidelityText& source, const FidelityText& page, std::size_t examples, StatuteFidelity& out);

}  // namespace normaris::import::fidelity
