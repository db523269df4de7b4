#include "PluginSettings.h"

namespace
{
/** The host's category values for the category names the build may be given. */
int categoryValue (const juce::String& name)
{
    return name == "AAX_ePlugInCategory_EQ" ? PluginSettings::categoryEq : 0;
}
} // namespace

PluginSettings PluginSettings::fromBuild()
{
    return { JucePlugin_Name,
             JucePlugin_Desc,
             JucePlugin_Manufacturer,
             JucePlugin_VersionCode,
             JUCE_STRINGIFY (JucePlugin_AAXIdentifier),
             (std::uint32_t) JucePlugin_AAXManufacturerCode,
             (std::uint32_t) JucePlugin_AAXProductId,
             categoryValue (JUCE_STRINGIFY (JucePlugin_AAXCategory)),
             JucePlugin_IsSynth != 0,
             JucePlugin_WantsMidiInput != 0,
             JucePlugin_ProducesMidiOutput != 0,
             JucePlugin_IsMidiEffect != 0,
             JucePlugin_AAXDisableBypass == 0,
             JucePlugin_AAXDisableMultiMono == 0,
             true,
             {} };
}
