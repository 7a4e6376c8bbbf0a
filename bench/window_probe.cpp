// Times a real window on an X server from the outside, the same way for every viewer: it watches a small square
// of the screen inside the photo and reports when the square first shows what it finally settles on.
//   window_probe launch <x> <y> <size> <settle-ms> -- <program> <args…>
//       starts the program and prints launch_ms (start to the photo on screen) and pid; leaves it running.
//   window_probe press <key> <x> <y> <size> <settle-ms>
//       taps the key (XTest) and prints key_ms (key to the new photo on screen).
//   window_probe hold <key> <hold-ms> <x> <y> <size>
//       holds the key down for hold-ms (the server repeats it) and prints frames, the number of different
//       pictures the square showed while the key was down, and their rate.
// A square that never changes gives -1. Times are from CLOCK_MONOTONIC.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Square {
    Display* display;
    int x, y, size;

    // FNV-1a over the square's pixels.
    std::uint64_t hash() const {
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), x, y, unsigned(size), unsigned(size), AllPlanes, ZPixmap);
        if (!image) return 0;
        std::uint64_t h = 1469598103934665603ull;
        const int bytes = image->bytes_per_line * image->height;
        for (int i = 0; i < bytes; ++i)
            h = (h ^ std::uint8_t(image->data[i])) * 1099511628211ull;
        XDestroyImage(image);
        return h;
    }
};

struct Change {
    double at;
    std::uint64_t hash;
};

// Polls until the square has not changed for `settleMs` (or `timeoutMs` passed) and returns every change seen.
std::vector<Change> watch(const Square& square, std::uint64_t start, double settleMs, double timeoutMs) {
    std::vector<Change> changes;
    std::uint64_t last = start;
    const double begin = nowMs();
    double lastChange = begin;
    while (true) {
        const double t = nowMs();
        const std::uint64_t h = square.hash();
        if (h != last) {
            changes.push_back({t, h});
            last = h;
            lastChange = t;
        }
        if (!changes.empty() && t - lastChange >= settleMs) break;
        if (t - begin >= timeoutMs) break;
        usleep(500);
    }
    return changes;
}

// When the square first showed its final picture.
double firstFinal(const std::vector<Change>& changes) {
    if (changes.empty()) return -1;
    for (const Change& c : changes)
        if (c.hash == changes.back().hash) return c.at;
    return changes.back().at;
}

void key(Display* display, const char* name, bool down) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XFlush(display);
}

int usage() {
    std::fprintf(stderr,
                 "usage: window_probe launch <x> <y> <size> <settle-ms> -- <program> <args…>\n"
                 "       window_probe press <key> <x> <y> <size> <settle-ms>\n"
                 "       window_probe hold <key> <hold-ms> <x> <y> <size>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no X display\n");
        return 1;
    }
    const std::string mode = argv[1];
    if (mode == "launch" && argc >= 8 && std::strcmp(argv[6], "--") == 0) {
        const Square square{display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
        const std::uint64_t start = square.hash();
        const double begin = nowMs();
        const pid_t pid = fork();
        if (pid == 0) {
            // The program must not hold the caller's output open: a script reading it would wait for its end.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execvp(argv[7], argv + 7);
            _exit(127);
        }
        const std::vector<Change> changes = watch(square, start, std::atof(argv[5]), 60000);
        const double shown = firstFinal(changes);
        std::printf("launch_ms=%.1f pid=%d\n", shown < 0 ? -1 : shown - begin, int(pid));
    } else if (mode == "press" && argc == 7) {
        const Square square{display, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
        const std::uint64_t start = square.hash();
        const double begin = nowMs();
        key(display, argv[2], true);
        key(display, argv[2], false);
        const std::vector<Change> changes = watch(square, start, std::atof(argv[6]), 20000);
        const double shown = firstFinal(changes);
        std::printf("key_ms=%.1f\n", shown < 0 ? -1 : shown - begin);
    } else if (mode == "hold" && argc == 7) {
        const Square square{display, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        const double holdMs = std::atof(argv[3]);
        std::uint64_t last = square.hash();
        int frames = 0;
        key(display, argv[2], true);
        const double begin = nowMs();
        while (nowMs() - begin < holdMs) {
            const std::uint64_t h = square.hash();
            if (h != last) ++frames;
            last = h;
            usleep(500);
        }
        key(display, argv[2], false);
        std::printf("frames=%d per_second=%.1f\n", frames, frames * 1000.0 / holdMs);
    } else {
        return usage();
    }
    XCloseDisplay(display);
    return 0;
}
