/*
 * Opens and saves set files through dialogs that answer by callback, so the user's choice may
 * arrive after these functions have returned. The callbacks hold the processor and dialogs by
 * reference and therefore check that the owner still exists before using either. Saving takes
 * modelLock only for short reads of the song, never while asking or writing.
 */
#include "editor/files/SetFileActions.h"

#include "editor/files/SetFileDialogs.h"
#include "editor/files/SetFiles.h"
#include "engine/plugin/TambrelProcessor.h"
#include "model/setfile/SongXml.h"

namespace tambrel
{

void openSetFile (juce::Component& owner, TambrelProcessor& processor, SetFileDialogs& dialogs)
{
    const juce::Component::SafePointer<juce::Component> safe (&owner);

    dialogs.chooseFileToOpen ([safe, &processor, &dialogs] (const juce::File& file) {
        // An empty path or a missing file ends the action silently; only an existing file that
        // can't be read raises the alert.
        if (safe == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
            return;

        // The set file's document replaces the edited one whole; the program and the volume stay.
        if (const auto song = readSetFile (file))
            processor.applySong (*song);
        else
            dialogs.showAlert ("That file couldn't be read.");
    });
}

void saveSetFile (juce::Component& owner, TambrelProcessor& processor, SetFileDialogs& dialogs)
{
    juce::String kitName;
    {
        const juce::ScopedLock lock (processor.modelLock);
        kitName = processor.song.kit.name;
    }
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile (setFileNameFor (kitName) + "." + setFileExtension);

    const juce::Component::SafePointer<juce::Component> safe (&owner);

    dialogs.chooseFileToSave (proposed, [safe, &processor, &dialogs] (const juce::File& chosen) {
        if (safe == nullptr || chosen.getFullPathName().isEmpty())
            return;

        const auto file = withSetFileExtension (chosen);
        const auto write = [safe, &processor, &dialogs, file] {
            // Checked again because the window may close while the replace question is open.
            if (safe == nullptr)
                return;

            std::unique_ptr<juce::XmlElement> tree;
            {
                // Saves the song as it is now, including edits made since the dialog opened.
                const juce::ScopedLock lock (processor.modelLock);
                tree = writeSongXml (processor.song);
            }

            if (! writeSetFile (*tree, file))
                dialogs.showAlert ("That file couldn't be saved.");
        };

        // Asked about the file that is written, which may not be the name as typed.
        if (file.existsAsFile())
            dialogs.askToReplace (file, [write] (bool replace) {
                // Declining writes nothing and doesn't reopen the file dialog.
                if (replace)
                    write();
            });
        else
            write();
    });
}

} // namespace tambrel
