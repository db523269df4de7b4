/*
 * Turns the parsed options into image files. runSnapshotTool makes a temporary settings folder and
 * the output folder, then renders, as --only allows, the editor at each size and channel count,
 * the display alone and the control sheet. Each editor or display render builds its own processor,
 * prepares it and runs audio and timer ticks through it before drawing. componentImage draws all
 * three kinds and writeImage saves them; the first non-zero result ends the run.
 */
#include "SnapshotTool.h"

#include "ControlSheet.h"
#include "ImageFiles.h"
#include "SignalFeed.h"
#include "display/RVEQDisplay.h"
#include "editor/RVEQAudioProcessorEditor.h"
#include "look/RVEQPalette.h"
#include "support/TemporaryFolder.h"

#include <iostream>

namespace Snapshot
{
namespace
{
/** The component drawn over the editor's panel colour: the display's own background is
    translucent and is meant to be seen on the panel the editor paints behind it. */
juce::Image componentImage (juce::Component& component, const Options& options)
{
    // --area is clipped to the component: 0,0,5000,100 on an 800-wide component keeps 0,0,800,100.
    const auto area =
        options.area.isEmpty() ? component.getLocalBounds() : options.area.getIntersection (component.getLocalBounds());

    // An area beside the component leaves nothing to draw.
    if (area.isEmpty())
        return {};

    // The scale multiplies the pixel size, so --scale 2 on an 800 x 380 area gives 1600 x 760
    // pixels.
    const auto drawn = component.createComponentSnapshot (area, true, options.scale);

    // An opaque RGB image, so the saved PNG has no alpha channel.
    juce::Image image (juce::Image::RGB, drawn.getWidth(), drawn.getHeight(), false);
    juce::Graphics g (image);
    g.fillAll (RVEQPalette::panel);
    g.drawImageAt (drawn, 0, 0);
    return image;
}

int renderDisplay (const Options& options)
{
    RVEQAudioProcessor processor;
    // The display alone is always rendered in stereo, whatever --channels says.
    if (! prepareProcessor (processor, options, 2))
        return 2;

    RVEQDisplay display (processor);
    display.setSize (options.width, options.height);
    runAudioAndTicks (processor, options, 2, { &display });

    return writeImage (componentImage (display, options), options.outDirectory.getChildFile ("display.png")) ? 0 : 1;
}

int renderEditor (const Options& options, int width, int height, int numChannels, const juce::File& settingsFile)
{
    RVEQAudioProcessor processor;
    if (! prepareProcessor (processor, options, numChannels))
        return 2;

    RVEQAudioProcessorEditor editor (processor, settingsFile);
    editor.setSize (width, height);

    // The display runs its own tick, alongside the editor's.
    std::vector<juce::Timer*> timers { &editor };
    // getChildren lists only direct children; each RVEQDisplay among them is ticked alongside the
    // editor.
    for (auto* child : editor.getChildren())
        if (auto* display = dynamic_cast<RVEQDisplay*> (child))
            timers.push_back (display);

    runAudioAndTicks (processor, options, numChannels, timers);

    // For example, 800 x 380 with one channel gives editor-800x380-mono.png.
    const auto name = "editor-" + juce::String (width) + "x" + juce::String (height)
                      + (numChannels == 1 ? "-mono" : "-stereo") + ".png";
    const auto image = componentImage (editor, options);
    return writeImage (image, options.outDirectory.getChildFile (name)) ? 0 : 1;
}

int renderControls (const Options& options)
{
    ControlSheet sheet;
    return writeImage (componentImage (sheet, options), options.outDirectory.getChildFile ("controls.png")) ? 0 : 1;
}
} // namespace

int runSnapshotTool (const Options& options)
{
    const TemporaryFolder settingsFolder ("rveq-snapshot");
    // A default-constructed File means the folder could not be made.
    if (settingsFolder.get() == juce::File())
    {
        std::cerr << "rveq-snapshot: cannot make a temporary folder\n";
        return 1;
    }

    if (! options.outDirectory.createDirectory())
    {
        std::cerr << "rveq-snapshot: cannot create " << options.outDirectory.getFullPathName() << "\n";
        return 1;
    }

    const auto wanted = [&] (const char* kind) { return options.only.isEmpty() || options.only == kind; };

    if (wanted ("editor"))
        for (const auto& [width, height] : options.editorSizes)
            for (const auto channels : { 1, 2 })
                if ((channels == 1 ? options.channels != "stereo" : options.channels != "mono"))
                    if (const auto result = renderEditor (options, width, height, channels,
                                                          settingsFolder.getChildFile ("RV-EQ.settings"));
                        result != 0)
                        return result;

    if (wanted ("display"))
        if (const auto result = renderDisplay (options); result != 0)
            return result;

    // The controls come last, so when they are drawn their result is the run's exit code.
    if (wanted ("controls"))
        return renderControls (options);

    return 0;
}
} // namespace Snapshot
