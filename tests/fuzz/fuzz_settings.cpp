// Arbitrary bytes as a settings file: the loader must neither crash nor call the target out of range.
#include "core/settingsreader.h"
#include "core/settingssnapshot.h"
#include "tests/core/recordingsettingstarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class CheckingTarget : public RecordingSettingsTarget
{
public:
    void setDiagnosticCheck(int index, bool checked) override
    {
        if (index < 0 || index >= SettingsSnapshot::diagnosticCount)
            std::abort();
        RecordingSettingsTarget::setDiagnosticCheck(index, checked);
    }
    void selectTestType(int position) override
    {
        if (position < -1 || position > 1)
            std::abort();
        RecordingSettingsTarget::selectTestType(position);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckingTarget target;
    const bool ok = applySettings(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
                                  QStringLiteral("/reports/"), target);
    // A load that completes always ends by setting the report folder.
    if (ok && (target.calls.isEmpty() || !target.calls.last().startsWith(QLatin1String("folder "))))
        std::abort();
    return 0;
}
