#include "app/camapp.h"

int main(int argc, char** argv) {
    qb::app::camapp app(argc, argv);
    if (app.InitInstance())
        return app.exec();
    return 0;
}
