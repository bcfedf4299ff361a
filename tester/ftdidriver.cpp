#include "ftdidriver.h"

#include "combinedftdidriver.h"
#include "libftdidriver.h"
#include "virtualdevicedriver.h"

namespace {
FtdiDriver *installed = nullptr;

// Real chips come first so that a bench tester wins over a simulator left running.
FtdiDriver &defaultDriver()
{
    static CombinedFtdiDriver combined = [] {
        std::vector<std::unique_ptr<FtdiDriver>> backends;
        backends.push_back(std::make_unique<LibFtdiDriver>());
        backends.push_back(std::make_unique<VirtualDeviceDriver>());
        return CombinedFtdiDriver(std::move(backends));
    }();
    return combined;
}
} // namespace

FtdiDriver &ftdiDriver()
{
    return installed ? *installed : defaultDriver();
}

void setFtdiDriver(FtdiDriver *driver)
{
    installed = driver;
}
