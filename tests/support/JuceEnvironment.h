#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

/** The framework's message thread and singletons, once per test binary: each main adds one. */
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
