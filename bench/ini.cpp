// Ini engine: reading a profile-sized batch of keys through the cache, and single-key writes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using Folder = kor::test::TempFolder;

// A file of `keys` keys spread over sections of 25, CRLF, like a large config.ini.
fs::path writeFile(const fs::path& dir, const std::string& name, int keys) {
    const fs::path file = dir / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "; settings\r\n";
    for (int k = 0; k < keys; ++k) {
        if (k % 25 == 0) out << "[Config" << k / 25 << "]\r\n";
        out << "KEY_" << k << "=" << k * 7 << "\r\n";
    }
    return file;
}

std::string sectionOf(int k) {
    return "Config" + std::to_string(k / 25);
}

// 250 gets of a 250-key file that has not changed lately: one parse, then stat + lookup.
void BM_Get250Keys_Cached(benchmark::State& state) {
    const Folder folder("kor_bench_ini");
    const fs::path& dir = folder.path();
    const fs::path file = writeFile(dir, "get.ini", 250);
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    kor::PosixIniFiles ini;
    for (auto _ : state) {
        for (int k = 0; k < 250; ++k) {
            benchmark::DoNotOptimize(
                ini.get(file, sectionOf(k), "KEY_" + std::to_string(k), "", 10));
        }
    }
    state.SetItemsProcessed(state.iterations() * 250);
}
BENCHMARK(BM_Get250Keys_Cached)->Unit(benchmark::kMicrosecond);

// The same within two seconds of a modification: each get also re-reads and hashes the file.
void BM_Get250Keys_RecentlyModified(benchmark::State& state) {
    const Folder folder("kor_bench_ini");
    const fs::path& dir = folder.path();
    const fs::path file = writeFile(dir, "get.ini", 250);
    // A time in the future keeps the file "just modified" for the whole run.
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::hours(1));
    kor::PosixIniFiles ini;
    for (auto _ : state) {
        for (int k = 0; k < 250; ++k) {
            benchmark::DoNotOptimize(
                ini.get(file, sectionOf(k), "KEY_" + std::to_string(k), "", 10));
        }
    }
    state.SetItemsProcessed(state.iterations() * 250);
}
BENCHMARK(BM_Get250Keys_RecentlyModified)->Unit(benchmark::kMicrosecond);

// First read of the 250-key file: read and parse.
void BM_Get_FirstReadOf250KeyFile(benchmark::State& state) {
    const Folder folder("kor_bench_ini");
    const fs::path& dir = folder.path();
    const fs::path file = writeFile(dir, "get.ini", 250);
    for (auto _ : state) {
        kor::PosixIniFiles ini;
        benchmark::DoNotOptimize(ini.get(file, "Config9", "KEY_249", "", 10));
    }
}
BENCHMARK(BM_Get_FirstReadOf250KeyFile)->Unit(benchmark::kMicrosecond);

// set() of one key of a 23-key profile: read, rewrite, fsync, rename.
void setOneOf23(benchmark::State& state, const fs::path& base) {
    const Folder folder("kor_bench_ini", base);
    const fs::path& dir = folder.path();
    const fs::path file = writeFile(dir, "set" + std::to_string(state.thread_index()) + ".ini", 23);
    kor::PosixIniFiles ini;
    int i = 0;
    for (auto _ : state) {
        if (!ini.set(file, "Config0", "KEY_11", std::to_string(++i))) state.SkipWithError("set");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Set1Of23Keys_Disk(benchmark::State& state) {
    setOneOf23(state, fs::temp_directory_path());
}
// One file per thread: with a lock per file, writers of different files do not wait on each
// other.
BENCHMARK(BM_Set1Of23Keys_Disk)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(2);

void BM_Set1Of23Keys_Tmpfs(benchmark::State& state) {
    if (!fs::is_directory("/dev/shm")) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    setOneOf23(state, "/dev/shm");
}
BENCHMARK(BM_Set1Of23Keys_Tmpfs)->Unit(benchmark::kMicrosecond);

}  // namespace
