// The leak check at exit scans the thread storage of libraries opened at
// run time. On this toolchain (GCC 12's sanitizers, glibc 2.36) it can read a
// stale block there and crash the process after every test has passed
// ("Tracer caught signal 11", a "DTLS" range starting near 0x1663), depending
// only on how the binary happens to be laid out. Leaving that storage
// untracked loses nothing the suite relies on. ASAN_OPTIONS still overrides.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
