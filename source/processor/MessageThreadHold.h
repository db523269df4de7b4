#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** Parks the framework's message thread between two messages, from `hold` until `release` or
    destruction.

    A format wrapper may destroy the processor on a host thread while its own message thread runs
    the parameter tree's flush timer, and the framework's `stopTimer` neither waits for a callback
    in flight nor stops one from re-arming the timer. With the message thread parked, no timer
    callback runs. Both waits are bounded, so a message thread that never gets to the request costs
    a short wait and then the unprotected teardown, never a hang. */
class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    ~MessageThreadHold() { release(); }

    /** Returns once the message thread is parked, or at once where there is nothing to park: no
        message manager, or the calling thread is the message thread or already holds its lock. */
    void hold();

    /** Lets the message thread go on; does nothing if it is not held. */
    void release();

    /** How long `hold` waits for the message thread to reach the request. */
    static constexpr int parkTimeoutMs = 1000;

    /** How long the message thread stays parked if `release` is never called. */
    static constexpr int releaseTimeoutMs = 10000;

private:
    struct Shared
    {
        juce::WaitableEvent parked, released;
    };

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
