#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** A four-character code as hosts use them: 'Bmvn' is 0x426D766E. */
constexpr std::uint32_t fourCharCode (const char (&code)[5]) noexcept
{
    return ((std::uint32_t) (unsigned char) code[0] << 24) | ((std::uint32_t) (unsigned char) code[1] << 16)
           | ((std::uint32_t) (unsigned char) code[2] << 8) | (std::uint32_t) (unsigned char) code[3];
}

/** The four characters of a code, for printing. */
inline juce::String fourCharCodeToString (std::uint32_t code)
{
    const char characters[] = { (char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code, 0 };
    return characters;
}

/** The plug-in settings compiled into the plug-in client, as the host description uses them. */
struct PluginSettings
{
    /** The host's category value for an equaliser. */
    static constexpr int categoryEq = 1;

    juce::String pluginName;
    juce::String description;
    juce::String manufacturerName;
    juce::String effectIdentifier;
    std::uint32_t manufacturerId = 0;
    std::uint32_t productId = 0;
    int category = 0;
    bool wantsMidiInput = false;
    bool producesMidiOutput = false;
    bool isMidiEffect = false;
    bool hostBypassAllowed = false;
    bool multiMonoAllowed = false;

    /** The settings this build was made with (see source/plugin/Plugin.cmake). */
    static PluginSettings fromBuild();
};
