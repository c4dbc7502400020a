// Linked into every test program.
#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps what it allocates while reading its configuration for the life of the
// process; that is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
