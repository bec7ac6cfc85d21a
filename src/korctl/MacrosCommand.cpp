#include <ostream>

#include "korctl/Korctl.h"

namespace kor::korctl {

// Placeholder until the command lands.
int macrosCommand(Context& ctx) {
    ctx.err << "korctl: 'macros' is not available in this build\n";
    return EXIT_ERROR;
}

}  // namespace kor::korctl
