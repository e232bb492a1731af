#pragma once
// Numbers as text in General form and text that reads as a number: the engine uses
// the helpers it shares with the host interface.

#include "cell_text/number_text.hpp"

namespace engine {

using cell_text::format_general;
using cell_text::parse_number;

}  // namespace engine
