// Known leaks of system libraries that Qt loads: the font configuration library, to draw text,
// and the D-Bus library, which the X11 platform uses. Built into every program that shows
// dialogs when the leak checker runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
