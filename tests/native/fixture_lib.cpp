// A one-function shared library that the loader tests bring into and out of
// the process; nothing else in the process loads it.

extern "C" __attribute__((visibility("default"))) int host_native_fixture_answer() { return 42; }
