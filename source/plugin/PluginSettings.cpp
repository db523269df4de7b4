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
    PluginSettings settings;
    settings.pluginName = JucePlugin_Name;
    settings.description = JucePlugin_Desc;
    settings.manufacturerName = JucePlugin_Manufacturer;
    settings.effectIdentifier = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    settings.manufacturerId = (std::uint32_t) JucePlugin_AAXManufacturerCode;
    settings.productId = (std::uint32_t) JucePlugin_AAXProductId;
    settings.category = categoryValue (JUCE_STRINGIFY (JucePlugin_AAXCategory));
    settings.wantsMidiInput = JucePlugin_WantsMidiInput != 0;
    settings.producesMidiOutput = JucePlugin_ProducesMidiOutput != 0;
    settings.isMidiEffect = JucePlugin_IsMidiEffect != 0;
    settings.hostBypassAllowed = JucePlugin_AAXDisableBypass == 0;
    settings.multiMonoAllowed = JucePlugin_AAXDisableMultiMono == 0;
    return settings;
}
