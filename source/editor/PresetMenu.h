#pragma once

#include "PresetSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's preset box. It shows the preset in use, marked with a dot once the settings
    differ from it, and a click opens the menu: the factory presets, the user's own (a damaged one
    shown, greyed, and left alone), then Save, Save as, Rename and Delete. A name is typed in the
    box itself; Return takes it and Escape, or a click elsewhere, drops it. */
class PresetMenu final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit PresetMenu (PresetSession& session);

    /** What the menu's items do, by item ID; the presets follow from firstPresetItem on. */
    enum Item
    {
        saveItem = 1,
        saveAsItem,
        renameItem,
        deleteItem,
        firstPresetItem = 100
    };

    /** Takes up what the box should show now, and repaints it only when that changed: called
        at every tick of the window. */
    void refresh();

    /** What the box shows, as text: the preset's name, followed by " *" where the box draws its
        changed mark; a message; or "PRESETS" when no preset has been used. */
    juce::String getShownText() const;

    /** The menu as it would open now. */
    juce::PopupMenu createMenu();

    /** Does what the menu item with that ID does (0: nothing). */
    void choose (int itemId);

    /** Opens the box for a name: for a new preset, or for the one in use. */
    void startNaming (bool renaming);

    /** Takes the typed name (or drops it): saves or renames, asking first before a preset of
        that name is replaced. */
    void finishNaming (bool take);

    /** The box in which a name is typed, visible while naming. */
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }

    /** Asks before a preset is replaced or deleted, and calls the last argument on yes: a small
        menu beside the box unless a test gives another way. */
    std::function<void (const juce::String& question, const juce::String& action, std::function<void()> onYes)>
        askToConfirm;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void showMessage (const juce::String& text);
    void showResult (const juce::Result& result);

    PresetSession& session;
    std::vector<PresetLibrary::Entry> menuEntries; // as the menu that is open lists them

    juce::String shownLabel;
    bool shownChanged = false;
    juce::String message;
    juce::uint32 messageUntil = 0;

    juce::TextEditor nameEditor;
    bool renaming = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMenu)
};
