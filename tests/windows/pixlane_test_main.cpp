// The main of the Windows test programs that convert pictures as pixlane does: a contained
// decode starts the program itself in its hidden mode (apps/pixlane/picture_decoding.h), so the
// program serves pixlane's works first, as pixlane.exe does, and runs its tests otherwise.
#include <gtest/gtest.h>

#include "apps/pixlane/picture_decoding.h"
#include "platform/os/contained_work.h"

int main(int argc, char** argv) {
    if (const std::optional<int> served =
            platform::serve_contained_work(argc, argv, pixlane::kContainedWorks))
        return *served;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
