// The VST3 SDK's definitions for hosts that speak its interfaces alone: the interface IDs,
// memory streams and the preset-file code, compiled from the SDK's sources exactly as the
// framework's own hosting compiles them, so that both kinds of host run the same SDK code.
#include <juce_core/juce_core.h>

#include <juce_audio_processors/format_types/juce_VST3Headers.h>
