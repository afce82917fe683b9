// Known leaks of the system's font configuration library, which Qt loads to draw text. Built
// into every program that shows dialogs when the leak checker runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
