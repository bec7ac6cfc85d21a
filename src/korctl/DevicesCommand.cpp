#include <ostream>

#include "korctl/Korctl.h"

namespace kor::korctl {

// Placeholder until the command lands.
int devicesCommand(Context& ctx) {
    ctx.err << "korctl: 'devices' is not available in this build\n";
    return EXIT_ERROR;
}

}  // namespace kor::korctl
