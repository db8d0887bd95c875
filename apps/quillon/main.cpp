// quillon: the IDE for the outside PureBasic compiler.
#include "ide_program.h"

int main() {
    return platform::IdeProgram().run();
}
