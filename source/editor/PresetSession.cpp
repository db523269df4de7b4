/*
 * Ties the preset library to the processor's parameters and keeps which preset is in use as one
 * text property on the state tree: "factory:" or "user:" followed by the name. load writes the
 * preset's values into the parameters and then the key. saveAs, renameCurrent and deleteCurrent
 * change the library and move the key only on success, and every query parses the key afresh.
 * isChanged keeps the stored preset's values in a cache tied to the key text, which storeKey
 * empties.
 */
#include "PresetSession.h"

#include "processor/Parameters.h"

namespace
{
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

constexpr const char* factoryPrefix = "factory:";
constexpr const char* userPrefix = "user:";

/** Not part of a preset: loading one must not switch the sound off or on. */
bool isInPresets (int row) noexcept
{
    // Bypass is left out of saving, of loading and of the changed test.
    return juce::String (ParameterTable::entries[(size_t) row].id) != ParameterIds::bypass;
}

/** The shortest decimal text that reads back as exactly the value. */
juce::String exactText (float value)
{
    // Tries 0 to 9 decimal places and keeps the first text whose value, read back and narrowed to
    // float, equals the value; the double's own text is the last resort.
    for (int places = 0; places <= 9; ++places)
        if (const auto text = juce::String (value, places); (float) text.getDoubleValue() == value)
            return text;

    return juce::String ((double) value);
}
} // namespace

PresetSession::PresetSession (RVEQAudioProcessor& p, juce::File userFolder)
    : processor (p),
      library (std::move (userFolder))
{
}

juce::String PresetSession::storedKeyText()
{
    juce::String text;
    processor.withStateTree ([&text] (juce::ValueTree& state) { text = state.getProperty (presetProperty).toString(); });
    return text;
}

void PresetSession::storeKeyText (const juce::String& text)
{
    processor.withStateTree ([&text] (juce::ValueTree& state) {
        // An empty key removes the property rather than storing an empty string.
        if (text.isEmpty())
            state.removeProperty (presetProperty, nullptr);
        else
            state.setProperty (presetProperty, text, nullptr);
    });
}

std::optional<PresetSession::Key> PresetSession::storedKey()
{
    const auto text = storedKeyText();

    // "factory:Warm" gives a factory key named "Warm"; text with neither prefix, or no property at
    // all, gives no key.
    if (text.startsWith (factoryPrefix))
        return Key { PresetLibrary::Kind::factory, text.fromFirstOccurrenceOf (factoryPrefix, false, false) };
    if (text.startsWith (userPrefix))
        return Key { PresetLibrary::Kind::user, text.fromFirstOccurrenceOf (userPrefix, false, false) };
    return std::nullopt;
}

void PresetSession::storeKey (const std::optional<Key>& key)
{
    // Emptying the cache makes the next isChanged read the preset again, even when the key text
    // stays the same, as after saving over the preset in use.
    cachedKeyText.clear();
    cachedValues.reset();

    if (! key.has_value())
        storeKeyText ({});
    else
        storeKeyText ((key->kind == PresetLibrary::Kind::factory ? factoryPrefix : userPrefix) + key->name);
}

std::vector<float> PresetSession::currentValues() const
{
    std::vector<float> values;
    // One value per control row in controlRows order, so position k pairs with controlRows[k], as
    // in a preset's values.
    for (const int row : ParameterTable::controlRows)
        values.push_back (processor.getParameterTree().getRawParameterValue (ParameterTable::entries[(size_t) row].id)->load());
    return values;
}

juce::Result PresetSession::load (const PresetLibrary::Entry& entry)
{
    const auto document = library.document (entry);
    // An unreadable preset changes nothing: neither the parameters nor the key.
    if (document == nullptr)
        return juce::Result::fail ("\"" + entry.label + "\" cannot be read; the file was left as it is.");

    const auto target = PresetLibrary::valuesOf (*document);
    const auto now = currentValues();

    for (size_t k = 0; k < target.size(); ++k)
    {
        const auto row = ParameterTable::controlRows[k];
        // Parameters already at their target are skipped, so the host gets no change for them.
        if (! isInPresets (row) || target[k] == now[k])
            continue;

        if (auto* parameter = processor.getParameterTree().getParameter (ParameterTable::entries[(size_t) row].id))
        {
            // Each change is a gesture of its own: a begin, one value and an end per parameter.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (target[k]));
            parameter->endChangeGesture();
        }
    }

    // The key text from before and after the load is captured so the recorder's function can put
    // back either: false restores the earlier key, true the new one.
    const auto before = storedKeyText();
    storeKey (Key { entry.kind, entry.name });

    if (recordStateChange)
        recordStateChange ([this, before, after = storedKeyText()] (bool isAfter) { storeKeyText (isAfter ? after : before); });

    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> PresetSession::documentOfSettings() const
{
    auto document = std::make_unique<juce::XmlElement> (RVEQAudioProcessor::stateType);
    const auto values = currentValues();

    for (size_t k = 0; k < values.size(); ++k)
    {
        const auto row = ParameterTable::controlRows[k];
        if (! isInPresets (row))
            continue;

        auto* parameter = document->createNewChildElement (parameterType);
        parameter->setAttribute (idProperty, ParameterTable::entries[(size_t) row].id);
        // Each value is written as its shortest exact text, so it reads back as the same float.
        parameter->setAttribute (valueProperty, exactText (values[k]));
    }

    return document;
}

juce::Result PresetSession::saveAs (const juce::String& name)
{
    const auto result = library.save (name, *documentOfSettings());
    // The key moves to the saved name only when the library's save succeeded.
    if (result.wasOk())
        storeKey (Key { PresetLibrary::Kind::user, name });
    return result;
}

juce::Result PresetSession::renameCurrent (const juce::String& name)
{
    const auto key = storedKey();
    if (! key.has_value() || key->kind != PresetLibrary::Kind::user)
        return juce::Result::fail ("Only a user preset can be renamed.");

    const auto result = library.rename (key->name, name);
    if (result.wasOk())
        storeKey (Key { PresetLibrary::Kind::user, name });
    return result;
}

juce::Result PresetSession::deleteCurrent()
{
    const auto key = storedKey();
    if (! key.has_value() || key->kind != PresetLibrary::Kind::user)
        return juce::Result::fail ("Only a user preset can be deleted.");

    const auto result = library.remove (key->name);
    // After a removal the key is cleared, so no preset counts as in use.
    if (result.wasOk())
        storeKey (std::nullopt);
    return result;
}

std::optional<PresetLibrary::Entry> PresetSession::current()
{
    const auto key = storedKey();
    // Nothing is returned when there is no key or when the library no longer finds that preset.
    return key.has_value() ? library.find (key->kind, key->name) : std::nullopt;
}

juce::String PresetSession::currentLabel()
{
    const auto key = storedKey();
    if (! key.has_value())
        return {};

    // A factory preset shows its library label where found; a user preset, or a factory one not
    // found, shows the stored name.
    if (key->kind == PresetLibrary::Kind::factory)
        if (const auto entry = library.find (key->kind, key->name))
            return entry->label;

    return key->name;
}

bool PresetSession::currentIsUserPreset()
{
    const auto key = storedKey();
    return key.has_value() && key->kind == PresetLibrary::Kind::user;
}

bool PresetSession::isChanged()
{
    const auto keyText = storedKeyText();
    if (keyText.isEmpty())
        return false;

    // The preset is read again only when the tree's key text differs from the cached one;
    // otherwise each call compares against the cached values.
    if (keyText != cachedKeyText)
    {
        cachedKeyText = keyText;
        cachedValues.reset();
        if (const auto entry = current())
            if (const auto document = library.document (*entry))
                cachedValues = PresetLibrary::valuesOf (*document);
    }

    // A preset that can no longer be found or read counts as changed.
    if (! cachedValues.has_value())
        return true;

    const auto now = currentValues();
    // Exact float comparison over the preset's parameters only, so a change of bypass never
    // counts.
    for (size_t k = 0; k < now.size(); ++k)
        if (isInPresets (ParameterTable::controlRows[k]) && now[k] != (*cachedValues)[k])
            return true;

    return false;
}
