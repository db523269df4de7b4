#include "MessageThreadHold.h"

void MessageThreadHold::hold()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (shared != nullptr || messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
        return;

    // The request owns its events too: if the wait below times out, the message thread may still
    // run it after this object is gone, and then finds `released` already signalled.
    auto request = std::make_shared<Shared>();

    if (! juce::MessageManager::callAsync ([request] {
            request->parked.signal();
            request->released.wait (releaseTimeoutMs);
        }))
        return;

    shared = request;
    shared->parked.wait (parkTimeoutMs);
}

void MessageThreadHold::release()
{
    if (shared == nullptr)
        return;

    shared->released.signal();
    shared.reset();
}
