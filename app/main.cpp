#include <cstdio>
#include <cstdlib>

#include "app/quillbeam_app.h"

int main(int argc, char** argv) {
    qb::app::QuillbeamApp app(argc, argv);
    if (app.InitInstance())
        return app.exec();
    // The program ends at once: camera windows still open are not closed one by
    // one, so nothing that closing them would do (storing settings) happens.
    std::fflush(nullptr);
    std::_Exit(0);
}
