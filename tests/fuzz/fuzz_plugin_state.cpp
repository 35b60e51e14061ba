// Feeds arbitrary bytes to the plug-in state decoder, as a host restoring a state does.

#include "FuzzChecks.h"

#include "model/setfile/PluginState.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto state = tambrel::readPluginState (data, (int) size);

    if (! state.has_value())
        return 0;

    if (state->song == nullptr || ! std::isfinite (state->volumeDb) || state->volumeDb < -60.0
        || state->volumeDb > 6.0 || state->program < 0 || state->program > 5)
        std::abort();

    tambrel::fuzz::checkDocumentRanges (*state->song);
    return 0;
}
