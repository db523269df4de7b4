#include "editor/EditorTestHelpers.h"
#include "support/HostRecorder.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using namespace editor_testing;
namespace Id = ParameterIds;

namespace
{
/** How a value arrives as text. */
enum class EntryPoint
{
    typedIntoTheWindow, // a knob's text box
    hostText,           // a host turns its own text into a value (getValueForText)
    savedState          // a "value" attribute of a restored state
};

const char* nameOf (EntryPoint entry)
{
    switch (entry)
    {
        case EntryPoint::typedIntoTheWindow:
            return "typed";
        case EntryPoint::hostText:
            return "host text";
        case EntryPoint::savedState:
            break;
    }
    return "saved state";
}

/** One text, and what the parameter it is given to reads afterwards (nothing: unchanged). */
struct Case
{
    const char* text;
    std::optional<float> result;
};

// Text that is not a finite number changes nothing, wherever it arrives; a finite number is
// clamped to the range. The framework's parser reads "nan" and "inf" as numbers, other text as
// 0, and overflowed on exponents of ten digits or more (it read the third as 10 dB).
const Case cases[] {
    { "nan", {} },
    { "-NaN", {} },
    { "1e4294967297", {} },
    { "-1e4294967297", {} },
    { "inf", {} },
    { "-inf", {} },
    { "Infinity", {} },
    { "nan dB", {} },
    { "abc", {} },
    { "", {} },
    { "-", {} },
    { "6.5", 6.5f },
    { " 6.5 dB", 6.5f },
    { "-.5", -0.5f },
    { "5e-4294967297", 0.0f },
    { "0.25e+000000000001", 2.5f }, // leading zeros of an exponent do not count
    { "1e300", 24.0f },             // finite, far beyond the range: its end
    { "-1e30", -24.0f },
};

/** Brings `text` to the input gain (-24 to +24 dB) through one entry point. */
void deliver (EntryPoint entry, RVEQAudioProcessor& processor, EditorControls& controls, const juce::String& text)
{
    switch (entry)
    {
        case EntryPoint::typedIntoTheWindow:
            typeValue (*controls.inputGain, text);
            break;

        case EntryPoint::hostText:
        {
            auto* parameter = processor.getParameterTree().getParameter (Id::inputGain);
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
            break;
        }

        case EntryPoint::savedState:
            restoreState (processor, makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<RVEQState>"
                                               "<PARAM id=\"inputGain\" value=\"" + text + "\"/></RVEQState>"));
            break;
    }
}
} // namespace

TEST_F (EditorTest, ValueTextMeansTheSameWhereverItArrives)
{
    for (const auto entry : { EntryPoint::typedIntoTheWindow, EntryPoint::hostText, EntryPoint::savedState })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << nameOf (entry) << ": \"" << c.text << "\"");
            setPlainValue (processor, Id::inputGain, 3.0f);

            HostRecorder host (processor);
            deliver (entry, processor, controls, c.text);

            EXPECT_FLOAT_EQ (plainValue (processor, Id::inputGain), c.result.value_or (3.0f));

            // (A host that turns text into a value sets it itself, so only the other two can be quiet.)
            if (! c.result.has_value() && entry != EntryPoint::hostText)
            {
                EXPECT_TRUE (host.events.empty()) << "nothing reaches the host, no gesture either";

                // A saved state still keeps the value the instance has, in its next save.
                if (entry == EntryPoint::savedState)
                {
                    const auto saved = saveState (processor);
                    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
                    ASSERT_NE (xml, nullptr);
                    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "inputGain")->getDoubleAttribute ("value"), 3.0);
                }
            }
        }
    }
}
