#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace juce
{
// The framework's own message loop step, as its plug-in wrappers run it on their message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct TreeWatcher final : juce::ValueTree::Listener
{
    std::function<void()> onPropertyChange;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { onPropertyChange(); }
};
} // namespace

// A format wrapper may destroy the processor on a host thread while its own message thread is
// inside the parameter tree's flush timer. The host thread is asked to destroy the processor from
// within that flush, which then lingers: the destruction must not finish before the flush has.
TEST (Teardown, DestructionOnAHostThreadWaitsForTheTreesTimer)
{
    auto processor = std::make_unique<RVEQAudioProcessor>();
    auto observed = processor->getParameterTree().state; // keeps the tree alive for the watcher

    std::atomic<bool> destroyRequested { false }, destroyed { false };
    bool flushSeen = false, destroyedDuringFlush = false;

    TreeWatcher watcher;
    watcher.onPropertyChange = [&] {
        if (std::exchange (flushSeen, true))
            return;

        destroyRequested = true;
        for (int ms = 0; ms < 300 && ! destroyed; ++ms)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        destroyedDuringFlush = destroyed.load();
    };
    observed.addListener (&watcher);

    // A change for the timer to write into the tree.
    testing_helpers::setPlainValue (*processor, ParameterIds::mid1Gain, 6.0f);

    std::thread host ([&] {
        while (! destroyRequested)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        processor.reset();
        destroyed = true;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! destroyed && juce::Time::getMillisecondCounter() < deadline)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    destroyRequested = true; // lets the host thread go on if the timer never ran
    host.join();
    observed.removeListener (&watcher);

    EXPECT_TRUE (flushSeen) << "the tree's timer never wrote the change";
    EXPECT_FALSE (destroyedDuringFlush) << "the processor was destroyed while its tree's timer was running";
}
