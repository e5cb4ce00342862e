// pictone: turns a small bitmap into a Muse data file.
#include "app/driver.h"

int main(int argc, char** argv) {
    return pictone::RunPictone(argc, argv);
}
