#include "Fonts.h"

#include "TypefaceFiles.h"

#include <cstring>

namespace Fonts
{
namespace
{
juce::Typeface::Ptr load (const char* fileName)
{
    for (int i = 0; i < TypefaceFiles::numFiles; ++i)
    {
        const auto& file = TypefaceFiles::files[i];
        if (std::strcmp (file.name, fileName) == 0)
            return juce::Typeface::createSystemTypefaceFor (file.data, file.size);
    }

    jassertfalse; // the build embeds both files or stops
    return nullptr;
}
} // namespace

juce::Typeface::Ptr typeface (bool bold)
{
    static const auto regularFace = load ("DejaVuSans.ttf");
    static const auto boldFace = load ("DejaVuSans-Bold.ttf");
    return bold ? boldFace : regularFace;
}

juce::Font withTypeface (const juce::Typeface::Ptr& face, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions().withTypeface (face).withHeight (height));
#else
    return juce::Font (face).withHeight (height);
#endif
}
} // namespace Fonts
