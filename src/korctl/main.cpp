#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "korctl/Korctl.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv[0], ec);
    int status = kor::korctl::run(args, exe.parent_path(), std::cout, std::cerr);
    // Output that could not be written (a full disk) is a failure, never a silent success.
    if (!std::cout.flush() && status == kor::korctl::EXIT_OK) {
        std::cerr << "korctl: could not write the output\n";
        status = kor::korctl::EXIT_FAILED;
    }
    return status;
}
