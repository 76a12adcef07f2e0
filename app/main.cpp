#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/quillbeam_app.h"

int main(int argc, char** argv) {
    qb::app::AnswerHelpOrVersion(argc, argv);
    qb::app::QuillbeamApp app(argc, argv);
    if (app.InitInstance())
        return app.exec();
    // The program ends at once: the main window had each open camera store its
    // settings; its windows are not closed one by one.
    std::fflush(nullptr);
    std::_Exit(0);
}
