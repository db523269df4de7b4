// Linked into the build-time helper that describes the LV2 bundle. The helper loads the plug-in and
// opens its window once, and the window remembers its size in a file in the user's home folder;
// for as long as the helper runs, its home is a temporary folder of its own, so that building
// never writes into the builder's home.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace
{
class TemporaryHome
{
public:
    TemporaryHome()
    {
        std::error_code error;
        auto pattern = (std::filesystem::temp_directory_path (error) / "rveq-lv2-helper-XXXXXX").string();

        if (error || mkdtemp (pattern.data()) == nullptr)
        {
            std::cerr << "juce_lv2_helper: no temporary home; the plug-in's window may write into yours\n";
            return;
        }

        folder = pattern;
        setenv ("HOME", folder.c_str(), 1);

        // What the window's toolkit settings read and cache goes there too.
        for (const auto* variable : { "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
            setenv (variable, (folder + "/" + variable).c_str(), 1);
    }

    ~TemporaryHome()
    {
        std::error_code error;
        if (! folder.empty())
            std::filesystem::remove_all (folder, error);
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    std::string folder;
};

// Set up before the helper's main loads the plug-in.
const TemporaryHome home;
} // namespace
