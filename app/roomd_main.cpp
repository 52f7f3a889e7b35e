// Entry point of zs-roomd.
#include "engine/core/Log.h"

#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            zs::logInfo("usage: zs-roomd [options]");
            return 0;
        }
    }
    return 0;
}
