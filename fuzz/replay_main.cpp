// Stand-in for the libFuzzer driver when building with g++: feeds every file of the corpus
// folder given on the command line, then mutated copies of them and a fixed set of
// pseudo-random inputs, to LLVMFuzzerTestOneInput. A crash or sanitizer report fails the test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void feed(const std::vector<std::uint8_t>& bytes) {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    // Corpus files in name order, so every run replays the same sequence.
    std::vector<std::filesystem::path> files;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::uint8_t>> corpus;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const auto& c : corpus) feed(c);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::uint8_t interesting[] = {'\n', '\r', '=', '[', ']',  ';',  ',',
                                        ' ',  '"',  '0', '9', 0xFF, 0xFE, 0};
    int runs = 0;
    for (const auto& c : corpus) {
        for (int m = 0; m < 200; ++m, ++runs) {
            auto copy = c;
            const int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits && !copy.empty(); ++e) {
                const std::size_t at = rng() % copy.size();
                switch (rng() % 4) {
                    case 0:
                        copy[at] = static_cast<std::uint8_t>(byte(rng));
                        break;
                    case 1:
                        copy[at] = interesting[rng() % sizeof interesting];
                        break;
                    case 2:
                        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at));
                        break;
                    default:
                        copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), copy[at]);
                        break;
                }
            }
            if (rng() % 10 == 0) copy.resize(rng() % (copy.size() + 1));
            feed(copy);
        }
    }
    for (int i = 0; i < 2000; ++i, ++runs) {
        std::vector<std::uint8_t> bytes(rng() % 512);
        for (auto& b : bytes)
            b = rng() % 3 ? interesting[rng() % sizeof interesting]
                          : static_cast<std::uint8_t>(byte(rng));
        feed(bytes);
    }
    std::printf("replayed %zu corpus inputs and %d generated inputs\n", corpus.size(), runs);
    return 0;
}
