#include "editor/EditorPainting.h"
#include "EditorTestHelpers.h"
#include "look/RVEQPalette.h"
#include "support/Rendering.h"

using namespace editor_testing;
using namespace testing_helpers;
namespace Id = ParameterIds;

namespace
{
/** One block at full scale through the processor and a tick, so every meter is full. */
void fillMeters (RVEQAudioProcessor& processor, RVEQAudioProcessorEditor& editor)
{
    const auto channels = processor.getTotalNumInputChannels();
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (channels, 256);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    editor.timerCallback();
}

bool isCyan (juce::Colour c)
{
    return c.getBlue() > c.getRed() + 50 && c.getGreen() > c.getRed() + 40;
}

bool isGrey (juce::Colour c)
{
    return std::abs (c.getBlue() - c.getRed()) < 30 && std::abs (c.getGreen() - c.getRed()) < 25;
}
} // namespace

TEST (EditorPainting, MeterSegmentRule)
{
    struct Case
    {
        float level;
        int lit;
    };

    // -58.75 dB is half a segment, which rounds to the even neighbour: none.
    for (const auto& c : { Case { -100.0f, 0 }, Case { -60.0f, 0 }, Case { -58.75f, 0 }, Case { -57.5f, 1 },
                           Case { -30.0f, 12 }, Case { 0.0f, 24 }, Case { 6.0f, 24 } })
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (EditorPainting::litSegments (c.level), c.lit);

        // A reference-sized two-channel meter: 27 x 236, pitch 9.83, segments 7.83 high.
        const auto image = rendering::draw (27, 236, [&] (juce::Graphics& g) {
            EditorPainting::drawMeter (g, { 0.0f, 0.0f, 27.0f, 236.0f }, c.level, RVEQPalette::accent);
        });

        for (int segment = 0; segment < 24; ++segment)
        {
            const auto k = 23 - segment;
            const auto centre = juce::roundToInt ((float) k * 236.0f / 24.0f + 1.0f + 3.9f);
            const auto pixel = image.getPixelAt (13, centre);
            const auto expected = segment >= 22   ? EditorPainting::meterRed
                                  : segment >= 18 ? EditorPainting::meterAmber
                                                  : RVEQPalette::accent;

            if (segment < c.lit)
                EXPECT_LT (rendering::channelDistance (pixel, expected), 3) << segment;
            else
                EXPECT_LT (pixel.getPerceivedBrightness(), 0.2f) << segment;
        }

        // Between segments, only the meter's dark ground.
        EXPECT_LT (rendering::channelDistance (image.getPixelAt (13, 9), RVEQPalette::background), 3);
    }

    // The warning colours light only at the top: the top two red, the next four amber.
    EXPECT_EQ (EditorPainting::segmentColour (23, true, RVEQPalette::accent), EditorPainting::meterRed);
    EXPECT_EQ (EditorPainting::segmentColour (22, true, RVEQPalette::accent), EditorPainting::meterRed);
    EXPECT_EQ (EditorPainting::segmentColour (21, true, RVEQPalette::accent), EditorPainting::meterAmber);
    EXPECT_EQ (EditorPainting::segmentColour (18, true, RVEQPalette::accent), EditorPainting::meterAmber);
    EXPECT_EQ (EditorPainting::segmentColour (17, true, RVEQPalette::accent), RVEQPalette::accent);
    EXPECT_EQ (EditorPainting::segmentColour (17, false, RVEQPalette::accent).getAlpha(), 28);
}

TEST (EditorPainting, MonoShowsTwoWideMetersAndStereoFour)
{
    for (const auto channels : { 1, 2 })
    {
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        const TemporaryFolder settings;
        RVEQAudioProcessor processor;
        ASSERT_TRUE (setLayout (processor, channels));
        RVEQAudioProcessorEditor editor (processor, sizeSettingsIn (settings));
        fillMeters (processor, editor);
        const auto image = rendering::render (editor);

        // The lowest segment of each meter, across the input and output panels.
        const auto bottomRow = 657;
        auto lit = [&] (int x) { return isCyan (image.getPixelAt (x, bottomRow)); };

        for (const auto offset : { 0, 1420 })
        {
            if (channels == 1)
            {
                // One meter from 66 to 95, with the caption "MONO" across the middle below it.
                EXPECT_TRUE (lit (offset + 70));
                EXPECT_TRUE (lit (offset + 80));
                EXPECT_TRUE (lit (offset + 91));
                EXPECT_FALSE (lit (offset + 60));
                EXPECT_GT (rendering::inkPixels (image, { offset + 76, 666, 9, 14 }, 90), 3);
            }
            else
            {
                // Two meters, 48 to 75 and 85 to 112, captioned "L" and "R" with nothing between.
                EXPECT_TRUE (lit (offset + 52));
                EXPECT_TRUE (lit (offset + 71));
                EXPECT_FALSE (lit (offset + 80));
                EXPECT_TRUE (lit (offset + 89));
                EXPECT_TRUE (lit (offset + 108));
                EXPECT_EQ (rendering::inkPixels (image, { offset + 76, 666, 9, 14 }, 90), 0);
                EXPECT_GT (rendering::inkPixels (image, { offset + 48, 666, 27, 14 }, 90), 3);
                EXPECT_GT (rendering::inkPixels (image, { offset + 85, 666, 27, 14 }, 90), 3);
            }
        }
    }
}

TEST_F (EditorTest, PanelHeaderLinesShowWhichSectionsAreIn)
{
    struct Case
    {
        bool eqOn, filtersOn, responseActive, bandsActive;
    };

    for (const auto& c :
         { Case { true, false, true, true }, Case { false, true, false, true }, Case { false, false, false, false } })
    {
        SCOPED_TRACE (juce::String ("eqOn ") + (c.eqOn ? "on" : "off") + ", filtersOn " + (c.filtersOn ? "on" : "off"));
        setPlainValue (processor, Id::eqOn, c.eqOn ? 1.0f : 0.0f);
        setPlainValue (processor, Id::filtersOn, c.filtersOn ? 1.0f : 0.0f);
        const auto image = renderAfterTick();

        // Each line is one reference unit high, 35 below the panel's top.
        const auto response = image.getPixelAt (600, 95 + 35);
        const auto bands = image.getPixelAt (600, 410 + 35);
        EXPECT_EQ (isCyan (response), c.responseActive) << response.toString();
        EXPECT_EQ (isGrey (response), ! c.responseActive) << response.toString();
        EXPECT_EQ (isCyan (bands), c.bandsActive) << bands.toString();
        EXPECT_EQ (isGrey (bands), ! c.bandsActive) << bands.toString();

        // The input and output panels are always drawn active.
        EXPECT_TRUE (isCyan (image.getPixelAt (90, 95 + 35)));
        EXPECT_TRUE (isCyan (image.getPixelAt (1510, 95 + 35)));

        // The line stands out, if faintly when inactive, from the header band above it and the body below.
        EXPECT_GE (rendering::channelDistance (image.getPixelAt (600, 128), response), 6);
        EXPECT_GE (rendering::channelDistance (image.getPixelAt (600, 133), response), 6);
    }
}

TEST_F (EditorTest, ABandColumnsStripIsGreyWhileItsBandIsOff)
{
    for (size_t band = 0; band < 6; ++band)
    {
        SCOPED_TRACE (band);
        const auto column = (int) band + 1;
        const juce::Point<int> strip (178 + 156 * column + 74, 533);

        setPlainValue (processor, Id::bandOn[band], 0.0f);
        auto pixel = renderAfterTick().getPixelAt (strip.x, strip.y);
        EXPECT_TRUE (isGrey (pixel)) << pixel.toString();
        EXPECT_GT (pixel.getPerceivedBrightness(), 0.1f) << "drawn, not left out";

        setPlainValue (processor, Id::bandOn[band], 1.0f);
        pixel = renderAfterTick().getPixelAt (strip.x, strip.y);
        EXPECT_LT (rendering::channelDistance (pixel, RVEQPalette::bandColours[band]), 20) << pixel.toString();
    }
}

TEST_F (EditorTest, EveryPixelIsPaintedWhateverLayBeneath)
{
    // The window leaves out what later layers and the display cover with opaque pixels: over black
    // and over white it must give the same image, at whole and fractional device scales.
    setPlainValue (processor, Id::eqOn, 1.0f);
    setPlainValue (processor, Id::mid1On, 1.0f);

    for (const auto& [width, height] : { std::pair { 1600, 760 }, { 1234, 586 }, { 800, 380 } })
    {
        const auto w = width, h = height; // a lambda below takes them, which it may not from a binding
        editor->setSize (w, h);

        for (const auto scale : { 1.0f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (juce::String (w) + " x " + juce::String (h) + " at scale " + juce::String (scale));
            auto paintOver = [&] (juce::Colour ground) {
                juce::Image image (juce::Image::RGB, juce::roundToInt ((float) w * scale),
                                   juce::roundToInt ((float) h * scale), false);
                juce::Graphics g (image);
                g.fillAll (ground);
                g.addTransform (juce::AffineTransform::scale (scale));
                editor->paintEntireComponent (g, false);
                return image;
            };

            const auto overBlack = paintOver (juce::Colours::black);
            const auto overWhite = paintOver (juce::Colours::white);
            auto differing = 0;
            for (int y = 0; y < overBlack.getHeight(); ++y)
                for (int x = 0; x < overBlack.getWidth(); ++x)
                    differing += overBlack.getPixelAt (x, y) != overWhite.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0);
        }
    }
}

TEST_F (EditorTest, AValueBoxsFaceIsItsShadeOverTheCardBeneath)
{
    // The band value boxes fill their translucent face as opaque rows worked out from the card
    // beneath: each row of the face must be the shade blended over the card's pixel beside the
    // box in that row, as a translucent fill would give, at a whole and at a fractional size.
    for (const auto& [w, h] : { std::pair { 1600, 760 }, { 1234, 586 } })
    {
        editor->setSize (w, h);
        const auto image = rendering::render (*editor);
        auto boxes = 0;

        for (auto* child : editor->getChildren())
        {
            auto* box = dynamic_cast<juce::Slider*> (child);
            if (box == nullptr || box->getSliderStyle() != juce::Slider::LinearBar)
                continue;

            SCOPED_TRACE (juce::String (w) + " x " + juce::String (h) + ", box at " + box->getBounds().toString());
            ++boxes;

            // Inside the frame (the slider draws its box a pixel in from its bounds, and the box's
            // frame is a pixel wide), left of the centred readout; the card three pixels left of
            // the box.
            const auto faceX = box->getX() + 4;
            const auto cardX = box->getX() - 3;
            auto differing = 0;

            for (auto y = box->getY() + 3; y < box->getBottom() - 3; ++y)
            {
                juce::PixelRGB expected;
                expected.set (image.getPixelAt (cardX, y).getPixelARGB());
                expected.blend (RVEQPalette::background.withAlpha (0.72f).getPixelARGB());

                const auto face = image.getPixelAt (faceX, y);
                differing += face != juce::Colour (expected.getRed(), expected.getGreen(), expected.getBlue()) ? 1 : 0;
            }

            EXPECT_EQ (differing, 0);
        }

        EXPECT_EQ (boxes, 16);
    }
}

TEST (EditorPainting, EachMeterShowsItsOwnLevel)
{
    const TemporaryFolder settings;
    RVEQAudioProcessor processor;
    ASSERT_TRUE (setLayout (processor, 2));
    setPlainValue (processor, Id::outputGain, -12.0f);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    RVEQAudioProcessorEditor editor (processor, sizeSettingsIn (settings));

    // Left at full scale, right 12 dB lower; the output 12 dB below the input.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 256);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.25f, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    editor.timerCallback();

    // The input level is the block's largest sample over both channels, in both slots.
    EXPECT_NEAR (editor.getShownInputDb (0), 0.0f, 0.01f);
    EXPECT_NEAR (editor.getShownInputDb (1), 0.0f, 0.01f);
    EXPECT_NEAR (editor.getShownOutputDb (0), -12.0f, 0.01f);
    EXPECT_NEAR (editor.getShownOutputDb (1), -24.04f, 0.01f);

    // Lit segments, counted down each meter's middle: 24, 24, then 48 and 35.96 dB of 60 above
    // the floor, 19.2 and 14.4 segments.
    const auto image = rendering::render (editor);
    auto litSegments = [&image] (int left) {
        auto lit = 0;
        for (int k = 0; k < 24; ++k)
        {
            const auto centre = juce::roundToInt (426.0f + (float) k * 236.0f / 24.0f + 1.0f + 3.9f);
            lit += image.getPixelAt (left + 13, centre).getPerceivedBrightness() > 0.3f ? 1 : 0;
        }
        return lit;
    };

    EXPECT_EQ (litSegments (48), 24);
    EXPECT_EQ (litSegments (85), 24);
    EXPECT_EQ (litSegments (1468), 19);
    EXPECT_EQ (litSegments (1505), 14);
}
