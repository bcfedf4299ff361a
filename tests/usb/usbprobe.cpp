// Asks the tester the program's default driver finds for its serial number and prints the reply; exits 1
// when no tester is found or it does not answer. Started by tst_simusb under `veko5000-sim --usb`.
#include "tester/testerport.h"

#include <cstdio>

int main()
{
    if (OpenTesterPort() != 0) {
        std::puts("no tester");
        return 1;
    }
    char line[128] = {};
    if (!ProbeTesterPresence(line, sizeof line)) {
        CloseTesterPort();
        std::puts("not responding");
        return 1;
    }
    WriteTesterText(">9000\n");
    const int n = ReadTesterLine(line, sizeof line, 8);
    CloseTesterPort();
    std::printf("usb serial %s, tester serial %.*s", TesterUsbSerial().constData(), n > 0 ? n : 0, line);
    return 0;
}
