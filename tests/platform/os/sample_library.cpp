// A small shared library for the shared-library tests: one export of its own; like every
// library it depends on libc, whose functions are not its exports.
extern "C" {

__attribute__((visibility("default"))) int sample_answer() {
    return 42;
}
}
