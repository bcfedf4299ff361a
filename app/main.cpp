#include "tformmain.h"
#include "vekoapplication.h"

#include <exception>

int main(int argc, char *argv[])
{
    try {
        VekoApplication application(argc, argv);
        TFormMain window;
        window.show();
        application.exec();
    } catch (const std::exception &error) {
        showExceptionBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showExceptionBox(QString());
    }
    return 0;
}
