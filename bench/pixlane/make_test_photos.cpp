// Writes the benchmarks' test pictures into the folder given: the photo as photo.jpg and
// photo.jp2 (test_photo.h) and the plasma fractal as plasma.jp2 (plasma_fractal.h), for
// bench/peers, which times pixlane against other programs on the same files.
#include <cstdio>

#include "bench/pixlane/plasma_fractal.h"
#include "bench/pixlane/test_photo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pixlane_test_photos FOLDER\n", stderr);
        return 2;
    }
    if (!bench_pictures::write_test_photos(argv[1]) || !bench_pictures::write_plasma(argv[1])) {
        std::fprintf(stderr, "pixlane_test_photos: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
