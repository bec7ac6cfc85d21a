// The program as a process (kor-probe: kor-demo's code path on the virtual mouse; offscreen, or
// the platform KOR_PROBE_PLATFORM names):
// time from the start of the process to its first painted frame, resident memory after start-up
// and after visiting every page, CPU with the window hidden and on the colour page.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A copy of the runnable folder's data, so the runs leave build/out alone, and a runtime folder
// of its own, so a running KOR_GMouse is not taken for this copy.
struct Sandbox {
    Sandbox() {
        root = fs::temp_directory_path() / ("kor_bench_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "runtime");
        fs::create_directories(root / "data");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        for (const char* name :
             {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat", "kor_gmouse.png"}) {
            fs::copy_file(fs::path(KOR_OUT_DIR) / name, root / "data" / name,
                          fs::copy_options::overwrite_existing);
        }
        fs::copy(fs::path(KOR_OUT_DIR) / "skins", root / "data" / "skins",
                 fs::copy_options::recursive);
    }
    ~Sandbox() { fs::remove_all(root); }
    fs::path root;
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

// Runs kor-probe with `args`; calls onLine for each line it prints. Returns its exit status.
template <class OnLine>
int runProbe(const std::vector<std::string>& args, OnLine onLine) {
    std::vector<std::string> argv{KOR_PROBE, (sandbox().root / "data").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // Offscreen unless KOR_PROBE_PLATFORM names another platform (xcb under xvfb-run).
    const char* platform = std::getenv("KOR_PROBE_PLATFORM");
    std::vector<std::string> env{
        std::string("QT_QPA_PLATFORM=") + (platform ? platform : "offscreen"),
        "XDG_RUNTIME_DIR=" + (sandbox().root / "runtime").string()};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
            env.push_back(v);
        }
    }
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KOR_PROBE, &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return -1;
    }
    std::string pending;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            onLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "key value" lines.
std::map<std::string, double> probeValues(const std::vector<std::string>& args) {
    std::map<std::string, double> values;
    runProbe(args, [&](const std::string& line) {
        std::istringstream in(line);
        std::string key;
        double value = 0;
        if (in >> key >> value) values[key] = value;
    });
    return values;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point start = Clock::now();
        Clock::time_point frame{};
        const int status = runProbe({"first-frame"}, [&](const std::string& line) {
            if (line == "frame" && frame == Clock::time_point{}) frame = Clock::now();
        });
        if (status != 0 || frame == Clock::time_point{}) {
            state.SkipWithError("the probe painted no frame");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(frame - start).count());
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ResidentMemory(benchmark::State& state) {
    std::map<std::string, double> values;
    for (auto _ : state) values = probeValues({"memory"});
    state.counters["rss_start_MB"] = values["rss-start"] / 1024.0;
    state.counters["rss_pages_MB"] = values["rss-pages"] / 1024.0;
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU share of one core over ten seconds of real time (after two seconds of warm-up).
void cpuShare(benchmark::State& state, const char* mode) {
    constexpr int SECONDS = 10;
    std::map<std::string, double> values;
    for (auto _ : state) values = probeValues({mode, std::to_string(SECONDS)});
    state.counters["cpu_percent"] = values["cpu-ms"] / (SECONDS * 1000.0) * 100.0;
}
void BM_CpuHidden(benchmark::State& state) {
    cpuShare(state, "idle");
}
void BM_CpuShownMainPage(benchmark::State& state) {
    cpuShare(state, "shown");
}
void BM_CpuColourPage(benchmark::State& state) {
    cpuShare(state, "colour");
}
BENCHMARK(BM_CpuHidden)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuShownMainPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuColourPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
