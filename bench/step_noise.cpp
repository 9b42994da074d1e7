// The machine's own noise in a step's CPU time: the same work every step
// (3,000,000 scattered reads and writes over 64 MB, some 25 ms on the
// machines we use), 3,600 steps, the thread's CPU time of each. Whatever
// spread it shows is the machine's (a busy neighbour's cache, a virtual
// machine's host), not the program's: a game's rare slow steps are read
// against it. Prints the median, the 99th percentile, the worst and the
// steps over twice the median, in milliseconds. Run it pinned, as the
// games are: taskset -c 2 build/bench/bench/step_noise
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main()
{
    constexpr int kSteps = 3600;
    constexpr int kUpdates = 3000000;
    std::vector<uint64_t> heap(size_t{8} << 20);
    uint64_t random = 1;
    uint64_t sum = 0;
    std::vector<double> times;
    times.reserve(kSteps);
    for (int step = 0; step < kSteps; ++step) {
        const double start = ThreadCpuMs();
        for (int i = 0; i < kUpdates; ++i) {
            random = random * 6364136223846793005ULL + 1442695040888963407ULL;
            uint64_t& word = heap[(random >> 20) & (heap.size() - 1)];
            word += random;
            sum += word;
        }
        times.push_back(ThreadCpuMs() - start);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto over = std::count_if(times.begin(), times.end(), [median](double t) { return t > 2 * median; });
    // The sum keeps the work from being optimised away.
    std::printf("step ms median %.2f p99 %.2f worst %.2f; steps over twice the median %ld of %d (%llu)\n", median,
                sorted[sorted.size() * 99 / 100], sorted.back(), static_cast<long>(over), kSteps,
                static_cast<unsigned long long>(sum % 10));
    return 0;
}
