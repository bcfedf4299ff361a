// Times a whole-process HEX read of a full 512 KiB image: veko5000-hex against srec_cat on the same file.
// Both run as fresh processes, alternately, so start-up and file reading are counted for each.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp, so each child gets this process's environment.
extern char **environ;

namespace {

// Each tool is run this many times after one warm-up run.
constexpr int Runs = 30;
// 512 * 1024 = 524288 bytes.
constexpr size_t ImageSize = 512 * 1024;

// Runs a program found on PATH (or by path) with stdout and stderr to /dev/null; returns its exit code and
// adds the processor time it used (user and system) to *cpuMs when given.
int runQuiet(const std::vector<std::string> &arguments, double *cpuMs = nullptr)
{
    // The pointers point into the strings in arguments, so they stay valid only while it lives.
    // exec requires the closing null.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take place only in the child, so the bench's own output is untouched.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn gives -1, like an abnormal exit. Callers treat any non-zero result as
    // failure.
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    // Retried when a signal interrupts the wait. wait4 also fills usage with this child's resource
    // use.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // User plus system time, with whole seconds and microseconds joined. For example, 0 s + 120000
    // µs user and 0 s + 30000 µs system give 150 ms.
    if (cpuMs) {
        *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    }
    // A child killed by a signal also reads as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Timing
{
    double wallMs;
    double cpuMs;
};

// Wall time covers the spawn, the child's whole life and the wait. Any non-zero exit ends the
// bench with status 1.
Timing timedRun(const std::vector<std::string> &arguments)
{
    Timing timing{};
    const auto start = std::chrono::steady_clock::now();
    if (runQuiet(arguments, &timing.cpuMs) != 0) {
        std::fprintf(stderr, "%s failed\n", arguments.front().c_str());
        std::exit(1);
    }
    timing.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return timing;
}

std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Figures
{
    double median;
    double minimum;
    double mean;
};

// Sorts its own copy. For an even count the median is the upper middle: 30 times give index 15,
// the 16th smallest.
Figures figures(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times)
        sum += t;
    return {times[times.size() / 2], times.front(), sum / double(times.size())};
}

} // namespace

int main()
{
    // mkdtemp rewrites the XXXXXX in place, so folder then holds the real name.
    char folder[] = "/tmp/veko-hexbench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const std::string binFile = dir + "/image.bin";
    const std::string hexFile = dir + "/image.hex";
    const std::string ourOutput = dir + "/veko.bin";
    const std::string srecOutput = dir + "/srec.bin";

    // The fixed seed gives the same image on every run, and only the low byte of each draw is
    // kept.
    std::mt19937 random(5000);
    std::string image(ImageSize, '\0');
    for (char &c : image)
        c = char(random() & 0xFF);
    std::ofstream(binFile, std::ios::binary) << image;
    // Makes the Intel HEX input from the binary. Any failure here is reported as srec_cat missing.
    if (runQuiet({"srec_cat", binFile, "-binary", "-o", hexFile, "-intel"}) != 0) {
        std::fprintf(stderr, "srec_cat is needed (scripts/install-deps.sh)\n");
        return 1;
    }

    // VEKO_HEX_TOOL names the program under test. Both tools read the same HEX file into their own
    // output files.
    const std::vector<std::string> ours = {VEKO_HEX_TOOL, hexFile, ourOutput};
    const std::vector<std::string> theirs = {"srec_cat", hexFile, "-intel", "-o", srecOutput, "-binary"};
    // Warm-up runs. Their times are dropped, but they write the outputs checked next.
    timedRun(ours);
    timedRun(theirs);
    // Neither tool is timed unless both rebuild the image byte for byte.
    if (readFile(ourOutput) != image || readFile(srecOutput) != image) {
        std::fprintf(stderr, "the two readers disagree with the image\n");
        return 1;
    }

    std::vector<double> ourWall, ourCpu, theirWall, theirCpu;
    // The tools run alternately, so a passing load on the machine falls on both.
    for (int i = 0; i < Runs; ++i) {
        const Timing a = timedRun(ours);
        const Timing b = timedRun(theirs);
        ourWall.push_back(a.wallMs);
        ourCpu.push_back(a.cpuMs);
        theirWall.push_back(b.wallMs);
        theirCpu.push_back(b.cpuMs);
    }
    const size_t hexSize = readFile(hexFile).size();
    std::printf("HEX read of a full 512 KiB image (%zu-byte file), %d runs each, ms\n", hexSize, Runs);
    const auto print = [](const char *what, const char *tool, const Figures &f) {
        std::printf("  %-5s %-13s median %7.2f  min %7.2f  mean %7.2f\n", what, tool, f.median, f.minimum, f.mean);
    };
    print("wall", "veko5000-hex", figures(ourWall));
    print("wall", "srec_cat", figures(theirWall));
    print("cpu", "veko5000-hex", figures(ourCpu));
    print("cpu", "srec_cat", figures(theirCpu));
    // Theirs over ours, so a result above 1 means ours is faster. For example, 40 ms against 10 ms
    // prints 4.0x.
    std::printf("  speed-up (median) wall %.1fx, cpu %.1fx\n", figures(theirWall).median / figures(ourWall).median,
                figures(theirCpu).median / figures(ourCpu).median);
    // TABLE lines are pipe-separated, and their ratio is ours over theirs, the inverse of the
    // speed-up: 10 ms against 40 ms gives 0.25.
    std::printf("TABLE|HEX read of a 512 KiB image, CPU (median)|%.2f ms|srec_cat|%.2f ms|%.2f\n",
                figures(ourCpu).median, figures(theirCpu).median, figures(ourCpu).median / figures(theirCpu).median);
    std::printf("TABLE|HEX read of a 512 KiB image, wall (median)|%.2f ms|srec_cat|%.2f ms|%.2f\n",
                figures(ourWall).median, figures(theirWall).median,
                figures(ourWall).median / figures(theirWall).median);

    // Removes the four files before the folder, since rmdir removes only an empty folder.
    for (const std::string &name : {binFile, hexFile, ourOutput, srecOutput})
        std::remove(name.c_str());
    rmdir(folder);
    return 0;
}
