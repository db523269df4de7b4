/*
 * Runs one command-line invocation: it parses the arguments and handles help and the listings, or
 * else hands the options to Run. Run applies the preset, state file and parameter settings to a
 * fresh processor, renders IN to OUT and saves the processor state. OUT is written through
 * AtomicOutputFile and committed only after the render and header work succeed. Warnings are
 * collected in one list and printed before an error, before the progress bar starts, and at the
 * end of a successful run.
 */
#include "RenderTool.h"

#include "AudioFiles.h"
#include "CommandLine.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "Settings.h"

#include <cmath>

namespace Render
{
namespace
{
// Relative paths are taken from the current working directory; getChildFile keeps an absolute path
// as it is.
juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Silent meters report -inf, which is printed as the text "-inf" instead of being formatted as a
// number.
juce::String decibels (double value)
{
    return std::isfinite (value) ? juce::String (value, 1) : juce::String ("-inf");
}

// The channel word matches prepareProcessor, which sets mono for one channel and stereo for any
// other count.
juce::String formatSummary (const RenderResult& result, const juce::File& in, const juce::File& out,
                            juce::AudioFormat& format, const SampleFormat& sampleFormat)
{
    auto levels = [] (const LevelMeter& meter) {
        return "peak " + decibels (meter.getPeakDb()).paddedLeft (' ', 6) + " dBFS   RMS "
               + decibels (meter.getRmsDb()).paddedLeft (' ', 6) + " dBFS";
    };

    juce::String text;
    text << in.getFullPathName() << " -> " << out.getFullPathName() << "\n"
         << "  duration  " << juce::String (result.getDurationSeconds(), 3) << " s, " << result.numSamples
         << " samples at " << juce::String (result.sampleRate, 0) << " Hz, "
         << (result.numChannels == 1 ? "mono" : "stereo") << "\n"
         << "  written   " << describeSampleFormat (sampleFormat) << " " << formatName (format)
         << (sampleFormat.dither ? ", TPDF dither" : "") << "\n"
         << "  speed     " << juce::String (result.getRealtimeFactor(), 1) << "x realtime ("
         << juce::String (result.seconds, 3) << " s)\n"
         << "  input     " << levels (result.input) << "\n"
         << "  output    " << levels (result.output) << "\n";
    return text;
}

/** Prints the warnings gathered so far, once each. */
void flushWarnings (juce::StringArray& warnings, std::ostream& err)
{
    for (const auto& warning : warnings)
        err << "rveq-render: warning: " << warning << "\n";

    // Several exits call this, and clearing the list is what keeps each warning from printing
    // twice.
    warnings.clear();
}

/** One invocation: the settings in their order, then the render, then the saved state. */
class Run
{
public:
    // Only references are kept, so the options and context must outlive the Run.
    Run (const Options& optionsToUse, ToolContext& contextToUse)
        : options (optionsToUse),
          context (contextToUse)
    {
    }

    // Settings are applied first, so a bad preset or parameter fails before any file is written.
    int run()
    {
        if (const auto applied = applySettings(); applied.failed())
            return fail (applied);

        // An empty juce::File stands for "not given" throughout run().
        const auto stateDestination = options.saveStateFile.isEmpty() ? juce::File() : resolve (options.saveStateFile);

        const auto in = options.input.isNotEmpty() ? resolve (options.input) : juce::File();
        // OUT is resolved only when IN is given; without IN there is no render, and only the state
        // can be saved.
        const auto out = options.input.isNotEmpty() ? resolve (options.output) : juce::File();

        if (stateDestination != juce::File())
        {
            // Every check on the state destination runs before rendering, so a render is not
            // wasted on a state file that would then be refused.
            if (const auto checked = checkReplaceable (stateDestination, "the state file"); checked.failed())
                return fail (checked);

            if (in != juce::File() && (isSameFile (stateDestination, in) || stateDestination == out))
                return fail (juce::Result::fail ("the state file must not be IN or OUT"));

            // A state replaces only a state: a slip of the finger must not turn a recording into one.
            juce::MemoryBlock existing;
            // A missing or empty file passes because its size is 0; any other file must read as an
            // RV-EQ state, or the run fails.
            if (stateDestination.getSize() > 0 && readStateFile (stateDestination, existing).failed())
                return fail (juce::Result::fail ("the state file " + stateDestination.getFullPathName()
                                                 + " exists and is not an RV-EQ state, so it is not replaced"));
        }

        // Any non-zero code, a cancel included, returns here, so the state is saved only after a
        // successful render or when there is no IN.
        if (in != juce::File())
            if (const auto rendered = render (in, out); rendered != exitSuccess)
                return rendered;

        if (stateDestination != juce::File())
        {
            if (const auto saved = writeStateFile (processor, stateDestination); saved.failed())
                return fail (saved);

            if (! options.quiet)
                context.out << "state saved to " << stateDestination.getFullPathName() << "\n";
        }

        // Warnings added after the render, such as the clipping count, are printed here, after the
        // summary.
        flushWarnings (warnings, context.err);
        return exitSuccess;
    }

private:
    // Pending warnings are printed first so that the error is the last line written.
    int fail (const juce::Result& result)
    {
        flushWarnings (warnings, context.err);
        context.err << "rveq-render: " << result.getErrorMessage() << "\n";
        return exitFailure;
    }

    // Order matters: the preset, then the state file, then each parameter value in the order
    // options holds them, so later sources override earlier ones.
    juce::Result applySettings()
    {
        if (options.preset.isNotEmpty())
        {
            const auto presets = getPresets();
            const auto* preset = findPreset (presets, options.preset);

            if (preset == nullptr)
            {
                juce::StringArray names;

                for (const auto& known : presets)
                    names.add (known.name);

                // The error lists every known name, so a misspelt name can be corrected without
                // running a listing.
                return juce::Result::fail ("unknown preset \"" + options.preset
                                           + "\"; the presets are: " + names.joinIntoString (", "));
            }

            // Empty XML marks a damaged user preset from getPresets, and its description already
            // says why.
            if (preset->xml.isEmpty())
                return juce::Result::fail ("preset \"" + preset->name + "\" cannot be read: " + preset->description);

            applyPreset (processor, *preset, warnings);
        }

        if (options.stateFile.isNotEmpty())
        {
            const auto file = resolve (options.stateFile);
            juce::MemoryBlock blob;

            if (const auto read = readStateFile (file, blob); read.failed())
                return read;

            applyState (processor, blob, "state file " + file.getFileName(), warnings);
        }

        // The first value that fails stops the run; values before it were already set on this
        // processor, which is then discarded with the Run.
        for (const auto& [id, value] : options.parameterValues)
            if (const auto applied = applyParameterValue (processor, id, value, warnings); applied.failed())
                return applied;

        return juce::Result::ok();
    }

    // Every check that can fail runs before the output is opened: IN must open, OUT must differ
    // from IN and be replaceable, and OUT's name must give a format.
    int render (const juce::File& in, const juce::File& out)
    {
        AudioFiles files;
        std::unique_ptr<juce::AudioFormatReader> reader;

        if (const auto opened = files.openInput (in, reader); opened.failed())
            return fail (opened);

        if (isSameFile (in, out))
            return fail (juce::Result::fail ("OUT is the same file as IN: " + out.getFullPathName()));

        if (const auto checked = checkReplaceable (out, "OUT"); checked.failed())
            return fail (checked);

        auto* format = files.findOutputFormat (out);

        if (format == nullptr)
            return fail (juce::Result::fail ("cannot tell the output format from the name " + out.getFileName()
                                             + "; end it in .wav, .aif, .aiff or .flac"));

        SampleFormat sampleFormat;

        // Fills sampleFormat from the requested bits and dither, the output format and the input,
        // and may add warnings.
        if (const auto chosen =
                AudioFiles::chooseSampleFormat (*format, *reader, options.bits, options.dither, sampleFormat, warnings);
            chosen.failed())
            return fail (chosen);

        // From here on, writing goes to the AtomicOutputFile, and OUT is committed only near the
        // end.
        AtomicOutputFile output (out);

        if (const auto opened = output.open(); opened.failed())
            return fail (opened);

        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (const auto created =
                files.createWriter (*format, output.createSharedStream(), *reader, sampleFormat, writer);
            created.failed())
            return fail (created);

        // Printed now, so they appear before the progress bar starts redrawing its line on the
        // same stream.
        flushWarnings (warnings, context.err);

        std::unique_ptr<ProgressBar> progress;

        // There is no bar when stderr is not a terminal or quiet is set, so redirected output gets
        // no carriage-return lines.
        if (context.errIsTerminal && ! options.quiet)
            progress = std::make_unique<ProgressBar> (context.err, reader->lengthInSamples, reader->sampleRate);

        RenderResult result;
        const auto rendered = renderStream (*reader, *writer, processor, sampleFormat, result, [&] (juce::int64 done) {
            if (progress != nullptr)
                progress->update (done);

            // Returning false stops renderStream after the block just written; with no cancel flag
            // the render always continues.
            return context.cancelRequested == nullptr || ! context.cancelRequested->load();
        });

        writer.reset(); // completes the file's header

        // Done only for float WAV output of a render that ran to the end; it works on the
        // temporary file with the full input length, so it must follow writer.reset().
        if (sampleFormat.floatingPoint && format->getFormatName() == juce::WavAudioFormat().getFormatName() && ! result.cancelled)
            if (const auto completed = completeFloatWavHeader (output.getStream(), output.getTemporaryFile(),
                                                               reader->lengthInSamples);
                completed.failed())
                return fail (completed);

        // The bar is erased before any final message, so that message starts on a clean line.
        if (progress != nullptr)
            progress->finish();

        // Checked before the render error and before commit, so a cancelled render returns 130 and
        // OUT is never committed.
        if (result.cancelled)
        {
            context.err << "rveq-render: stopped; " << out.getFullPathName() << " was not written\n";
            return exitCancelled;
        }

        if (rendered.failed())
            return fail (rendered);

        if (const auto committed = output.commit(); committed.failed())
            return fail (committed);

        // Added after commit, so clipping is reported by run() after the summary and does not fail
        // the render.
        if (result.clippedSamples > 0)
            warnings.add (juce::String (result.clippedSamples) + " samples were clipped at full scale; "
                          + "lower outputGain, or write 32-bit float (--bits 32f)");

        if (! options.quiet)
            context.out << formatSummary (result, in, out, *format, sampleFormat);

        return exitSuccess;
    }

    const Options& options;
    ToolContext& context;
    // A newly constructed processor for each run, which every setting and the render act on and
    // whose state is saved.
    RVEQAudioProcessor processor;
    // Shared by applySettings, render and run, and emptied by each flushWarnings.
    juce::StringArray warnings;
};
} // namespace

// Returns exitUsage for a malformed command line, exitSuccess for help or listings, and otherwise
// the code from Run.
int runRenderTool (const juce::StringArray& arguments, ToolContext& context)
{
    const auto parsed = parseCommandLine (arguments);

    if (! parsed.ok())
    {
        context.err << "rveq-render: " << parsed.error << "\n" << synopsisText() << "(--help says more)\n";
        return exitUsage;
    }

    const auto& options = parsed.options;

    // Help takes precedence over the listings and over a render.
    if (options.help)
    {
        context.out << usageText();
        return exitSuccess;
    }

    // Both listings may be printed in one call; names are padded to 16 columns, or to one past a
    // longer name.
    if (options.listPresets)
        for (const auto& preset : getPresets())
            context.out << preset.name.paddedRight (' ', std::max (16, preset.name.length() + 1)) << preset.description
                        << "\n";

    if (options.listParameters)
        context.out << describeParameters();

    // A listing ends the run, even if IN or settings were also given.
    if (options.listPresets || options.listParameters)
        return exitSuccess;

    return Run (options, context).run();
}
} // namespace Render
