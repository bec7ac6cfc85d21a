#include <ostream>

#include "korctl/Korctl.h"

namespace kor::korctl {

// Placeholder until the command lands.
int applyCommand(Context& ctx) {
    ctx.err << "korctl: 'apply' is not available in this build\n";
    return EXIT_ERROR;
}

}  // namespace kor::korctl
