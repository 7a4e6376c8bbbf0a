#pragma once
// Catches pixel work on the GUI thread: renders, encodes and decodes belong on the pools, and one
// that slips onto the GUI thread stalls the window for as long as it runs.
//
// The check is on in debug builds (LENSMERE_CHECK_GUI_THREAD=0 turns it off, as the unit tests do,
// which call the seams on their own thread), and in any build when LENSMERE_CHECK_GUI_THREAD=1 is set
// (the whole-program tests set it). It looks only at a program with a GUI application
// object, so command-line tools are never affected. A caller that runs a job inline on purpose (the
// tests' fake scheduler) marks the thread with `JobScope`.
//
// Threading: every function is safe from any thread.
namespace KestThreadCheck {

// Whether the check is on in this process.
bool enabled();
// Ends the program with a message naming `what` when called on the GUI thread outside a JobScope
// while the check is on.
void assertNotGuiThread(const char* what);

// While it lives, the calling thread counts as a worker of a job.
class JobScope {
public:
    JobScope();
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
};

}  // namespace KestThreadCheck
