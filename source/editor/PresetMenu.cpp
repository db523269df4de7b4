/*
 * Draws the preset box and drives the session from it. On each tick, refresh copies the session's
 * label and changed state into shownLabel and shownChanged. paint draws from those copies, or from
 * a timed message. A click builds the menu from a snapshot of the library, whose positions choose
 * uses to map item IDs back to entries. Naming swaps the box's face for the embedded text editor
 * until finishNaming hides it, and every session call's Result goes through showResult, which
 * either shows the error for a while or refreshes the box.
 */
#include "PresetMenu.h"

#include "look/Fonts.h"
#include "look/RVEQPalette.h"

namespace
{
// How long an error stays in the box before refresh clears it.
constexpr juce::uint32 messageMilliseconds = 4000;
const juce::String noPresetText ("PRESETS");

// The name's height: a little larger than the switches' words, as names are not capitals, and
// never below the window's smallest text.
float textHeightIn (int boxHeight) noexcept
{
    // A box 25 high gives 9.0; one 15 high gives 5.4, raised to 7; one 40 high gives 14.4, cut to
    // 11.
    return juce::jlimit (7.0f, 11.0f, (float) boxHeight * 0.36f);
}
} // namespace

PresetMenu::PresetMenu (PresetSession& s)
    : session (s)
{
    setWantsKeyboardFocus (false);
    setTooltip ("Presets: the factory's and your own");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // The default confirmation is a popup with the question as its header; only the action item
    // runs onYes, while Cancel or closing the menu runs nothing.
    askToConfirm = [this] (const juce::String& question, const juce::String& action, std::function<void()> onYes) {
        juce::PopupMenu menu;
        menu.setLookAndFeel (&getLookAndFeel());
        menu.addSectionHeader (question);
        menu.addItem (action, std::move (onYes));
        menu.addItem ("Cancel", [] {});
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
    };

    nameEditor.setMultiLine (false);
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.setEscapeAndReturnKeysConsumed (true);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, RVEQPalette::background);
    nameEditor.setColour (juce::TextEditor::textColourId, RVEQPalette::text);
    nameEditor.setColour (juce::TextEditor::outlineColourId, RVEQPalette::accent.withAlpha (0.82f));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, RVEQPalette::accent.withAlpha (0.82f));
    nameEditor.setColour (juce::TextEditor::highlightColourId, RVEQPalette::accent.withAlpha (0.35f));
    nameEditor.setColour (juce::CaretComponent::caretColourId, RVEQPalette::accent);
    // Return takes the name; Escape and losing focus drop it, so a click elsewhere cancels the
    // naming.
    nameEditor.onReturnKey = [this] { finishNaming (true); };
    nameEditor.onEscapeKey = [this] { finishNaming (false); };
    nameEditor.onFocusLost = [this] { finishNaming (false); };
    addChildComponent (nameEditor);

    // Fills shownLabel and the tooltip from the session before the first paint.
    refresh();
}

void PresetMenu::refresh()
{
    auto changed = false;

    // An expired message is cleared here rather than by a timer, so it lasts until the first
    // refresh after its deadline.
    if (message.isNotEmpty() && juce::Time::getMillisecondCounter() >= messageUntil)
    {
        message.clear();
        changed = true;
    }

    const auto label = session.currentLabel();
    // The changed mark goes only with a name; with no preset in use nothing counts as changed.
    const auto isChanged = label.isNotEmpty() && session.isChanged();
    // Comparing with what is shown lets ticks that change nothing pass without a repaint.
    if (label != shownLabel || isChanged != shownChanged)
    {
        shownLabel = label;
        shownChanged = isChanged;
        changed = true;
    }

    if (changed)
    {
        setTooltip (shownLabel.isEmpty() ? "Presets: the factory's and your own"
                                         : "Preset: " + shownLabel + (shownChanged ? " (changed)" : ""));
        repaint();
    }
}

juce::String PresetMenu::getShownText() const
{
    // A message hides the name until it expires or is cleared.
    if (message.isNotEmpty())
        return message;
    if (shownLabel.isEmpty())
        return noPresetText;
    return shownChanged ? shownLabel + " *" : shownLabel;
}

void PresetMenu::showMessage (const juce::String& text)
{
    message = text;
    // If the counter reads 10000, the message lasts until 14000.
    messageUntil = juce::Time::getMillisecondCounter() + messageMilliseconds;
    setTooltip (text);
    repaint();
}

void PresetMenu::showResult (const juce::Result& result)
{
    // A failure's text replaces the name; a success drops any earlier message and shows the
    // session's new label at once.
    if (result.failed())
    {
        showMessage (result.getErrorMessage());
        return;
    }

    message.clear();
    refresh();
    repaint();
}

//==============================================================================
juce::PopupMenu PresetMenu::createMenu()
{
    // Kept so that choose, which runs later when the menu closes, maps an item ID back to the
    // entry this menu listed, whatever the library holds by then.
    menuEntries = session.getLibrary().entries();
    const auto current = session.current();
    const auto isCurrent = [&current] (const PresetLibrary::Entry& entry) {
        return current.has_value() && current->kind == entry.kind && current->name == entry.name;
    };

    // A menu opens in a window of its own, which would otherwise take the framework's look.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    auto userPresets = 0;
    for (size_t i = 0; i < menuEntries.size(); ++i)
    {
        const auto& entry = menuEntries[i];
        // Entry index 2 gets ID 102.
        const auto id = firstPresetItem + (int) i;

        // This header goes before the first entry, whatever its kind.
        if (i == 0)
            menu.addSectionHeader ("FACTORY");

        if (entry.kind == PresetLibrary::Kind::user)
        {
            // The "YOURS" header is added once, before the first user entry.
            if (userPresets++ == 0)
                menu.addSectionHeader ("YOURS");

            if (entry.damaged)
            {
                // A damaged user preset is listed, but disabled and never ticked, so it cannot be
                // loaded from here.
                menu.addItem (id, entry.label + "  (damaged, left as it is)", false, false);
                continue;
            }
        }

        // Ticks the entry whose kind and name match the stored key.
        menu.addItem (id, entry.label, true, isCurrent (entry));
    }

    // Without user presets the section still shows, with a disabled placeholder whose ID, -1,
    // choose ignores.
    if (userPresets == 0)
    {
        menu.addSectionHeader ("YOURS");
        menu.addItem (-1, "None saved yet", false, false);
    }

    menu.addSeparator();
    // The items below act only when the preset in use is a user preset the library still finds;
    // Save is also greyed until the settings differ from it.
    const auto user = session.currentIsUserPreset() && current.has_value();
    const auto name = session.currentLabel();
    menu.addItem (saveItem, user ? "Save \"" + name + "\"" : "Save", user && session.isChanged(), false);
    menu.addItem (saveAsItem, "Save as...");
    menu.addItem (renameItem, user ? "Rename \"" + name + "\"..." : "Rename...", user, false);
    menu.addItem (deleteItem, user ? "Delete \"" + name + "\"..." : "Delete...", user, false);
    return menu;
}

void PresetMenu::choose (int itemId)
{
    // IDs from firstPresetItem upward index menuEntries; the bound check keeps out any ID past the
    // snapshot, such as 100 plus its size.
    if (itemId >= firstPresetItem && itemId - firstPresetItem < (int) menuEntries.size())
    {
        showResult (session.load (menuEntries[(size_t) (itemId - firstPresetItem)]));
        return;
    }

    const auto name = session.currentLabel();
    switch (itemId)
    {
        case saveItem:
            // Saving under the current label writes over that same user preset, so no confirmation
            // is asked.
            showResult (session.saveAs (name));
            break;
        case saveAsItem:
            startNaming (false);
            break;
        case renameItem:
            startNaming (true);
            break;
        case deleteItem:
            // Deletion waits for the confirmation; the lambda runs only on yes.
            askToConfirm ("Delete \"" + name + "\"?", "Delete", [this] { showResult (session.deleteCurrent()); });
            break;
        // 0, from a dismissed menu, and the placeholder's -1 end here.
        default:
            break;
    }
}

void PresetMenu::mouseDown (const juce::MouseEvent&)
{
    // While a name is being typed, a click on the box does not open the menu.
    if (nameEditor.isVisible())
        return;

    // The menu answers asynchronously and the box may be deleted first; the SafePointer turns that
    // case into a null check.
    juce::Component::SafePointer<PresetMenu> safe (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                                [safe] (int result) {
                                    if (safe != nullptr)
                                        safe->choose (result);
                                });
}

//==============================================================================
void PresetMenu::startNaming (bool rename)
{
    renaming = rename;
    message.clear();
    // Renaming starts from the current name, selected whole on focus so typing replaces it; a new
    // preset starts empty with a hint.
    nameEditor.setText (rename ? session.currentLabel() : juce::String(), false);
    nameEditor.setTextToShowWhenEmpty ("Name of the new preset", RVEQPalette::textDim);
    nameEditor.setVisible (true);
    nameEditor.grabKeyboardFocus();
    repaint();
}

void PresetMenu::finishNaming (bool take)
{
    // Hiding the editor can take its focus and fire onFocusLost; this check makes that second
    // call, and any later one, do nothing.
    if (! nameEditor.isVisible())
        return;

    // Surrounding spaces are trimmed, so a name made only of spaces is dropped like an empty one.
    const auto name = nameEditor.getText().trim();
    nameEditor.setVisible (false);
    repaint();

    if (! take || name.isEmpty())
        return;

    if (renaming)
    {
        // Renaming never asks first; the session refuses it unless the preset in use is a user
        // preset.
        showResult (session.renameCurrent (name));
        return;
    }

    const auto existing = session.getLibrary().find (PresetLibrary::Kind::user, name);
    // Writing over the preset in use needs no question; the comparison ignores case, so "warm"
    // typed while "Warm" is in use counts as the same preset.
    const auto isCurrent = existing.has_value() && session.currentIsUserPreset()
                        && existing->name.equalsIgnoreCase (session.currentLabel());
    if (existing.has_value() && ! isCurrent)
    {
        // The name is captured by value because the answer arrives after this call has returned.
        askToConfirm ("Replace \"" + existing->name + "\"?", "Replace",
                      [this, name] { showResult (session.saveAs (name)); });
        return;
    }

    showResult (session.saveAs (name));
}

//==============================================================================
void PresetMenu::resized()
{
    // The editor sits inside the box's one-pixel frame.
    nameEditor.setBounds (getLocalBounds().reduced (1));
    nameEditor.setFont (Fonts::bold (textHeightIn (getHeight())));
    // Centres the text vertically: a font 10 high in a box 30 high gives a top indent of (30 - 2 -
    // 10) / 2 = 9, and a font taller than the room gives 0.
    nameEditor.setIndents (8, std::max (0, (getHeight() - 2 - (int) nameEditor.getFont().getHeight()) / 2));
}

void PresetMenu::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto box = bounds.reduced (1.0f);
    const auto fontHeight = textHeightIn (getHeight());

    g.setColour (RVEQPalette::background.withAlpha (0.66f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (RVEQPalette::outline.withAlpha (0.46f));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    // The text editor covers the box while naming, so only the fill and frame are drawn beneath
    // it.
    if (nameEditor.isVisible())
        return;

    // The menu's arrow at the right end.
    const auto arrowWidth = fontHeight * 0.8f;
    // A downward triangle, 0.8 font heights wide and half that tall, centred 1.1 font heights in
    // from the right edge.
    const auto arrowCentre = juce::Point<float> (box.getRight() - fontHeight * 1.1f, box.getCentreY());
    juce::Path arrow;
    arrow.addTriangle (arrowCentre.x - arrowWidth / 2.0f, arrowCentre.y - arrowWidth / 4.0f,
                       arrowCentre.x + arrowWidth / 2.0f, arrowCentre.y - arrowWidth / 4.0f, arrowCentre.x,
                       arrowCentre.y + arrowWidth / 4.0f);
    g.setColour (RVEQPalette::textDim);
    g.fillPath (arrow);

    // The text runs from 0.9 font heights in to half an arrow width before the arrow.
    const auto textArea = box.withTrimmedLeft (fontHeight * 0.9f).withRight (arrowCentre.x - arrowWidth);
    g.setFont (Fonts::bold (fontHeight));

    if (message.isNotEmpty())
    {
        g.setColour (RVEQPalette::bandColours[5]);
        // A message is fitted on one line, squeezed to as little as 80 percent of its width before
        // it is cut.
        g.drawFittedText (message, textArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
        return;
    }

    if (shownLabel.isEmpty())
    {
        // In capitals, as the switches beside it write their words.
        g.setFont (Fonts::bold (std::min (fontHeight, 9.5f)));
        g.setColour (RVEQPalette::text.withAlpha (0.8f));
        g.drawText (noPresetText, textArea, juce::Justification::centredLeft, true);
        return;
    }

    // The name, shortened where it is too long, and the changed mark after it: a dot in the
    // accent colour, which reads at every size where a small "*" would not.
    const auto dot = std::max (3.0f, fontHeight * 0.42f);
    // Room is kept for the dot only when the dot is drawn.
    const auto markWidth = shownChanged ? dot * 2.5f : 0.0f;
    // The name takes its natural width unless that would crowd out the mark, so the dot follows it
    // directly: a font 10 high gives a dot 4.2 wide with 10.5 reserved.
    const auto nameWidth = std::min (g.getCurrentFont().getStringWidthFloat (shownLabel), textArea.getWidth() - markWidth);
    g.setColour (RVEQPalette::text);
    g.drawText (shownLabel, textArea.withWidth (nameWidth), juce::Justification::centredLeft, true);
    if (shownChanged)
    {
        g.setColour (RVEQPalette::accent);
        // The dot starts 0.8 dot widths after the name, centred vertically.
        g.fillEllipse (textArea.getX() + nameWidth + dot * 0.8f, textArea.getCentreY() - dot / 2.0f, dot, dot);
    }
}
