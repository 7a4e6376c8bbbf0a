#pragma once
// How many threads one command of the program should work on: the cores it may run on that the
// rest of the machine leaves free now (the kernel's count of runnable tasks), at least one. A
// command that scripts start many at a time (`parallel`, `xargs -P`) then works on a thread or
// two instead of starting pools as wide as the machine in every process, which only contend; run
// alone on a quiet machine it has every core. Header-only: the image and vision modules both
// size their pools by it.
#include <sched.h>
#include <algorithm>
#include <cstdio>

namespace LensmereCommands {

inline int freeCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 1;
    int running = 1;
    if (FILE* loadavg = std::fopen("/proc/loadavg", "re")) {
        double one = 0, five = 0, fifteen = 0;
        int total = 0;
        // "0.52 0.58 0.59 3/1234 5678": the fourth field is runnable/all, this process among them.
        if (std::fscanf(loadavg, "%lf %lf %lf %d/%d", &one, &five, &fifteen, &running, &total) != 5) running = 1;
        std::fclose(loadavg);
    }
    return std::clamp(cores - (running - 1), 1, cores);
}

}  // namespace LensmereCommands
