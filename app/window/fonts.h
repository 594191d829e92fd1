#pragma once

namespace mw {

// Registers the embedded Inter faces (Regular, Medium, SemiBold, Bold) and
// makes Inter the application font. Returns how many faces loaded.
int register_inter_fonts();

}  // namespace mw
