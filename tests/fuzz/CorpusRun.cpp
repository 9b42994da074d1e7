// The main of a fuzz target outside the fuzzer: feeds the target each file
// of the folders (or the files) named on the command line once, in name
// order, so that a seed corpus runs as a plain test. A fault shows as the
// target's own abort or a sanitizer's report; a run that ends normally
// passed every input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool RunFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty input is fed with a valid address, as the fuzzer does.
    static const uint8_t kNothing = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path path = argv[i];
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const auto& entry : fs::directory_iterator(path, error)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
        } else if (fs::is_regular_file(path, error)) {
            files.push_back(path);
        } else {
            fprintf(stderr, "no corpus at %s\n", path.c_str());
            return 1;
        }
    }
    if (files.empty()) {
        fprintf(stderr, "no inputs to run\n");
        return 1;
    }
    std::sort(files.begin(), files.end());
    int passed = 0;
    for (const fs::path& file : files) {
        if (!RunFile(file))
            return 1;
        ++passed;
    }
    printf("%d inputs ran clean\n", passed);
    return 0;
}
