#pragma once

// The host's message loop, run by the tests that open the plug-in's window.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace juce
{
// The framework's own step of the message loop on Linux, which its headers do not declare.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace message_loop
{
/** Runs the host's message loop, which also drives the plug-in's timers and repaints. */
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until every message posted so far has been delivered, twice over.
    The framework's host window posts messages that point at itself when the plug-in's window
    moves or resizes, and one still queued when that window is deleted runs on freed memory, so
    each teardown step waits for the queue to empty first. */
inline void drainPostedMessages()
{
    for (int pass = 0; pass < 2; ++pass)
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });

        for (int slice = 0; slice < 1000 && ! *delivered; ++slice)
            pump (10);

        ASSERT_TRUE (*delivered) << "the message loop did not deliver a posted message within 10 s";
        pump (20);
    }
}
} // namespace message_loop
