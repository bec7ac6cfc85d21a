// Loading the skin layout tables of one language (about 250 entries in four files), with the
// ini cache warm (a language switch) and cold (the first load of a fresh program).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "config/FileSets.h"
#include "config/SkinLayout.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

namespace {

class NullSink : public kor::MessageSink {
  public:
    void showMessage(std::string_view) override {}
};

class NeverEnd : public kor::ProgramEnd {
  public:
    void exitDriver() override {}
    bool hasBegun() const override { return false; }
};

std::string buttonPos(int count, const std::string& word) {
    std::string text = "; generated for the benchmark\n[BUTTONPOS]\n";
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i) + "=btn" + std::to_string(i) + "," + std::to_string(12 + i * 5) +
                "," + std::to_string(40 + (i % 20) * 22) + ",64,18," + word + " " +
                std::to_string(i) + ",0\n";
    }
    return text;
}

// Shipped skin files are old; a file modified within the last moments is re-read by the ini
// cache until its time stamp can be trusted, which is not what a running program sees.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
}

// A skins folder with both layout sets, removed at the end.
struct SkinFolder {
    SkinFolder() : dir("kor_bench_layout"), skins(dir / "skins") {
        const std::pair<int, std::string> sets[] = {{1, "Label"}, {0, "标签"}};
        for (const auto& [language, word] : sets) {
            std::string main = buttonPos(kor::MAIN_ITEM_COUNT, word) + "[FUN_STRING]\n";
            for (int k = 1; k < kor::FUNCTION_NAME_COUNT; ++k) {
                main += std::to_string(k) + "=" + word + " function " + std::to_string(k) + "\n";
            }
            write(kor::layoutFileOf(skins, language, kor::Layout::Main), main);
            write(kor::layoutFileOf(skins, language, kor::Layout::Colour),
                  buttonPos(kor::COLOUR_ITEM_COUNT, word));
            write(kor::layoutFileOf(skins, language, kor::Layout::Advanced),
                  buttonPos(kor::ADVANCED_ITEM_COUNT, word) +
                      "[EDIT]\n3=e,300,400,360,420\n4=e,300,430,460,450\n"
                      "[MACRODISPLAY]\n1=m,20,100,200,380\n2=m,220,100,500,380\n");
            write(kor::layoutFileOf(skins, language, kor::Layout::Warning),
                  buttonPos(kor::WARNING_ITEM_COUNT, word));
        }
    }
    kor::test::TempFolder dir;
    std::filesystem::path skins;
};

void BM_LoadSkinLayoutsWarm(benchmark::State& state) {
    SkinFolder folder;
    kor::PosixIniFiles ini;
    NullSink sink;
    NeverEnd end;
    kor::SkinEntryReader reader(ini, sink, end);
    kor::SkinLayouts layouts;
    kor::LoadSkinLayouts(reader, folder.skins, 1, layouts);
    for (auto _ : state) {
        kor::LoadSkinLayouts(reader, folder.skins, 1, layouts);
        benchmark::DoNotOptimize(layouts.mainItems[123].x);
    }
    if (layouts.functionNames[54].empty()) state.SkipWithError("layout not loaded");
}
BENCHMARK(BM_LoadSkinLayoutsWarm)->Unit(benchmark::kMicrosecond);

void BM_LoadSkinLayoutsCold(benchmark::State& state) {
    SkinFolder folder;
    NullSink sink;
    NeverEnd end;
    kor::SkinLayouts layouts;
    for (auto _ : state) {
        kor::PosixIniFiles ini;  // nothing parsed yet
        kor::SkinEntryReader reader(ini, sink, end);
        kor::LoadSkinLayouts(reader, folder.skins, 0, layouts);
        benchmark::DoNotOptimize(layouts.mainItems[123].x);
    }
    if (layouts.functionNames[54].empty()) state.SkipWithError("layout not loaded");
}
BENCHMARK(BM_LoadSkinLayoutsCold)->Unit(benchmark::kMicrosecond);

}  // namespace
