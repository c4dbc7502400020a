// A library with one entry, for the library-loading tests.
extern "C" __attribute__((visibility("default"))) int fq_test_add(int a, int b) {
    return a + b;
}
