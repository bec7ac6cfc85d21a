#include <optional>
#include <ostream>
#include <string>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "korctl/Korctl.h"
#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"

namespace kor::korctl {

namespace {

constexpr long LOWEST_PROFILE = 0;
constexpr long HIGHEST_PROFILE = EXCHANGE_PROFILE;

int usageError(Context& ctx, const std::string& what) {
    ctx.err << "korctl profile: " << what << " (usage: korctl profile show N [--reset])\n";
    return EXIT_ERROR;
}

}  // namespace

// profile show N [--reset]: the 23 settings of profile N of config.ini in the data folder, as
// loading reads them (the defaults for a section that does not exist), one KEY=VALUE line each
// in the order a save writes them. --reset shows the factory section a reset would read for N
// instead.
int profileCommand(Context& ctx) {
    const auto& args = ctx.args;
    if (args.empty() || args[0] != "show") {
        return usageError(ctx, args.empty() ? "missing 'show'" : "unknown word '" + args[0] + "'");
    }
    std::optional<long> profile;
    bool reset = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        long n = 0;
        if (args[i] == "--reset" && !reset) {
            reset = true;
        } else if (!profile && parseNumber(args[i], n)) {
            if (n < LOWEST_PROFILE || n > HIGHEST_PROFILE) {
                return usageError(ctx, "profile number '" + args[i] + "' is not 0 ... 7");
            }
            profile = n;
        } else {
            return usageError(ctx, "unknown word '" + args[i] + "'");
        }
    }
    if (!profile) return usageError(ctx, "missing profile number");

    const auto configPath = configPathOf(ctx.folder);
    PosixIniFiles ini;
    if (!ini.exists(configPath)) {
        ctx.err << "korctl profile: no config.ini in '" << ctx.folder.string() << "'\n";
        return EXIT_ERROR;
    }

    const int n = static_cast<int>(*profile);
    const std::string section =
        reset ? factorySection(n, readLanguage(ini, configPath)) : profileSection(n);
    const auto values = profileValues(loadProfileSection(ini, configPath, section));
    for (std::size_t i = 0; i < PROFILE_KEY_COUNT; ++i) {
        ctx.out << PROFILE_KEYS[i] << '=' << values[i] << '\n';
    }
    return EXIT_OK;
}

}  // namespace kor::korctl
