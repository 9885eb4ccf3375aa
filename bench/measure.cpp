// Runs two or more command sets in alternation and prints the medians of each.
//
//   measure RUNS A.cmds B.cmds [C.cmds...]
//
// A command set is a file with one command per line (arguments split on blanks); a run of
// the set executes its commands one after the other with standard output on /dev/null.
// Each set is run once first to warm the caches. For each set one line is printed:
//   wall_ms user_ms sys_ms user_total_ms sys_total_ms peak_rss_kib
// where wall, user and sys are medians over the runs, the totals are sums over all runs
// (the user/system split is sampled by the kernel, so the sum is the steadier figure) and
// the peak RSS is the largest of any single process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Command = std::vector<std::string>;

struct Sample {
    double wallMs = 0, userMs = 0, sysMs = 0;
    long peakRssKib = 0;
};

std::vector<Command> readCommands(const char* path) {
    std::ifstream in(path);
    std::vector<Command> commands;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Command command;
        for (std::string word; words >> word;)
            command.push_back(word);
        if (!command.empty()) commands.push_back(command);
    }
    return commands;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ms(const timeval& t) {
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

bool runOne(const Command& command, Sample& sample) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double start = now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return false;
    sample.wallMs += now() - start;
    sample.userMs += ms(usage.ru_utime);
    sample.sysMs += ms(usage.ru_stime);
    sample.peakRssKib = std::max(sample.peakRssKib, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runSet(const std::vector<Command>& commands, Sample& sample) {
    sample = {};
    for (const Command& command : commands)
        if (!runOne(command, sample)) {
            std::fprintf(stderr, "measure: %s failed\n", command[0].c_str());
            return false;
        }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const std::vector<Sample>& samples) {
    std::vector<double> wall, user, sys;
    double userTotal = 0, sysTotal = 0;
    long rss = 0;
    for (const Sample& s : samples) {
        wall.push_back(s.wallMs);
        user.push_back(s.userMs);
        sys.push_back(s.sysMs);
        userTotal += s.userMs;
        sysTotal += s.sysMs;
        rss = std::max(rss, s.peakRssKib);
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f %ld\n", median(wall), median(user), median(sys),
                userTotal, sysTotal, rss);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: measure RUNS A.cmds B.cmds [C.cmds...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<std::vector<Command>> sets;
    for (int i = 2; i < argc; ++i)
        sets.push_back(readCommands(argv[i]));
    std::vector<std::vector<Sample>> samples(sets.size());
    Sample sample;
    for (const auto& set : sets)
        if (!runSet(set, sample)) return 1;
    // One round runs every set once, so that a change in the machine's load falls on all.
    for (int i = 0; i < runs; ++i)
        for (std::size_t s = 0; s < sets.size(); ++s) {
            if (!runSet(sets[s], sample)) return 1;
            samples[s].push_back(sample);
        }
    for (const auto& setSamples : samples)
        report(setSamples);
    return 0;
}
