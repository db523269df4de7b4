#include "RenderTestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

extern char** environ;

namespace render_testing
{
juce::StringArray ScratchFolder::listNames() const
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder.get(), false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = audio.getWritePointer (channel);
        const auto tone = 0.004 * (channel + 1);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = (float) (0.2 * (random.nextDouble() * 2.0 - 1.0) + 0.15 * std::sin (tone * 3.0 * i)
                                  + 0.1 * std::sin (tone * 37.0 * i));
    }

    return audio;
}

void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, const FileLayout& layout,
                     const juce::StringPairArray& metadata)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    auto* format = manager.findFormatForFileExtension (layout.extension);
    ASSERT_NE (format, nullptr) << layout.extension;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), layout.sampleRate, (unsigned int) audio.getNumChannels(), layout.bits, metadata, 0));
    ASSERT_NE (writer, nullptr) << layout.extension << " " << layout.bits;
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

AudioFileContents readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
    AudioFileContents contents;

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return contents;
    }

    contents.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (contents.audio.getArrayOfWritePointers(), (int) reader->numChannels, 0,
                  (int) reader->lengthInSamples);
    contents.sampleRate = reader->sampleRate;
    contents.bits = (int) reader->bitsPerSample;
    contents.floatingPoint = reader->usesFloatingPointData;
    contents.formatName = reader->getFormatName();
    contents.metadata = reader->metadataValues;
    return contents;
}

juce::AudioBuffer<float> processInMemory (const juce::AudioBuffer<float>& input, double sampleRate,
                                          const std::vector<std::pair<const char*, float>>& settings)
{
    RVEQAudioProcessor processor;

    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    const auto numChannels = input.getNumChannels();
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (sampleRate, Render::renderBlockSize);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += Render::renderBlockSize)
    {
        const auto numSamples = std::min (Render::renderBlockSize, output.getNumSamples() - start);
        std::vector<float*> channels;

        for (int channel = 0; channel < numChannels; ++channel)
            channels.push_back (output.getWritePointer (channel, start));

        juce::AudioBuffer<float> block (channels.data(), numChannels, numSamples);
        processor.processBlock (block, midi);
    }

    return output;
}

ToolRun runInProcess (const juce::StringArray& arguments, const std::atomic<bool>* cancel)
{
    std::ostringstream out;
    std::ostringstream err;
    Render::ToolContext context { out, err, false, cancel };
    ToolRun run;
    run.exitCode = Render::runRenderTool (arguments, context);
    run.out = out.str();
    run.err = err.str();
    return run;
}

namespace
{
std::string readAll (int fd)
{
    std::string text;
    char chunk[4096];

    for (;;)
    {
        const auto got = read (fd, chunk, sizeof (chunk));

        if (got <= 0)
            break;

        text.append (chunk, (size_t) got);
    }

    return text;
}
} // namespace

ToolRun runBinary (const juce::StringArray& arguments, const juce::File& home, const juce::File& workingFolder,
                   bool stderrOnTerminal, const char* program, const std::function<void (int processId)>& whileRunning)
{
    ToolRun run;
    const auto outFile = home.getChildFile ("tool-stdout.txt");
    const auto errFile = home.getChildFile ("tool-stderr.txt");
    home.createDirectory();

    std::vector<std::string> argumentStrings { program };

    for (const auto& argument : arguments)
        argumentStrings.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& argument : argumentStrings)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    // The child's own environment, with HOME replaced, so it never sees the user's files.
    std::vector<std::string> environmentStrings { "HOME=" + home.getFullPathName().toStdString() };

    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::string (*variable).rfind ("HOME=", 0) != 0)
            environmentStrings.emplace_back (*variable);

    std::vector<char*> envp;

    for (auto& variable : environmentStrings)
        envp.push_back (variable.data());

    envp.push_back (nullptr);

    int terminal = -1;
    std::string terminalName;

    if (stderrOnTerminal)
    {
        terminal = posix_openpt (O_RDWR | O_NOCTTY);
        EXPECT_GE (terminal, 0);
        grantpt (terminal);
        unlockpt (terminal);
        terminalName = ptsname (terminal);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (stderrOnTerminal)
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, terminalName.c_str(), O_RDWR | O_NOCTTY, 0);
    else
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);

    pid_t child = 0;
    const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
    {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }

    // The pseudo-terminal holds only a few kilobytes, so it is drained while the child runs.
    std::string terminalText;

    if (terminal >= 0)
    {
        fcntl (terminal, F_SETFL, O_NONBLOCK);

        for (;;)
        {
            terminalText += readAll (terminal);
            int status = 0;

            if (waitpid (child, &status, WNOHANG) == child)
            {
                terminalText += readAll (terminal);
                run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                break;
            }

            usleep (2000);
        }

        close (terminal);
    }
    else
    {
        if (whileRunning)
            whileRunning ((int) child);

        int status = 0;
        struct rusage usage
        {
        };
        wait4 (child, &status, 0, &usage);
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        run.peakResidentKb = usage.ru_maxrss;
    }

    run.out = outFile.loadFileAsString().toStdString();
    run.err = stderrOnTerminal ? terminalText : errFile.loadFileAsString().toStdString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}
} // namespace render_testing
