/*
 * Puts up file choosers and alert windows without blocking and hands each answer to a callback.
 * The choosers go through launchChooser and the alerts through showAlertWindow; each of these
 * keeps its window in a single slot, so showing a new one destroys the one before. The callbacks
 * hold a weak reference to the dialogs object, which is how an answer that comes after its
 * destruction gets dropped.
 */
#include "editor/files/SetFileDialogs.h"

#include "editor/files/SetFiles.h"

namespace tambrel
{

FrameworkSetFileDialogs::FrameworkSetFileDialogs (juce::Component& ownerToUse,
                                                  std::unique_ptr<juce::FileChooser>& chooserSlot)
    : owner (ownerToUse), chooser (chooserSlot)
{
}

FrameworkSetFileDialogs::~FrameworkSetFileDialogs()
{
    // The alert would go with the members anyway, but the chooser slot is only borrowed, so it has
    // to be emptied here by hand to close a chooser that is still open.
    alertWindow.reset();
    chooser.reset();
}

void FrameworkSetFileDialogs::chooseFileToOpen (FileChosen chosen)
{
    launchChooser (std::make_unique<juce::FileChooser> (
                       "Open a Tambrel file", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                       "*." + setFileExtension),
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   std::move (chosen));
}

void FrameworkSetFileDialogs::chooseFileToSave (const juce::File& proposed, FileChosen chosen)
{
    // No overwrite warning from the chooser: it would judge the name as typed, not the file
    // that gets written once the extension is in place. The save asks about that one itself.
    launchChooser (std::make_unique<juce::FileChooser> ("Save the kit, patterns and song", proposed,
                                                        "*." + setFileExtension),
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                   std::move (chosen));
}

void FrameworkSetFileDialogs::launchChooser (std::unique_ptr<juce::FileChooser> next, int flags, FileChosen chosen)
{
    // A chooser still open closes when it is replaced, and never answers.
    chooser = std::move (next);

    const juce::WeakReference<FrameworkSetFileDialogs> self (this);
    chooser->launchAsync (flags, [self, chosen = std::move (chosen)] (const juce::FileChooser& finished) {
        if (self != nullptr)
            chosen (finished.getResult());
    });
}

void FrameworkSetFileDialogs::askToReplace (const juce::File& existing, std::function<void (bool)> answer)
{
    std::unique_ptr<juce::AlertWindow> window (owner.getLookAndFeel().createAlertWindow (
        dialogTitle, "\"" + existing.getFileName() + "\" already exists. Do you want to replace it?", "Replace",
        "Cancel", {}, juce::MessageBoxIconType::WarningIcon, 2, &owner));

    // The first button returns 1; the second, or a window dismissed without a choice, returns 0.
    // So only a press on "Replace" answers true.
    showAlertWindow (std::move (window), [answer = std::move (answer)] (int button) { answer (button == 1); });
}

void FrameworkSetFileDialogs::showAlert (const juce::String& message)
{
    std::unique_ptr<juce::AlertWindow> window (owner.getLookAndFeel().createAlertWindow (
        dialogTitle, message, TRANS ("OK"), {}, {}, juce::MessageBoxIconType::WarningIcon, 1, &owner));

    showAlertWindow (std::move (window), {});
}

void FrameworkSetFileDialogs::showAlertWindow (std::unique_ptr<juce::AlertWindow> window,
                                               std::function<void (int)> pressed)
{
    window->setLookAndFeel (&owner.getLookAndFeel());

    // One window at a time: replacing it dismisses the earlier one, whose question then
    // counts as declined.
    alertWindow = std::move (window);
    // The number lets a late callback see that its window was replaced. If alert 1 gives way to
    // question 2, the callback of 1 still arrives, finds alertsShown at 2 and leaves the window
    // alone; without the test it would delete the question.
    const int shown = ++alertsShown;

    const juce::WeakReference<FrameworkSetFileDialogs> self (this);
    // The final false keeps the framework from deleting the window on dismissal, because
    // alertWindow already owns it.
    alertWindow->enterModalState (true,
                                  juce::ModalCallbackFunction::create ([self, shown, pressed = std::move (pressed)] (int button) {
                                      if (self == nullptr)
                                          return;
                                      if (self->alertsShown == shown)
                                          self->alertWindow.reset();
                                      // Runs last, after the window is gone: the answer may show
                                      // another alert or destroy these dialogs, so nothing may
                                      // touch self after it.
                                      if (pressed)
                                          pressed (button);
                                  }),
                                  false);
}

} // namespace tambrel
