#pragma once

#include "dsp/EqSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

/** Every parameter ID, spelled once. All other code addresses parameters by these. */
namespace ParameterIds
{
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* phase = "phase";
inline constexpr const char* filtersOn = "filtersOn";
inline constexpr const char* highPassOn = "highPassOn";
inline constexpr const char* lowPassOn = "lowPassOn";
inline constexpr const char* highPass = "highPass";
inline constexpr const char* lowPass = "lowPass";
inline constexpr const char* eqOn = "eqOn";
inline constexpr const char* lowOn = "lowOn";
inline constexpr const char* lowMidOn = "lowMidOn";
inline constexpr const char* mid1On = "mid1On";
inline constexpr const char* mid2On = "mid2On";
inline constexpr const char* highMidOn = "highMidOn";
inline constexpr const char* highOn = "highOn";
inline constexpr const char* lowFreq = "lowFreq";
inline constexpr const char* lowGain = "lowGain";
inline constexpr const char* lowMidFreq = "lowMidFreq";
inline constexpr const char* lowMidGain = "lowMidGain";
inline constexpr const char* lowMidQ = "lowMidQ";
inline constexpr const char* mid1Freq = "mid1Freq";
inline constexpr const char* mid1Gain = "mid1Gain";
inline constexpr const char* mid1Q = "mid1Q";
inline constexpr const char* mid2Freq = "mid2Freq";
inline constexpr const char* mid2Gain = "mid2Gain";
inline constexpr const char* mid2Q = "mid2Q";
inline constexpr const char* highMidFreq = "highMidFreq";
inline constexpr const char* highMidGain = "highMidGain";
inline constexpr const char* highMidQ = "highMidQ";
inline constexpr const char* highFreq = "highFreq";
inline constexpr const char* highGain = "highGain";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* gainReductionMeter = "gainReductionMeter";
inline constexpr const char* outputMeter = "outputMeter";
inline constexpr const char* inputMeter = "inputMeter";
inline constexpr const char* gateReductionMeter = "gateReductionMeter";
inline constexpr const char* gateOpenMeter = "gateOpenMeter";
inline constexpr const char* analogMatch = "analogMatch";
inline constexpr const char* stereoMode = "stereoMode";
inline constexpr const char* lowCutPlacement = "lowCutPlacement";
inline constexpr const char* highCutPlacement = "highCutPlacement";
inline constexpr const char* lowPlacement = "lowPlacement";
inline constexpr const char* lowMidPlacement = "lowMidPlacement";
inline constexpr const char* mid1Placement = "mid1Placement";
inline constexpr const char* mid2Placement = "mid2Placement";
inline constexpr const char* highMidPlacement = "highMidPlacement";
inline constexpr const char* highPlacement = "highPlacement";

/** Each section's stereo placement, in the chain's order (EqSnapshot::Section): the cuts, then the bands. */
inline constexpr std::array<const char*, EqSnapshot::numSections> placement {
    lowCutPlacement, highCutPlacement, lowPlacement,     lowMidPlacement,
    mid1Placement,   mid2Placement,    highMidPlacement, highPlacement
};

/** The six bands in band order: low shelf, low mid, mid 1, mid 2, high mid, high shelf. */
inline constexpr int numBands = EqSnapshot::numBands;
inline constexpr std::array<const char*, numBands> bandOn { lowOn, lowMidOn, mid1On, mid2On, highMidOn, highOn };
inline constexpr std::array<const char*, numBands> bandFreq { lowFreq,  lowMidFreq,  mid1Freq,
                                                              mid2Freq, highMidFreq, highFreq };
inline constexpr std::array<const char*, numBands> bandGain { lowGain,  lowMidGain,  mid1Gain,
                                                              mid2Gain, highMidGain, highGain };

/** The Q of each band; the two shelves have none. */
inline constexpr std::array<const char*, numBands> bandQ { nullptr, lowMidQ, mid1Q, mid2Q, highMidQ, nullptr };
} // namespace ParameterIds

/** What kind of host-visible entry a parameter is. */
enum class ParameterKind
{
    continuous,
    toggle,
    choice, // an index into its choices, 0 to maximum
    meter
};

/** One row of the parameter table: everything the host and the saved state see of a parameter. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float step;
    float skew;
    float defaultValue;
    const char* label;
    juce::AudioProcessorParameter::Category category;

    /** The release that added the parameter, which some plug-in formats want to know. */
    int versionHint = 1;

    /** What a control surface's few characters show, where the name's start would read badly;
        nullptr for the name's start. */
    const char* shortName = nullptr;

    /** A choice's texts in index order, separated by "|". */
    const char* choices = nullptr;
};

namespace ParameterTable
{
using Category = juce::AudioProcessorParameter::Category;
namespace Id = ParameterIds;

inline constexpr auto genericCategory = Category::genericParameter;

constexpr ParameterDefinition control (const char* id, const char* name, float minimum, float maximum, float step,
                                       float skew, float defaultValue, const char* label)
{
    return { id, name, ParameterKind::continuous, minimum, maximum, step, skew, defaultValue, label, genericCategory };
}

constexpr ParameterDefinition toggle (const char* id, const char* name)
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", genericCategory };
}

/** `numChoices` texts, separated by "|"; the first is the default. */
constexpr ParameterDefinition choice (const char* id, const char* name, int numChoices, const char* choices)
{
    ParameterDefinition definition { id,  name, ParameterKind::choice, 0.0f, (float) (numChoices - 1), 1.0f, 1.0f, 0.0f,
                                     "", genericCategory };
    definition.choices = choices;
    return definition;
}

inline constexpr const char* stereoModeChoices = "Left / Right|Mid / Side";
inline constexpr const char* placementChoices = "Both|Left / Mid|Right / Side";

constexpr ParameterDefinition meter (const char* id, const char* name, float maximum, Category category)
{
    return { id, name, ParameterKind::meter, 0.0f, maximum, 0.0f, 1.0f, 0.0f, "", category };
}

constexpr ParameterDefinition addedIn (int versionHint, ParameterDefinition definition,
                                       const char* shortName = nullptr)
{
    definition.versionHint = versionHint;
    definition.shortName = shortName;
    return definition;
}

/** The host lists the parameters in this order; it is also the layout's order. Parameters added
    later go at the end, after the meters, so that every earlier one keeps its index (an LV2
    host's port, a host's automation lane). */
inline constexpr std::array<ParameterDefinition, 47> entries {
    control (Id::inputGain, "Input Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB"),
    toggle (Id::phase, "Phase Invert"),
    toggle (Id::filtersOn, "Filters"),
    toggle (Id::highPassOn, "Low Cut In"),
    toggle (Id::lowPassOn, "High Cut In"),
    control (Id::highPass, "Low Cut Frequency", 20.0f, 500.0f, 1.0f, 0.35f, 20.0f, "Hz"),
    control (Id::lowPass, "High Cut Frequency", 2000.0f, 22000.0f, 1.0f, 0.32f, 22000.0f, "Hz"),
    toggle (Id::eqOn, "EQ"),
    toggle (Id::lowOn, "Low Band"),
    toggle (Id::lowMidOn, "Low Mid Band"),
    toggle (Id::mid1On, "Mid 1 Band"),
    toggle (Id::mid2On, "Mid 2 Band"),
    toggle (Id::highMidOn, "High Mid Band"),
    toggle (Id::highOn, "High Band"),
    control (Id::lowFreq, "Low Shelf Frequency", 20.0f, 2000.0f, 1.0f, 0.35f, 100.0f, "Hz"),
    control (Id::lowGain, "Low Shelf", -15.0f, 15.0f, 0.1f, 1.0f, 0.0f, "dB"),
    control (Id::lowMidFreq, "Low Mid Frequency", 100.0f, 2000.0f, 1.0f, 0.35f, 350.0f, "Hz"),
    control (Id::lowMidGain, "Low Mid Gain", -15.0f, 15.0f, 0.1f, 1.0f, 0.0f, "dB"),
    control (Id::lowMidQ, "Low Mid Q", 0.2f, 12.0f, 0.01f, 0.35f, 0.9f, ""),
    control (Id::mid1Freq, "Mid 1 Frequency", 180.0f, 6000.0f, 1.0f, 0.35f, 800.0f, "Hz"),
    control (Id::mid1Gain, "Mid 1 Gain", -15.0f, 15.0f, 0.1f, 1.0f, 0.0f, "dB"),
    control (Id::mid1Q, "Mid 1 Q", 0.2f, 12.0f, 0.01f, 0.35f, 2.0f, ""),
    control (Id::mid2Freq, "Mid 2 Frequency", 300.0f, 12000.0f, 1.0f, 0.35f, 1600.0f, "Hz"),
    control (Id::mid2Gain, "Mid 2 Gain", -15.0f, 15.0f, 0.1f, 1.0f, 0.0f, "dB"),
    control (Id::mid2Q, "Mid 2 Q", 0.2f, 12.0f, 0.01f, 0.35f, 2.0f, ""),
    control (Id::highMidFreq, "High Mid Frequency", 600.0f, 12000.0f, 1.0f, 0.35f, 3000.0f, "Hz"),
    control (Id::highMidGain, "High Mid Gain", -15.0f, 15.0f, 0.1f, 1.0f, 0.0f, "dB"),
    control (Id::highMidQ, "High Mid Q", 0.2f, 12.0f, 0.01f, 0.35f, 0.9f, ""),
    control (Id::highFreq, "High Shelf Frequency", 2000.0f, 22000.0f, 1.0f, 0.35f, 12000.0f, "Hz"),
    control (Id::highGain, "High Shelf", -15.0f, 15.0f, 0.1f, 1.0f, 0.0f, "dB"),
    control (Id::outputGain, "Output Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB"),
    toggle (Id::bypass, "Bypass"),
    meter (Id::gainReductionMeter, "Gain Reduction Meter", 24.0f, Category::compressorLimiterGainReductionMeter),
    meter (Id::outputMeter, "Output Meter", 1.0f, Category::outputMeter),
    meter (Id::inputMeter, "Input Meter", 1.0f, Category::inputMeter),
    meter (Id::gateReductionMeter, "Gate Reduction Meter", 1.0f, Category::expanderGateGainReductionMeter),
    meter (Id::gateOpenMeter, "Gate Open Meter", 1.0f, Category::analysisMeter),
    addedIn (2, toggle (Id::analogMatch, "Analog-matched response"), "Mtch"),
    addedIn (3, choice (Id::stereoMode, "Stereo Mode", 2, stereoModeChoices), "St M"),
    addedIn (3, choice (Id::lowCutPlacement, "Low Cut Placement", 3, placementChoices), "LC P"),
    addedIn (3, choice (Id::highCutPlacement, "High Cut Placement", 3, placementChoices), "HC P"),
    addedIn (3, choice (Id::lowPlacement, "Low Band Placement", 3, placementChoices), "Lo P"),
    addedIn (3, choice (Id::lowMidPlacement, "Low Mid Placement", 3, placementChoices), "LM P"),
    addedIn (3, choice (Id::mid1Placement, "Mid 1 Placement", 3, placementChoices), "M1 P"),
    addedIn (3, choice (Id::mid2Placement, "Mid 2 Placement", 3, placementChoices), "M2 P"),
    addedIn (3, choice (Id::highMidPlacement, "High Mid Placement", 3, placementChoices), "HM P"),
    addedIn (3, choice (Id::highPlacement, "High Band Placement", 3, placementChoices), "Hi P"),
};

/** The automatable controls: every row that is not a meter. */
constexpr int countControls()
{
    auto count = 0;
    for (const auto& entry : entries)
        count += entry.kind == ParameterKind::meter ? 0 : 1;
    return count;
}

inline constexpr int numControls = countControls();

/** The rows of the controls, in table order. */
inline constexpr auto controlRows = [] {
    std::array<int, numControls> rows {};
    size_t next = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind != ParameterKind::meter)
            rows[next++] = (int) i;
    return rows;
}();

/** The row of an ID, or -1 when the table has none. Case-sensitive, like the tree's lookups. */
constexpr int indexOf (std::string_view id)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (id == entries[i].id)
            return (int) i;

    return -1;
}
} // namespace ParameterTable

/** Builds the framework parameter object for one row of the table. */
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterDefinition& definition);
