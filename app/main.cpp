#include "programentry.h"
#include "tformmain.h"

int main(int argc, char *argv[])
{
    return runProgram(argc, argv, [] { return std::make_unique<TFormMain>(); });
}
