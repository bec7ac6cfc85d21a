#include <ostream>

#include "korctl/Korctl.h"

namespace kor::korctl {

// Placeholder until the command lands.
int playCommand(Context& ctx) {
    ctx.err << "korctl: 'play' is not available in this build\n";
    return EXIT_ERROR;
}

}  // namespace kor::korctl
