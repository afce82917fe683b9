// A shared library that loads but offers none of a component's entry points.
extern "C" int TorvelNotAComponent() {
    return 0;
}
