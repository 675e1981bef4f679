/*
 * Builds the preset popup menu from a folder tree and reads preset files within a size limit.
 * scanPresetFolder starts an empty set of resolved folder paths and hands it to scan, which adds
 * one sub-menu per sub-folder first and then the folder's own matching files. Item ids come from
 * one counter shared by reference, and each file is appended to files as its item is added, so the
 * two stay in step. readBytes checks the file's kind and size before opening it, and userFolder
 * returns getUserPresetFolder called with true.
 */
#include "ui/editor/PresetList.h"

#include <filesystem>
#include <set>
#include <string>

namespace
{
void sortNaturally (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        // Natural comparison with case ignored, so "Preset 2" sorts before "Preset 10", where
        // plain character order would put it after.
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });
}

// The folder's real location, so that links to one folder count as one.
std::string realPath (const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    // When canonical fails (folder missing, access refused), the unresolved path stands in, so the
    // folder is still recorded under the name it was given.
    return error ? folder.getFullPathName().toStdString() : path.string();
}

void scan (juce::PopupMenu& menu,
           const juce::File& folder,
           int& counter,
           const juce::String& wildcard,
           juce::Array<juce::File>& files,
           bool includeSubfolders,
           std::set<std::string>& visited)
{
    // insert reports false in .second for a path already in the set; a folder reached a second
    // time adds nothing and ends that branch of the recursion.
    if (! visited.insert (realPath (folder)).second)
        return;

    if (includeSubfolders)
    {
        auto folders = folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*");
        sortNaturally (folders);

        for (const auto& sub : folders)
        {
            // Without this check, a link to a visited folder would still get a sub-menu, left
            // empty because scan returns at once.
            if (visited.count (realPath (sub)) != 0)
                continue;

            juce::PopupMenu subMenu;
            scan (subMenu, folder.getChildFile (sub.getFileName()), counter, wildcard, files, true, visited);
            menu.addSubMenu (sub.getFileName(), subMenu, true);
        }
    }

    auto presets = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, wildcard);
    sortNaturally (presets);

    for (const auto& file : presets)
    {
        // Pre-increment: with counter at 0 the first item gets id 1, as a popup id of 0 means no
        // item. When counter starts at 0 and files starts empty, each item's id minus one is its
        // file's index in files.
        menu.addItem (++counter, file.getFileNameWithoutExtension(), true, false);
        files.add (file);
    }
}
} // namespace

juce::PopupMenu scanPresetFolder (juce::PopupMenu& menu,
                                  juce::File folder,
                                  int& counter,
                                  juce::String wildcard,
                                  juce::Array<juce::File>& files,
                                  bool includeSubfolders)
{
    // A fresh set per call, so separate scans never hide folders from each other.
    std::set<std::string> visited;
    scan (menu, folder, counter, wildcard, files, includeSubfolders, visited);
    return menu;
}

namespace Quorvi::PresetFiles
{
std::optional<juce::MemoryBlock> readBytes (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());

    // is_regular_file is false for folders, fifos and devices; error is set when the path cannot
    // be examined.
    if (! std::filesystem::is_regular_file (path, error) || error)
        return {};

    const auto size = std::filesystem::file_size (path, error);

    // Empty files are refused along with anything over maxBytes (1 << 20, so 1048576 bytes).
    if (error || size == 0 || size > (std::uintmax_t) maxBytes)
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    // One byte more than allowed tells a file that grew since it was measured.
    const auto numRead = stream.readIntoMemoryBlock (bytes, maxBytes + 1);

    // At most maxBytes + 1 bytes are read, so a count above maxBytes can only mean the file grew
    // after file_size measured it.
    if (numRead == 0 || (juce::int64) numRead > maxBytes)
        return {};

    return bytes;
}

juce::File userFolder()
{
    return getUserPresetFolder (true);
}
} // namespace Quorvi::PresetFiles
